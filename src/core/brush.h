// The brush stamps laid down at every pen position.
#pragma once

#include "canvas.h"
#include "modMIR.h"

// Stamps brush lngBRUSH in lngCOLOR at the pen, called by every chase step that
// moves. 0: one dot; 1: a horizontal bar of five pixels centred on the pen;
// 2: a vertical bar of four pixels, one above the pen and two below; 3: three dots
// through the pen, slanted by the signs of the heading. Other values stamp nothing.
void stampBrush(const modMIR& m, Canvas& canvas) noexcept;
