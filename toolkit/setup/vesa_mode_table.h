// The VBE mode numbers behind the BGI256 driver's modes: BGI256 mode m (1 and up) is the VBE
// mode VesaModeTable[VesaModeIndex(m)]. The VESA programs hand that number to their screen
// object once the driver has entered the mode.
#pragma once

#include <array>
#include <cstdint>

namespace pcxkit {

// 256-colour modes 100h, 101h, 103h, 105h, 107h (BGI256 modes 1 to 5), then the 16-colour
// modes 102h, 104h, 106h.
extern const std::array<uint16_t, 8> VesaModeTable;

// Mode - 1, unchecked: mode 0 (no VBE mode) gives -1, outside the table.
int16_t VesaModeIndex(int16_t mode);

}  // namespace pcxkit
