#include "pictures/safefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <algorithm>

bool saveFileSafely(const QString& path, const std::function<bool(QIODevice&)>& write) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // The last buffered block is written by flush(); commit() would not report its
  // failure (a full disk) and would put a cut-off file in the old one's place.
  // An unfinished file is discarded when `file` goes.
  return write(file) && file.flush() && file.commit();
}

std::unique_ptr<QFile> openRegularFile(const QString& path, qint64 maxBytes) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto file = std::make_unique<QFile>();
  if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return nullptr;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes) return nullptr;
  return file;
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, qint64 most) {
  const std::unique_ptr<QFile> file = openRegularFile(path, maxBytes);
  if (!file) return std::nullopt;
  const qint64 expected = std::min(most, file->size());
  QByteArray bytes = file->read(expected);
  if (bytes.size() != expected) return std::nullopt;
  return bytes;
}
