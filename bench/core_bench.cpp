// Core benchmarks: the chase step, the timer's tick with each brush, and the
// snapshot, undo and growth of the canvas beside a plain copy of its bytes. Each benchmark checks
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
#include "orbit.h"

namespace {

using Clock = std::chrono::steady_clock;

using orbit::kDrag;
using orbit::kPenX;
using orbit::kPenY;
using orbit::kRadius;
using orbit::paintedOnlyNear;
using orbit::whitePicture;

// ---- One chase step ------------------------------------------------------------

// The step alone, on the drawing state and a canvas. targetY places the target
// beside the pen (it circles) or within squared distance 2 of it (it rests).
void MovePenStep(benchmark::State& state, float targetY, bool moves) {
  modMIR m;
  resetSettings(m);
  resetColours(m);
  m.sngDRAG = kDrag;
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
  else if (moves && !paintedOnlyNear(canvas.takeDirty(), m.sngTX, m.sngTY))
    state.SkipWithError("the pen left its orbit");
}
BENCHMARK_CAPTURE(MovePenStep, moving, kPenY + kRadius, true);
BENCHMARK_CAPTURE(MovePenStep, resting, kPenY + 0.5f, false);  // squared distance 0.25

// ---- One timer tick ------------------------------------------------------------

// The tick as the window runs it: 100 steps of a draw stroke whose target the pen
// circles, brushes chosen from the Line menu.
void TimerTick(benchmark::State& state) {
  const auto brush = static_cast<std::int32_t>(state.range(0));
  orbit::Window window(brush);
  if (!window.ready(brush)) {
    state.SkipWithError("the stroke was not set up as intended");
    return;
  }
  for (auto _ : state) window.form.tmrCALL_Timer();
  if (!window.keptCircling()) state.SkipWithError("the pen did not keep circling");
}
BENCHMARK(TimerTick)->ArgName("lngBRUSH")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// ---- Snapshot, undo and growth ----------------------------------------------------

// A window of w x h after a stroke drawn across it, released: the canvas and the
// unselected slot share their tiles, the other slot holds the canvas before it.
struct DrawnWindow {
  FakePlatform platform;
  frmMAIN form{platform, whitePicture(frmMAIN::kDesignWidth, frmMAIN::kDesignHeight)};

  DrawnWindow(int w, int h) {
    form.Form_Load();
    form.Form_Resize(w, h);
    stroke();
  }
  // A stroke of 20 ticks at 100 steps from one corner towards the other.
  void stroke() {
    form.Form_KeyPress('9');
    form.Form_MouseDown(kLeftButton, 0, 10, 10);
    form.Form_MouseMove(kLeftButton, 0, static_cast<float>(form.canvas().width() - 10),
                        static_cast<float>(form.canvas().height() - 10));
    for (int i = 0; i < 20; ++i) form.tmrCALL_Timer();
    form.Form_MouseUp(kLeftButton, 0, 0, 0);
    form.takeDirty();
  }
};

// Times op, and after each run a plain copy of the whole canvas's bytes into a
// buffer made beforehand: the floor that a canvas kept in one piece would pay for
// a snapshot, an undo or a growth. Interleaving them exposes both to the same
// spells of a shared machine's memory traffic, so their ratio is fair even when
// the absolute times wander. prepare runs untimed before each op.
template <typename Prepare, typename Op>
void BesideACopy(benchmark::State& state, DrawnWindow& window, Prepare prepare, Op op) {
  const std::size_t bytes =
      static_cast<std::size_t>(window.form.canvas().width()) * window.form.canvas().height() * sizeof(std::uint32_t);
  std::vector<unsigned char> from(bytes, 1), to(bytes);  // both faulted in
  double opSeconds = 0, copySeconds = 0;
  for (auto _ : state) {
    prepare();
    const auto t0 = Clock::now();
    op();
    const auto t1 = Clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    opSeconds += seconds;
    copySeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["copy_us"] = copySeconds / n * 1e6;
  state.counters["vs_copy"] = opSeconds / copySeconds;
  state.SetLabel("vs_copy = time / plain copy of the whole canvas, interleaved");
}

// After a stroke, its snapshot (the left release) and then Edit > Undo.
void SnapshotAndUndo(benchmark::State& state) {
  DrawnWindow window(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  frmMAIN& form = window.form;
  std::int64_t drawn = 0;
  BesideACopy(
      state, window,
      [&] {  // a short stroke of its own, so that every snapshot has something new
        form.Form_MouseDown(kLeftButton, 0, 50, 50);
        form.Form_MouseMove(kLeftButton, 0, 80, 60);
        form.tmrCALL_Timer();
        drawn += !form.takeDirty().empty();
      },
      [&] {
        form.Form_MouseUp(kLeftButton, 0, 0, 0);
        form.mnuEDITUNDO_Click();
      });
  if (drawn != state.iterations()) state.SkipWithError("a stroke drew nothing");
}

// The window one pixel wider, then back to its size (which keeps the canvas).
void GrowOnePixel(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  DrawnWindow window(w, h);
  int width = w;
  BesideACopy(state, window, [] {}, [&] { window.form.Form_Resize(++width, h); });
  if (window.form.canvas().width() != width) state.SkipWithError("the canvas did not grow");
}

// A fixed count: the manual time is a small part of each iteration, which the
// library would otherwise stretch to half a second of it.
void CanvasSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h"})->Args({400, 400})->Args({1920, 1080})->Args({3840, 2160});
  b->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(300);
}
BENCHMARK(SnapshotAndUndo)->Apply(CanvasSizes);
BENCHMARK(GrowOnePixel)->Apply(CanvasSizes);

}  // namespace
