#include "platform/graph/video_bios.h"

#include <array>

#include "common/little_endian.h"
#include "platform/pc/bios.h"
#include "platform/pc/pc.h"
#include "platform/pc/vbe.h"

namespace graph::detail {

namespace {

// Where the driver's own VBE blocks notionally live, so a BIOS that points its mode list into
// the block handed to it can be told from one that points into its own memory.
constexpr uint16_t kBlockSegment = 0x9000;
constexpr uint16_t kBlockOffset = 0x0000;

using VbeBlock = std::array<uint8_t, pc::vbe::kBlockSize>;

uint16_t Word(const VbeBlock& block, size_t at) { return pcxkit::ReadLe16(&block[at]); }

// One entry of the mode list at segment:offset, read from the block when the pointer lies in
// it and from the machine's memory otherwise.
uint16_t ListEntry(const VbeBlock& block, uint16_t segment, uint16_t offset) {
    const uint32_t linear = (static_cast<uint32_t>(segment) << 4) + offset;
    const uint32_t blockLinear = (static_cast<uint32_t>(kBlockSegment) << 4) + kBlockOffset;
    if (linear >= blockLinear && linear + 1 < blockLinear + pc::vbe::kBlockSize) {
        return Word(block, linear - blockLinear);
    }
    return pc::TheMachine().PeekWord(static_cast<uint16_t>(linear >> 4),
                                     static_cast<uint16_t>(linear & 0xF));
}

// A BIOS call that fills a block of ours through ES:DI; returns the registers it came back with.
pc::Regs CallWithBlock(uint16_t ax, uint8_t* block, size_t size, uint16_t cx = 0) {
    pc::Regs regs;
    regs.ax = ax;
    regs.cx = cx;
    regs.es = kBlockSegment;
    regs.di = kBlockOffset;
    regs.buffer = block;
    regs.bufferSize = size;
    pc::TheMachine().Int10(regs);
    return regs;
}

}  // namespace

uint8_t CurrentBiosMode() {
    pc::Regs regs;
    regs.ax = pc::int10::Function(pc::int10::kGetMode);
    pc::TheMachine().Int10(regs);
    return static_cast<uint8_t>(regs.al() & pc::int10::kModeMask);
}

bool SetBiosMode(uint8_t mode) {
    pc::Regs regs;
    regs.ax = pc::int10::Function(pc::int10::kSetMode, mode);
    pc::TheMachine().Int10(regs);
    return CurrentBiosMode() == mode;
}

AdapterClass DetectAdapter() {
    pc::Regs ega;
    ega.ax = pc::int10::Function(pc::int10::kAlternateSelect);
    ega.bx = static_cast<uint16_t>(0xFF00 | pc::int10::kEgaInformation);
    pc::TheMachine().Int10(ega);
    // Without an EGA-class BIOS the call returns BH and BL as they went in.
    if (ega.bl() == pc::int10::kEgaInformation && ega.bh() == 0xFF) {
        return AdapterClass::None;
    }
    std::array<uint8_t, pc::int10::kStateBlockSize> state{};
    const pc::Regs vga =
        CallWithBlock(pc::int10::kFunctionalityStateAx, state.data(), state.size());
    return vga.al() == pc::int10::kStateAnswered ? AdapterClass::Vga : AdapterClass::Ega;
}

bool VbeListsMode(uint16_t mode) {
    VbeBlock block{};
    if (CallWithBlock(pc::vbe::kControllerInfoAx, block.data(), block.size()).ax !=
        pc::vbe::kSuccess) {
        return false;
    }
    const uint16_t offset = Word(block, pc::vbe::kCiVideoModePtr);
    const uint16_t segment = Word(block, pc::vbe::kCiVideoModePtr + 2);
    for (size_t i = 0; i < pc::vbe::kMaxListedModes; ++i) {
        const uint16_t listed = ListEntry(block, segment, static_cast<uint16_t>(offset + 2 * i));
        if (listed == pc::vbe::kModeListEnd) {
            return false;
        }
        if (listed == mode) {
            return true;
        }
    }
    return false;
}

bool GetVbeModeInfo(uint16_t mode, VbeModeInfo& info) {
    VbeBlock block{};
    if (CallWithBlock(pc::vbe::kModeInfoAx, block.data(), block.size(), mode).ax !=
        pc::vbe::kSuccess) {
        return false;
    }
    info.attributes = Word(block, pc::vbe::kMiModeAttributes);
    info.winAAttributes = block[pc::vbe::kMiWinAAttributes];
    info.winBAttributes = block[pc::vbe::kMiWinBAttributes];
    info.granularityKb = Word(block, pc::vbe::kMiWinGranularity);
    info.winSizeKb = Word(block, pc::vbe::kMiWinSize);
    info.winASegment = Word(block, pc::vbe::kMiWinASegment);
    info.winBSegment = Word(block, pc::vbe::kMiWinBSegment);
    info.bytesPerScanLine = Word(block, pc::vbe::kMiBytesPerScanLine);
    info.xResolution = Word(block, pc::vbe::kMiXResolution);
    info.yResolution = Word(block, pc::vbe::kMiYResolution);
    info.memoryModel = block[pc::vbe::kMiMemoryModel];
    return true;
}

bool SetVbeMode(uint16_t mode) {
    pc::Regs regs;
    regs.ax = pc::vbe::kSetModeAx;
    regs.bx = mode;
    pc::TheMachine().Int10(regs);
    return regs.ax == pc::vbe::kSuccess;
}

void SetVbeBank(uint8_t window, uint16_t bank) {
    pc::Regs regs;
    regs.ax = pc::vbe::kWindowControlAx;
    regs.set_bh(pc::vbe::kSetWindow);
    regs.set_bl(window);
    regs.dx = bank;
    pc::TheMachine().Int10(regs);
}

}  // namespace graph::detail
