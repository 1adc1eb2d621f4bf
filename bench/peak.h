// Resident memory of the benchmark's own process, read from /proc.
#pragma once

#include <fstream>
#include <string>

// A field of the process's status, in KiB.
inline long statusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
  return -1;
}

// The high-water mark starts again from what is resident now.
inline bool resetPeak() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }
