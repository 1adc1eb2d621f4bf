// mirvane-chase: runs the pen's chase without a window and prints every step, for
// exploring the motion model and checking it to the bit.
//
// Reads commands from standard input, one a line:
//   drag D          the drag, a whole number 1 to 10 (default 6)
//   pen X Y         the pen position (default 0 0)
//   heading VX VY   the heading (default 0 0)
//   target X Y      the target (default 0 0)
//   step N          N chase steps towards the target, N >= 0
// Numbers are read as strtod reads them (hex floats too) and stored as singles.
// Blank lines and lines starting with '#' are skipped. Every step prints
//   move|rest  pen-x pen-y heading-x heading-y
// each value as the eight hex digits of its single-precision bits. A malformed
// line is reported on standard error with its number, and the program exits with
// status 2 without running it or anything after it. The program takes no
// arguments but --help (-h), which prints the usage; any other is refused with
// status 2.
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "canvas.h"
#include "chase.h"
#include "modMIR.h"

namespace {

constexpr const char* kUsage =
    "Usage: mirvane-chase [--help]\n"
    "Runs the pen's chase without a window: reads commands from standard input,\n"
    "one a line, and prints every step.\n"
    "\n"
    "  drag D          the drag, a whole number 1 to 10 (default 6)\n"
    "  pen X Y         the pen position (default 0 0)\n"
    "  heading VX VY   the heading (default 0 0)\n"
    "  target X Y      the target (default 0 0)\n"
    "  step N          N chase steps towards the target, N >= 0\n"
    "\n"
    "Blank lines and lines starting with '#' are skipped. Each step prints\n"
    "  move|rest  pen-x pen-y heading-x heading-y\n"
    "each value as the eight hex digits of its single-precision bits.\n"
    "A line that cannot be read ends the program with status 2.\n";

std::optional<double> parseNumber(const std::string& word) {
  const char* begin = word.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  if (end == begin || *end != '\0') return std::nullopt;
  return value;
}

std::optional<long long> parseCount(const std::string& word) {
  const char* begin = word.c_str();
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(begin, &end, 10);
  if (end == begin || *end != '\0' || errno == ERANGE || value < 0) return std::nullopt;
  return value;
}

std::uint32_t bits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// A pair of numbers after the command word, both stored as singles.
bool readPair(const std::vector<std::string>& words, float& a, float& b) {
  if (words.size() != 3) return false;
  const auto x = parseNumber(words[1]), y = parseNumber(words[2]);
  if (!x || !y) return false;
  a = static_cast<float>(*x);
  b = static_cast<float>(*y);
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  const auto isHelp = [](const std::string& a) { return a == "--help" || a == "-h"; };
  if (argc == 2 && isHelp(argv[1])) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc > 1) {
    const char* unexpected = isHelp(argv[1]) ? argv[2] : argv[1];
    std::fprintf(stderr, "mirvane-chase: unexpected argument \"%s\"\n%s", unexpected, kUsage);
    return 2;
  }
  modMIR m;
  m.sngDRAG = 6;
  Canvas nowhere;  // 0 x 0: the chase's stamps land nowhere
  std::string line;
  for (long lineNumber = 1; std::getline(std::cin, line); ++lineNumber) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty() || words[0][0] == '#') continue;

    const std::string& command = words[0];
    bool ok = false;
    if (command == "drag" && words.size() == 2) {
      const auto d = parseNumber(words[1]);
      ok = d && *d >= 1 && *d <= 10 && std::floor(*d) == *d;
      if (ok) m.sngDRAG = static_cast<float>(*d);
    } else if (command == "pen") {
      ok = readPair(words, m.sngPX, m.sngPY);
    } else if (command == "heading") {
      ok = readPair(words, m.sngVX, m.sngVY);
    } else if (command == "target") {
      ok = readPair(words, m.sngTX, m.sngTY);
    } else if (command == "step" && words.size() == 2) {
      const auto n = parseCount(words[1]);
      ok = n.has_value();
      for (long long i = 0; ok && i < *n; ++i) {
        const bool moved = MovePen(m, nowhere);
        std::printf("%s %08" PRIx32 " %08" PRIx32 " %08" PRIx32 " %08" PRIx32 "\n", moved ? "move" : "rest",
                    bits(m.sngPX), bits(m.sngPY), bits(m.sngVX), bits(m.sngVY));
      }
    }
    if (!ok) {
      std::fflush(stdout);
      std::fprintf(stderr, "mirvane-chase: line %ld: cannot read \"%s\"\n", lineNumber, line.c_str());
      return 2;
    }
  }
  return 0;
}
