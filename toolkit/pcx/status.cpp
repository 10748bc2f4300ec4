#include "toolkit/pcx/status.h"

namespace pcxkit {

int16_t PcxStatus = pcxOk;

}  // namespace pcxkit
