// The chase step, checked to the bit against worked examples and by its long-run
// behaviour: resting beside the target, circling it, or spiralling away.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "chase.h"

namespace {

std::uint32_t bits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

modMIR penAt(float px, float py, float vx, float vy, float tx, float ty, float drag = 6) {
  modMIR m;
  m.sngPX = px;
  m.sngPY = py;
  m.sngVX = vx;
  m.sngVY = vy;
  m.sngTX = tx;
  m.sngTY = ty;
  m.sngDRAG = drag;
  return m;
}

struct Bits {
  std::uint32_t px, py, vx, vy;
};

void expectPen(const modMIR& m, Bits want) {
  EXPECT_EQ(bits(m.sngPX), want.px);
  EXPECT_EQ(bits(m.sngPY), want.py);
  EXPECT_EQ(bits(m.sngVX), want.vx);
  EXPECT_EQ(bits(m.sngVY), want.vy);
}

TEST(MovePen, WorkedExampleTwoStepsEveryStoredValue) {
  Canvas canvas;
  modMIR m = penAt(100, 100, 0, -1, 103, 100);
  ASSERT_TRUE(MovePen(m, canvas));
  EXPECT_EQ(bits(m.sngDX), 0x40400000u);
  EXPECT_EQ(bits(m.sngDY), 0x00000000u);
  EXPECT_EQ(bits(m.sngDIST2), 0x41100000u);
  EXPECT_EQ(bits(m.sngDIST), 0x40400000u);
  EXPECT_EQ(bits(m.sngDIV), 0x41066666u);
  EXPECT_EQ(bits(m.sngAX), 0x3EB6DB6Eu);
  EXPECT_EQ(bits(m.sngAY), 0x00000000u);
  EXPECT_EQ(bits(m.sngV2), 0x3F905398u);
  EXPECT_EQ(bits(m.sngV), 0x3F87EB19u);
  expectPen(m, {0x42C8AC34, 0x42C61DD4, 0x3EAC3448, 0xBF7115FF});

  ASSERT_TRUE(MovePen(m, canvas));
  EXPECT_EQ(bits(m.sngDIV), 0x40F3A979u);
  expectPen(m, {0x42C9F53B, 0x42C4958C, 0x3F24838C, 0xBF442407});
}

TEST(MovePen, DiagonalTargetAndFirstStepFromRest) {
  Canvas canvas;
  modMIR diagonal = penAt(100, 100, 0, -1, 104, 98);
  ASSERT_TRUE(MovePen(diagonal, canvas));
  EXPECT_EQ(bits(diagonal.sngDIST2), bits(20.0f));
  EXPECT_EQ(bits(diagonal.sngDIST), 0x408F1BBDu);
  EXPECT_EQ(bits(diagonal.sngDIV), 0x4183C6EFu);
  expectPen(diagonal, {0x42C86C5C, 0x42C60B99, 0x3E58B773, 0xBF7A337E});

  // A heading of (0, 0), as a left press leaves it, turns straight to the target.
  modMIR fromRest = penAt(100, 100, 0, 0, 110, 104);
  ASSERT_TRUE(MovePen(fromRest, canvas));
  expectPen(fromRest, {0x42C9DB61, 0x42C8BE27, 0x3F6DB0A6, 0x3EBE26EB});
}

// Two plausible slips give other bits: rounding every operation of the divisor to
// single, or taking 0.1 as a single. The step does neither.
TEST(MovePen, DivisorIsRoundedOnceWithTheDoubleTenth) {
  Canvas canvas;
  modMIR m = penAt(100, 100, 0, -1, 103, 100);
  MovePen(m, canvas);
  const float drag = 6, dist = 3;
  const float allSingle = ((drag * 0.1f) * dist + 1.0f) * dist;
  EXPECT_EQ(bits(allSingle), 0x41066667u);
  EXPECT_NE(bits(m.sngDIV), bits(allSingle));
  EXPECT_NE(bits(m.sngVX), 0x3EAC3449u);
  EXPECT_NE(bits(m.sngVY), 0xBF711600u);

  modMIR d = penAt(100, 100, 0, -1, 104, 98);
  MovePen(d, canvas);
  const double singleTenth = 0.1f;
  const float dist4 = d.sngDIST;
  const float withSingleTenth = static_cast<float>((6.0 * singleTenth * dist4 + 1.0) * dist4);
  EXPECT_EQ(bits(withSingleTenth), 0x4183C6F0u);
  EXPECT_NE(bits(d.sngDIV), bits(withSingleTenth));
  EXPECT_NE(bits(d.sngVX), 0x3E58B771u);
}

// Squared distance must be greater than 2 for the pen to move; resting touches
// nothing but the first working values, so the old heading survives.
TEST(MovePen, RestsWithinSquaredDistanceTwo) {
  struct Case {
    const char* name;
    float tx, ty;
    bool moves;
  };
  const Case cases[] = {
      {"same point", 50, 50, false},
      {"one pixel along an axis", 51, 50, false},
      {"one pixel diagonally (exactly 2)", 51, 49, false},
      {"two pixels away", 52, 50, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas;
    modMIR m = penAt(50, 50, 0.6f, 0.8f, c.tx, c.ty);
    m.sngDIV = 123;  // a leftover that only a moving step overwrites
    EXPECT_EQ(MovePen(m, canvas), c.moves);
    if (c.moves) {
      EXPECT_NEAR(std::hypot(m.sngPX - 50.0, m.sngPY - 50.0), 1.0, 1e-5);
    } else {
      expectPen(m, {bits(50.0f), bits(50.0f), bits(0.6f), bits(0.8f)});
      EXPECT_EQ(m.sngDIV, 123.0f);
    }
  }
}

// Pen (100, 100) heading up, target fixed at (110, 100): low drags come to rest
// beside the target, 7 to 9 circle it at about 1 / (1 - 0.1 drag), 10 spirals out.
TEST(MovePen, LongRunByDrag) {
  const int movesBeforeRest[] = {10, 12, 13, 15, 17, 21};
  for (int drag = 1; drag <= 6; ++drag) {
    SCOPED_TRACE(drag);
    Canvas canvas;
    modMIR m = penAt(100, 100, 0, -1, 110, 100, static_cast<float>(drag));
    int moves = 0;
    for (int i = 0; i < 1000; ++i) moves += MovePen(m, canvas);
    EXPECT_EQ(moves, movesBeforeRest[drag - 1]);
  }
  for (int drag = 7; drag <= 9; ++drag) {
    SCOPED_TRACE(drag);
    Canvas canvas;
    modMIR m = penAt(100, 100, 0, -1, 110, 100, static_cast<float>(drag));
    for (int i = 0; i < 5000; ++i) ASSERT_TRUE(MovePen(m, canvas));
    const double radius = 1.0 / (1.0 - 0.1 * drag);
    EXPECT_NEAR(std::hypot(m.sngPX - 110.0, m.sngPY - 100.0), radius, 0.05 * radius);
  }
  Canvas canvas;
  modMIR m = penAt(100, 100, 0, -1, 110, 100, 10);
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(MovePen(m, canvas));
  EXPECT_NEAR(std::hypot(m.sngPX - 110.0, m.sngPY - 100.0), 1938, 5);
}

// Every moving step advances exactly one pixel along a unit heading.
TEST(MovePen, MovingStepsAdvanceOnePixel) {
  Canvas canvas;
  modMIR m = penAt(200, 200, 0, 0, 20, 350, 3);
  for (int i = 0; i < 300; ++i) {
    const double x = m.sngPX, y = m.sngPY;
    if (!MovePen(m, canvas)) break;
    EXPECT_NEAR(std::hypot(m.sngVX, m.sngVY), 1.0, 1e-6);
    EXPECT_NEAR(std::hypot(m.sngPX - x, m.sngPY - y), 1.0, 1e-4);
  }
}

}  // namespace
