// The canvas's raster rules: rounding, segments, boxes, pictures, growth and the
// dirty rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "canvas.h"
#include "picture.h"

namespace {

constexpr std::int32_t kBlack = 0;
constexpr std::int32_t kRed = 0x0000FF;  // 0x00BBGGRR

Canvas blankCanvas(int w = 16, int h = 12) {
  Canvas c;
  c.resizeClient(w, h);
  return c;
}

TEST(Canvas, ColoursConvertFromBgrToRgb32) {
  EXPECT_EQ(toRGB32(0x0000FF), 0xFFFF0000u);
  EXPECT_EQ(toRGB32(0x00FF00), 0xFF00FF00u);
  EXPECT_EQ(toRGB32(0xFF0000), 0xFF0000FFu);
  EXPECT_EQ(toRGB32(Canvas::kWhite), 0xFFFFFFFFu);
  for (const std::int32_t bgr : {0x0000FF, 0x00FF00, 0xFF0000, 0x123456, 0}) EXPECT_EQ(toBGR(toRGB32(bgr)), bgr);
}

TEST(Canvas, CoordinatesRoundToNearestTiesToEven) {
  struct Case {
    float x;
    int pixel;
  } cases[] = {{2.4f, 2}, {2.5f, 2}, {2.6f, 3}, {3.5f, 4}, {-0.4f, 0}, {4.4999f, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    Canvas canvas = blankCanvas();
    canvas.PSet(c.x, 1, kRed);
    EXPECT_EQ(canvas.pixel(c.pixel, 1), toRGB32(kRed));
    EXPECT_EQ(picture(canvas, 0, 1, 8, 1).find('X'), static_cast<std::size_t>(c.pixel));
  }
}

TEST(Canvas, SegmentsLeaveTheirEndPointUnpainted) {
  Canvas c = blankCanvas(10, 6);
  c.Line(1, 1, 6, 1, kBlack);  // horizontal, left to right
  c.Line(8, 4, 8, 0, kBlack);  // vertical, upwards
  c.Line(0, 5, 0, 5, kBlack);  // zero length: nothing
  EXPECT_EQ(picture(c, 0, 0, 10, 6),
            "..........\n"
            ".XXXXX..X.\n"
            "........X.\n"
            "........X.\n"
            "........X.\n"
            "..........\n");
  Canvas d = blankCanvas(8, 5);
  d.Line(0, 0, 6, 3, kBlack);
  EXPECT_EQ(picture(d, 0, 0, 8, 5),
            "X.......\n"
            ".XX.....\n"
            "...XX...\n"
            ".....X..\n"
            "........\n");
}

TEST(Canvas, BoxesIncludeBothCornersInAnyOrder) {
  Canvas c = blankCanvas(8, 6);
  c.fillBox(5, 4, 1, 1, kBlack);
  EXPECT_EQ(picture(c, 0, 0, 8, 6),
            "........\n"
            ".XXXXX..\n"
            ".XXXXX..\n"
            ".XXXXX..\n"
            ".XXXXX..\n"
            "........\n");
}

// Off the canvas, far away, infinite or NaN: nothing painted, nothing broken, and
// a segment from far away still paints its part on the canvas in bounded time.
TEST(Canvas, OutsideCoordinatesAreDroppedSafely) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Canvas c = blankCanvas(8, 4);
  c.PSet(-1, 0, kBlack);
  c.PSet(8, 0, kBlack);
  c.PSet(nan, 1, kBlack);
  c.PSet(inf, -inf, kBlack);
  c.fillBox(nan, nan, 1e30f, 1e30f, kBlack);
  c.fillBox(-1e30f, 10, 1e30f, 20, kBlack);
  EXPECT_EQ(picture(c, 0, 0, 8, 4), "........\n........\n........\n........\n");
  c.Line(-1e9f, 2, 1e9f, 2, kBlack);
  EXPECT_EQ(picture(c, 0, 2, 8, 1), "XXXXXXXX\n");
  c.fillBox(-1e30f, -1e30f, 1e30f, 1e30f, kBlack);
  EXPECT_EQ(picture(c, 0, 0, 8, 4), "XXXXXXXX\nXXXXXXXX\nXXXXXXXX\nXXXXXXXX\n");
}

// The bitmap follows the client area up but never down, so shrinking the window
// and enlarging it again loses nothing.
TEST(Canvas, ResizeKeepsEveryPixel) {
  Canvas c = blankCanvas(6, 4);
  c.PSet(5, 3, kRed);
  c.resizeClient(3, 2);
  EXPECT_EQ(c.ScaleWidth(), 3);
  EXPECT_EQ(c.Image().width, 6);
  c.resizeClient(9, 7);
  EXPECT_EQ(c.Image().width, 9);
  EXPECT_EQ(c.Image().height, 7);
  EXPECT_EQ(c.pixel(5, 3), toRGB32(kRed));
  EXPECT_EQ(picture(c, 0, 0, 9, 7),
            ".........\n"
            ".........\n"
            ".........\n"
            ".....X...\n"
            ".........\n"
            ".........\n"
            ".........\n");
}

// How an opened recording is known to have become the canvas: its last picture
// shows at the top-left, pixel for pixel, whatever lies beyond it.
TEST(Canvas, ShowsAPictureOnlyWhenEveryPixelOfItIsThere) {
  Canvas c = blankCanvas(5, 4);
  c.PSet(1, 1, kRed);
  const auto tiles = [](Bitmap b) { return toTiles(b, toRGB32(Canvas::kWhite)); };
  Bitmap same{3, 2, std::vector<std::uint32_t>(6, toRGB32(Canvas::kWhite))};
  same.pixels[4] = toRGB32(kRed);
  EXPECT_TRUE(c.shows(tiles(same)));
  Bitmap other = same;
  other.pixels[5] = toRGB32(kRed);
  EXPECT_FALSE(c.shows(tiles(other)));
  EXPECT_FALSE(c.shows(tiles(Bitmap{6, 1, std::vector<std::uint32_t>(6, toRGB32(Canvas::kWhite))})));
}

TEST(Canvas, PictureReplacesTheBitmapAndKeepsLargePicturesWhole) {
  Canvas c = blankCanvas(4, 3);
  c.fillBox(0, 0, 3, 2, kBlack);
  const Bitmap small{2, 1, {toRGB32(kRed), toRGB32(kRed)}};
  c.setPicture(small);
  EXPECT_EQ(picture(c, 0, 0, 4, 3), "XX..\n....\n....\n");

  Bitmap large{6, 5, std::vector<std::uint32_t>(30, toRGB32(kRed))};
  c.setPicture(large);
  EXPECT_EQ(c.ScaleWidth(), 4);
  EXPECT_EQ(c.Image().width, 6);
  EXPECT_EQ(c.Image().height, 5);
  EXPECT_EQ(c.pixel(5, 4), toRGB32(kRed));

  c.setPicture(Bitmap{});  // an empty picture: a blank canvas at its current size
  EXPECT_EQ(picture(c, 0, 0, 6, 5), "......\n......\n......\n......\n......\n");
}

TEST(Canvas, ImageIsACopyAndClearPaintsEverything) {
  Canvas c = blankCanvas(4, 2);
  c.PSet(1, 1, kBlack);
  const Bitmap before = c.Image();
  c.PSet(2, 1, kBlack);
  EXPECT_EQ(before.pixels[1 * 4 + 2], toRGB32(Canvas::kWhite));
  c.resizeClient(2, 2);
  c.clear();
  EXPECT_EQ(picture(c, 0, 0, 4, 2), "....\n....\n");
}

// However the window is shaped, the persistent bitmap stays within its budget and
// keeps what it holds.
TEST(Canvas, GrowsOnlyWithinItsBudget) {
  struct Case {
    const char* name;
    int w, h;
  };
  const Case cases[] = {{"very wide", 100'000'000, 5},
                        {"very tall", 5, 100'000'000},
                        {"both huge", std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
                        {"square past the budget", 9000, 9000},
                        {"negative", -5, -7}};
  for (const Case& k : cases) {
    Canvas c = blankCanvas(300, 200);
    c.PSet(299, 199, kRed);
    c.resizeClient(k.w, k.h);
    EXPECT_LE(std::int64_t{c.width()} * c.height(), Canvas::kMaxPixels) << k.name;
    EXPECT_GE(c.width(), 300) << k.name;
    EXPECT_GE(c.height(), 200) << k.name;
    EXPECT_EQ(c.pixel(299, 199), toRGB32(kRed)) << k.name;
    // Drawing past what is kept is dropped, not written out of bounds.
    c.Line(0, 0, 1e9f, 1e9f, kBlack);
    c.fillBox(-1e9f, 5, 1e9f, 5, kBlack);
    EXPECT_EQ(c.pixel(c.width() - 1, 5), toRGB32(kBlack)) << k.name;
  }
}

// A picture that would take the canvas past its budget, here by being as tall as
// the budget allows a 400-pixel-wide canvas plus one row, is refused whole.
TEST(Canvas, PictureBeyondTheBudgetIsRefusedAndChangesNothing) {
  Canvas c = blankCanvas(400, 300);
  c.PSet(3, 3, kRed);
  const int tallest = static_cast<int>(Canvas::kMaxPixels / 400);
  Bitmap tooTall{1, tallest + 1, std::vector<std::uint32_t>(static_cast<std::size_t>(tallest) + 1, toRGB32(kBlack))};
  EXPECT_FALSE(c.setPicture(tooTall));
  EXPECT_EQ(c.height(), 300);
  EXPECT_EQ(c.pixel(3, 3), toRGB32(kRed));

  tooTall.height = tallest;  // one row fewer fits exactly
  tooTall.pixels.pop_back();
  EXPECT_TRUE(c.setPicture(tooTall));
  EXPECT_EQ(c.width(), 400);
  EXPECT_EQ(c.height(), tallest);
  EXPECT_EQ(c.pixel(0, tallest - 1), toRGB32(kBlack));
  EXPECT_EQ(c.pixel(1, tallest - 1), toRGB32(Canvas::kWhite));
}

// A copy of the tiles shares them until the canvas writes one: the copy keeps
// what it had, and only the written tile stops being shared.
TEST(Canvas, TilesAreSharedUntilWritten) {
  Canvas c = blankCanvas(200, 150);
  c.fillBox(0, 0, 199, 149, kRed);
  TiledImage slot;
  slot.shareFrom(c.tiles());
  c.PSet(70, 10, kBlack);  // in tile (1, 0)
  EXPECT_EQ(slot.pixel(70, 10, 0), toRGB32(kRed));
  EXPECT_EQ(c.pixel(70, 10), toRGB32(kBlack));
  EXPECT_NE(slot.tile(1, 0), c.tiles().tile(1, 0));
  EXPECT_EQ(slot.tile(0, 0), c.tiles().tile(0, 0));

  // Growing keeps every tile as it is; the slot then reads back at its own size,
  // and puts back its picture with the back colour beyond.
  c.resizeClient(300, 150);
  EXPECT_EQ(slot.tile(0, 0), c.tiles().tile(0, 0));
  EXPECT_TRUE(c.setPicture(slot));
  EXPECT_EQ(c.width(), 300);
  EXPECT_EQ(c.pixel(70, 10), toRGB32(kRed));
  EXPECT_EQ(c.pixel(199, 149), toRGB32(kRed));
  EXPECT_EQ(c.pixel(200, 149), toRGB32(Canvas::kWhite));
}

TEST(Canvas, DirtyRectCoversWhatChangedSinceItWasTaken) {
  Canvas c = blankCanvas(20, 20);
  c.takeDirty();
  EXPECT_TRUE(c.takeDirty().empty());
  c.PSet(3, 4, kBlack);
  c.Line(10, 8, 13, 8, kBlack);
  c.PSet(-5, 100, kBlack);  // off the canvas: not dirty
  EXPECT_EQ(c.takeDirty(), (Rect{3, 4, 13, 9}));
  EXPECT_TRUE(c.takeDirty().empty());
}

}  // namespace
