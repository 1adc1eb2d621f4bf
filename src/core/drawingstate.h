// The whole state of the drawing window as one value: what a journal starts from,
// and what replaying one gives back. Its images share their tiles with the canvas
// they were taken from, so taking one costs little.
#pragma once

#include <array>
#include <string>

#include "modMIR.h"
#include "tiledimage.h"

struct TimerState {
  bool Enabled = false;  // enabled: the chase runs; disabled: paused
  int Interval = 0;      // milliseconds
};

struct DrawingState {
  modMIR m;
  TimerState timer;
  std::array<bool, 5> checked{};  // by MenuItem
  // The undo slot holds a drawing never saved that a picture taken in pushed there.
  bool undoHoldsUnsaved = false;
  std::string lastFile;           // where the save dialog starts
  int clientWidth = 0, clientHeight = 0;
  TiledImage canvas;
  std::array<TiledImage, 2> snapshots;  // picIMGBUF(0) and picIMGBUF(1)
};
