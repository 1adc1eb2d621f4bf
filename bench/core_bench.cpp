// Core benchmarks: the chase step, the timer's tick with each brush, and the
// snapshot and undo beside a plain copy of the same bytes. Each benchmark checks
// afterwards that it measured what its name says and reports an error if not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "chase.h"
#include "fake_platform.h"
#include "frmMAIN.h"

namespace {

using Clock = std::chrono::steady_clock;

// Drag 9 holds the pen on a circle of radius about 10 around a still target: the
// pull towards the target balances the one-pixel step there, so the pen moves,
// and stamps, on every step of a run of any length without ever resting.
constexpr float kOrbitDrag = 9;
// Where the orbit starts: the pen at kPenX, kPenY heading along +x, the target
// kOrbitRadius below it, well inside a 400 x 400 canvas.
constexpr float kPenX = 195, kPenY = 200, kOrbitRadius = 10;
// Every pixel the pen paints on its orbit, brush included, lies this close to the
// target.
constexpr int kOrbitReach = 16;

// Whether everything painted since the last look lay around (x, y), as it does
// when the pen circled there the whole time instead of wandering off.
bool paintedOnlyNear(Canvas& canvas, float x, float y) {
  const Rect painted = canvas.takeDirty();
  const Rect near{static_cast<int>(x) - kOrbitReach, static_cast<int>(y) - kOrbitReach,
                  static_cast<int>(x) + kOrbitReach, static_cast<int>(y) + kOrbitReach};
  return !painted.empty() && painted.left >= near.left && painted.top >= near.top &&
         painted.right <= near.right && painted.bottom <= near.bottom;
}

Bitmap whitePicture(int w, int h) {
  return {w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                                           toRGB32(Canvas::kWhite))};
}

// ---- One chase step ------------------------------------------------------------

// The step alone, on the drawing state and a canvas. targetY places the target
// beside the pen (it circles) or within squared distance 2 of it (it rests).
void MovePenStep(benchmark::State& state, float targetY, bool moves) {
  modMIR m;
  resetSettings(m);
  resetColours(m);
  m.sngDRAG = kOrbitDrag;
  Canvas canvas;
  canvas.resizeClient(400, 400);
  canvas.takeDirty();
  m.sngPX = kPenX;
  m.sngPY = kPenY;
  m.sngVX = 1;
  m.sngVY = 0;
  m.sngTX = kPenX;
  m.sngTY = targetY;

  std::int64_t moved = 0;
  for (auto _ : state) moved += MovePen(m, canvas);

  if (moved != (moves ? state.iterations() : 0))
    state.SkipWithError(moves ? "the pen rested" : "the pen moved");
  else if (moves && !paintedOnlyNear(canvas, m.sngTX, m.sngTY))
    state.SkipWithError("the pen left its orbit");
}
BENCHMARK_CAPTURE(MovePenStep, moving, kPenY + kOrbitRadius, true);
BENCHMARK_CAPTURE(MovePenStep, resting, kPenY + 0.5f, false);  // squared distance 0.25

// ---- One timer tick ------------------------------------------------------------

// The tick as the window runs it: 100 steps of a draw stroke whose target the pen
// circles, brushes chosen from the Line menu.
void TimerTick(benchmark::State& state) {
  using Menu = void (frmMAIN::*)();
  constexpr Menu kBrushMenu[] = {&frmMAIN::mnuLINEa_Click, &frmMAIN::mnuLINEb_Click, &frmMAIN::mnuLINEc_Click,
                                 &frmMAIN::mnuLINEd_Click};
  const auto brush = static_cast<std::int32_t>(state.range(0));

  FakePlatform platform;
  frmMAIN form{platform, whitePicture(frmMAIN::kDesignWidth, frmMAIN::kDesignHeight)};
  form.Form_Load();
  form.Form_Resize(frmMAIN::kDesignWidth, frmMAIN::kDesignHeight);
  (form.*kBrushMenu[brush])();
  for (int i = 0; i < 3; ++i) form.Form_KeyDown(kKeyLeft, 0);  // drag 6 to 9
  // Press five pixels left of the orbit's start and pull to the right: one tick at
  // the start-up five steps leaves the pen there heading along +x. Then the target
  // goes beside it.
  form.Form_MouseDown(kLeftButton, 0, kPenX - 5, kPenY);
  form.Form_MouseMove(kLeftButton, 0, kPenX + 100, kPenY);
  form.tmrCALL_Timer();
  form.Form_MouseMove(kLeftButton, 0, kPenX, kPenY + kOrbitRadius);
  form.Form_KeyPress('9');                                      // 90 steps
  for (int i = 0; i < 10; ++i) form.Form_KeyDown(kKeyUp, 0);  // 100 steps
  const modMIR& m = form.state();
  if (m.lngSTEPS != 100 || m.sngDRAG != kOrbitDrag || m.lngBRUSH != brush || m.sngPX != kPenX ||
      m.sngPY != kPenY) {
    state.SkipWithError("the stroke was not set up as intended");
    return;
  }

  for (auto _ : state) form.tmrCALL_Timer();

  // A pen that rested would rest for good under a still target, so a last step
  // that moved means every step did.
  if (!(m.sngDIST2 > 2.0f) || !paintedOnlyNear(form.canvas(), m.sngTX, m.sngTY))
    state.SkipWithError("the pen did not keep circling");
}
BENCHMARK(TimerTick)->ArgName("lngBRUSH")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// ---- Snapshot and undo -----------------------------------------------------------

// The snapshot or undo, and after each one a plain copy of the same bytes into a
// buffer made beforehand: the floor for any copy of the canvas. Interleaving them
// exposes both to the same spells of a shared machine's memory traffic, so their
// ratio is fair even when the absolute times wander.
void Snapshot(benchmark::State& state, void (*op)(frmMAIN&)) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  FakePlatform platform;
  frmMAIN form{platform, whitePicture(frmMAIN::kDesignWidth, frmMAIN::kDesignHeight)};
  form.Form_Load();
  form.Form_Resize(w, h);
  // Two snapshots bring both slots to the canvas's size, so that the timed ones
  // reuse their memory as every snapshot after a window's first does.
  for (int i = 0; i < 2; ++i) form.Form_MouseUp(kLeftButton, 0, 0, 0);
  const Bitmap& image = form.canvas().Image();
  const std::size_t bytes = image.pixels.size() * sizeof(std::uint32_t);
  std::vector<unsigned char> copy(bytes);
  std::memcpy(copy.data(), image.pixels.data(), bytes);  // fault the pages in

  double opSeconds = 0, copySeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    op(form);
    const auto t1 = Clock::now();
    std::memcpy(copy.data(), image.pixels.data(), bytes);
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    opSeconds += seconds;
    copySeconds += std::chrono::duration<double>(t2 - t1).count();
  }

  for (int i = 0; i < 2; ++i)
    if (form.picIMGBUF(i).width != w || form.picIMGBUF(i).height != h) state.SkipWithError("a slot is not full size");
  if (image.width != w || image.height != h) state.SkipWithError("the canvas changed size");
  const auto n = static_cast<double>(state.iterations());
  state.counters["copy_us"] = copySeconds / n * 1e6;
  state.counters["vs_copy"] = opSeconds / copySeconds;
  state.SetLabel("vs_copy = time / plain copy of the same bytes, interleaved");
}

void SnapshotSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h"})->Args({400, 400})->Args({1920, 1080})->Args({3840, 2160});
  b->Unit(benchmark::kMicrosecond)->UseManualTime();
}

// A left release takes the snapshot; Edit > Undo puts the other slot back.
BENCHMARK_CAPTURE(Snapshot, SaveImgBuf, [](frmMAIN& f) { f.Form_MouseUp(kLeftButton, 0, 0, 0); })
    ->Apply(SnapshotSizes);
BENCHMARK_CAPTURE(Snapshot, UndoImgBuf, [](frmMAIN& f) { f.mnuEDITUNDO_Click(); })->Apply(SnapshotSizes);

}  // namespace
