// libFuzzer target: any bytes at all opened as a recording, as File > Open would
// open a .mirvane file, and the same bytes as a recording's body behind a whole
// header, so that the fuzzer reaches the journals past the checksums. A crash, a
// hang, a leak or a runaway allocation is a finding; refusing is a good answer.
#include <cstddef>
#include <cstdint>
#include <new>

#include "history.h"
#include "recordingfile.h"

namespace {

void open(const recording::Journals& journals) {
  History history;
  history.open(journals);
  // Any moment of what opened can be gone to.
  const std::size_t steps = history.steps();
  if (history.at(steps / 2).canvas.width() < 0 || history.stepAtTick(history.ticksBefore(steps)) != steps)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (const bool whole : {true, false}) {
    try {
      open(whole ? recording::read(bytes) : recording::journalsOf(bytes));
    } catch (const journal::Damaged&) {
    } catch (const std::bad_alloc&) {
    }
  }
  return 0;
}
