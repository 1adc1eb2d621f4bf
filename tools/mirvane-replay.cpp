// mirvane-replay: replays a recording (.mirvane) without a window and writes the
// canvas it gives, bit for bit the picture the program showed, or the making of
// the drawing as an animation.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "animation.h"
#include "canvas.h"
#include "history.h"
#include "pngwriter.h"
#include "recordingfile.h"

namespace {

constexpr const char* kUsage =
    "usage: mirvane-replay RECORDING --png OUT.png [--at SECONDS]\n"
    "       mirvane-replay RECORDING --animation OUT.png [--speed N]\n"
    "\n"
    "Replays RECORDING, a drawing's making saved by Mirvane, and writes the canvas\n"
    "at its end, or SECONDS of drawing after its start, as a PNG picture; or the\n"
    "whole making as an animated PNG that ends on the finished canvas.\n"
    "\n"
    "  --png OUT.png        where the picture goes\n"
    "  --at SECONDS         the moment: seconds of drawing (the pen's 50 ms ticks)\n"
    "                       after the start; the end when left out or past it\n"
    "  --animation OUT.png  where the animation goes (APNG, lossless)\n"
    "  --speed N            N times as fast as it was drawn, 0.1 to 1000; 1 when\n"
    "                       left out\n"
    "  --help               prints this and exits\n"
    "\n"
    "A recording that cannot be read exits with status 1, bad arguments with 2.\n";

// Writes the reason and a pointer to --help on standard error and returns 2, so each bad-argument
// case in main can end with a single return.
int usageError(const std::string& why) {
  std::cerr << "mirvane-replay: " << why << "\n" << "Try 'mirvane-replay --help'.\n";
  return 2;
}

// Returns 1 for a file that cannot be read, opened as a recording, or written, naming the file
// first.
int failure(const std::string& file, const std::string& why) {
  std::cerr << "mirvane-replay: " << file << ": " << why << "\n";
  return 1;
}

// Accepts a word only if all of it is one number within [least, most]: "2s" fails because end
// stops at 's', an empty word is checked apart, and the negated range test also refuses NaN, since
// comparisons with NaN are false.
std::optional<double> number(const std::string& word, double least, double most) {
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  if (word.empty() || *end != '\0' || !(v >= least && v <= most)) return std::nullopt;
  return v;
}

// The stream is closed before its state is tested, so a failure while flushing the last bytes is
// reported too.
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string recordingFile, pngFile, animationFile;
  std::optional<double> at, speed;
  // Options may come in any order, and each valued option takes the following argument by
  // advancing i.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool valued = a == "--png" || a == "--at" || a == "--animation" || a == "--speed";
    // Checked before args[++i], so a valued option given last never reads past the end of args.
    if (valued && i + 1 == args.size()) return usageError(a + " needs a value");
    if (a == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--png") {
      pngFile = args[++i];
    } else if (a == "--animation") {
      animationFile = args[++i];
    } else if (a == "--at") {
      if (!(at = number(args[++i], 0, HUGE_VAL))) return usageError("--at takes seconds, a number not below 0");
    } else if (a == "--speed") {
      if (!(speed = number(args[++i], animation::kMinSpeed, animation::kMaxSpeed)))
        return usageError("--speed takes a number from 0.1 to 1000");
    } else if (a.starts_with("-") && a.size() > 1) {
      return usageError("unknown option " + a);
    } else if (recordingFile.empty()) {
      recordingFile = a;
    } else {
      return usageError("one recording at a time");
    }
  }
  if (recordingFile.empty()) return usageError("no recording given");
  // Exactly one output must be named: both given or neither is refused.
  if (pngFile.empty() == animationFile.empty()) return usageError("either --png OUT.png or --animation OUT.png");
  if (at && pngFile.empty()) return usageError("--at goes with --png");
  if (speed && animationFile.empty()) return usageError("--speed goes with --animation");
  // APNG is the one animation written: lossless and made with the zlib the
  // recordings already use. A name that promises another format would lie.
  if (!animationFile.empty() && !animationFile.ends_with(".png") && !animationFile.ends_with(".apng"))
    return usageError("--animation writes an animated PNG: name it OUT.png");

  std::ifstream in(recordingFile, std::ios::binary);
  if (!in) return failure(recordingFile, "cannot be read");
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  // An empty file passes this point; whether it is a recording is judged by recording::read below.
  if (in.bad()) return failure(recordingFile, "cannot be read");

  std::vector<std::uint8_t> file;
  // Reading, replaying and encoding all happen inside the try, so a damaged recording or one too
  // big for memory ends with status 1 instead of an uncaught exception.
  try {
    History history;
    history.open(recording::read(bytes));
    if (!animationFile.empty()) {
      file = *animation::write(history, speed.value_or(1));
    } else {
      // Ticks are 50 ms, so seconds times 20 gives the tick: --at 2.5 gives tick 50. The cap at
      // 1e18 keeps the cast inside the uint64 range even for --at inf, which number accepts;
      // without --at, UINT64_MAX stands for the end.
      const std::uint64_t tick = at ? static_cast<std::uint64_t>(std::min(*at * 20, 1e18)) : UINT64_MAX;
      file = png::encode(history.at(history.stepAtTick(tick)).canvas, toRGB32(Canvas::kWhite));
    }
  } catch (const journal::Damaged& e) {
    return failure(recordingFile, std::string("not a recording that can be opened: ") + e.what());
  } catch (const std::bad_alloc&) {
    return failure(recordingFile, "too large to replay in this memory");
  }
  // Only one of the two names is set, as checked above.
  const std::string& out = pngFile.empty() ? animationFile : pngFile;
  if (!writeFile(out, file)) return failure(out, "cannot be written");
  return 0;
}
