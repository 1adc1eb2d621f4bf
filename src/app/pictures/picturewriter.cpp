// Writing the canvas to a picture file.
#include "pictures/picturewriter.h"

#include <QIODevice>

#include "bmpwriter.h"
#include "pictures/devicewrite.h"
#include "pictures/jpegfile.h"
#include "pictures/pngfile.h"

// Hands the picture to the encoder for the chosen format: JPEG at quality 90, and BMP's bytes
// through writeAll, so a device that runs out of memory counts as refusing them. GIF, WebP and
// TIFF leave the switch and give false.
bool writePicture(QIODevice& device, PictureFormat format, const TiledImage& picture, std::uint32_t back) {
  switch (format) {
    case PictureFormat::Png:
      return writePng(device, picture, back);
    case PictureFormat::Jpeg:
      return writeJpeg(device, picture, back, 90);
    case PictureFormat::Bmp:
      return writeBmp(picture, back,
                      [&device](const char* bytes, std::size_t count) { return writeAll(device, bytes, count); });
    case PictureFormat::Gif:
    case PictureFormat::Webp:
    case PictureFormat::Tiff:
      break;  // opened, never saved
  }
  return false;
}
