// The four brush stamps, drawn as pictures around a pen at (4, 3).
#include <gtest/gtest.h>

#include "brush.h"
#include "chase.h"
#include "picture.h"

namespace {

std::string stampAt(std::int32_t brush, float px, float py, float vx = 1, float vy = 0) {
  Canvas c;
  c.resizeClient(9, 7);
  modMIR m;
  m.lngBRUSH = brush;
  m.sngPX = px;
  m.sngPY = py;
  m.sngVX = vx;
  m.sngVY = vy;
  stampBrush(m, c);
  return picture(c, 0, 0, 9, 7);
}

TEST(Brush, DotAndBars) {
  EXPECT_EQ(stampAt(0, 4, 3),
            ".........\n"
            ".........\n"
            ".........\n"
            "....X....\n"
            ".........\n"
            ".........\n"
            ".........\n");
  // Five pixels centred on the pen: the segment to x + 3 leaves its end unpainted.
  EXPECT_EQ(stampAt(1, 4, 3),
            ".........\n"
            ".........\n"
            ".........\n"
            "..XXXXX..\n"
            ".........\n"
            ".........\n"
            ".........\n");
  // Four pixels, one above the pen and two below.
  EXPECT_EQ(stampAt(2, 4, 3),
            ".........\n"
            ".........\n"
            "....X....\n"
            "....X....\n"
            "....X....\n"
            "....X....\n"
            ".........\n");
  // Unknown brushes stamp nothing.
  EXPECT_EQ(stampAt(4, 4, 3), stampAt(-1, 40, 30));
  EXPECT_EQ(stampAt(4, 4, 3).find('X'), std::string::npos);
}

// The mixed brush slants with the signs of the heading (y grows downwards).
TEST(Brush, MixedFollowsTheHeadingByQuadrantAndAxis) {
  const std::string falling =  // lower right or upper left
      ".........\n"
      ".........\n"
      "...X.....\n"
      "....X....\n"
      ".....X...\n"
      ".........\n"
      ".........\n";
  const std::string rising =  // upper right or lower left
      ".........\n"
      ".........\n"
      ".....X...\n"
      "....X....\n"
      "...X.....\n"
      ".........\n"
      ".........\n";
  const std::string row =
      ".........\n"
      ".........\n"
      ".........\n"
      "...XXX...\n"
      ".........\n"
      ".........\n"
      ".........\n";
  const std::string column =
      ".........\n"
      ".........\n"
      "....X....\n"
      "....X....\n"
      "....X....\n"
      ".........\n"
      ".........\n";
  struct Case {
    float vx, vy;
    const std::string& want;
  } cases[] = {{0.6f, 0.8f, falling}, {-0.6f, -0.8f, falling}, {0.6f, -0.8f, rising},
               {-0.6f, 0.8f, rising}, {1, 0, row},           {-1, -0.0f, row},
               {0, 1, column},        {-0.0f, -1, column}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vx << ", " << c.vy);
    EXPECT_EQ(stampAt(3, 4, 3, c.vx, c.vy), c.want);
  }
  // Both zero (a pen that has never turned): the three dots fall on one pixel.
  EXPECT_EQ(stampAt(3, 4, 3, 0, 0), stampAt(0, 4, 3));
}

// Each end of a bar rounds on its own, so a pen half-way between pixels can
// shorten the bar (1.5 -> 2 and 6.5 -> 6) or lengthen it (2.5 -> 2 and 7.5 -> 8).
TEST(Brush, PenBetweenPixelsRoundsTiesToEven) {
  EXPECT_EQ(stampAt(0, 4.5f, 2.5f), stampAt(0, 4, 2));
  EXPECT_EQ(stampAt(1, 3.5f, 3).substr(30, 10), "..XXXX...\n");
  EXPECT_EQ(stampAt(1, 4.5f, 3).substr(30, 10), "..XXXXXX.\n");
}

// A moving step stamps at the pen's new position; a resting one stamps nothing.
TEST(Brush, OnlyMovingStepsStamp) {
  Canvas c;
  c.resizeClient(9, 7);
  modMIR m;
  m.sngDRAG = 6;
  m.lngBRUSH = 1;
  m.sngPX = 2;
  m.sngPY = 3;
  m.sngTX = 6;
  m.sngTY = 3;
  ASSERT_TRUE(MovePen(m, c));
  EXPECT_EQ(picture(c, 0, 0, 9, 7), stampAt(1, 3, 3));
  c.takeDirty();
  m.sngTX = m.sngPX + 1;
  EXPECT_FALSE(MovePen(m, c));
  EXPECT_TRUE(c.takeDirty().empty());
}

}  // namespace
