// A pen that circles a still target for good, stamping on every step: the
// steady work of a tick, which the tick benchmarks time natively and in a
// browser alike.
#pragma once

#include <cstdint>
#include <vector>

#include "fake_platform.h"
#include "frmMAIN.h"

namespace orbit {

// Drag 9 holds the pen on a circle of radius about 10 around a still target: the
// pull towards the target balances the one-pixel step there, so the pen moves,
// and stamps, on every step of a run of any length without ever resting.
constexpr float kDrag = 9;
// Where the orbit starts: the pen at kPenX, kPenY heading along +x, the target
// kRadius below it, well inside a 400 x 400 canvas.
constexpr float kPenX = 195, kPenY = 200, kRadius = 10;
// Every pixel the pen paints on its orbit, brush included, lies this close to the
// target.
constexpr int kReach = 16;

// Whether everything painted since the last look lay around (x, y), as it does
// when the pen circled there the whole time instead of wandering off.
inline bool paintedOnlyNear(Rect painted, float x, float y) {
  const Rect near{static_cast<int>(x) - kReach, static_cast<int>(y) - kReach, static_cast<int>(x) + kReach,
                  static_cast<int>(y) + kReach};
  return !painted.empty() && painted.left >= near.left && painted.top >= near.top &&
         painted.right <= near.right && painted.bottom <= near.bottom;
}

inline Bitmap whitePicture(int w, int h) {
  return {w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                                           toRGB32(Canvas::kWhite))};
}

// The window of the design size in a draw stroke at 100 steps a tick, its pen
// circling the target, brush chosen from the Line menu as the user would.
struct Window {
  FakePlatform platform;
  frmMAIN form{platform, whitePicture(frmMAIN::kDesignWidth, frmMAIN::kDesignHeight)};

  explicit Window(std::int32_t brush) {
    using Menu = void (frmMAIN::*)();
    constexpr Menu kBrushMenu[] = {&frmMAIN::mnuLINEa_Click, &frmMAIN::mnuLINEb_Click, &frmMAIN::mnuLINEc_Click,
                                   &frmMAIN::mnuLINEd_Click};
    form.Form_Load();
    form.Form_Resize(frmMAIN::kDesignWidth, frmMAIN::kDesignHeight);
    (form.*kBrushMenu[brush])();
    for (int i = 0; i < 3; ++i) form.Form_KeyDown(kKeyLeft, 0);  // drag 6 to 9
    // Press five pixels left of the orbit's start and pull to the right: one tick
    // at the start-up five steps leaves the pen there heading along +x. Then the
    // target goes beside it.
    form.Form_MouseDown(kLeftButton, 0, kPenX - 5, kPenY);
    form.Form_MouseMove(kLeftButton, 0, kPenX + 100, kPenY);
    form.tmrCALL_Timer();
    form.Form_MouseMove(kLeftButton, 0, kPenX, kPenY + kRadius);
    form.Form_KeyPress('9');                                      // 90 steps
    for (int i = 0; i < 10; ++i) form.Form_KeyDown(kKeyUp, 0);  // 100 steps
  }

  // Whether the stroke was set up as intended.
  bool ready(std::int32_t brush) const {
    const modMIR& m = form.state();
    return m.lngSTEPS == 100 && m.sngDRAG == kDrag && m.lngBRUSH == brush && m.sngPX == kPenX && m.sngPY == kPenY;
  }

  // Whether the pen kept circling through the ticks since the last look. A pen
  // that rested would rest for good under a still target, so a last step that
  // moved means every step did.
  bool keptCircling() {
    const modMIR& m = form.state();
    return m.sngDIST2 > 2.0f && paintedOnlyNear(form.takeDirty(), m.sngTX, m.sngTY);
  }
};

}  // namespace orbit
