// Opening the largest picture the canvas takes, an 8192 x 8192 (64 Mpixel) JPEG,
// along File > Open's own path (the real loader, the canvas, the snapshot): its
// CPU time beside Qt's reader decoding the same file alone, the floor, medians of
// 3; and its peak memory, in canvases of that size (256 MiB) above the program at
// rest with its 400 x 400 start canvas.
#include <QCoreApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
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

double cpuMs() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

template <std::size_t n>
double median(std::array<double, n> values) {
  std::sort(values.begin(), values.end());
  return values[n / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QImageReader::setAllocationLimit(0);  // the floor decodes the whole picture, as the program's reader may
  QTemporaryDir dir;
  const QString path = dir.filePath("64mpx.jpg");
  if (!dir.isValid() || !writeJpeg(path)) {
    std::fprintf(stderr, "cannot write the test picture\n");
    return 1;
  }

  std::array<double, 3> qtMs{}, openMs{}, peaks{};
  for (std::size_t i = 0; i < qtMs.size(); ++i) {
    double start = cpuMs();
    if (QImageReader(path).read().width() != kSide) {
      std::fprintf(stderr, "Qt's reader did not decode the picture\n");
      return 1;
    }
    qtMs[i] = cpuMs() - start;

    RealLoader platform;
    frmMAIN form(platform, Bitmap{400, 400, std::vector<std::uint32_t>(400 * 400, toRGB32(Canvas::kWhite))});
    form.Form_Load();
    form.Form_Resize(400, 400);
    const long rest = statusKiB("VmRSS:");
    if (!resetPeak()) {
      std::fprintf(stderr, "cannot reset the peak (/proc/self/clear_refs)\n");
      return 1;
    }
    start = cpuMs();
    form.openPicture(path.toStdString());
    openMs[i] = cpuMs() - start;
    peaks[i] = static_cast<double>(statusKiB("VmHWM:") - rest) / (double{kSide} * kSide * 4 / 1024);
    if (!platform.messages.empty() || form.canvas().width() != kSide || form.canvas().height() != kSide) {
      std::fprintf(stderr, "the picture did not open\n");
      return 1;
    }
  }
  std::printf("open an 8192 x 8192 JPEG: CPU %.0f ms beside Qt's decode alone %.0f ms = %.2fx (goal <= 1.10);"
              " peak %.2f canvases of 256 MiB above rest (goal <= 1.10)\n",
              median(openMs), median(qtMs), median(openMs) / median(qtMs), median(peaks));
  return 0;
}
