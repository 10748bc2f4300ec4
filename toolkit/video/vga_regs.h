// Direct access to the two VGA registers that planar transfers need, and the adapter probe that
// every program runs once at start-up.
//
// The sequencer's map mask picks the plane(s) a CPU write to A000h reaches; the graphics
// controller's read map select picks the plane a CPU read returns.
#pragma once

#include <cstdint>

namespace pcxkit {

// True once the start-up probe found an EGA-class BIOS.
extern bool EgaPresent;
// True once the probe found graphics controller registers that read back (a VGA, not an EGA).
extern bool VgaPresent;

// Map mask := 1 shl (Plane and 3): later writes to video memory reach that one plane.
void SelectWritePlane(uint8_t Plane);
// Read map select := Plane, unmasked: later reads from video memory return that plane.
void SelectReadPlane(uint8_t Plane);

// Asks the BIOS for EGA information; on an EGA-class adapter also tests whether the bit-mask
// register reads back (setting VgaPresent) and leaves it at FFh. Returns whether the adapter is
// of EGA class.
bool DetectVga();

// Unit start-up: EgaPresent := DetectVga. Programs call it first thing, before their main code.
void VgaRegsStartup();

}  // namespace pcxkit
