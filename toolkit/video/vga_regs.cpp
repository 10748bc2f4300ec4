#include "toolkit/video/vga_regs.h"

#include "platform/pc/pc.h"

namespace pcxkit {

namespace {

// Index/data port pairs: the index goes to the first port, the value to the one after it.
constexpr uint16_t kSeqIndexPort = 0x3C4;
constexpr uint16_t kSeqDataPort = 0x3C5;
constexpr uint16_t kGcIndexPort = 0x3CE;
constexpr uint16_t kGcDataPort = 0x3CF;

constexpr uint8_t kSeqMapMask = 2;
constexpr uint8_t kGcReadMapSelect = 4;
constexpr uint8_t kGcBitMask = 8;

// Written into the bit mask to see whether it reads back; FFh is its value after a mode set and
// the one the probe leaves behind.
constexpr uint8_t kProbeTestByte = 0x01;
constexpr uint8_t kBitMaskAllPass = 0xFF;

// The BIOS data area's EGA information byte: memory code in bits 5-6, monochrome monitor bit 1.
constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kEgaInfoOffset = 0x0087;

// Interrupt 10h, AH = 12h, BL = 10h: return EGA information. BH is preset to FFh so that a BIOS
// that does not know the call is seen to leave it alone.
constexpr uint16_t kEgaInfoAx = 0x1200;
constexpr uint8_t kEgaInfoBl = 0x10;
constexpr uint8_t kUntouchedBh = 0xFF;

void SetSeqReg(uint8_t index, uint8_t value) {
    pc::Machine& machine = pc::TheMachine();
    machine.Out(kSeqIndexPort, index);
    machine.Out(kSeqDataPort, value);
}

void SetGcReg(uint8_t index, uint8_t value) {
    pc::Machine& machine = pc::TheMachine();
    machine.Out(kGcIndexPort, index);
    machine.Out(kGcDataPort, value);
}

void SetMapMask(uint8_t mask) { SetSeqReg(kSeqMapMask, mask); }

void SetReadMap(uint8_t plane) { SetGcReg(kGcReadMapSelect, plane); }

// Whether the BIOS answered the EGA information call, judged against the data byte it keeps.
bool AnswersEgaInfo(uint8_t infoByte, const pc::Regs& out) {
    const uint8_t memoryCode = static_cast<uint8_t>((infoByte >> 5) & 0x03);
    const uint8_t monochrome = static_cast<uint8_t>((infoByte >> 1) & 0x01);
    return out.bl() == memoryCode || out.bh() == monochrome || out.bh() != kUntouchedBh;
}

// EGA registers are write-only; a VGA's bit mask reads back what was written.
bool BitMaskReadsBack() {
    pc::Machine& machine = pc::TheMachine();
    SetGcReg(kGcBitMask, kProbeTestByte);
    machine.Out(kGcIndexPort, kGcBitMask);
    const bool readsBack = machine.In(kGcDataPort) == kProbeTestByte;
    SetGcReg(kGcBitMask, kBitMaskAllPass);
    return readsBack;
}

}  // namespace

bool EgaPresent = false;
bool VgaPresent = false;

void SelectWritePlane(uint8_t Plane) { SetMapMask(static_cast<uint8_t>(1u << (Plane & 3))); }

void SelectReadPlane(uint8_t Plane) { SetReadMap(Plane); }

bool DetectVga() {
    pc::Machine& machine = pc::TheMachine();
    const uint8_t infoByte = machine.Peek(kBiosDataSegment, kEgaInfoOffset);

    pc::Regs regs;
    regs.ax = kEgaInfoAx;
    regs.set_bh(kUntouchedBh);
    regs.set_bl(kEgaInfoBl);
    machine.Int10(regs);

    if (!AnswersEgaInfo(infoByte, regs)) {
        return false;
    }
    if (BitMaskReadsBack()) {
        VgaPresent = true;
    }
    return true;
}

void VgaRegsStartup() { EgaPresent = DetectVga(); }

}  // namespace pcxkit
