// Peak memory and time of saving a canvas as PNG, at 3840 x 2160 and at the
// canvas's whole budget (8192 x 8192), the rows streamed from the tiles as File >
// Save does, beside the way it was done before: the canvas flattened into one
// image for Qt's writer. Peaks are in canvases of the size saved, above the
// canvas at rest.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <string>

#include "canvas.h"
#include "peak.h"
#include "pictures/bitmaps.h"
#include "pictures/picturewriter.h"

namespace {

// Every tile written: a fill, then long segments across the canvas.
Canvas drawn(int w, int h) {
  Canvas c;
  c.resizeClient(w, h);
  c.fillBox(0, 0, static_cast<float>(w), static_cast<float>(h), 0xF0F0F0);
  for (int i = 0; i < 400; ++i)
    c.Line(static_cast<float>(i * 37 % w), 0, static_cast<float>((i * 91) % w), static_cast<float>(h - 1),
           (i * 0x10305) & 0xFFFFFF);
  return c;
}

template <class Save>
void measure(const char* how, int w, int h, const QString& path, Save save) {
  const long rest = statusKiB("VmRSS:");
  resetPeak();
  QElapsedTimer clock;
  clock.start();
  const bool saved = save(path);
  const qint64 ms = clock.elapsed();
  const long peak = statusKiB("VmHWM:");
  const double canvasKiB = double{1} * w * h * 4 / 1024;
  std::printf("save %d x %d as PNG, %s: %s, %lld ms, peak %.2f canvases above rest\n", w, h, how,
              saved ? "written" : "FAILED", static_cast<long long>(ms), (peak - rest) / canvasKiB);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  for (const auto& [w, h] : {std::pair{3840, 2160}, std::pair{8192, 8192}}) {
    const Canvas canvas = drawn(w, h);
    const std::uint32_t back = toRGB32(canvas.BackColor());
    measure("rows from the tiles", w, h, dir.filePath("tiles.png"), [&](const QString& path) {
      QSaveFile file(path);
      return file.open(QIODevice::WriteOnly) && writePicture(file, PictureFormat::Png, canvas.tiles(), back) &&
             file.commit();
    });
    measure("flattened for Qt's writer", w, h, dir.filePath("flat.png"), [&](const QString& path) {
      const Bitmap flat = canvas.Image();
      QSaveFile file(path);
      return file.open(QIODevice::WriteOnly) && QImageWriter(&file, "png").write(wrapBitmap(flat)) && file.commit();
    });
  }
  return 0;
}
