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

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, qint64 most) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes) return std::nullopt;
  const qint64 expected = std::min<qint64>(most, info.st_size);
  QByteArray bytes = file.read(expected);
  if (bytes.size() != expected) return std::nullopt;
  return bytes;
}
