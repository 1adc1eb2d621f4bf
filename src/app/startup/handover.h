// A later start hands over to the running copy through a Unix socket in the
// user's private folder: the running copy comes to the front and, when a file was
// named, opens it. Plain POSIX sockets, watched from Qt's event loop: a few bytes
// per start need no network library, which would cost every start its loading.
//
// A message is all that one connection carries, ended by the sender closing it:
// the 8 bytes "MIRVANE1", the length of the path in bytes (4 bytes, big-endian),
// then the absolute path in UTF-8; an empty path asks only to come to the front.
// Anything else (another header, a length past the limit, a message cut short or
// followed by more bytes, a relative path, bytes that are not UTF-8) is ignored.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

class QSocketNotifier;

inline constexpr qsizetype kHandOverMaxPathBytes = 16 * 1024;

QByteArray handOverMessage(const QString& file);
// The file of a well-formed message (empty for "come to the front"), else nothing.
std::optional<QString> readHandOverMessage(const QByteArray& bytes);

// Whether a socket can have this path: the system keeps a socket's path in a
// fixed field of about a hundred bytes.
bool fitsSocketAddress(const QString& socketPath);

// Sends the message to the copy listening at socketPath, without waiting for one
// to listen. 0 when the whole message went out, else the reason as an errno value:
// ENOENT or ECONNREFUSED while nobody listens, EAGAIN while its queue is full.
// Needs no application object, no display and no event loop.
int sendHandOver(const QString& socketPath, const QString& file);

// What the running copy's end serves at most: how long a sender may keep quiet,
// and how many connections it watches at once.
struct HandOverLimits {
  std::chrono::milliseconds quiet{2000};
  int connections = 32;
};

// The running copy's end. It never blocks: connections are served from the event
// loop. A sender writes its few bytes at once and closes; one that sends too much
// or keeps quiet past the quiet limit is dropped, and so is every connection past
// the cap that has not finished its message by the time it is taken.
class HandOverServer : public QObject {
  Q_OBJECT

 public:
  explicit HandOverServer(HandOverLimits limits = {});
  ~HandOverServer() override;

  // Listens at socketPath, reachable by this user only. A socket left behind by a
  // copy that crashed is replaced; call it only while holding the lock. Empty
  // when it listens, else why not.
  QString listen(const QString& socketPath);

 signals:
  // A later start asked for the window, and to open file when it is not empty.
  void requested(const QString& file);

 private:
  class Connection;

  void acceptPending();
  // Serves a connection whose message is complete, drops one that is not ours;
  // false while it is still coming.
  bool finished(Connection& connection);
  void watch(Connection* connection);
  void pauseAccepting();
  void close();

  HandOverLimits limits_;
  QString path_;
  int listener_ = -1;
  QSocketNotifier* listening_ = nullptr;
  int watched_ = 0;
};
