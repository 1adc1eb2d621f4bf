// page-replay START OUT: gives the native core the events the page gave its
// core (the page's log, on standard input) and writes the canvas as the page
// shows it: the client area, bytes R, G, B, A row after row. The caption goes to
// standard output. The start picture is decoded by Qt, as the desktop does.
#include <QImage>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "fake_platform.h"
#include "frmMAIN.h"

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

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: page-replay START OUT < LOG\n");
    return 2;
  }
  FakePlatform platform;
  frmMAIN form(platform, startPicture(argv[1]));
  form.Form_Load();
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
  const std::uint32_t back = toRGB32(canvas.BackColor());
  std::ofstream out(argv[2], std::ios::binary);
  for (int y = 0; y < canvas.ScaleHeight(); ++y) {
    for (int x = 0; x < canvas.ScaleWidth(); ++x) {
      const std::uint32_t p = x < canvas.width() && y < canvas.height() ? canvas.pixel(x, y) : back;
      const char rgba[4] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p), '\xFF'};
      out.write(rgba, 4);
    }
  }
  std::cout << form.Caption() << "\n";
  return out ? 0 : 1;
}
