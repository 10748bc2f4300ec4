// Interrupt 10h functionality/state information (AX = 1B00h) and display combination (1Ah):
// VGA BIOS services, so the EGA and the adapter without an EGA-class BIOS leave them unanswered.
#include <algorithm>
#include <cstring>

#include "platform/pc/machine_impl.h"
#include "platform/pc/video_rom.h"

namespace pc {

using namespace detail;

namespace {

constexpr uint16_t kFunctionalityState = 0x1B00;
constexpr uint8_t kStateAnswered = 0x1B;
constexpr uint8_t kDisplayCombination = 0x1A;
constexpr uint8_t kDccVgaColour = 0x08;

constexpr size_t kStateBlockSize = 64;
constexpr size_t kStaticTablePtr = 0x00;
constexpr size_t kMode = 0x04;
constexpr size_t kColumns = 0x05;
constexpr size_t kRegenLength = 0x07;
constexpr size_t kCursorPositions = 0x0B;
constexpr size_t kCursorShape = 0x1B;
constexpr size_t kActivePage = 0x1D;
constexpr size_t kCrtcPort = 0x1E;
constexpr size_t kRows = 0x22;
constexpr size_t kCharHeight = 0x23;
constexpr size_t kActiveDcc = 0x25;
constexpr size_t kColours = 0x27;
constexpr size_t kPages = 0x29;
constexpr size_t kScanLines = 0x2A;
constexpr size_t kMiscFlags = 0x2D;
constexpr size_t kMemory = 0x31;

constexpr uint8_t kMemory256K = 3;
constexpr uint8_t kMiscColourAllModes = 0x21;  // all modes on all displays, palette loading on

void PutWord(uint8_t* block, size_t at, uint16_t value) {
    block[at] = static_cast<uint8_t>(value & 0xFF);
    block[at + 1] = static_cast<uint8_t>(value >> 8);
}

bool HasVgaBios(host::Adapter adapter) {
    return adapter == host::Adapter::Vga || adapter == host::Adapter::Vesa;
}

}  // namespace

bool Machine::Impl::Int10State(Regs& regs) {
    if (regs.ah() == kDisplayCombination) {
        if (!HasVgaBios(config.adapter)) {
            return true;  // no such function: AL unchanged
        }
        if (regs.al() == 0x00) {
            regs.set_al(kDisplayCombination);
            regs.bx = kDccVgaColour;
        }
        return true;
    }
    if (regs.ax != kFunctionalityState) {
        return false;
    }
    if (!HasVgaBios(config.adapter)) {
        return true;  // AL stays 00h: the call is not there
    }

    uint8_t block[kStateBlockSize] = {};
    PutWord(block, kStaticTablePtr, rom::kStaticTableOffset);
    PutWord(block, kStaticTablePtr + 2, kBiosRomSegment);
    block[kMode] = mode.biosModeByte;
    PutWord(block, kColumns, mode.columns);
    PutWord(block, kRegenLength, BdaWord(bda::kRegenLength));
    for (uint8_t page = 0; page < 8; ++page) {
        const Cursor c = GetCursor(page);
        block[kCursorPositions + page * 2] = c.column;
        block[kCursorPositions + page * 2 + 1] = c.row;
    }
    PutWord(block, kCursorShape, BdaWord(bda::kCursorShape));
    block[kActivePage] = BdaByte(bda::kActivePage);
    PutWord(block, kCrtcPort, BdaWord(bda::kCrtcPort));
    block[kRows] = static_cast<uint8_t>(mode.rows);
    PutWord(block, kCharHeight, mode.charHeight);
    block[kActiveDcc] = kDccVgaColour;
    PutWord(block, kColours, mode.colours);
    block[kPages] = 1;
    block[kScanLines] = mode.scanLineCode;
    block[kMiscFlags] = kMiscColourAllModes;
    block[kMemory] = kMemory256K;

    const Block out = FarBlock(regs, regs.di);
    std::memcpy(out.data, block, std::min(out.size, kStateBlockSize));
    regs.set_al(kStateAnswered);
    return true;
}

}  // namespace pc
