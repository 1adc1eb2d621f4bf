// The canvas on the clipboard: a share of its tiles, copy-on-write, encoded only
// when a program asks for it, and once for each format.
#pragma once

#include <QMimeData>
#include <cstdint>
#include <map>

#include "tiledimage.h"

class ClipboardPicture : public QMimeData {
  Q_OBJECT

 public:
  ClipboardPicture(const TiledImage& picture, std::uint32_t back);

  // The picture itself, for a paste into this program: no encoding needed.
  const TiledImage& picture() const { return picture_; }

  // The saved formats: image/png, image/bmp and image/jpeg. Not Qt's own image
  // type: for that, Qt would flatten the whole picture into one image and encode
  // it in its own code, where running out of memory would end the program.
  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;

 protected:
  // The picture encoded in the format asked for; empty when that fails, memory
  // running out included.
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  TiledImage picture_;
  std::uint32_t back_;
  mutable std::map<QString, QByteArray> encoded_;
};
