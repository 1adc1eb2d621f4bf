// One running copy per user: a lock file in a folder private to the user, and
// beside it the socket through which a later start reaches the running copy.
#pragma once

#include <QLockFile>
#include <QString>
#include <optional>

class SingleInstance {
 public:
  enum class Role {
    First,        // this copy holds the lock and listens for later starts
    Later,        // another copy holds the lock: this one hands over and ends
    Unguarded,    // no lock could be had: this copy runs on its own, unreachable
  };

  // Takes the lock if it can. Needs no application object and no display.
  SingleInstance();

  Role role() const { return role_; }
  // Where the running copy listens; empty when this copy is unguarded.
  QString socketPath() const;
  // Gives up the lock early, for a copy that ends without unwinding.
  void release();

 private:
  Role role_ = Role::Unguarded;
  QString folder_;
  std::optional<QLockFile> lock_;
};

// The user's runtime folder, else a folder of the program's own in the temporary
// folder: a real folder of the user's that nobody else may enter, and always an
// absolute path; empty when neither can be had.
QString privateFolder();
