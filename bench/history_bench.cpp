// The history and recordings at length: bytes of recording per minute of steady
// drawing, going to a moment of a 30-minute drawing, replaying all of it without
// a window (which opening a recording does), and exporting a 2-minute making as
// an animation at 1×.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <random>

#include "animation.h"
#include "fake_platform.h"
#include "frmMAIN.h"
#include "history.h"
#include "recordingfile.h"

namespace {

// Steady drawing at 20 ticks a second: a stroke of four seconds that circles
// the pointer, then half a second's pause, over and over. A hand never draws
// the same circle twice: the pointer wavers by a few pixels, or the recording
// would compress as well as a loop of identical strokes does.
History& drawn(int minutes) {
  static std::map<int, std::unique_ptr<History>> made;
  auto& h = made[minutes];
  if (h) return *h;
  static FakePlatform platform;
  auto* form = new frmMAIN(platform, Bitmap{});
  form->Form_Load();
  form->Form_Resize(800, 600);
  h = std::make_unique<History>();
  form->keepJournal(*h);
  const int ticks = minutes * 60 * 20;
  std::mt19937 hand(minutes);
  std::normal_distribution<float> waver(0, 2);
  for (int t = 0; t < ticks;) {
    const float cx = 100.0f + static_cast<float>(t % 600), cy = 100.0f + static_cast<float>(t % 400);
    form->Form_MouseDown(kLeftButton, 0, cx, cy);
    for (int i = 0; i < 80 && t < ticks; ++i, ++t) {
      const double a = i * 0.15;
      form->Form_MouseMove(kLeftButton, 0, std::round(cx + static_cast<float>(80 * std::cos(a)) + waver(hand)),
                           std::round(cy + static_cast<float>(60 * std::sin(a)) + waver(hand)));
      form->tmrCALL_Timer();
    }
    form->Form_MouseUp(kLeftButton, 0, cx, cy);
    t += 10;  // the pause: no ticks, the timer is off at rest
  }
  return *h;
}

void RecordingBytesPerMinute(benchmark::State& state) {
  History& h = drawn(10);
  std::size_t bytes = 0, raw = 0;
  for (auto _ : state) bytes = recording::write(h.journals()).size();
  for (const auto& j : h.journals()) raw += j.size();
  state.counters["KiB_per_minute"] = static_cast<double>(bytes) / 1024 / 10;
  state.counters["raw_KiB_per_minute"] = static_cast<double>(raw) / 1024 / 10;
}
BENCHMARK(RecordingBytesPerMinute)->Unit(benchmark::kMillisecond);

void SeekIn30Minutes(benchmark::State& state) {
  History& h = drawn(30);
  std::mt19937 random(1);
  const std::size_t steps = h.steps();
  // The goal is for every moment, so the slowest counts, not only the mean; in
  // the thread's CPU time, which other programs on a busy machine do not blur.
  const auto cpuMs = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  };
  double slowest = 0;
  for (auto _ : state) {
    const double start = cpuMs();
    benchmark::DoNotOptimize(h.at(random() % steps).canvas.width());
    slowest = std::max(slowest, cpuMs() - start);
  }
  state.counters["slowest_cpu_ms"] = slowest;
}
BENCHMARK(SeekIn30Minutes)->Unit(benchmark::kMillisecond);

void Replay30Minutes(benchmark::State& state) {
  const auto journals = drawn(30).journals();
  for (auto _ : state) {
    History h;
    h.open(journals);
    benchmark::DoNotOptimize(h.steps());
  }
}
BENCHMARK(Replay30Minutes)->Unit(benchmark::kMillisecond)->Iterations(3);

void ExportTwoMinutesAt1x(benchmark::State& state) {
  History& h = drawn(2);
  std::size_t bytes = 0;
  for (auto _ : state) bytes = animation::write(h, 1)->size();
  state.counters["KiB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(ExportTwoMinutesAt1x)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
