#include "toolkit/video/vesa_screen.h"

#include <cstring>

#include "platform/dos/dos.h"
#include "platform/pc/pc.h"

namespace pcxkit {

namespace {

// VBE functions of interrupt 10h.
constexpr uint16_t kVbeControllerInfo = 0x4F00;
constexpr uint16_t kVbeModeInfo = 0x4F01;
constexpr uint16_t kVbeSetMode = 0x4F02;
constexpr uint16_t kVbeWindowControl = 0x4F05;
constexpr uint8_t kVbeSetWindowPosition = 0x00;  // BH of 4F05h
// AL = 4Fh: the function is supported; AH = 0: it succeeded.
constexpr uint16_t kVbeSuccess = 0x004F;
constexpr uint8_t kVbeSupported = 0x4F;

// Controller block: the real-mode pointer to the mode list, offset word then segment word.
constexpr size_t kVideoModePtrOffset = 0x0E;
constexpr size_t kVideoModePtrSegment = 0x10;
// A list with no terminator is read no further than one whole segment of words.
constexpr size_t kMaxListedModes = 0x10000 / 2;

// Mode block fields.
constexpr size_t kModeAttributes = 0x00;
constexpr size_t kWinAAttributes = 0x02;
constexpr size_t kWinBAttributes = 0x03;
constexpr size_t kWinSize = 0x06;
constexpr size_t kWinASegment = 0x08;
constexpr size_t kWinBSegment = 0x0A;
constexpr size_t kBytesPerScanLine = 0x10;
constexpr size_t kXResolution = 0x12;
constexpr size_t kYResolution = 0x14;
constexpr size_t kMemoryModel = 0x1B;

constexpr uint16_t kModeSupported = 0x0001;
// Memory models a best mode may have: CGA, Hercules, planar, packed, non-chain 256 colours.
// Text (0) and direct colour (6 and up) never qualify.
constexpr uint8_t kLowestGraphicsModel = 1;
constexpr uint8_t kHighestPaletteModel = 5;

// Window attribute bits: 1 exists, 2 readable, 4 writeable.
constexpr uint8_t kWindowReadable = 0x03;
constexpr uint8_t kWindowWriteable = 0x05;
constexpr uint16_t kWindowA = 0;
constexpr uint16_t kWindowB = 1;
constexpr uint16_t kDefaultWindowSegment = 0xA000;

uint16_t BlockWord(const TVbeBlock& block, size_t offset) {
    if (!block) {
        return 0;
    }
    const uint8_t* bytes = block.get();
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

uint8_t BlockByte(const TVbeBlock& block, size_t offset) { return block ? block.get()[offset] : 0; }

// Cleared, so that no stale "VBE2" left on the heap asks the BIOS for the 512-byte controller
// block: the signature is deliberately not preset, and the 256-byte form is what fits.
TVbeBlock TakeBlock() {
    TVbeBlock block(static_cast<uint8_t*>(dos::GetMem(kVbeBlockBytes)));
    if (block) {
        std::memset(block.get(), 0, kVbeBlockBytes);
    }
    return block;
}

// Calls a VBE function that fills a block and gives back the AX it returned.
uint16_t CallIntoBlock(uint16_t function, uint16_t cx, uint8_t* block) {
    pc::Regs regs;
    regs.ax = function;
    regs.cx = cx;
    regs.buffer = block;
    regs.bufferSize = block ? kVbeBlockBytes : 0;
    pc::TheMachine().Int10(regs);
    return regs.ax;
}

// The status of a failed VBE call: the second code stands when both halves of AX are wrong.
int16_t FailureStatus(uint16_t ax, int16_t notSupported, int16_t failed) {
    int16_t status = VesaStatus;
    if ((ax & 0xFF) != kVbeSupported) {
        status = notSupported;
    }
    if ((ax >> 8) != 0) {
        status = failed;
    }
    return status;
}

// A window serves a purpose when every bit of the mask is set in its attributes.
bool WindowServes(uint8_t attributes, uint8_t mask) { return (attributes & mask) == mask; }

}  // namespace

int16_t VesaStatus = vesaOk;

void TVbeBlockRelease::operator()(uint8_t* block) const { dos::FreeMem(block, kVbeBlockBytes); }

bool TVesaScreen::Init() {
    VesaStatus = vesaOk;
    if (!TVgaScreen::Init()) {
        return false;
    }
    VbeInfo = TakeBlock();
    if (!VbeInfo) {
        return false;
    }
    GetVbeInfo();
    if (VesaStatus != vesaOk) {
        VbeInfo.reset();
        return false;
    }
    BestMode = kNoBestMode;
    ModeInfo = TakeBlock();
    if (!ModeInfo) {
        VbeInfo.reset();
        return false;
    }
    // The last qualifying mode of the list wins.
    for (uint16_t mode : VideoModes()) {
        GetModeInfo(mode);
        const uint8_t model = MemoryModel();
        if ((ModeAttributes() & kModeSupported) != 0 && model >= kLowestGraphicsModel &&
            model <= kHighestPaletteModel) {
            BestMode = mode;
        }
    }
    GetModeInfo(BestMode);
    if (VesaStatus != vesaOk) {
        ModeInfo.reset();
        VbeInfo.reset();
        return false;
    }
    CurrentMode = BestMode;
    return true;
}

TVesaScreen::~TVesaScreen() = default;

int16_t TVesaScreen::MaxX() const { return static_cast<int16_t>(XResolution() - 1); }

int16_t TVesaScreen::MaxY() const { return static_cast<int16_t>(YResolution() - 1); }

void TVesaScreen::GetModeInfo(uint16_t Mode) {
    const uint16_t ax = CallIntoBlock(kVbeModeInfo, Mode, ModeInfo.get());
    if (ax != kVbeSuccess) {
        VesaStatus = FailureStatus(ax, vesaNoModeInfo, vesaModeInfoFailed);
    }
}

void TVesaScreen::SetMode(uint16_t Mode) {
    GetModeInfo(Mode);
    if (VesaStatus != vesaOk) {
        GetModeInfo(CurrentMode);
        return;
    }
    pc::Regs regs;
    regs.ax = kVbeSetMode;
    regs.bx = Mode;
    pc::TheMachine().Int10(regs);
    GetModeInfo(Mode);
    ReadState();
    CurrentMode = Mode;
}

void TVesaScreen::GetVbeInfo() {
    const uint16_t ax = CallIntoBlock(kVbeControllerInfo, 0, VbeInfo.get());
    if (ax == kVbeSuccess) {
        VesaStatus = vesaOk;
    } else {
        VesaStatus = FailureStatus(ax, vesaNoVbe, vesaVbeFailed);
    }
}

bool TVesaScreen::SelectMode(uint16_t Mode) {
    GetModeInfo(Mode);
    if (VesaStatus != vesaOk) {
        return false;
    }
    ReadState();
    CurrentMode = Mode;
    return true;
}

void TVesaScreen::SetBank(uint8_t Window, uint8_t Bank) {
    pc::Regs regs;
    regs.ax = kVbeWindowControl;
    regs.set_bh(kVbeSetWindowPosition);
    regs.set_bl(Window);
    regs.dx = Bank;
    pc::TheMachine().Int10(regs);
}

void TVesaScreen::WriteWindow(uint16_t& Window, uint16_t& Segment) const {
    if (WindowServes(WinAAttributes(), kWindowWriteable)) {
        Window = kWindowA;
        Segment = WinASegment();
    } else if (WindowServes(WinBAttributes(), kWindowWriteable)) {
        Window = kWindowB;
        Segment = WinBSegment();
    } else {
        Window = kWindowA;
        Segment = kDefaultWindowSegment;
    }
}

void TVesaScreen::ReadWindow(uint16_t& Window, uint16_t& Segment) const {
    if (WindowServes(WinAAttributes(), kWindowReadable)) {
        Window = kWindowA;
        Segment = WinASegment();
    } else if (WindowServes(WinBAttributes(), kWindowReadable)) {
        Window = kWindowB;
        Segment = WinBSegment();
    } else {
        Window = kWindowA;
        Segment = kDefaultWindowSegment;
    }
}

void TVesaScreen::ResetBanks() {
    uint16_t readWindow = 0, readSegment = 0, writeWindow = 0, writeSegment = 0;
    ReadWindow(readWindow, readSegment);
    WriteWindow(writeWindow, writeSegment);
    SetBank(static_cast<uint8_t>(writeWindow & 0xFF), 0);
    SetBank(static_cast<uint8_t>(readWindow & 0xFF), 0);
}

uint16_t TVesaScreen::ModeAttributes() const { return BlockWord(ModeInfo, kModeAttributes); }
uint8_t TVesaScreen::WinAAttributes() const { return BlockByte(ModeInfo, kWinAAttributes); }
uint8_t TVesaScreen::WinBAttributes() const { return BlockByte(ModeInfo, kWinBAttributes); }
uint16_t TVesaScreen::WinSize() const { return BlockWord(ModeInfo, kWinSize); }
uint16_t TVesaScreen::WinASegment() const { return BlockWord(ModeInfo, kWinASegment); }
uint16_t TVesaScreen::WinBSegment() const { return BlockWord(ModeInfo, kWinBSegment); }
uint16_t TVesaScreen::BytesPerScanLine() const { return BlockWord(ModeInfo, kBytesPerScanLine); }
uint16_t TVesaScreen::XResolution() const { return BlockWord(ModeInfo, kXResolution); }
uint16_t TVesaScreen::YResolution() const { return BlockWord(ModeInfo, kYResolution); }
uint8_t TVesaScreen::MemoryModel() const { return BlockByte(ModeInfo, kMemoryModel); }

std::vector<uint16_t> TVesaScreen::VideoModes() const {
    std::vector<uint16_t> modes;
    if (!VbeInfo) {
        return modes;
    }
    const uint16_t offset = BlockWord(VbeInfo, kVideoModePtrOffset);
    const uint16_t segment = BlockWord(VbeInfo, kVideoModePtrSegment);
    pc::Machine& machine = pc::TheMachine();
    for (size_t i = 0; i < kMaxListedModes; ++i) {
        const uint16_t mode = machine.PeekWord(segment, static_cast<uint16_t>(offset + 2 * i));
        if (mode == kModeListEnd) {
            break;
        }
        modes.push_back(mode);
    }
    return modes;
}

}  // namespace pcxkit
