// The cost of one timer tick at 100 steps with each brush, the pen circling its
// target, as plain lines "brush N: T us" (the fastest of many batches). The same program is built natively and
// for the page, so that bench/page_bench.mjs can set the browser's figure beside
// the native one; the benchmark library is not there in the wasm build.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "orbit.h"

namespace {

// Many short batches, of which the fastest counts: on a shared machine most are
// interrupted by others' work, and the fastest is the one least disturbed. Each
// is long enough that the browser's coarse clock (a tenth of a millisecond)
// costs it a few per cent at most.
constexpr int kTicksPerBatch = 500;
constexpr int kBatches = 101;

}  // namespace

int main() {
  using Clock = std::chrono::steady_clock;
  for (std::int32_t brush = 0; brush < 4; ++brush) {
    orbit::Window window(brush);
    if (!window.ready(brush)) {
      std::printf("brush %d: the stroke was not set up as intended\n", brush);
      return 1;
    }
    for (int i = 0; i < kTicksPerBatch; ++i) window.form.tmrCALL_Timer();  // warm
    std::vector<double> perTick;
    for (int b = 0; b < kBatches; ++b) {
      const auto from = Clock::now();
      for (int i = 0; i < kTicksPerBatch; ++i) window.form.tmrCALL_Timer();
      perTick.push_back(std::chrono::duration<double, std::micro>(Clock::now() - from).count() / kTicksPerBatch);
    }
    if (!window.keptCircling()) {
      std::printf("brush %d: the pen did not keep circling\n", brush);
      return 1;
    }
    std::printf("brush %d: %.3f us\n", brush, *std::min_element(perTick.begin(), perTick.end()));
  }
  std::printf("done\n");
  return 0;
}
