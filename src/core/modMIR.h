// modMIR: the whole drawing state of the program, one value a test can build fresh.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The colour dialog's record, kept between uses: its size and flags, set before
// each use, and the colour it starts from and returns.
struct CHOOSECOLOR {
  std::int32_t lStructSize = 0;
  std::int32_t rgbResult = 0;  // 0x00BBGGRR
  std::int32_t Flags = 0;
};

struct modMIR {
  // Stroke flags. A draw stroke chases the pointer; an eraser stroke paints boxes.
  bool blnDRAW = false;
  bool blnERASE = false;
  // Snapshot slot selector: true, the next snapshot goes to slot 0; false, slot 1.
  bool blnBUFSEL = false;
  // The canvas changed since start, the last clear-all or the last open.
  bool blnMODIFIED = false;

  std::int32_t lngSTEPS = 0;                 // chase steps per tick, 1 to 100
  std::array<std::int32_t, 10> lngPRESET{};  // steps chosen by the digit keys 0 to 9
  float sngDRAG = 0;                         // drag of the chase, whole numbers 1 to 10
  CHOOSECOLOR udtCC;
  std::int32_t lngBRUSH = 0;                   // 0 dot, 1 horizontal, 2 vertical, 3 mixed
  std::int32_t lngCOLOR = 0;                   // brush colour, 0x00BBGGRR
  std::array<std::int32_t, 16> lngCUSTCOL{};  // the colour dialog's custom colours
  std::string strLASTFILE;                     // UTF-8 path of the last picture opened

  // Pen geometry, in canvas pixels: target (the pointer), pen and unit heading.
  float sngTX = 0, sngTY = 0;
  float sngPX = 0, sngPY = 0;
  float sngVX = 0, sngVY = 0;

  // Working values of one chase step. Each is written before it is read within the
  // step; they are kept here so that the points where the step rounds to single
  // precision stay visible and testable.
  float sngV2 = 0, sngV = 0;
  float sngDX = 0, sngDY = 0;
  float sngDIST = 0, sngDIST2 = 0;
  float sngDIV = 0;
  float sngAX = 0, sngAY = 0;
};

// Start-up defaults, in two halves because start-up clears the eraser mark and
// selects the one-dot brush between them: flags, drag, steps and presets first...
void resetSettings(modMIR& m);
// ...then the brush colour and the custom colours.
void resetColours(modMIR& m);
