// A later start hands over to the running copy through a local socket: the
// running copy comes to the front and, when a file was named, opens it.
//
// A message is all that one connection carries, ended by the sender closing it:
// the 8 bytes "MIRVANE1", the length of the path in bytes (4 bytes, big-endian),
// then the absolute path in UTF-8; an empty path asks only to come to the front.
// Anything else (another header, a length past the limit, a message cut short or
// followed by more bytes, a relative path, bytes that are not UTF-8) is ignored.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

inline constexpr qsizetype kHandOverMaxPathBytes = 16 * 1024;

QByteArray handOverMessage(const QString& file);
// The file of a well-formed message (empty for "come to the front"), else nothing.
std::optional<QString> readHandOverMessage(const QByteArray& bytes);

// Sends the message; false when the running copy could not be reached within the
// timeout (it may still be setting up its window, so connecting is retried).
// Blocks; needs an application object but no display and no event loop.
bool handOver(const QString& socketPath, const QString& file, std::chrono::milliseconds timeout);

// The running copy's end. It never blocks: connections are served from the event
// loop, and one that sends too much or keeps quiet for too long is dropped.
class HandOverServer : public QObject {
  Q_OBJECT

 public:
  // Listens at socketPath, reachable by this user only. A socket left behind by a
  // copy that crashed is removed first; call it only while holding the lock.
  bool listen(const QString& socketPath);

 signals:
  // A later start asked for the window, and to open file when it is not empty.
  void requested(const QString& file);

 private:
  void accept();

  QLocalServer server_;
};
