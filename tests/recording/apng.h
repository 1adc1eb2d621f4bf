// A reader of animated PNG for the tests, written from the format's description
// and nothing else: every frame composed in order onto the canvas of the
// animation, as a browser shows it. It reads what the program writes (8-bit RGB,
// rows unfiltered) and fails the test on anything it does not understand.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "canvas.h"

struct Apng {
  struct Frame {
    Rect rect;
    int delayMs = 0;
    std::vector<std::uint32_t> pixels;  // the rectangle's, 0xFFRRGGBB
  };
  int width = 0, height = 0;
  std::uint32_t plays = 0;
  std::vector<std::uint32_t> still;  // the picture a viewer that does not animate shows
  std::vector<Frame> frames;

  // Composes the frames in order onto a canvas of transparent black, as a
  // browser does, and shows each whole picture as it is drawn: the frame's
  // index, when it starts in milliseconds, and the picture.
  template <typename Show>
  void play(Show show) const {
    std::vector<std::uint32_t> canvas(static_cast<std::size_t>(width) * height, 0);
    int start = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const Frame& f = frames[i];
      for (int y = 0; y < f.rect.height(); ++y)
        std::copy_n(f.pixels.begin() + static_cast<std::ptrdiff_t>(y) * f.rect.width(), f.rect.width(),
                    canvas.begin() + static_cast<std::ptrdiff_t>(f.rect.top + y) * width + f.rect.left);
      show(i, start, static_cast<const std::vector<std::uint32_t>&>(canvas));
      start += f.delayMs;
    }
  }
  int duration() const {
    int ms = 0;
    for (const Frame& f : frames) ms += f.delayMs;
    return ms;
  }
};

namespace apng_detail {

inline std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

inline void need(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

// The pixels of a w x h zlib stream of unfiltered RGB rows.
inline std::vector<std::uint32_t> pixels(const std::vector<std::uint8_t>& stream, int w, int h) {
  const std::size_t stride = static_cast<std::size_t>(w) * 3 + 1;
  std::vector<std::uint8_t> raw(stride * static_cast<std::size_t>(h) + 1);
  uLongf size = raw.size();
  need(uncompress(raw.data(), &size, stream.data(), stream.size()) == Z_OK, "a stream that does not inflate");
  need(size == raw.size() - 1, "a stream of the wrong length");
  std::vector<std::uint32_t> out;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = raw.data() + stride * static_cast<std::size_t>(y);
    need(row[0] == 0, "a filtered row");
    for (int x = 0; x < w; ++x)
      out.push_back(0xFF000000u | std::uint32_t{row[1 + 3 * x]} << 16 | std::uint32_t{row[2 + 3 * x]} << 8 |
                    row[3 + 3 * x]);
  }
  return out;
}

}  // namespace apng_detail

// Throws std::runtime_error, naming the fault, on a file that is not a whole,
// well-formed animation.
inline Apng decodeApng(const std::vector<std::uint8_t>& file) {
  using namespace apng_detail;
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  need(file.size() >= 8 && std::equal(kSignature, kSignature + 8, file.begin()), "no PNG signature");
  Apng a;
  std::uint32_t declared = 0, sequence = 0;
  std::vector<std::uint8_t> still, data;
  Apng::Frame next;
  bool inFrame = false, ended = false;
  const auto endFrame = [&] {
    if (!inFrame) return;
    next.pixels = pixels(data, next.rect.width(), next.rect.height());
    a.frames.push_back(std::move(next));
    data.clear();
    inFrame = false;
  };
  for (std::size_t at = 8; !ended;) {
    need(file.size() - at >= 12, "cut short");
    const std::uint32_t size = be32(&file[at]);
    need(size <= file.size() - at - 12, "a chunk past the end");
    const std::string type(file.begin() + static_cast<std::ptrdiff_t>(at + 4), file.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const std::uint8_t* d = &file[at + 8];
    need(crc32(crc32(0, nullptr, 0), &file[at + 4], size + 4) == be32(d + size), type + " with a bad checksum");
    if (type == "IHDR") {
      a.width = static_cast<int>(be32(d));
      a.height = static_cast<int>(be32(d + 4));
      need(d[8] == 8 && d[9] == 2 && d[12] == 0, "not 8-bit RGB, not interlaced");
    } else if (type == "acTL") {
      declared = be32(d);
      a.plays = be32(d + 4);
    } else if (type == "IDAT") {
      need(!inFrame, "the picture's data among the frames");
      still.insert(still.end(), d, d + size);
    } else if (type == "fcTL") {
      endFrame();
      need(be32(d) == sequence++, "a frame out of sequence");
      const int w = static_cast<int>(be32(d + 4)), h = static_cast<int>(be32(d + 8));
      const int x = static_cast<int>(be32(d + 12)), y = static_cast<int>(be32(d + 16));
      need(w > 0 && h > 0 && x + w <= a.width && y + h <= a.height, "a frame outside the picture");
      need(!a.frames.empty() || (x == 0 && y == 0 && w == a.width && h == a.height), "a first frame not whole");
      const int num = d[20] << 8 | d[21], den = d[22] << 8 | d[23];
      need(d[24] == 0 && d[25] == 0, "a disposal or blending this reader does not compose");
      next = {{x, y, x + w, y + h}, num * 1000 / (den ? den : 100), {}};
      inFrame = true;
    } else if (type == "fdAT") {
      need(inFrame && be32(d) == sequence++, "frame data out of sequence");
      data.insert(data.end(), d + 4, d + size);
    } else if (type == "IEND") {
      endFrame();
      ended = true;
    }
    at += 12 + size;
  }
  need(declared == a.frames.size(), "a frame count that is not the frames'");
  need(!a.frames.empty(), "no frames");
  a.still = pixels(still, a.width, a.height);
  return a;
}
