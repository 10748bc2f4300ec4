/*
 * Drives a VESA screen through INT 10h: finds a usable mode, enters or adopts modes, and moves the
 * bank windows. Two heap blocks hold what the BIOS filled in, one for the controller and one for a
 * single mode, and the accessors decode the mode block afresh at each call. Size, row length and
 * windows therefore describe the mode that GetModeInfo last loaded, not necessarily CurrentMode.
 * VBE errors are reported through the global VesaStatus. Init has to succeed first, since it
 * allocates both blocks.
 */
#include "toolkit/video/vesa_screen.h"

#include <cstring>

#include "common/little_endian.h"
#include "platform/dos/dos.h"
#include "platform/pc/pc.h"
#include "platform/pc/vbe.h"
#include "platform/pc/vga_ports.h"

namespace pcxkit {

namespace {

// A window serves for reading or writing when it exists and has that attribute.
constexpr uint8_t kWindowReadable = pc::vbe::kWindowExists | pc::vbe::kWindowReadable;
constexpr uint8_t kWindowWriteable = pc::vbe::kWindowExists | pc::vbe::kWindowWriteable;
constexpr uint16_t kWindowA = 0;
constexpr uint16_t kWindowB = 1;
constexpr uint16_t kDefaultWindowSegment = pc::vga::kGraphicsSegment;

// A missing block reads as 0, so the accessors can be called without one.
uint16_t BlockWord(const TVbeBlock& block, size_t offset) {
    if (!block) {
        return 0;
    }
    return ReadLe16(block.get() + offset);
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
    // The low half of AX tells whether the function exists, the high half whether it worked. AX =
    // 0x014F gives the failed code, 0x0000 the unsupported one, and 0x0100 is wrong in both halves
    // and ends as failed.
    int16_t status = VesaStatus;
    if ((ax & 0xFF) != pc::vbe::kSupported) {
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

// The size has to be the one TakeBlock asked for, as FreeMem is told it rather than looking it up.
void TVbeBlockRelease::operator()(uint8_t* block) const { dos::FreeMem(block, kVbeBlockBytes); }

bool TVesaScreen::Init() {
    VesaStatus = vesaOk;
    if (!TVgaScreen::Init()) {
        return false;
    }
    // Running out of memory here or for ModeInfo returns false without setting a VBE error, so
    // callers must go by the result and not by VesaStatus alone.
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
        // Only the palette models qualify (CGA to non-chain 256 colours), never text or direct
        // colour.
        if ((ModeAttributes() & pc::vbe::kAttrSupported) != 0 && model >= pc::vbe::kModelCga &&
            model <= pc::vbe::kModelNonChain256) {
            BestMode = mode;
        }
    }
    // The search leaves the block filled for the last mode it asked about, so the chosen mode has
    // to be loaded again. If no mode qualified, BestMode is still kNoBestMode and that value is
    // what the BIOS is asked about.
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

// A width of 640 gives 639; with no mode block the width reads as 0 and the result is -1.
int16_t TVesaScreen::MaxX() const { return static_cast<int16_t>(XResolution() - 1); }

int16_t TVesaScreen::MaxY() const { return static_cast<int16_t>(YResolution() - 1); }

// Success leaves VesaStatus as it was, so an earlier error stays visible until GetVbeInfo or
// another writer of the variable clears it.
void TVesaScreen::GetModeInfo(uint16_t Mode) {
    const uint16_t ax = CallIntoBlock(pc::vbe::kModeInfoAx, Mode, ModeInfo.get());
    if (ax != pc::vbe::kSuccess) {
        VesaStatus = FailureStatus(ax, vesaNoModeInfo, vesaModeInfoFailed);
    }
}

void TVesaScreen::SetMode(uint16_t Mode) {
    // Asked before the switch, so that a mode the BIOS does not describe never reaches the
    // mode-set call.
    GetModeInfo(Mode);
    if (VesaStatus != vesaOk) {
        // The screen has not changed, so the block is loaded for the mode still showing; otherwise
        // the accessors could describe the refused one. VesaStatus keeps the error for the caller.
        GetModeInfo(CurrentMode);
        return;
    }
    pc::Regs regs;
    regs.ax = pc::vbe::kSetModeAx;
    regs.bx = Mode;
    pc::TheMachine().Int10(regs);
    GetModeInfo(Mode);
    ReadState();
    CurrentMode = Mode;
}

void TVesaScreen::GetVbeInfo() {
    const uint16_t ax = CallIntoBlock(pc::vbe::kControllerInfoAx, 0, VbeInfo.get());
    if (ax == pc::vbe::kSuccess) {
        VesaStatus = vesaOk;
    } else {
        VesaStatus = FailureStatus(ax, vesaNoVbe, vesaVbeFailed);
    }
}

// Adopts a mode without setting it: the caller must already have entered it, for instance through
// the BGI driver. On failure CurrentMode keeps its old value.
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
    regs.ax = pc::vbe::kWindowControlAx;
    regs.set_bh(pc::vbe::kSetWindow);
    regs.set_bl(Window);
    regs.dx = Bank;
    pc::TheMachine().Int10(regs);
}

void TVesaScreen::WriteWindow(uint16_t& Window, uint16_t& Segment) const {
    // Window A is preferred when it can do the job. If A can both read and write, ReadWindow and
    // WriteWindow both report window 0, and a bank change for either purpose moves the same
    // window.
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

uint16_t TVesaScreen::ModeAttributes() const {
    return BlockWord(ModeInfo, pc::vbe::kMiModeAttributes);
}
uint8_t TVesaScreen::WinAAttributes() const {
    return BlockByte(ModeInfo, pc::vbe::kMiWinAAttributes);
}
uint8_t TVesaScreen::WinBAttributes() const {
    return BlockByte(ModeInfo, pc::vbe::kMiWinBAttributes);
}
uint16_t TVesaScreen::WinSize() const { return BlockWord(ModeInfo, pc::vbe::kMiWinSize); }
uint16_t TVesaScreen::WinASegment() const { return BlockWord(ModeInfo, pc::vbe::kMiWinASegment); }
uint16_t TVesaScreen::WinBSegment() const { return BlockWord(ModeInfo, pc::vbe::kMiWinBSegment); }
uint16_t TVesaScreen::BytesPerScanLine() const {
    return BlockWord(ModeInfo, pc::vbe::kMiBytesPerScanLine);
}
uint16_t TVesaScreen::XResolution() const { return BlockWord(ModeInfo, pc::vbe::kMiXResolution); }
uint16_t TVesaScreen::YResolution() const { return BlockWord(ModeInfo, pc::vbe::kMiYResolution); }
uint8_t TVesaScreen::MemoryModel() const { return BlockByte(ModeInfo, pc::vbe::kMiMemoryModel); }

std::vector<uint16_t> TVesaScreen::VideoModes() const {
    std::vector<uint16_t> modes;
    if (!VbeInfo) {
        return modes;
    }
    // The mode list is reached by a real-mode far pointer, stored offset first and segment second.
    // Words 0x0022 and 0xC000 put the first mode at C000:0022 and the next at C000:0024.
    const uint16_t offset = BlockWord(VbeInfo, pc::vbe::kCiVideoModePtr);
    const uint16_t segment = BlockWord(VbeInfo, pc::vbe::kCiVideoModePtr + 2);
    pc::Machine& machine = pc::TheMachine();
    // The fixed limit ends the walk even when the list has no end mark. Modes are copied out
    // first, so Init has the full list before its BIOS calls begin.
    for (size_t i = 0; i < pc::vbe::kMaxListedModes; ++i) {
        const uint16_t mode = machine.PeekWord(segment, static_cast<uint16_t>(offset + 2 * i));
        if (mode == kModeListEnd) {
            break;
        }
        modes.push_back(mode);
    }
    return modes;
}

}  // namespace pcxkit
