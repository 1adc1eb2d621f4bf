// The recording platform of the core tests with the real picture loader: File >
// Open's own path, without a window, beside a canvas of the start size.
#pragma once

#include "fake_platform.h"
#include "pictures/pictureloader.h"

struct RealLoader : FakePlatform {
  std::optional<TiledImage> LoadPicture(const std::string& path) override {
    loads.push_back(path);
    return loadPictureFile(QString::fromStdString(path), Canvas::kWhite, QSize(400, 400));
  }
};
