// The VESA transfers' use of the bank windows: which window reads and which writes, and moving
// both to the bank a row lies in.
#pragma once

#include <cstdint>

#include "toolkit/video/vesa_screen.h"

namespace pcxkit {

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
