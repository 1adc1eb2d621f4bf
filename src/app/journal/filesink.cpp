// The journal's file, written with plain appends and made durable with fdatasync.
#include "journal/filesink.h"

#include <QCoreApplication>
#include <QDir>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What is written is made durable within this time, even if nothing else asks.
constexpr int kDurableWithinMs = 1000;

bool syncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

QString FileSink::defaultFolder() {
  // Only an absolute path counts; anything else is to be ignored.
  const QString state = qEnvironmentVariable("XDG_STATE_HOME");
  const QString base = QDir::isAbsolutePath(state) ? state : QDir::homePath() + QStringLiteral("/.local/state");
  return base + QStringLiteral("/mirvane");
}

FileSink::FileSink(QString folder) : folder_(std::move(folder)) {
  syncTimer_.setSingleShot(true);
  syncTimer_.setInterval(kDurableWithinMs);
  connect(&syncTimer_, &QTimer::timeout, this, [this] {
    if (current_.fd >= 0 && ::fdatasync(current_.fd) != 0) failed_ = true;
  });
}

// A run that ends without remove() leaves its journal: the end was not clean.
FileSink::~FileSink() {
  close(current_);
  for (File& f : replaced_) close(f);
}

void FileSink::close(File& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
}

void FileSink::replaces(const QString& path, int fd) { replaced_.push_back({path, fd}); }

// The folder is the user's alone, and so is every file in it; a new file is
// locked before anything is written to it.
bool FileSink::begin() {
  if (!QDir().mkpath(folder_) || ::chmod(QFile::encodeName(folder_).constData(), 0700) != 0) return false;
  if (current_.fd >= 0) replaced_.push_back(current_);
  current_ = {};
  for (int tries = 0; tries < 100 && current_.fd < 0; ++tries) {
    const QString path =
        QStringLiteral("%1/%2-%3%4").arg(folder_).arg(QCoreApplication::applicationPid()).arg(++serial_).arg(kEnding);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;  // left by an earlier run with this process number
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      ::unlink(QFile::encodeName(path).constData());
      return false;
    }
    current_ = {path, fd};
  }
  return current_.fd >= 0;
}

bool FileSink::write(std::span<const std::uint8_t> bytes) {
  if (failed_ || current_.fd < 0) return false;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::write(current_.fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  syncLater();
  return true;
}

void FileSink::syncLater() {
  if (!syncTimer_.isActive()) syncTimer_.start();
}

void FileSink::unlink(File& file) {
  ::unlink(QFile::encodeName(file.path).constData());
  close(file);
  file.path.clear();
}

// The first time a new file is made durable, its name is too; then the journals
// it replaces go.
bool FileSink::sync() {
  if (failed_ || current_.fd < 0 || ::fdatasync(current_.fd) != 0) return false;
  syncTimer_.stop();
  if (!current_.named) {
    if (!syncFolder(folder_)) return false;
    current_.named = true;
    for (File& f : replaced_) unlink(f);
    replaced_.clear();
  }
  return true;
}

void FileSink::remove() {
  syncTimer_.stop();
  if (current_.fd >= 0) unlink(current_);
  for (File& f : replaced_) unlink(f);
  replaced_.clear();
}
