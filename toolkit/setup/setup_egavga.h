// The setup unit of the 16-colour programs: enters the adapter's highest 16-colour planar mode
// (640 x 480 on a VGA) through the EGAVGA driver, found by the library's own detection. Like the
// BGI256 unit it registers the small font at start-up and closes graphics however the program
// ends; ColorBase stays 0. A program links this unit or the BGI256 one, not both.
#pragma once

#include "platform/dos/dos.h"
#include "toolkit/setup/color_base.h"

namespace pcxkit::egavga {

extern dos::ExitProcedure SavedExitProc;

bool InitEgaVga();
void CloseGraphOnExit();
void StartUp();

}  // namespace pcxkit::egavga

namespace pcxkit {
using egavga::InitEgaVga;
}  // namespace pcxkit
