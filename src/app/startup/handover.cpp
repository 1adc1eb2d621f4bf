// A later start hands over to the running copy through a local socket.
#include "startup/handover.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QtEndian>

namespace {

constexpr char kMagic[] = "MIRVANE1";
constexpr qsizetype kMagicSize = sizeof kMagic - 1;
constexpr qsizetype kHeaderSize = kMagicSize + 4;
// A sender writes its few bytes at once; one that has not closed by then is not one of ours.
constexpr std::chrono::milliseconds kQuietLimit{2000};

// The path length a header announces, or nothing when the header is not ours.
std::optional<qsizetype> announcedLength(const QByteArray& bytes) {
  if (!bytes.startsWith(QByteArrayView(kMagic, kMagicSize))) return std::nullopt;
  const auto length = qFromBigEndian<quint32>(bytes.constData() + kMagicSize);
  if (length > kHandOverMaxPathBytes) return std::nullopt;
  return static_cast<qsizetype>(length);
}

int remainingMs(const QDeadlineTimer& deadline) { return static_cast<int>(qMax<qint64>(deadline.remainingTime(), 0)); }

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

bool handOver(const QString& socketPath, const QString& file, std::chrono::milliseconds timeout) {
  const QDeadlineTimer deadline(timeout);
  QLocalSocket socket;
  // The running copy takes the lock before it listens; a start right after it
  // finds the lock taken but nobody listening yet.
  for (;;) {
    socket.connectToServer(socketPath);
    if (socket.waitForConnected(remainingMs(deadline))) break;
    if (deadline.hasExpired()) return false;
    QThread::msleep(50);
  }
  socket.write(handOverMessage(file));
  socket.disconnectFromServer();  // writes what is pending, then closes
  return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(remainingMs(deadline));
}

bool HandOverServer::listen(const QString& socketPath) {
  QLocalServer::removeServer(socketPath);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &HandOverServer::accept, Qt::UniqueConnection);
  return server_.listen(socketPath);
}

void HandOverServer::accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    const auto drop = [socket] {
      socket->disconnect();
      socket->abort();
      socket->deleteLater();
    };
    // The bytes wait in the socket's buffer, checked as they come, until the
    // sender closes; only then is the message complete.
    connect(socket, &QLocalSocket::readyRead, socket, [socket, drop] {
      const QByteArray head = socket->peek(kHeaderSize);
      if (head.size() < kHeaderSize) return;
      const auto length = announcedLength(head);
      if (!length || socket->bytesAvailable() > kHeaderSize + *length) drop();
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
      const auto file = readHandOverMessage(socket->readAll());
      socket->deleteLater();
      if (file) emit requested(*file);
    });
    QTimer::singleShot(kQuietLimit, socket, drop);
  }
}
