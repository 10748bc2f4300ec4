// The VESA transfers' use of the bank windows: where a byte of a screen row lies (bank and
// offset), which window reads and which writes, and moving both to the bank a row lies in.
#pragma once

#include <cstdint>

#include "toolkit/video/vesa_screen.h"

namespace pcxkit {

constexpr uint32_t kBankBytes = 0x10000;  // banks are counted in 64 KB steps
constexpr uint32_t kWindowUnit = 1024;    // WinSize is in KB

// Where a byte of a banked screen lies: the bank to show in the window and the offset there.
struct TBankAddress {
    uint16_t Bank = 0;
    uint16_t Offset = 0;
};

// Row y, byte column x: y * BytesPerScanLine as a 32-bit product of the two 16-bit values, x
// added with carry; the high word is the bank, the low word the offset.
inline TBankAddress LineAddress(uint16_t y, uint16_t x, uint16_t bytesPerScanLine) {
    const uint32_t linear = uint32_t{y} * bytesPerScanLine + x;
    return {static_cast<uint16_t>(linear / kBankBytes), static_cast<uint16_t>(linear % kBankBytes)};
}

struct TBankWindows {
    uint16_t Read = 0;
    uint16_t Write = 0;
};

// The segments the screen reports are not used: transfers always go through A000h.
inline TBankWindows AskWindows(const TVesaScreen& screen) {
    TBankWindows w;
    uint16_t segment = 0;
    screen.ReadWindow(w.Read, segment);
    screen.WriteWindow(w.Write, segment);
    return w;
}

// The write window first, then the read window, so both show the bank before any access.
inline void ShowBank(TVesaScreen& screen, const TBankWindows& w, uint16_t bank) {
    screen.SetBank(static_cast<uint8_t>(w.Write), static_cast<uint8_t>(bank));
    screen.SetBank(static_cast<uint8_t>(w.Read), static_cast<uint8_t>(bank));
}

}  // namespace pcxkit
