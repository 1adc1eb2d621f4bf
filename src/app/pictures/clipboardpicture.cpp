// The canvas on the clipboard, encoded on request.
#include "pictures/clipboardpicture.h"

#include <QBuffer>
#include <array>
#include <new>
#include <utility>

#include "pictures/picturewriter.h"

namespace {

const std::array<std::pair<QLatin1StringView, PictureFormat>, 3> kOffered = {{
    {QLatin1StringView("image/png"), PictureFormat::Png},
    {QLatin1StringView("image/bmp"), PictureFormat::Bmp},
    {QLatin1StringView("image/jpeg"), PictureFormat::Jpeg},
}};

}  // namespace

ClipboardPicture::ClipboardPicture(const TiledImage& picture, std::uint32_t back) : picture_(picture), back_(back) {}

QStringList ClipboardPicture::formats() const {
  QStringList names;
  for (const auto& [name, format] : kOffered) names << name;
  return names;
}

bool ClipboardPicture::hasFormat(const QString& mimeType) const { return formats().contains(mimeType); }

QVariant ClipboardPicture::retrieveData(const QString& mimeType, QMetaType) const {
  if (const auto done = encoded_.find(mimeType); done != encoded_.end()) return done->second;
  for (const auto& [name, format] : kOffered) {
    if (mimeType != name) continue;
    try {
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      if (!writePicture(buffer, format, picture_, back_)) return {};
      buffer.close();
      return encoded_[mimeType] = bytes;
    } catch (const std::bad_alloc&) {
      return {};
    }
  }
  return {};
}
