// Recordings read from files and written to them.
#include "pictures/recordings.h"

#include <new>

#include "pictures/safefile.h"
#include "recordingfile.h"

namespace {

// A compressed body is never much larger than the body itself.
constexpr qint64 kMaxFile = static_cast<qint64>(recording::kMaxBody + recording::kMaxBody / 64 + 1024);

}  // namespace

bool holdsRecording(const QString& path) {
  // Reads only the magic's length, yet a FIFO, device or file over kMaxFile still yields nothing,
  // so the check never blocks or loads a large file.
  const auto start = readRegularFile(path, kMaxFile, sizeof recording::kMagic);
  return start && start->startsWith(QByteArray(reinterpret_cast<const char*>(recording::kMagic), 8));
}

std::unique_ptr<History> openRecording(const QString& path) {
  try {
    const auto bytes = readRegularFile(path, kMaxFile);
    if (!bytes) return nullptr;
    auto history = std::make_unique<History>();
    // A damaged recording throws journal::Damaged from read or open; the history built so far is
    // then dropped.
    history->open(recording::read({reinterpret_cast<const std::uint8_t*>(bytes->constData()),
                                   static_cast<std::size_t>(bytes->size())}));
    return history;
  } catch (const journal::Damaged&) {
  } catch (const std::bad_alloc&) {
  }
  // Damage and lack of memory both end here, so the caller cannot tell them apart.
  return nullptr;
}

bool saveRecording(const QString& path, const History& history) {
  try {
    // Building the bytes may throw bad_alloc before any file is touched, leaving the old file
    // untouched.
    return saveWhole(path, recording::write(history.journals()));
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool saveWhole(const QString& path, const std::vector<std::uint8_t>& bytes) {
  return saveFileSafely(path, [&](QIODevice& file) {
    const auto size = static_cast<qint64>(bytes.size());
    // A short write returns false, so the unfinished new file is discarded instead of replacing
    // the old one.
    return file.write(reinterpret_cast<const char*>(bytes.data()), size) == size;
  });
}
