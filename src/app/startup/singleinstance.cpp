// One running copy per user.
#include "startup/singleinstance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder, not a link to one, that the user owns and nobody else can enter:
// another user could otherwise hold the lock or answer the socket in our place.
bool isPrivate(const QString& folder) {
  struct stat info {};
  return lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

// QLockFile takes over the lock of a holder that has died, except where it cannot
// remove the file (a read-only folder), where the lock names this very process (an
// earlier process had the same number, as in a fresh container), or where it holds
// no holder at all (a copy died before writing it). So a held lock counts only
// while its holder runs, judged as Qt judges it: the process is alive and runs the
// program that the lock names.
bool holderRuns(const QLockFile& lock, const QString& path) {
  qint64 pid = 0;
  QString hostName, appName;
  if (!lock.getLockInfo(&pid, &hostName, &appName) || pid <= 0) {
    // Either another copy is writing it this instant, or one died doing so.
    return qAbs(QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime())) < 5;
  }
  if (pid == QCoreApplication::applicationPid() || kill(static_cast<pid_t>(pid), 0) != 0) return false;
  const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
  return program.isEmpty() || QFileInfo(program).fileName() == appName;
}

}  // namespace

QString privateFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (QDir::isAbsolutePath(runtime) && isPrivate(runtime)) return runtime;
  // Qt's own stand-in for a missing runtime folder can come out empty, and a lock
  // named relative to nothing would land in the current folder, one per folder.
  const QString temp = QDir::tempPath();
  if (temp.isEmpty()) return {};
  const QString own = temp + QStringLiteral("/mirvane-%1").arg(getuid());
  QDir().mkdir(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);  // fails when it is there already
  return isPrivate(own) ? own : QString();
}

SingleInstance::SingleInstance() : folder_(privateFolder()) {
  if (folder_.isEmpty()) return;
  const QString path = folder_ + QStringLiteral("/mirvane.lock");
  lock_.emplace(path);
  lock_->setStaleLockTime(0);  // never stale by age: a copy may run for weeks
  if (lock_->tryLock(0))
    role_ = Role::First;
  else if (lock_->error() == QLockFile::LockFailedError && holderRuns(*lock_, path))
    role_ = Role::Later;
  else if (lock_->error() == QLockFile::LockFailedError && lock_->removeStaleLockFile() && lock_->tryLock(0))
    role_ = Role::First;
  // Otherwise the lock could not be made, or a dead copy's lock could not be
  // removed: this copy runs all the same, since no other runs.
}

QString SingleInstance::socketPath() const {
  return role_ == Role::Unguarded ? QString() : folder_ + QStringLiteral("/mirvane.socket");
}

void SingleInstance::release() {
  if (role_ == Role::First) lock_->unlock();
}
