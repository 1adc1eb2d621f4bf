// The brush stamps. Offsets are added in double and rounded to single, like every
// coordinate of the drawing, before the canvas turns them into pixels.
#include "brush.h"

#include "singleprecision.h"

namespace {

// +1, -1 or 0 (for zero of either sign).
int sign(float v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

}  // namespace

void stampBrush(const modMIR& m, Canvas& canvas) noexcept {
  const double x = m.sngPX, y = m.sngPY;
  const std::int32_t colour = m.lngCOLOR;
  switch (m.lngBRUSH) {
    case 0:
      canvas.PSet(m.sngPX, m.sngPY, colour);
      break;
    case 1:  // the end point is not painted: x - 2 to x + 2
      canvas.Line(sng(x - 2), m.sngPY, sng(x + 3), m.sngPY, colour);
      break;
    case 2:  // y - 1 to y + 2
      canvas.Line(m.sngPX, sng(y - 1), m.sngPX, sng(y + 3), colour);
      break;
    case 3: {
      const int sx = sign(m.sngVX), sy = sign(m.sngVY);
      canvas.PSet(m.sngPX, m.sngPY, colour);
      canvas.PSet(sng(x + sx), sng(y + sy), colour);
      canvas.PSet(sng(x - sx), sng(y - sy), colour);
      break;
    }
    default:
      break;
  }
}
