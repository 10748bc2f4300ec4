// The colour base shared by the setup units: programs draw white text in ColorBase + 15, which
// is 255 in the 256-colour modes after InitBgi256 and the 16-colour white 15 otherwise.
#pragma once

#include <cstdint>

namespace pcxkit {

extern uint8_t ColorBase;  // 0 at program start, 240 after a successful InitBgi256

constexpr uint8_t kColorBase256 = 240;

}  // namespace pcxkit
