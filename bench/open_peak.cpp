// Peak memory of opening the largest picture the canvas takes, 8192 x 8192
// (64 Mpixel), along File > Open's own path: the real loader, the canvas, the
// snapshot. Printed in canvases of that size (256 MiB) above the program at rest
// with its 400 x 400 start canvas, the bound being the decoded picture and the
// canvas made from it: 2 canvases and a little.
#include <QCoreApplication>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <string>

#include "frmMAIN.h"
#include "pictures/pictureloader.h"
#include "peak.h"
#include "real_loader.h"

namespace {

constexpr int kSide = 8192;

bool writeJpeg(const QString& path) {
  QImage image(kSide, kSide, QImage::Format_RGB32);
  for (int y = 0; y < kSide; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < kSide; ++x) row[x] = qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
  }
  return QImageWriter(path, "jpeg").write(image);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString path = dir.filePath("64mpx.jpg");
  if (!dir.isValid() || !writeJpeg(path)) {
    std::fprintf(stderr, "cannot write the test picture\n");
    return 1;
  }

  RealLoader platform;
  frmMAIN form(platform, Bitmap{400, 400, std::vector<std::uint32_t>(400 * 400, toRGB32(Canvas::kWhite))});
  form.Form_Load();
  form.Form_Resize(400, 400);

  const long rest = statusKiB("VmRSS:");
  if (!resetPeak()) {
    std::fprintf(stderr, "cannot reset the peak (/proc/self/clear_refs)\n");
    return 1;
  }
  form.openPicture(path.toStdString());
  const long peak = statusKiB("VmHWM:");
  if (!platform.messages.empty() || form.canvas().width() != kSide || form.canvas().height() != kSide) {
    std::fprintf(stderr, "the picture did not open\n");
    return 1;
  }
  const double canvasKiB = double{kSide} * kSide * 4 / 1024;
  std::printf("open 8192 x 8192: peak %ld KiB above rest (%ld KiB) = %.2f canvases of 256 MiB (bound 2.1)\n",
              peak - rest, rest, (peak - rest) / canvasKiB);
  return 0;
}
