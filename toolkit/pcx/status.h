// The toolkit's status variable: every reader and writer operation stores a stage code before
// each step that can fail and pcxOk at its end, so after a failure it names the stage.
#pragma once

#include <cstdint>

namespace pcxkit {

extern int16_t PcxStatus;

constexpr int16_t pcxOk = 0;
constexpr int16_t pcxSetupFailed = 1;
constexpr int16_t pcxNotPcx = 2;
constexpr int16_t pcxBadFormat = 3;
constexpr int16_t pcxBadSource = 4;
constexpr int16_t pcxOffScreen = 5;
constexpr int16_t pcxBadScreen = 6;
constexpr int16_t pcxReserved = 7;
constexpr int16_t pcxBadKind = 8;
constexpr int16_t pcxNoRoom = 9;

}  // namespace pcxkit
