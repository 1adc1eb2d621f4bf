// libFuzzer target: any bytes at all given to the picture loader, as File > Open
// would give it a file's contents. A crash, a hang, a leak or a runaway
// allocation is a finding; refusing the bytes is a good answer.
#include <QCoreApplication>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>

#include "pictures/pictureloader.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The application object lets Qt find its image format plugins (GIF, JPEG).
  static QCoreApplication app(*argc, *argv);
  // The decoders' complaints about broken files would bury libFuzzer's output.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (const auto picture = loadPictureData(bytes, 0x00FFFFFF)) {
    // A picture that opens is whole: every tile of its width x height is made.
    if (picture->width() <= 0 || picture->height() <= 0) __builtin_trap();
    for (int row = 0; row < picture->rows(); ++row)
      for (int column = 0; column < picture->columns(); ++column)
        if (!picture->tile(column, row)) __builtin_trap();
  }
  return 0;
}
