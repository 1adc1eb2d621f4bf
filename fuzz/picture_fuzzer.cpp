// libFuzzer target: any bytes at all given to the picture loader, as File > Open
// would give it a file's contents. A crash, a hang, a leak or a runaway
// allocation is a finding; refusing the bytes is a good answer.
//
// No application object: Qt finds its image format plugins without one, and a
// picture then has no event loop or application state to reach. Set
// MIRVANE_FUZZ_FORMAT to the format a run's seeds are in, and a run where Qt has
// no decoder for it ends at once with status 3 instead of fuzzing only refusals.
#include <QImageReader>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pictureformats.h"
#include "pictures/pictureloader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The decoders' complaints about broken files would bury libFuzzer's output.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  const QList<QByteArray> readable = QImageReader::supportedImageFormats();
  for (const PictureFormatInfo& format : pictureFormats()) {
    if (format.everywhere && !readable.contains(QByteArray::fromStdString(format.decoder))) {
      std::fprintf(stderr, "picture_fuzzer: Qt finds no decoder for %s, which every build reads\n", format.decoder.c_str());
      std::exit(1);
    }
  }
  const QByteArray named = qgetenv("MIRVANE_FUZZ_FORMAT");
  if (!named.isEmpty() && !readable.contains(named)) {
    std::fprintf(stderr, "picture_fuzzer: Qt has no decoder for %s here\n", named.constData());
    std::exit(3);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (const auto picture = loadPictureData(bytes, 0x00FFFFFF)) {
    // A picture that opens has a size and reads whole, row by row, through its
    // tiles and the tiles of plain paper left unwritten.
    if (picture->width() <= 0 || picture->height() <= 0) __builtin_trap();
    std::vector<std::uint32_t> row(static_cast<std::size_t>(picture->width()));
    for (int y = 0; y < picture->height(); ++y) picture->readRow(y, row.data(), 0xFFFFFFFF);
  }
  return 0;
}
