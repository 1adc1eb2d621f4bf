// Recovery at start: the journal that an ended run left, replayed.
#include "journal/recovery.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

#include "frmMAIN.h"
#include "history.h"
#include "journal/filesink.h"
#include "replay.h"

namespace {

struct LeftJournal {
  QString path;
  int fd;  // open and locked: the run that wrote it has ended
};

// A running copy holds a lock on its journal, which ends with it however it ends.
std::optional<LeftJournal> newestLeftJournal(const QString& folder) {
  const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*") + FileSink::kEnding},
                                                          QDir::Files | QDir::Hidden, QDir::Time);
  for (const QFileInfo& file : files) {
    const QString path = file.absoluteFilePath();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LeftJournal{path, fd};
    ::close(fd);
  }
  return std::nullopt;
}

}  // namespace

void recoverAndKeepJournal(frmMAIN& form, FileSink& file, History& history) {
  bool restored = false;
  if (const auto left = newestLeftJournal(file.folder())) {
    QFile reader;
    reader.open(left->fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
    const QByteArray bytes = reader.readAll();
    reader.close();
    const auto replayed = replayJournal({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                         static_cast<std::size_t>(bytes.size())});
    restored = replayed && form.offerRestore(replayed->state);
    if (restored) {
      file.replaces(left->path, left->fd);
    } else {
      ::unlink(QFile::encodeName(left->path).constData());
      ::close(left->fd);
    }
  }
  history.passOnTo(&file);
  form.keepJournal(history, Journal::kRotateBytes, restored ? Journal::Start::now : Journal::Start::atFirstCall);
}
