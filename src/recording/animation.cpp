// Animated PNG: a PNG whose frames follow its picture in chunks of their own, so
// that a viewer that does not animate still shows the picture. That picture is
// the finished drawing; the frames come after it.
#include "animation.h"

#include <algorithm>
#include <cmath>

#include "canvas.h"
#include "pngwriter.h"

namespace animation {

namespace {

constexpr std::uint32_t kBack = toRGB32(Canvas::kWhite);
// A frame's delay is a 16-bit count of milliseconds; a longer still stretch is
// held by more frames of one unchanged pixel.
constexpr std::uint32_t kMaxDelayMs = 60000;

// The moments shown: the start, then one every `speed` ticks, then the end.
std::vector<std::size_t> moments(History& history, double speed) {
  const std::uint64_t ticks = history.ticksBefore(history.steps());
  std::vector<std::size_t> out{0};
  for (std::uint64_t k = 1;; ++k) {
    const auto tick = static_cast<std::uint64_t>(std::floor(static_cast<double>(k) * speed));
    if (tick >= ticks) break;
    out.push_back(history.stepAtTick(tick));
  }
  out.push_back(history.steps());
  return out;
}

// The pixel as the animation shows it: past the picture's own edge, back colour.
std::uint32_t pixelAt(const TiledImage& image, int x, int y) {
  return x < image.width() && y < image.height() ? image.pixel(x, y, kBack) : kBack;
}

const TiledImage::Tile* tileAt(const TiledImage& image, int column, int row) {
  return column < image.columns() && row < image.rows() ? image.tile(column, row) : nullptr;
}

// The smallest rectangle of the width x height picture that holds every pixel
// that differs. Tiles that both share are the same and are not looked into.
Rect changed(const TiledImage& before, const TiledImage& after, int width, int height) {
  const bool sameGrid = before.width() == after.width() && before.height() == after.height();
  constexpr int kTile = TiledImage::kTileSize;
  Rect r{width, height, 0, 0};
  for (int row = 0; row * kTile < height; ++row)
    for (int column = 0; column * kTile < width; ++column) {
      if (sameGrid && tileAt(before, column, row) == tileAt(after, column, row)) continue;
      for (int y = row * kTile; y < std::min(height, (row + 1) * kTile); ++y)
        for (int x = column * kTile; x < std::min(width, (column + 1) * kTile); ++x)
          if (pixelAt(before, x, y) != pixelAt(after, x, y)) {
            r.left = std::min(r.left, x);
            r.top = std::min(r.top, y);
            r.right = std::max(r.right, x + 1);
            r.bottom = std::max(r.bottom, y + 1);
          }
    }
  return r;
}

std::vector<std::uint8_t> imageData(const TiledImage& image, const Rect& r) {
  std::vector<std::uint32_t> line(static_cast<std::size_t>(std::max(image.width(), r.right)));
  return png::imageData(r.width(), r.height(), [&](int y, std::uint32_t* out) {
    std::fill(line.begin(), line.end(), kBack);
    if (y + r.top < image.height()) image.readRow(y + r.top, line.data(), kBack);
    std::copy(line.begin() + r.left, line.begin() + r.right, out);
  });
}

// The frames, each a control chunk and its data under one running sequence
// number; a frame is written once the next shows that its delay is final.
class Frames {
 public:
  void add(const TiledImage& image, const Rect& r) {
    flush();
    pending_ = {r, imageData(image, r), 0};
  }
  void hold(const TiledImage& image) {
    if (pending_.delayMs + kFrameMs > kMaxDelayMs) add(image, {0, 0, 1, 1});
    pending_.delayMs += kFrameMs;
  }
  // Every frame, the last one written.
  std::uint32_t count() const { return count_ + !pending_.data.empty(); }
  std::vector<std::uint8_t> take() && {
    flush();
    return std::move(bytes_);
  }

 private:
  struct Frame {
    Rect rect;
    std::vector<std::uint8_t> data;
    std::uint32_t delayMs = 0;
  };

  void flush() {
    if (pending_.data.empty()) return;
    std::vector<std::uint8_t> control;
    png::be32(control, sequence_++);
    for (const int v : {pending_.rect.width(), pending_.rect.height(), pending_.rect.left, pending_.rect.top})
      png::be32(control, static_cast<std::uint32_t>(v));
    const std::uint32_t delay = pending_.delayMs;
    control.insert(control.end(), {static_cast<std::uint8_t>(delay >> 8), static_cast<std::uint8_t>(delay), 0x03,
                                   0xE8,  // milliseconds: over 1000
                                   0,     // the frame stays when the next is drawn
                                   0});   // and replaces what lies under it
    png::chunk(bytes_, "fcTL", control);
    std::vector<std::uint8_t> data;
    png::be32(data, sequence_++);
    data.insert(data.end(), pending_.data.begin(), pending_.data.end());
    png::chunk(bytes_, "fdAT", data);
    pending_ = {};
    ++count_;
  }

  Frame pending_;
  std::vector<std::uint8_t> bytes_;
  std::uint32_t sequence_ = 0, count_ = 0;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> write(History& history, double speed, const Progress& progress) {
  speed = std::clamp(speed, kMinSpeed, kMaxSpeed);
  const std::vector<std::size_t> shown = moments(history, speed);
  const TiledImage last = history.at(history.steps()).canvas;
  const int width = std::max(last.width(), 1), height = std::max(last.height(), 1);

  Frames frames;
  TiledImage before;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (progress && i % 16 == 0 && !progress(i, shown.size())) return std::nullopt;
    const TiledImage now = i + 1 == shown.size() ? last : history.at(shown[i]).canvas;
    const Rect r = i == 0 ? Rect{0, 0, width, height} : changed(before, now, width, height);
    if (!r.empty()) frames.add(now, r);
    frames.hold(now);
    before = now;
  }
  if (progress && !progress(shown.size(), shown.size())) return std::nullopt;

  const std::uint32_t count = frames.count();
  const std::vector<std::uint8_t> body = std::move(frames).take();
  std::vector<std::uint8_t> out;
  png::start(out, width, height);
  std::vector<std::uint8_t> control;
  png::be32(control, count);
  png::be32(control, 1);  // played once, then the last frame stays
  png::chunk(out, "acTL", control);
  png::chunk(out, "IDAT", imageData(last, {0, 0, width, height}));
  out.insert(out.end(), body.begin(), body.end());
  png::chunk(out, "IEND", {});
  return out;
}

}  // namespace animation
