// The title bar text: steps per tick, agility and the pause mark.
#pragma once

#include <cstdint>
#include <string>

// "Mirvane - " steps " : " (11 - drag) and " - PAUSE" when paused. The agility is
// computed in single precision and, being whole, is written without a decimal point.
std::string titleText(std::int32_t steps, float drag, bool paused);
