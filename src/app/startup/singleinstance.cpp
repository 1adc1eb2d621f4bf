// One running copy per user.
#include "startup/singleinstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "startup/handover.h"

namespace {

constexpr int kNumberedNames = 10;  // "mirvane-<uid>", then "-1" to "-9"

// A folder, not a link to one, that the user owns and nobody else can enter:
// another user could otherwise hold the lock or answer the socket in our place.
bool isPrivate(const QString& folder) {
  struct stat info {};
  return lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

bool exists(const QString& path) {
  struct stat info {};
  return lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString socketIn(const QString& folder) { return folder + QStringLiteral("/mirvane.socket"); }

void say(const QString& line) { std::fprintf(stderr, "mirvane: %s\n", line.toLocal8Bit().constData()); }

}  // namespace

QString LockFolders::next() {
  // Qt's temporary folder is $TMPDIR, else /tmp; a long $TMPDIR leaves /tmp.
  QStringList bases;
  for (const QString& base : {QDir::tempPath(), QStringLiteral("/tmp")})
    if (QDir::isAbsolutePath(base) && !bases.contains(base)) bases << base;
  for (;;) {
    const int step = step_++;
    if (step == 0) {
      const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
      if (!QDir::isAbsolutePath(runtime) || !fitsSocketAddress(socketIn(runtime))) continue;
      if (isPrivate(runtime)) return runtime;
      if (exists(runtime)) passedOver_ << runtime;
      continue;
    }
    const int base = (step - 1) / kNumberedNames, number = (step - 1) % kNumberedNames;
    if (base >= bases.size()) return {};
    QString folder = bases[base] + QStringLiteral("/mirvane-%1").arg(getuid());
    if (number > 0) folder += QStringLiteral("-%1").arg(number);
    if (!fitsSocketAddress(socketIn(folder))) {
      step_ = (base + 1) * kNumberedNames + 1;  // no shorter name in this base
      continue;
    }
    mkdir(QFile::encodeName(folder).constData(), 0700);  // fails when it is there already
    if (isPrivate(folder)) return folder;
    if (exists(folder)) passedOver_ << folder;
  }
}

SingleInstance::SingleInstance() {
  LockFolders folders;
  for (QString folder = folders.next(); !folder.isEmpty(); folder = folders.next())
    if (claim(folder)) break;
  for (const QString& passed : folders.passedOver())
    say(QStringLiteral("not using %1, which is not a folder of this user's alone").arg(passed));
  if (role_ == Role::Refused)
    say(QStringLiteral("no private folder can hold the lock that keeps Mirvane to one copy; not starting"));
  else if (!folders.passedOver().isEmpty())
    say(QStringLiteral("the lock and the socket are in %1 instead").arg(folder_));
}

SingleInstance::~SingleInstance() {
  if (lock_ >= 0) close(lock_);
}

// The lock is the system's own lock on an open file: it goes with the process
// that holds it, however that process ends, so a crash leaves no stale lock to
// take over, and two copies can never both think they hold it. The file itself
// stays; removing it would let a copy lock a file that another has just opened.
bool SingleInstance::claim(const QString& folder) {
  const int fd = open(QFile::encodeName(folder + QStringLiteral("/mirvane.lock")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;  // no lock can be made here (a read-only folder): the next folder
  folder_ = folder;
  lock_ = fd;
  role_ = Role::Later;
  if (takeIfFree() || errno == EWOULDBLOCK) return true;
  // A file system that keeps no such locks: the next folder.
  close(fd);
  lock_ = -1;
  role_ = Role::Refused;
  return false;
}

bool SingleInstance::takeIfFree() {
  if (flock(lock_, LOCK_EX | LOCK_NB) != 0) return false;
  role_ = Role::First;
  // Who holds it, for the messages of later starts: a courtesy, the lock holds
  // without it. The sticky bit keeps a runtime folder's periodic clean-up from
  // removing the file while it is in use.
  const QByteArray holder = QByteArray::number(getpid()) + "\nmirvane\n" + QSysInfo::machineHostName().toUtf8() + "\n";
  const bool named = ftruncate(lock_, 0) == 0 &&
                     pwrite(lock_, holder.constData(), static_cast<std::size_t>(holder.size()), 0) == holder.size();
  Q_UNUSED(named);
  fchmod(lock_, S_ISVTX | S_IRUSR | S_IWUSR);
  return true;
}

QString SingleInstance::socketPath() const { return role_ == Role::Refused ? QString() : socketIn(folder_); }

QString SingleInstance::holder() const {
  char text[32] = {};
  if (pread(lock_, text, sizeof text - 1, 0) <= 0) return QStringLiteral("the running copy");
  return QStringLiteral("the running copy (process %1)").arg(QString::fromLatin1(text).section('\n', 0, 0));
}

QString SingleInstance::handOver(const QString& file, std::chrono::milliseconds wait) {
  const QDeadlineTimer deadline(wait);
  for (;;) {
    const int error = sendHandOver(socketPath(), file);
    if (error == 0) return {};
    // Nobody listens yet, or the queue is full: the holder may still be starting.
    const bool notYet = error == ENOENT || error == ECONNREFUSED || error == EAGAIN;
    if (!notYet)
      return QStringLiteral("cannot reach %1 at %2: %3").arg(holder(), socketPath(), QString::fromLocal8Bit(strerror(error)));
    if (deadline.hasExpired())
      return QStringLiteral("%1 holds the lock but did not listen at %2 within %3 s")
          .arg(holder(), socketPath())
          .arg(std::chrono::duration_cast<std::chrono::seconds>(wait).count());
    QThread::msleep(50);
    if (takeIfFree()) return {};  // it has ended: this copy is the first now
  }
}

void SingleInstance::release() {
  if (role_ != Role::First) return;
  close(lock_);
  lock_ = -1;
}
