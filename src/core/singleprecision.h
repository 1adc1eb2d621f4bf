// Single precision as the drawing computes it: every value stored in a float is
// computed in double and rounded once, here, when it is stored. The core and all
// built on it are compiled without fused multiply-add, which would skip roundings.
#pragma once

constexpr float sng(double v) { return static_cast<float>(v); }
