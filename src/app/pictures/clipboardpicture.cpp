// The canvas on the clipboard, encoded on request.
#include "pictures/clipboardpicture.h"

#include <QBuffer>
#include <new>

#include "pictureformats.h"
#include "pictures/picturewriter.h"

// Keeps a copy of the tiled picture and its back colour, and encodes the picture into a saved
// format only when Qt asks for that format's MIME type. retrieveData matches the request against
// savedFormats and gives an empty QVariant for an unknown type or any failure.
ClipboardPicture::ClipboardPicture(const TiledImage& picture, std::uint32_t back) : picture_(picture), back_(back) {}

QStringList ClipboardPicture::formats() const {
  QStringList names;
  for (const PictureFormat format : savedFormats()) names << QString::fromStdString(pictureFormat(format).mimeType);
  return names;
}

bool ClipboardPicture::hasFormat(const QString& mimeType) const { return formats().contains(mimeType); }

QVariant ClipboardPicture::retrieveData(const QString& mimeType, QMetaType) const {
  // A format already encoded is answered from encoded_, without encoding again.
  if (const auto done = encoded_.find(mimeType); done != encoded_.end()) return done->second;
  for (const PictureFormat format : savedFormats()) {
    if (mimeType.toStdString() != pictureFormat(format).mimeType) continue;
    try {
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      // A failed write stores nothing, so a later request for the same type tries again.
      if (!writePicture(buffer, format, picture_, back_)) return {};
      buffer.close();
      return encoded_[mimeType] = bytes;
    } catch (const std::bad_alloc&) {
      return {};
    }
  }
  return {};
}
