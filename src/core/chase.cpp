// The chase step. Each float variable below is a point where the path rounds to
// single precision; every right-hand side is computed in double. The core is built
// without fused multiply-add, which would skip roundings.
#include "chase.h"

#include <cmath>

#include "brush.h"
#include "singleprecision.h"

namespace {

// Rest threshold on the squared distance (a single-precision constant).
constexpr float kRestDist2 = 2.0f;
// Scale of the drag in the divisor: the double nearest one tenth, not the single.
constexpr double kDragScale = 0.1;

}  // namespace

bool MovePen(modMIR& m, Canvas& canvas) noexcept {
  using D = double;
  m.sngDX = sng(D{m.sngTX} - D{m.sngPX});
  m.sngDY = sng(D{m.sngTY} - D{m.sngPY});
  m.sngDIST2 = sng(D{m.sngDX} * D{m.sngDX} + D{m.sngDY} * D{m.sngDY});
  if (!(m.sngDIST2 > kRestDist2)) return false;

  m.sngDIST = sng(std::sqrt(D{m.sngDIST2}));
  m.sngDIV = sng((D{m.sngDRAG} * kDragScale * D{m.sngDIST} + 1.0) * D{m.sngDIST});
  m.sngAX = sng(D{m.sngDX} / D{m.sngDIV});
  m.sngAY = sng(D{m.sngDY} / D{m.sngDIV});
  m.sngVX = sng(D{m.sngVX} + D{m.sngAX});
  m.sngVY = sng(D{m.sngVY} + D{m.sngAY});
  m.sngV2 = sng(D{m.sngVX} * D{m.sngVX} + D{m.sngVY} * D{m.sngVY});
  if (m.sngV2 > 0.0f) {
    m.sngV = sng(std::sqrt(D{m.sngV2}));
    m.sngVX = sng(D{m.sngVX} / D{m.sngV});
    m.sngVY = sng(D{m.sngVY} / D{m.sngV});
  } else {
    m.sngVX = 0;
    m.sngVY = 0;
  }
  m.sngPX = sng(D{m.sngPX} + D{m.sngVX});
  m.sngPY = sng(D{m.sngPY} + D{m.sngVY});

  stampBrush(m, canvas);
  return true;
}
