// The title bar text.
#include "caption.h"

#include <cstdio>

#include "singleprecision.h"

std::string titleText(std::int32_t steps, float drag, bool paused) {
  const float agility = sng(11.0 - double{drag});
  char number[32];
  // Seven significant digits, as a single is ordinarily written; a whole number
  // comes out as plain digits.
  std::snprintf(number, sizeof number, "%.7g", static_cast<double>(agility));
  std::string text = "Mirvane - " + std::to_string(steps) + " : " + number;
  if (paused) text += " - PAUSE";
  return text;
}
