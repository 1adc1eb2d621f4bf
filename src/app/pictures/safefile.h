// Files read and written safely, for pictures and recordings alike: a save either
// puts a complete file in place or leaves the old one as it was, and a read takes
// only a regular file of a bounded size, without waiting.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

// Writes through `write` into a new file beside path, which takes the old file's
// place only once everything written has reached it. False when anything failed
// (write said so, a short write, a full disk, the rename); the old file stays.
bool saveFileSafely(const QString& path, const std::function<bool(QIODevice&)>& write);

// A regular file no longer than maxBytes, opened for reading. The check is made
// on the opened file itself, so nothing can swap the name in between, and the
// open does not wait: a FIFO without a writer would block the window, and a
// device could hand out data for ever. Nothing for any other kind of file or a
// larger one.
std::unique_ptr<QFile> openRegularFile(const QString& path, qint64 maxBytes);
// The first `most` bytes of a file that openRegularFile opens (all of it by
// default). Nothing when it does not, or a read fails or comes up short.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes,
                                          qint64 most = std::numeric_limits<qint64>::max());
