// Interrupt 10h alternate select, EGA information (AH = 12h, BL = 10h): colour or monochrome and
// the installed memory code, from the EGA information byte the BIOS keeps at 0040:0087h.
// Without an EGA-class BIOS the call returns with BH and BL as they were.
#include "platform/pc/machine_impl.h"

namespace pc {

using namespace detail;

namespace {

constexpr uint8_t kSwitchMask = 0x0F;

}  // namespace

bool Machine::Impl::Int10Ega(Regs& regs) {
    if (regs.ah() != int10::kAlternateSelect) {
        return false;
    }
    if (config.adapter == host::Adapter::None) {
        return true;
    }
    if (regs.bl() != int10::kEgaInformation) {
        return true;  // other subfunctions: nothing to change
    }
    const uint8_t info = BdaByte(bda::kEgaInfo);
    regs.set_bh((info & bda::kEgaMonochromeBit) ? 1 : 0);
    regs.set_bl(static_cast<uint8_t>((info >> bda::kEgaMemoryShift) & bda::kEgaMemoryMask));
    regs.set_ch(0);  // feature bits
    regs.set_cl(BdaByte(bda::kEgaSwitches) & kSwitchMask);
    return true;
}

}  // namespace pc
