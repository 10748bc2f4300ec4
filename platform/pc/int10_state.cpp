// Interrupt 10h functionality/state information (AX = 1B00h) and display combination (1Ah):
// VGA BIOS services, so the EGA and the adapter without an EGA-class BIOS leave them unanswered.
#include <algorithm>
#include <cstring>

#include "common/little_endian.h"
#include "platform/pc/machine_impl.h"
#include "platform/pc/video_rom.h"

namespace pc {

using namespace detail;

namespace {

constexpr uint8_t kDccVgaColour = 0x08;

constexpr uint8_t kMemory256K = 3;
constexpr uint8_t kMiscColourAllModes = 0x21;  // all modes on all displays, palette loading on

bool HasVgaBios(host::Adapter adapter) {
    return adapter == host::Adapter::Vga || adapter == host::Adapter::Vesa;
}

}  // namespace

bool Machine::Impl::Int10State(Regs& regs) {
    if (regs.ah() == int10::kDisplayCombination) {
        if (!HasVgaBios(config.adapter)) {
            return true;  // no such function: AL unchanged
        }
        if (regs.al() == 0x00) {
            regs.set_al(int10::kDisplayCombination);
            regs.bx = kDccVgaColour;
        }
        return true;
    }
    if (regs.ax != int10::kFunctionalityStateAx) {
        return false;
    }
    if (!HasVgaBios(config.adapter)) {
        return true;  // AL stays 00h: the call is not there
    }

    uint8_t block[int10::kStateBlockSize] = {};
    pcxkit::WriteLe16(block + int10::kStateStaticTablePtr, rom::kStaticTableOffset);
    pcxkit::WriteLe16(block + int10::kStateStaticTablePtr + 2, kBiosRomSegment);
    block[int10::kStateMode] = mode.biosModeByte;
    pcxkit::WriteLe16(block + int10::kStateColumns, mode.columns);
    pcxkit::WriteLe16(block + int10::kStateRegenLength, BdaWord(bda::kRegenLength));
    for (uint8_t page = 0; page < 8; ++page) {
        const Cursor c = GetCursor(page);
        block[int10::kStateCursorPositions + page * 2] = c.column;
        block[int10::kStateCursorPositions + page * 2 + 1] = c.row;
    }
    pcxkit::WriteLe16(block + int10::kStateCursorShape, BdaWord(bda::kCursorShape));
    block[int10::kStateActivePage] = BdaByte(bda::kActivePage);
    pcxkit::WriteLe16(block + int10::kStateCrtcPort, BdaWord(bda::kCrtcPort));
    block[int10::kStateRows] = static_cast<uint8_t>(mode.rows);
    pcxkit::WriteLe16(block + int10::kStateCharHeight, mode.charHeight);
    block[int10::kStateActiveDcc] = kDccVgaColour;
    pcxkit::WriteLe16(block + int10::kStateColours, mode.colours);
    block[int10::kStatePages] = 1;
    block[int10::kStateScanLines] = mode.scanLineCode;
    block[int10::kStateMiscFlags] = kMiscColourAllModes;
    block[int10::kStateMemory] = kMemory256K;

    const Block out = FarBlock(regs, regs.di);
    std::memcpy(out.data, block, std::min(out.size, int10::kStateBlockSize));
    regs.set_al(int10::kStateAnswered);
    return true;
}

}  // namespace pc
