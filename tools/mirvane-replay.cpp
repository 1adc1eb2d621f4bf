// mirvane-replay: replays a recording (.mirvane) without a window and writes the
// canvas it gives, bit for bit the picture the program showed.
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

#include "canvas.h"
#include "history.h"
#include "png.h"
#include "recordingfile.h"

namespace {

constexpr const char* kUsage =
    "usage: mirvane-replay RECORDING --png OUT.png [--at SECONDS]\n"
    "\n"
    "Replays RECORDING, a drawing's making saved by Mirvane, and writes the canvas\n"
    "at its end, or SECONDS of drawing after its start, as a PNG picture.\n"
    "\n"
    "  --png OUT.png   where the picture goes\n"
    "  --at SECONDS    the moment: seconds of drawing (the pen's 50 ms ticks) after\n"
    "                  the start; the end when left out or past it\n"
    "  --help          prints this and exits\n"
    "\n"
    "A recording that cannot be read exits with status 1, bad arguments with 2.\n";

int usageError(const std::string& why) {
  std::cerr << "mirvane-replay: " << why << "\n" << "Try 'mirvane-replay --help'.\n";
  return 2;
}

int failure(const std::string& file, const std::string& why) {
  std::cerr << "mirvane-replay: " << file << ": " << why << "\n";
  return 1;
}

std::optional<double> seconds(const std::string& word) {
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  if (word.empty() || *end != '\0' || !std::isfinite(v) || v < 0) return std::nullopt;
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string recordingFile, pngFile;
  std::optional<double> at;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool valued = a == "--png" || a == "--at";
    if (valued && i + 1 == args.size()) return usageError(a + " needs a value");
    if (a == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--png") {
      pngFile = args[++i];
    } else if (a == "--at") {
      if (!(at = seconds(args[++i]))) return usageError("--at takes seconds, a number not below 0");
    } else if (a.starts_with("-") && a.size() > 1) {
      return usageError("unknown option " + a);
    } else if (recordingFile.empty()) {
      recordingFile = a;
    } else {
      return usageError("one recording at a time");
    }
  }
  if (recordingFile.empty()) return usageError("no recording given");
  if (pngFile.empty()) return usageError("--png OUT.png is needed");

  std::ifstream in(recordingFile, std::ios::binary);
  if (!in) return failure(recordingFile, "cannot be read");
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) return failure(recordingFile, "cannot be read");

  Bitmap picture;
  try {
    History history;
    history.open(recording::read(bytes));
    const std::uint64_t tick = at ? static_cast<std::uint64_t>(std::min(*at * 20, 1e18)) : UINT64_MAX;
    picture = history.at(history.stepAtTick(tick)).canvas.toBitmap(toRGB32(Canvas::kWhite));
  } catch (const journal::Damaged& e) {
    return failure(recordingFile, std::string("not a recording that can be opened: ") + e.what());
  } catch (const std::bad_alloc&) {
    return failure(recordingFile, "too large to replay in this memory");
  }

  std::ofstream out(pngFile, std::ios::binary | std::ios::trunc);
  const std::vector<std::uint8_t> file = png::encode(picture);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.close();
  if (!out) return failure(pngFile, "cannot be written");
  return 0;
}
