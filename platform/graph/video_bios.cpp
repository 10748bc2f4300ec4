#include "platform/graph/video_bios.h"

#include <array>

#include "platform/pc/pc.h"

namespace graph::detail {

namespace {

constexpr uint8_t kBiosSetMode = 0x00;
constexpr uint8_t kBiosGetMode = 0x0F;
constexpr uint8_t kBiosEgaInfo = 0x12;
constexpr uint8_t kEgaInfoSubfunction = 0x10;
constexpr uint16_t kBiosFunctionalityState = 0x1B00;
constexpr uint8_t kFunctionalityAnswer = 0x1B;
constexpr uint16_t kVbeControllerInfo = 0x4F00;
constexpr uint16_t kVbeModeInfo = 0x4F01;
constexpr uint16_t kVbeSetMode = 0x4F02;
constexpr uint16_t kVbeWindow = 0x4F05;
constexpr uint16_t kVbeOk = 0x004F;
constexpr uint16_t kModeListEnd = 0xFFFF;
constexpr size_t kVbeBlockSize = 256;
constexpr size_t kStateBlockSize = 64;
// Where the driver's own VBE blocks notionally live, so a BIOS that points its mode list into
// the block handed to it can be told from one that points into its own memory.
constexpr uint16_t kBlockSegment = 0x9000;
constexpr uint16_t kBlockOffset = 0x0000;
// A mode list longer than this has lost its terminator; reading stops rather than wander.
constexpr size_t kMaxListedModes = 512;

constexpr size_t kVideoModePtr = 0x0E;
constexpr size_t kModeAttributes = 0x00;
constexpr size_t kWinAAttributes = 0x02;
constexpr size_t kWinBAttributes = 0x03;
constexpr size_t kWinGranularity = 0x04;
constexpr size_t kWinSize = 0x06;
constexpr size_t kWinASegment = 0x08;
constexpr size_t kWinBSegment = 0x0A;
constexpr size_t kBytesPerScanLine = 0x10;
constexpr size_t kXResolution = 0x12;
constexpr size_t kYResolution = 0x14;
constexpr size_t kMemoryModel = 0x1B;

uint16_t Word(const std::array<uint8_t, kVbeBlockSize>& block, size_t at) {
    return static_cast<uint16_t>(block[at] | (block[at + 1] << 8));
}

// One entry of the mode list at segment:offset, read from the block when the pointer lies in
// it and from the machine's memory otherwise.
uint16_t ListEntry(const std::array<uint8_t, kVbeBlockSize>& block, uint16_t segment,
                   uint32_t offset) {
    const uint32_t linear = (static_cast<uint32_t>(segment) << 4) + offset;
    const uint32_t blockLinear = (static_cast<uint32_t>(kBlockSegment) << 4) + kBlockOffset;
    if (linear >= blockLinear && linear + 1 < blockLinear + kVbeBlockSize) {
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
    regs.ax = static_cast<uint16_t>(kBiosGetMode << 8);
    pc::TheMachine().Int10(regs);
    return static_cast<uint8_t>(regs.al() & 0x7F);
}

bool SetBiosMode(uint8_t mode) {
    pc::Regs regs;
    regs.ax = static_cast<uint16_t>((kBiosSetMode << 8) | mode);
    pc::TheMachine().Int10(regs);
    return CurrentBiosMode() == mode;
}

AdapterClass DetectAdapter() {
    pc::Regs ega;
    ega.ax = static_cast<uint16_t>(kBiosEgaInfo << 8);
    ega.bx = static_cast<uint16_t>(0xFF00 | kEgaInfoSubfunction);
    pc::TheMachine().Int10(ega);
    // Without an EGA-class BIOS the call returns BH and BL as they went in.
    if (ega.bl() == kEgaInfoSubfunction && ega.bh() == 0xFF) {
        return AdapterClass::None;
    }
    std::array<uint8_t, kStateBlockSize> state{};
    const pc::Regs vga = CallWithBlock(kBiosFunctionalityState, state.data(), state.size());
    return vga.al() == kFunctionalityAnswer ? AdapterClass::Vga : AdapterClass::Ega;
}

bool VbeListsMode(uint16_t mode) {
    std::array<uint8_t, kVbeBlockSize> block{};
    if (CallWithBlock(kVbeControllerInfo, block.data(), block.size()).ax != kVbeOk) {
        return false;
    }
    const uint16_t offset = Word(block, kVideoModePtr);
    const uint16_t segment = Word(block, kVideoModePtr + 2);
    for (size_t i = 0; i < kMaxListedModes; ++i) {
        const uint16_t listed = ListEntry(block, segment, offset + 2 * static_cast<uint32_t>(i));
        if (listed == kModeListEnd) {
            return false;
        }
        if (listed == mode) {
            return true;
        }
    }
    return false;
}

bool GetVbeModeInfo(uint16_t mode, VbeModeInfo& info) {
    std::array<uint8_t, kVbeBlockSize> block{};
    if (CallWithBlock(kVbeModeInfo, block.data(), block.size(), mode).ax != kVbeOk) {
        return false;
    }
    info.attributes = Word(block, kModeAttributes);
    info.winAAttributes = block[kWinAAttributes];
    info.winBAttributes = block[kWinBAttributes];
    info.granularityKb = Word(block, kWinGranularity);
    info.winSizeKb = Word(block, kWinSize);
    info.winASegment = Word(block, kWinASegment);
    info.winBSegment = Word(block, kWinBSegment);
    info.bytesPerScanLine = Word(block, kBytesPerScanLine);
    info.xResolution = Word(block, kXResolution);
    info.yResolution = Word(block, kYResolution);
    info.memoryModel = block[kMemoryModel];
    return true;
}

bool SetVbeMode(uint16_t mode) {
    pc::Regs regs;
    regs.ax = kVbeSetMode;
    regs.bx = mode;
    pc::TheMachine().Int10(regs);
    return regs.ax == kVbeOk;
}

void SetVbeBank(uint8_t window, uint16_t bank) {
    pc::Regs regs;
    regs.ax = kVbeWindow;
    regs.bx = window;  // BH = 0: set the window's position
    regs.dx = bank;
    pc::TheMachine().Int10(regs);
}

}  // namespace graph::detail
