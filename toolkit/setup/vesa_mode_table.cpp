/*
 * Turns a driver mode into its VBE number: mode 3 gives index 2, hence 0x103.
 */
#include "toolkit/setup/vesa_mode_table.h"

namespace pcxkit {

const std::array<uint16_t, 8> VesaModeTable = {0x100, 0x101, 0x103, 0x105,
                                               0x107, 0x102, 0x104, 0x106};

int16_t VesaModeIndex(int16_t mode) { return static_cast<int16_t>(mode - 1); }

}  // namespace pcxkit
