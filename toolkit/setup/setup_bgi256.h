// The setup unit of the 256-colour programs: enters graphics through the BGI256 driver, with
// the small font registered at start-up and graphics closed again however the program ends.
// A program links this unit or the EGAVGA one (setup_egavga.h), not both.
#pragma once

#include <cstdint>

#include "platform/dos/dos.h"
#include "toolkit/setup/color_base.h"
#include "toolkit/setup/vesa_mode_table.h"

namespace pcxkit::bgi256 {

// The exit procedure that was installed when InitBgi256 ran; empty until then.
extern dos::ExitProcedure SavedExitProc;

// True when graphics mode has been entered (BGI256 mode 0, 320 x 200 x 256); ColorBase is then
// 240. On false the screen stays in text mode and ColorBase keeps its value; the exit procedure
// and the switch of console output to the BIOS stay in place either way.
bool InitBgi256();
// The driver's detect routine: 127 on every adapter, which the driver takes as its mode 0.
int16_t DetectBgi256();
// The exit procedure: reinstalls its predecessor, then closes graphics.
void CloseGraphOnExit();
// The start-up step: registers the small font (result ignored). It runs once by itself before
// the program's main code; tests call it again after graph::ResetLibrary.
void StartUp();

}  // namespace pcxkit::bgi256

namespace pcxkit {
using bgi256::DetectBgi256;
using bgi256::InitBgi256;
}  // namespace pcxkit
