// A later start hands over to the running copy through a Unix socket.
#include "startup/handover.h"

#include <QFile>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kMagic[] = "MIRVANE1";
constexpr qsizetype kMagicSize = sizeof kMagic - 1;
constexpr qsizetype kHeaderSize = kMagicSize + 4;
// How long a sender may take to hand its message to the system; a fresh
// connection's buffer takes the largest at once.
constexpr int kSendTimeoutMs = 1000;
// How long to wait before taking connections again when the system has run out
// of descriptors for them; they wait in the socket's queue meanwhile.
constexpr std::chrono::milliseconds kRetryAfterExhaustion{100};

// The path length a header announces, or nothing when the header is not ours.
std::optional<qsizetype> announcedLength(const QByteArray& bytes) {
  if (!bytes.startsWith(QByteArrayView(kMagic, kMagicSize))) return std::nullopt;
  const auto length = qFromBigEndian<quint32>(bytes.constData() + kMagicSize);
  if (length > kHandOverMaxPathBytes) return std::nullopt;
  return static_cast<qsizetype>(length);
}

std::optional<sockaddr_un> socketAddress(const QString& socketPath) {
  const QByteArray path = QFile::encodeName(socketPath);
  sockaddr_un address{};
  if (path.isEmpty() || path.size() >= qsizetype(sizeof address.sun_path)) return std::nullopt;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  return address;
}

}  // namespace

QByteArray handOverMessage(const QString& file) {
  const QByteArray path = file.toUtf8();
  QByteArray message(kMagic, kMagicSize);
  message.resize(kHeaderSize);
  qToBigEndian(static_cast<quint32>(path.size()), message.data() + kMagicSize);
  return message + path;
}

std::optional<QString> readHandOverMessage(const QByteArray& bytes) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  const auto length = announcedLength(bytes);
  if (!length || bytes.size() != kHeaderSize + *length) return std::nullopt;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString file = utf8(bytes.sliced(kHeaderSize));
  if (utf8.hasError() || file.contains(QChar(0))) return std::nullopt;
  if (!file.isEmpty() && !file.startsWith('/')) return std::nullopt;
  return file;
}

bool fitsSocketAddress(const QString& socketPath) { return socketAddress(socketPath).has_value(); }

int sendHandOver(const QString& socketPath, const QString& file) {
  const auto address = socketAddress(socketPath);
  if (!address) return ENAMETOOLONG;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  int error = 0;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) error = errno;
  const QByteArray message = handOverMessage(file);
  for (qsizetype sent = 0; error == 0 && sent < message.size();) {
    const ssize_t n = send(fd, message.constData() + sent, static_cast<std::size_t>(message.size() - sent), MSG_NOSIGNAL);
    if (n >= 0) {
      sent += n;
    } else if (errno == EAGAIN) {
      pollfd writable{fd, POLLOUT, 0};
      if (poll(&writable, 1, kSendTimeoutMs) <= 0) error = ETIMEDOUT;
    } else if (errno != EINTR) {
      error = errno;
    }
  }
  ::close(fd);  // the end of the message
  return error;
}

// One sender's connection: its bytes, checked as they come, until it closes.
class HandOverServer::Connection : public QObject {
 public:
  enum class State { Coming, Ended, Refused };

  Connection(int fd, QObject* parent) : QObject(parent), fd_(fd) {}
  ~Connection() override { ::close(fd_); }
  int fd() const { return fd_; }
  const QByteArray& bytes() const { return bytes_; }

  // Reads what has arrived, without blocking.
  State read() {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n == 0) return State::Ended;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno == EAGAIN ? State::Coming : State::Refused;
      bytes_.append(buffer, n);
      if (bytes_.size() < kHeaderSize) continue;
      const auto length = announcedLength(bytes_);
      if (!length || bytes_.size() > kHeaderSize + *length) return State::Refused;  // not ours, or too much
    }
  }

 private:
  int fd_;
  QByteArray bytes_;
};

HandOverServer::HandOverServer(HandOverLimits limits) : limits_(limits) {}

HandOverServer::~HandOverServer() { close(); }

QString HandOverServer::listen(const QString& socketPath) {
  close();
  const auto address = socketAddress(socketPath);
  if (!address) return QStringLiteral("the path %1 is too long for a socket").arg(socketPath);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const auto fail = [fd, &socketPath] {
    const QString why = QStringLiteral("cannot listen at %1: %2").arg(socketPath, QString::fromLocal8Bit(strerror(errno)));
    if (fd >= 0) ::close(fd);
    return why;
  };
  if (fd < 0) return fail();
  unlink(address->sun_path);  // left by a copy that crashed
  // The folder is the user's alone already; the socket is too. The sticky bit
  // keeps a runtime folder's periodic clean-up from taking it while it is in use.
  if (bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      chmod(address->sun_path, S_ISVTX | S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0)
    return fail();
  listener_ = fd;
  path_ = socketPath;
  listening_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(listening_, &QSocketNotifier::activated, this, &HandOverServer::acceptPending);
  return {};
}

void HandOverServer::close() {
  if (listener_ < 0) return;
  delete listening_;
  listening_ = nullptr;
  ::close(listener_);
  listener_ = -1;
  unlink(QFile::encodeName(path_).constData());
}

void HandOverServer::acceptPending() {
  for (;;) {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN) return;
      // Out of descriptors or memory: the connections wait in the queue.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) return pauseAccepting();
      // The listening socket itself broke: listen afresh, as the lock's holder.
      if (const QString why = listen(path_); !why.isEmpty()) qWarning("mirvane: %s", qPrintable(why));
      return;
    }
    auto* connection = new Connection(fd, this);
    // A later start has usually written its message and closed by now.
    if (finished(*connection)) continue;
    if (watched_ >= limits_.connections) {
      delete connection;  // over the cap: closed at once
      continue;
    }
    watch(connection);
  }
}

bool HandOverServer::finished(Connection& connection) {
  const Connection::State state = connection.read();
  if (state == Connection::State::Coming) return false;
  if (state == Connection::State::Ended)
    if (const auto file = readHandOverMessage(connection.bytes())) emit requested(*file);
  connection.deleteLater();
  return true;
}

void HandOverServer::watch(Connection* connection) {
  ++watched_;
  connect(connection, &QObject::destroyed, this, [this] { --watched_; });
  auto* readable = new QSocketNotifier(connection->fd(), QSocketNotifier::Read, connection);
  connect(readable, &QSocketNotifier::activated, connection, [this, connection, readable] {
    if (finished(*connection)) readable->setEnabled(false);
  });
  QTimer::singleShot(limits_.quiet, connection, [connection] { connection->deleteLater(); });
}

void HandOverServer::pauseAccepting() {
  listening_->setEnabled(false);
  QTimer::singleShot(kRetryAfterExhaustion, listening_, [notifier = listening_] { notifier->setEnabled(true); });
}
