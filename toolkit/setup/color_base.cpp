#include "toolkit/setup/color_base.h"

namespace pcxkit {

uint8_t ColorBase = 0;

}  // namespace pcxkit
