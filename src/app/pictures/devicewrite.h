// Writing bytes to a Qt device from an encoder's callback.
#pragma once

#include <QIODevice>
#include <cstddef>
#include <new>

// Whether the device took all the bytes; a device in memory that runs out of it
// (a QBuffer growing) counts as refusing them, rather than throwing into the
// encoder's frames.
inline bool writeAll(QIODevice& device, const char* bytes, std::size_t count) {
  try {
    return device.write(bytes, static_cast<qint64>(count)) == static_cast<qint64>(count);
  } catch (const std::bad_alloc&) {
    return false;
  }
}
