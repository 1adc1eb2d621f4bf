// Recordings read from files and written to them.
#include "pictures/recordings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <new>

#include "recordingfile.h"

namespace {

// A compressed body is never much larger than the body itself.
constexpr qint64 kMaxFile = static_cast<qint64>(recording::kMaxBody + recording::kMaxBody / 64 + 1024);

// Up to `most` bytes of a regular file, opened without waiting: a FIFO or a
// device gives nothing, and so does a file longer than a recording may be.
std::optional<QByteArray> regularFile(const QString& path, qint64 most) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  QFile file;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFile ||
      !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return std::nullopt;
  }
  QByteArray bytes = file.read(most);
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

}  // namespace

bool holdsRecording(const QString& path) {
  const auto start = regularFile(path, sizeof recording::kMagic);
  return start && start->startsWith(QByteArray(reinterpret_cast<const char*>(recording::kMagic), 8));
}

std::unique_ptr<History> openRecording(const QString& path) {
  try {
    const auto bytes = regularFile(path, kMaxFile);
    if (!bytes) return nullptr;
    auto history = std::make_unique<History>();
    history->open(recording::read({reinterpret_cast<const std::uint8_t*>(bytes->constData()),
                                   static_cast<std::size_t>(bytes->size())}));
    return history;
  } catch (const journal::Damaged&) {
  } catch (const std::bad_alloc&) {
  }
  return nullptr;
}

bool saveRecording(const QString& path, const History& history) {
  try {
    return saveWhole(path, recording::write(history.journals()));
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool saveWhole(const QString& path, const std::vector<std::uint8_t>& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const auto size = static_cast<qint64>(bytes.size());
  if (file.write(reinterpret_cast<const char*>(bytes.data()), size) != size || !file.flush()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

QString recordingName(QString path) {
  if (!path.endsWith(QLatin1String(".mirvane"), Qt::CaseInsensitive)) path += QLatin1String(".mirvane");
  return path;
}
