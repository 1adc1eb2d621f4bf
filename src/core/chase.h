// The chase: the motion model of the pen.
#pragma once

#include "canvas.h"
#include "modMIR.h"

// One chase step, called by the timer's tick. The heading turns towards the target
// by a pull of length 1 / (1 + 0.1 * drag * distance), is normalised, and the pen
// advances one pixel along it and stamps the brush there. Within squared distance
// 2 of the target the pen rests: nothing changes but the working values
// sngDX, sngDY and sngDIST2, and nothing is stamped. Returns whether the pen moved.
//
// Every assignment is evaluated in double precision and rounded to single once,
// when it is stored, so that the path is the same to the bit on every machine.
//
// A step never throws (a tile that cannot be had is skipped, as the canvas says),
// and saying so down to the pixel spares the browser build, whose exceptions are
// emulated, a wrapper call around each of the hundred steps of a tick.
bool MovePen(modMIR& m, Canvas& canvas) noexcept;
