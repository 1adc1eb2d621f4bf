// One running copy per user: a lock in a folder private to the user, and beside
// it the socket through which a later start reaches the running copy.
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>

class SingleInstance {
 public:
  enum class Role {
    First,    // this copy holds the lock and listens for later starts
    Later,    // another copy holds the lock: this one hands over and ends
    Refused,  // no private folder could hold the lock: this copy must not run
  };

  // Takes the lock if it can, in the first folder of lockFolders() where a lock
  // can be made. Needs no application object and no display. Says on standard
  // error which folders it passed over, and why it refuses.
  SingleInstance();
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Role role() const { return role_; }
  // Where the running copy listens; empty when refused.
  QString socketPath() const;
  // For a later start: hands file to the running copy, waiting up to `wait` for
  // it to listen while it holds the lock. If it ends meanwhile, this copy takes
  // the lock and becomes the first. Empty when handed over or taken over, else
  // why not, in a line for the user.
  QString handOver(const QString& file, std::chrono::milliseconds wait);
  // Gives up the lock early, for a copy that ends without unwinding.
  void release();

 private:
  bool claim(const QString& folder);
  // Takes the lock when nobody holds it (any more); true when this copy holds it now.
  bool takeIfFree();
  // Who holds the lock, as the lock's holder wrote it.
  QString holder() const;

  Role role_ = Role::Refused;
  QString folder_;
  int lock_ = -1;
};

// How long a later start waits for a running copy that holds the lock but does
// not listen yet (it may still be starting on a busy machine).
inline constexpr std::chrono::seconds kListenerWait{5};

// The folders that may hold the lock, in the order every copy tries them, so that
// copies started alike meet in the same one: the user's runtime folder, then a
// folder "mirvane-<uid>" of the program's own under the temporary folder, else
// under /tmp, with "-1" to "-9" added while the name is taken by something that
// is not ours. Each is a real folder (made when missing) that the user owns and
// nobody else may enter, short enough for the socket's path.
class LockFolders {
 public:
  // The next such folder, or empty when none is left.
  QString next();
  // The folders passed over so far because they are not private to the user.
  const QStringList& passedOver() const { return passedOver_; }

 private:
  int step_ = 0;
  QStringList passedOver_;
};
