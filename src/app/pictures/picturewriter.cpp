// Writing the canvas to a picture file.
#include "picturewriter.h"

#include <QIODevice>

#include "bmpwriter.h"
#include "jpegfile.h"
#include "pngfile.h"

bool writePicture(QIODevice& device, PictureFormat format, const TiledImage& picture, std::uint32_t back) {
  switch (format) {
    case PictureFormat::Png:
      return writePng(device, picture, back);
    case PictureFormat::Jpeg:
      return writeJpeg(device, picture, back, 90);
    case PictureFormat::Bmp:
      return writeBmp(picture, back, [&device](const char* bytes, std::size_t count) {
        return device.write(bytes, static_cast<qint64>(count)) == static_cast<qint64>(count);
      });
  }
  return false;
}
