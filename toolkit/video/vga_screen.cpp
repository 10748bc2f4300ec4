#include "toolkit/video/vga_screen.h"

#include <algorithm>
#include <cstring>

#include "common/little_endian.h"
#include "platform/pc/bios.h"
#include "platform/pc/pc.h"
#include "platform/pc/vga_ports.h"

namespace pcxkit {

namespace {

// The state call fills a block of int10::kStateBlockSize bytes; the screen keeps the first
// kBiosStateBytes of it.

// Scan-line codes of the state block and the last row each gives.
constexpr int16_t kLastRowByScanLineCode[] = {199, 349, 399, 479};
// No other code is defined. The fewest rows are the safe answer: a transfer clipped to 200 rows
// stays on the visible screen of every mode.
constexpr int16_t kLastRowUnknownCode = 199;

constexpr int kPixelsPerColumn = 8;

// Written into the graphics controller's bit mask by the VGA presence test.
constexpr uint8_t kBitMaskTestByte = 0x01;

// Arithmetic the adapter's word values go through is 16-bit and wraps.
int16_t Wrap16(int value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

uint8_t LowByte(int16_t value) { return static_cast<uint8_t>(value & 0xFF); }

// The BIOS never touches more than the whole DAC, whatever count it is handed, so the block it
// sees is at most that long.
size_t PaletteBlockBytes(int16_t count) {
    return static_cast<size_t>(std::clamp<int>(count, 0, kDacRegisters)) * kPaletteEntryBytes;
}

void CallDacBlock(uint16_t function, int16_t first, int16_t count, uint8_t* palette) {
    pc::Regs regs;
    regs.ax = function;
    regs.bx = static_cast<uint16_t>(first);
    regs.cx = static_cast<uint16_t>(count);
    regs.buffer = palette;
    regs.bufferSize = PaletteBlockBytes(count);
    pc::TheMachine().Int10(regs);
}

void SetGcReg(uint8_t index, uint8_t value) {
    pc::Machine& machine = pc::TheMachine();
    machine.Out(pc::vga::kGcIndexPort, index);
    machine.Out(pc::vga::kGcDataPort, value);
}

}  // namespace

int16_t VgaStatus = vgaOk;

bool TVgaScreen::Init() {
    ReadState();
    SaveDefaultPalette();
    return VgaStatus == vgaOk;
}

TVgaScreen::~TVgaScreen() = default;

int16_t TVgaScreen::MaxX() const { return Wrap16(Columns() * kPixelsPerColumn - 1); }

int16_t TVgaScreen::MaxY() const {
    const uint8_t code = ScanLineCode();
    if (code < std::size(kLastRowByScanLineCode)) {
        return kLastRowByScanLineCode[code];
    }
    return kLastRowUnknownCode;
}

bool TVgaScreen::ModeChanged() { return ReadState(); }

bool TVgaScreen::ReadState() {
    VgaStatus = vgaStateFailed;
    uint8_t block[pc::int10::kStateBlockSize] = {};
    pc::Regs regs;
    regs.ax = pc::int10::kFunctionalityStateAx;
    regs.bx = 0;
    regs.buffer = block;
    regs.bufferSize = sizeof block;
    pc::TheMachine().Int10(regs);
    if ((regs.al() & pc::int10::kStateAnswered) != pc::int10::kStateAnswered) {
        return false;
    }
    std::memcpy(BiosState, block, kBiosStateBytes);
    VgaStatus = vgaOk;
    return true;
}

void TVgaScreen::SaveDefaultPalette() { ReadColorBlock(0, kDacRegisters, SavedPalette); }

void TVgaScreen::SetDefault16Palette() { SetColorBlock(0, 16, Default16Palette); }

void TVgaScreen::SetDacColor(int16_t Index, int16_t Red, int16_t Green, int16_t Blue) {
    pc::Regs regs;
    regs.ax = pc::int10::kSetDacRegisterAx;
    regs.bx = static_cast<uint16_t>(Index);
    regs.set_dh(LowByte(Red));
    regs.set_ch(LowByte(Green));
    regs.set_cl(LowByte(Blue));
    pc::TheMachine().Int10(regs);
}

void TVgaScreen::SetColorBlock(int16_t First, int16_t Count, const uint8_t* Palette) {
    // The BIOS only reads the block for this call.
    CallDacBlock(pc::int10::kSetDacBlockAx, First, Count, const_cast<uint8_t*>(Palette));
}

void TVgaScreen::ReadColorBlock(int16_t First, int16_t Count, uint8_t* Palette) {
    CallDacBlock(pc::int10::kGetDacBlockAx, First, Count, Palette);
}

void TVgaScreen::SumToGray(int16_t First, int16_t Count) {
    // Summed in full width: First + Count must not wrap past the end test.
    if (static_cast<int>(First) + Count > kDacRegisters) {
        Count = Wrap16(kDacRegisters - First);
    }
    pc::Regs regs;
    regs.ax = pc::int10::kSumToGrayAx;
    regs.bx = static_cast<uint16_t>(First);
    regs.cx = static_cast<uint16_t>(Count);
    pc::TheMachine().Int10(regs);
}

void TVgaScreen::RestorePalette(int16_t First, int16_t Count) {
    if (First < 0 || First >= kDacRegisters) {
        return;
    }
    const int16_t n = std::min<int16_t>(Wrap16(kDacRegisters - First), Count);
    if (n <= 0) {
        return;
    }
    TPalette work = {};
    std::memcpy(work, SavedPalette + First * kPaletteEntryBytes, n * kPaletteEntryBytes);
    SetColorBlock(First, n, work);
}

uint8_t TVgaScreen::VideoMode() const { return BiosState[kStateVideoMode]; }

uint16_t TVgaScreen::Columns() const { return ReadLe16(&BiosState[kStateColumns]); }

uint8_t TVgaScreen::ScanLineCode() const { return BiosState[kStateScanLines]; }

bool IsVga() {
    pc::Machine& machine = pc::TheMachine();
    SetGcReg(pc::vga::kGcBitMask, kBitMaskTestByte);
    // The whole byte must come back: an EGA's write-only register reads as an open bus, often
    // FFh, whose low bit alone would pass for the test byte.
    const bool readsBack = machine.In(pc::vga::kGcDataPort) == kBitMaskTestByte;
    SetGcReg(pc::vga::kGcBitMask, pc::vga::kBitMaskAllPass);
    return readsBack;
}

void VgaScreenStartup() { VgaStatus = vgaOk; }

}  // namespace pcxkit
