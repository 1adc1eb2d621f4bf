// Single precision as the drawing computes it: every value stored in a float is
// computed in double and rounded once, here, when it is stored. The core and all
// built on it are compiled without fused multiply-add, which would skip roundings.
#pragma once

#include <cstring>

constexpr float sng(double v) { return static_cast<float>(v); }

// A value's bits as another type of the same size, such as a single's bits as a
// 32-bit word. std::bit_cast would do, but the standard library of the wasm build
// does not have it yet.
template <class To, class From>
To bitsAs(const From& from) {
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}
