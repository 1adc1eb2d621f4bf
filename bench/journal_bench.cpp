// Journal benchmarks: what keeping the journal adds to a tick at 100 steps, the
// bytes a minute of steady drawing writes, and the time a one-hour journal takes
// to replay. Steady drawing is the left button held while the pointer circles at
// 125 moves a second (a common mouse's report rate), whole pixels as the window
// system gives them, with the timer's 20 ticks a second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "fake_platform.h"
#include "frmMAIN.h"
#include "memory_sink.h"
#include "replay.h"

namespace {

// Keeps nothing: what the journal costs without any storage behind it.
struct CountingSink : JournalSink {
  std::uint64_t bytes = 0;
  bool begin() override { return true; }
  bool write(std::span<const std::uint8_t> b) override {
    bytes += b.size();
    benchmark::DoNotOptimize(b.data());
    return true;
  }
  bool sync() override { return true; }
  void remove() override {}
};

constexpr int kMovesPerSecond = 125, kTicksPerSecond = 20;

Bitmap white() { return {400, 400, std::vector<std::uint32_t>(400 * 400, toRGB32(Canvas::kWhite))}; }

// A window at 100 steps a tick, the left button down, the pointer circling.
struct Drawing {
  FakePlatform platform;
  frmMAIN form{platform, white()};
  long moves = 0;

  explicit Drawing(JournalSink* sink) {
    form.Form_Load();
    form.Form_Resize(400, 400);
    form.Form_KeyPress('9');
    for (int i = 0; i < 10; ++i) form.Form_KeyDown(kKeyUp, 0);
    if (sink) form.keepJournal(*sink);
    form.Form_MouseDown(kLeftButton, 0, 200, 200);
  }
  void move() {
    const double a = static_cast<double>(moves++) * 0.05;
    form.Form_MouseMove(kLeftButton, 0, static_cast<float>(std::lround(200 + 120 * std::cos(a))),
                        static_cast<float>(std::lround(200 + 120 * std::sin(a))));
  }
  // One tick with the moves that come before it at the mouse's rate.
  void tick(long n) {
    while (moves * kTicksPerSecond < (n + 1) * kMovesPerSecond) move();
    form.tmrCALL_Timer();
  }
};

void TickAt100Steps(benchmark::State& state, bool journal) {
  CountingSink sink;
  Drawing d(journal ? &sink : nullptr);
  long n = 0;
  for (auto _ : state) d.tick(n++);
  if (d.form.state().lngSTEPS != 100) state.SkipWithError("not 100 steps a tick");
  state.counters["journal_bytes_per_tick"] = static_cast<double>(sink.bytes) / static_cast<double>(n);
}
BENCHMARK_CAPTURE(TickAt100Steps, without_journal, false);
BENCHMARK_CAPTURE(TickAt100Steps, with_journal, true);

void BytesPerMinuteOfDrawing(benchmark::State& state) {
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    CountingSink sink;
    Drawing d(&sink);
    const std::uint64_t start = sink.bytes;  // the checkpoint
    for (long n = 0; n < 60 * kTicksPerSecond; ++n) d.tick(n);
    bytes = sink.bytes - start;
  }
  state.counters["KiB_per_minute"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BytesPerMinuteOfDrawing)->Unit(benchmark::kMillisecond)->Iterations(1);

void ReplayOneHour(benchmark::State& state) {
  MemorySink sink;
  {
    Drawing d(&sink);
    for (long n = 0; n < 3600L * kTicksPerSecond; ++n) d.tick(n);
    d.form.Form_MouseUp(kLeftButton, 0, 200, 200);
  }
  std::size_t calls = 0;
  for (auto _ : state) {
    const auto replayed = replayJournal(sink.bytes());
    if (!replayed || replayed->torn) state.SkipWithError("the journal did not replay");
    calls = replayed ? replayed->calls : 0;
  }
  state.counters["calls"] = static_cast<double>(calls);
  state.counters["journal_MiB"] = static_cast<double>(sink.bytes().size()) / (1 << 20);
}
BENCHMARK(ReplayOneHour)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
