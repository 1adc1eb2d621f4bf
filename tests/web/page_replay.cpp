// page-replay START OUT [RECORDING]: gives the native core the events the page
// gave its core (the page's log, on standard input) and writes the canvas as the
// page shows it: the client area, bytes R, G, B, A row after row. The caption
// goes to standard output. The start picture is decoded by Qt, as the desktop
// does. With RECORDING, the making is also saved there as the desktop saves it.
// page-replay --open RECORDING OUT: the canvas as shown at a recording's end.
#include <QImage>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "fake_platform.h"
#include "frmMAIN.h"
#include "history.h"
#include "recordingfile.h"

namespace {

Bitmap startPicture(const char* path) {
  const QImage image = QImage(QString::fromLocal8Bit(path)).convertToFormat(QImage::Format_RGB32);
  Bitmap b{image.width(), image.height(), {}};
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    b.pixels.insert(b.pixels.end(), row, row + image.width());
  }
  return b;
}

// The client area of width x height: the picture where it reaches, the back
// colour past it.
bool writeShown(const char* path, const TiledImage& picture, int width, int height, std::uint32_t back) {
  std::ofstream out(path, std::ios::binary);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = x < picture.width() && y < picture.height() ? picture.pixel(x, y, back) : back;
      const char rgba[4] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p), '\xFF'};
      out.write(rgba, 4);
    }
  }
  return static_cast<bool>(out);
}

int openRecording(const char* path, const char* out) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  History history;
  history.open(recording::read(bytes));
  const DrawingState end = history.at(history.steps());
  return writeShown(out, end.canvas, end.clientWidth, end.clientHeight, toRGB32(Canvas::kWhite)) ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 4 && std::string(argv[1]) == "--open") return openRecording(argv[2], argv[3]);
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: page-replay START OUT [RECORDING] < LOG\n       page-replay --open RECORDING OUT\n");
    return 2;
  }
  FakePlatform platform;
  History history;
  frmMAIN form(platform, startPicture(argv[1]));
  form.Form_Load();
  form.keepJournal(history);
  std::string line;
  for (long number = 1; std::getline(std::cin, line); ++number) {
    std::istringstream in(line);
    std::string event, x, y;
    int a = 0, b = 0;
    in >> event;
    if (event == "tick") {
      form.tmrCALL_Timer();
    } else if (event == "resize" && in >> a >> b) {
      form.Form_Resize(a, b);
    } else if (event == "key" && in >> a >> b) {
      form.Form_KeyDown(a, 0);
      if (b != 0) form.Form_KeyPress(b);
    } else if ((event == "down" || event == "move" || event == "up") && in >> a >> x >> y) {
      const float X = std::strtof(x.c_str(), nullptr), Y = std::strtof(y.c_str(), nullptr);
      if (event == "down") form.Form_MouseDown(a, 0, X, Y);
      if (event == "move") form.Form_MouseMove(a, 0, X, Y);
      if (event == "up") form.Form_MouseUp(a, 0, X, Y);
    } else {
      std::fprintf(stderr, "page-replay: line %ld: cannot read \"%s\"\n", number, line.c_str());
      return 2;
    }
  }
  const Canvas& canvas = form.canvas();
  if (!writeShown(argv[2], canvas.tiles(), canvas.ScaleWidth(), canvas.ScaleHeight(), toRGB32(canvas.BackColor())))
    return 1;
  if (argc == 4) {
    std::ofstream file(argv[3], std::ios::binary);
    const std::vector<std::uint8_t> bytes = recording::write(history.journals());
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) return 1;
  }
  std::cout << form.Caption() << "\n";
  return 0;
}
