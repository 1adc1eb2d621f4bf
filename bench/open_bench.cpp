// Opening a 4000 x 3000 JPEG with loadPictureFile, and with the whole File > Open
// command (load, put on the canvas, snapshot), beside Qt's reader decoding the
// same file into an image of its own: the floor, since the decoding is the same
// work. The last lines of the report give the ratios of the median (or only) real
// times to the floor's; the aim is within 1.3x.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "frmMAIN.h"
#include "pictures/pictureloader.h"
#include "real_loader.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
QString jpegPath;  // written once by main

// Gradients under noise, so that the file has the detail of a photograph
// rather than flat areas that decode faster.
bool writeJpeg(const QString& path) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> noise(-24, 24);
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < kWidth; ++x) {
      const int wave = (x / 40 + y / 30) % 2 ? 40 : 0;
      row[x] = qRgb(qBound(0, x * 255 / kWidth + noise(random), 255), qBound(0, y * 255 / kHeight + wave, 255),
                    qBound(0, 128 + noise(random) * 3, 255));
    }
  }
  QImageWriter writer(path, "jpeg");
  writer.setQuality(90);
  return writer.write(image);
}

void OpenJpeg_loadPictureFile(benchmark::State& state) {
  for (auto _ : state) {
    std::optional<TiledImage> picture = loadPictureFile(jpegPath, 0xFFFFFF);
    if (!picture || picture->width() != kWidth || picture->height() != kHeight) {
      state.SkipWithError("loadPictureFile did not open the picture");
      return;
    }
    benchmark::DoNotOptimize(picture->tile(0, 0));
  }
}

// File > Open as the user meets it, the dialog answered with the picture. The
// first open grows the canvas and a slot; the timed ones reuse their memory.
void OpenJpeg_FileOpenCommand(benchmark::State& state) {
  RealLoader platform;
  frmMAIN form(platform, Bitmap{});
  form.Form_Load();
  form.Form_Resize(frmMAIN::kDesignWidth, frmMAIN::kDesignHeight);
  for (int i = 0; i < 2; ++i) {
    platform.chosenFiles = {jpegPath.toStdString()};
    form.mnuFILEOPEN_Click();
  }
  for (auto _ : state) {
    platform.chosenFiles = {jpegPath.toStdString()};
    form.mnuFILEOPEN_Click();
  }
  if (!platform.messages.empty() || form.canvas().width() != kWidth) state.SkipWithError("the open failed");
}

void OpenJpeg_QImageReaderAlone(benchmark::State& state) {
  for (auto _ : state) {
    QImageReader reader(jpegPath);
    const QImage image = reader.read();
    if (image.width() != kWidth || image.height() != kHeight) {
      state.SkipWithError("QImageReader did not decode the picture");
      return;
    }
    benchmark::DoNotOptimize(image.constBits());
  }
}

BENCHMARK(OpenJpeg_QImageReaderAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OpenJpeg_loadPictureFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OpenJpeg_FileOpenCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

// The console report, and at the end loadPictureFile's time over the floor's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")) continue;
      realTimes_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto floor = realTimes_.find("OpenJpeg_QImageReaderAlone");
    if (floor == realTimes_.end()) return;
    for (const char* name : {"OpenJpeg_loadPictureFile", "OpenJpeg_FileOpenCommand"})
      if (const auto open = realTimes_.find(name); open != realTimes_.end())
        std::printf("%s / QImageReader alone: %.2fx\n", name, open->second / floor->second);
  }

 private:
  std::map<std::string, double> realTimes_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  jpegPath = dir.filePath("picture.jpg");
  if (!dir.isValid() || !writeJpeg(jpegPath)) {
    std::fprintf(stderr, "cannot write the test picture\n");
    return 1;
  }
  // Both must give the same pixels, or they are not doing the same work.
  const std::optional<TiledImage> opened = loadPictureFile(jpegPath, 0xFFFFFF);
  const QImage floor = QImageReader(jpegPath).read().convertToFormat(QImage::Format_RGB32);
  const Bitmap flat = opened ? opened->toBitmap(0xFFFFFFFF) : Bitmap{};
  if (!opened || floor.size() != QSize(flat.width, flat.height) ||
      std::memcmp(floor.constBits(), flat.pixels.data(), flat.pixels.size() * 4) != 0) {
    std::fprintf(stderr, "loadPictureFile and QImageReader disagree on the picture\n");
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
