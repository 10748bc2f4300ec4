#include "toolkit/video/vga_regs.h"

#include "platform/pc/bios.h"
#include "platform/pc/pc.h"
#include "platform/pc/vga_ports.h"

namespace pcxkit {

namespace {

// Written into the bit mask to see whether it reads back; FFh is its value after a mode set and
// the one the probe leaves behind.
constexpr uint8_t kProbeTestByte = 0x01;

// Interrupt 10h, AH = 12h, BL = 10h: return EGA information. BH is preset to FFh so that a BIOS
// that does not know the call is seen to leave it alone.
constexpr uint8_t kUntouchedBh = 0xFF;

void SetSeqReg(uint8_t index, uint8_t value) {
    pc::Machine& machine = pc::TheMachine();
    machine.Out(pc::vga::kSeqIndexPort, index);
    machine.Out(pc::vga::kSeqDataPort, value);
}

void SetGcReg(uint8_t index, uint8_t value) {
    pc::Machine& machine = pc::TheMachine();
    machine.Out(pc::vga::kGcIndexPort, index);
    machine.Out(pc::vga::kGcDataPort, value);
}

void SetMapMask(uint8_t mask) { SetSeqReg(pc::vga::kSeqMapMask, mask); }

void SetReadMap(uint8_t plane) { SetGcReg(pc::vga::kGcReadMapSelect, plane); }

// Whether the BIOS answered the EGA information call, judged against the data byte it keeps.
bool AnswersEgaInfo(uint8_t infoByte, const pc::Regs& out) {
    const uint8_t memoryCode =
        static_cast<uint8_t>((infoByte >> pc::bda::kEgaMemoryShift) & pc::bda::kEgaMemoryMask);
    const uint8_t monochrome = (infoByte & pc::bda::kEgaMonochromeBit) != 0 ? 1 : 0;
    return out.bl() == memoryCode || out.bh() == monochrome || out.bh() != kUntouchedBh;
}

// EGA registers are write-only; a VGA's bit mask reads back what was written.
bool BitMaskReadsBack() {
    pc::Machine& machine = pc::TheMachine();
    SetGcReg(pc::vga::kGcBitMask, kProbeTestByte);
    machine.Out(pc::vga::kGcIndexPort, pc::vga::kGcBitMask);
    const bool readsBack = machine.In(pc::vga::kGcDataPort) == kProbeTestByte;
    SetGcReg(pc::vga::kGcBitMask, pc::vga::kBitMaskAllPass);
    return readsBack;
}

}  // namespace

bool EgaPresent = false;
bool VgaPresent = false;

void SelectWritePlane(uint8_t Plane) { SetMapMask(static_cast<uint8_t>(1u << (Plane & 3))); }

void SelectReadPlane(uint8_t Plane) { SetReadMap(Plane); }

bool DetectVga() {
    pc::Machine& machine = pc::TheMachine();
    const uint8_t infoByte = machine.Peek(pc::bda::kSegment, pc::bda::kEgaInfo);

    pc::Regs regs;
    regs.ax = pc::int10::Function(pc::int10::kAlternateSelect);
    regs.set_bh(kUntouchedBh);
    regs.set_bl(pc::int10::kEgaInformation);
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
