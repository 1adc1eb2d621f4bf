// The animation of a drawing's making: composed frame by frame as a browser
// composes it, it shows at each moment of its playback the drawing as it was
// that many ticks of the pen in (times the speed), frames hold only what
// changed, and it ends on the canvas, held.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "animation.h"
#include "apng.h"
#include "history.h"
#include "sessions.h"

namespace {

struct Animated : Journaled {
  History history{&sink};

  void SetUp() override {
    Journaled::SetUp();
    form.keepJournal(history);
  }

  Apng animate(double speed) {
    const auto file = animation::write(history, speed);
    EXPECT_TRUE(file);
    return decodeApng(*file);
  }

  // The picture at the animation's size: back colour past the image's own edge.
  static std::vector<std::uint32_t> asShown(const TiledImage& image, int width, int height) {
    if (image.width() == width && image.height() == height) return image.toBitmap(toRGB32(Canvas::kWhite)).pixels;
    std::vector<std::uint32_t> out;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        out.push_back(x < image.width() && y < image.height() ? image.pixel(x, y, toRGB32(Canvas::kWhite))
                                                              : toRGB32(Canvas::kWhite));
    return out;
  }

  // Every 50 ms of playback shows the moment `speed` ticks of drawing on, from
  // the start to the end, and then the end stays. Each frame after the first
  // covers exactly the pixels that changed; one that changes none is a single
  // pixel carrying on a still stretch longer than the frame before could hold.
  void expectPlaysTheMaking(const Apng& a, double speed) {
    const std::uint64_t ticks = history.ticksBefore(history.steps());
    std::uint64_t k = 0;
    bool ended = false;
    std::vector<std::uint32_t> before, expected;
    std::size_t expectedStep = SIZE_MAX;
    a.play([&](std::size_t i, int startMs, const std::vector<std::uint32_t>& shown) {
      for (; !ended && static_cast<int>(k) * animation::kFrameMs < startMs + a.frames[i].delayMs; ++k) {
        ASSERT_GE(static_cast<int>(k) * animation::kFrameMs, startMs) << "frame time " << k << " never shown";
        const auto tick = static_cast<std::uint64_t>(std::floor(static_cast<double>(k) * speed));
        ended = k > 0 && tick >= ticks;
        const std::size_t step = k == 0 ? 0 : ended ? history.steps() : history.stepAtTick(tick);
        if (step != expectedStep) expected = asShown(history.at(expectedStep = step).canvas, a.width, a.height);
        ASSERT_EQ(shown, expected) << "at frame time " << k;
      }
      if (i > 0) {
        const Rect diff = difference(before, shown, a.width);
        if (diff.empty()) {
          EXPECT_EQ(a.frames[i].rect, (Rect{0, 0, 1, 1})) << "frame " << i;
          EXPECT_GT(a.frames[i - 1].delayMs + animation::kFrameMs, 60000) << "frame " << i;
        } else {
          EXPECT_EQ(a.frames[i].rect, diff) << "frame " << i;
        }
      }
      before = shown;
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(a.duration(), static_cast<int>(k) * animation::kFrameMs);
    EXPECT_EQ(before, form.canvas().Image().pixels);  // the last frame, which stays
  }

  static Rect difference(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after, int width) {
    Rect diff;
    for (std::size_t y = 0; y * static_cast<std::size_t>(width) < before.size(); ++y) {
      const auto b = before.begin() + static_cast<std::ptrdiff_t>(y * static_cast<std::size_t>(width));
      const auto a = after.begin() + static_cast<std::ptrdiff_t>(y * static_cast<std::size_t>(width));
      const auto first = std::mismatch(b, b + width, a).first;
      if (first == b + width) continue;
      const auto last = std::mismatch(std::make_reverse_iterator(b + width), std::make_reverse_iterator(b),
                                      std::make_reverse_iterator(a + width)).first.base();
      diff.unite({static_cast<int>(first - b), static_cast<int>(y), static_cast<int>(last - b), static_cast<int>(y) + 1});
    }
    return diff;
  }
};

TEST_F(Animated, EachSessionPlaysAtEachSpeedAndEndsOnTheCanvas) {
  for (const Session& s : kSessions) s.run(*this);
  const int width = form.canvas().width(), height = form.canvas().height();
  for (const double speed : {1.0, 16.0, 0.5}) {
    SCOPED_TRACE(speed);
    const Apng a = animate(speed);
    ASSERT_EQ(a.width, width);
    ASSERT_EQ(a.height, height);
    EXPECT_EQ(a.plays, 1u);
    EXPECT_EQ(a.still, form.canvas().Image().pixels);  // what a viewer that does not animate shows
    expectPlaysTheMaking(a, speed);
  }
}

// A stretch where nothing changes costs no frame of its own, however long: past
// what one frame's delay holds, a frame of one unchanged pixel carries on.
TEST_F(Animated, StillStretchesCostNothing) {
  stroke(10, 10, 200, 120);
  for (int i = 0; i < 3000; ++i) form.tmrCALL_Timer();  // 150 s with the pen up
  stroke(300, 40, 60, 300);
  const Apng a = animate(1);
  expectPlaysTheMaking(a, 1);
  int stills = 0;
  for (const Apng::Frame& f : a.frames) {
    EXPECT_LE(f.delayMs, 65535);
    stills += f.rect == Rect{0, 0, 1, 1};
  }
  EXPECT_EQ(stills, 2);  // 150 s: 60 s on the stroke's last frame, 60 s, 30 s
  EXPECT_LT(a.frames.size(), 40u);  // the two strokes' 24 ticks, the start, the holds
}

TEST_F(Animated, ProgressIsToldAndCanStopTheExport) {
  stroke(10, 10, 200, 120, 100);
  std::vector<std::pair<std::size_t, std::size_t>> told;
  const auto done = animation::write(history, 1, [&](std::size_t d, std::size_t total) {
    told.emplace_back(d, total);
    return true;
  });
  ASSERT_TRUE(done);
  ASSERT_GE(told.size(), 3u);
  EXPECT_EQ(told.front().first, 0u);
  EXPECT_EQ(told.back().first, told.back().second);
  for (std::size_t i = 1; i < told.size(); ++i) EXPECT_GT(told[i].first, told[i - 1].first);

  int calls = 0;
  EXPECT_FALSE(animation::write(history, 1, [&](std::size_t, std::size_t) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
}

}  // namespace

namespace {

// ---- In a real browser ---------------------------------------------------------------

std::vector<std::uint32_t> pixelsOfPng(const std::string& path, int width, int height) {
  const QImage image = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
  std::vector<std::uint32_t> out;
  for (int y = 0; y < std::min(height, image.height()); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    out.insert(out.end(), row, row + std::min(width, image.width()));
  }
  return out;
}

void save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

// Headless Chromium loads a page with the animation and, once it has played to
// its end, shows the canvas, pixel for pixel.
TEST_F(Animated, ABrowserPlaysItToTheCanvas) {
  ASSERT_STRNE(MIRVANE_CHROMIUM, "") << "the test needs chromium (scripts/setup installs it)";
  chooseColour(kRed);
  stroke(20, 30, 300, 200, 40);
  chooseColour(kGreen);
  form.mnuLINEd_Click();
  stroke(350, 40, 60, 380, 40);
  const auto file = animation::write(history, 4);
  ASSERT_TRUE(file);
  const int duration = decodeApng(*file).duration();

  const auto dir = std::filesystem::path(testing::TempDir()) / "browser";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  save((dir / "making.png").string(), *file);
  std::ofstream(dir / "page.html") << "<!doctype html><body data-ready style='margin:0;background:#808080'>"
                                      "<img src='making.png' style='display:block'>";
  const std::string shot = (dir / "shot.png").string();
  const std::string command = std::string("MIRVANE_CHROMIUM=") + MIRVANE_CHROMIUM + " timeout 300 node " +
                              BROWSER_SHOT + " " + (dir / "page.html").string() + " " + shot + " " +
                              std::to_string(duration) + " >" + (dir / "log").string() + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(pixelsOfPng(shot, 400, 400), form.canvas().Image().pixels);
}

}  // namespace
