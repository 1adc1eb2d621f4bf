// The drawing's making as an animated PNG that a browser plays: lossless, each
// frame only the rectangle that changed, still stretches merged into the frame
// before them, the last frame held and equal to the canvas the making ends with.
// Standard C++ and zlib only, so that the window and the replay tool share it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "history.h"

namespace animation {

// A frame is shown this long and holds the drawing `speed` ticks of the pen
// later than the frame before; at speed 1 that is the timer's own 50 ms.
inline constexpr int kFrameMs = 50;
inline constexpr double kMinSpeed = 0.1, kMaxSpeed = 1000;

// Told now and then how many of the frames are done; false stops the export.
using Progress = std::function<bool(std::size_t done, std::size_t total)>;

// The APNG file of the making, played at speed (kMinSpeed to kMaxSpeed);
// nothing when progress said stop. Throws std::bad_alloc only.
std::optional<std::vector<std::uint8_t>> write(History& history, double speed, const Progress& progress = {});

}  // namespace animation
