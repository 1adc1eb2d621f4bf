// rawimage IN OUT: writes the picture in IN as raw pixels, a build step for the
// artwork that the program shows at start. Raw pixels need no decoder: the
// program wraps them where they lie in its resources, without loading any image
// plugin or inflating anything (see src/app/pictures/rawimage.h for the layout).
#include <QFile>
#include <QImage>
#include <cstdio>

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rawimage IN OUT\n");
    return 2;
  }
  const QImage image = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) {
    std::fprintf(stderr, "rawimage: cannot read %s\n", argv[1]);
    return 1;
  }
  QFile out(QString::fromLocal8Bit(argv[2]));
  const quint32 size[2] = {static_cast<quint32>(image.width()), static_cast<quint32>(image.height())};
  if (!out.open(QIODevice::WriteOnly) || out.write(reinterpret_cast<const char*>(size), sizeof size) != sizeof size ||
      out.write(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()) != image.sizeInBytes()) {
    std::fprintf(stderr, "rawimage: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
