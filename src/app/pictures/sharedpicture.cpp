// Pictures handed over by the clipboard or a drop. Files and picture data reach
// the core through the same loader as File > Open, so they meet the same limits.
#include "pictures/sharedpicture.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>
#include <new>

#include "pictureformats.h"
#include "pictures/clipboardpicture.h"
#include "pictures/pictureloader.h"
#include "pictures/recordings.h"

namespace {

// A file is a picture by its name, or by its content when the name says nothing;
// a recording, which opens as its last picture, by its first bytes.
QString firstPictureFile(const QMimeData& data) {
  const QMimeDatabase types;
  for (const QUrl& url : data.urls()) {
    const QFileInfo file(url.toLocalFile());
    if (url.isLocalFile() && file.isFile() &&
        (types.mimeTypeForFile(file).name().startsWith("image/") || holdsRecording(file.absoluteFilePath())))
      return file.absoluteFilePath();
  }
  return {};
}

// The first type of picture data in a format we open and Qt can read, such as
// image/png put on the clipboard by another program.
QString pictureDataFormat(const QMimeData& data) {
  const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
  for (const PictureFormatInfo& format : pictureFormats()) {
    const QString type = QString::fromStdString(format.mimeType);
    if (data.hasFormat(type) && readable.contains(type.toLatin1())) return type;
  }
  return {};
}

// Whether the data carries encoded picture bytes of any type, ours or not.
bool offersPictureBytes(const QMimeData& data) {
  for (const QString& format : data.formats())
    if (format.startsWith(QLatin1String("image/"))) return true;
  return false;
}

}  // namespace

bool offersPicture(const QMimeData& data) {
  return data.hasImage() || !pictureDataFormat(data).isEmpty() || !firstPictureFile(data).isEmpty();
}

SharedPicture sharedPicture(const QMimeData& data, std::int32_t backColor, QSize canvasSize) {
  if (const QString file = firstPictureFile(data); !file.isEmpty())
    return {SharedPicture::Kind::File, file.toStdString(), std::nullopt};
  // The canvas this program put there comes back as a share of its tiles, which
  // the canvas takes under its own budget. The bytes as another program encoded
  // them go through every check of the loader; a picture only at hand already
  // decoded meets the same budget. Without the memory to decode it, it is a
  // picture that cannot be opened.
  SharedPicture shared{SharedPicture::Kind::Data, {}, std::nullopt};
  try {
    // Qt decodes picture bytes of any type into imageData(), SVG and ICO too; so
    // a picture only at hand decoded is taken only where no bytes come with it.
    // Bytes only of types we do not open are a picture that cannot be opened.
    if (const auto* ours = qobject_cast<const ClipboardPicture*>(&data))
      shared.picture = ours->picture();
    else if (const QString format = pictureDataFormat(data); !format.isEmpty())
      shared.picture = loadPictureData(data.data(format), backColor, canvasSize);
    else if (!offersPictureBytes(data) && data.hasImage())
      shared.picture = loadPictureImage(qvariant_cast<QImage>(data.imageData()), backColor, canvasSize);
    else if (!offersPictureBytes(data))
      shared.kind = SharedPicture::Kind::Nothing;
  } catch (const std::bad_alloc&) {
    shared.picture.reset();
  }
  return shared;
}
