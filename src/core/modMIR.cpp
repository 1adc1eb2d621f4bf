// modMIR: the start-up defaults of the drawing state.
#include "modMIR.h"

void resetSettings(modMIR& m) {
  m.blnDRAW = false;
  m.blnERASE = false;
  m.blnBUFSEL = false;
  m.blnMODIFIED = false;
  m.sngDRAG = 6;
  m.lngSTEPS = 5;
  m.lngPRESET[0] = 5;  // digit 0 gives 5 steps, not 0
  for (std::int32_t i = 1; i <= 9; ++i) m.lngPRESET[i] = 10 * i;
}

void resetColours(modMIR& m) {
  m.lngCOLOR = 0;
  m.lngCUSTCOL.fill(0xFFFFFF);
}
