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
// The stages of writing a file, and of reading a swap file back: each names the step that
// failed, and a writer that failed in any of them has left no file behind.
constexpr int16_t pcxHeaderWrite = 10;   // the header could not be written
constexpr int16_t pcxImageWrite = 11;    // a row could not be written
constexpr int16_t pcxPaletteWrite = 12;  // the palette trailer could not be written
constexpr int16_t pcxFinishWrite = 13;   // the finished file could not be closed or put in place
constexpr int16_t pcxSwapRead = 14;      // the swap file could not be read back while drawing

}  // namespace pcxkit
