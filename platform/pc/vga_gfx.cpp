// The VGA graphics controller (ports 3CEh/3CFh). The emulation routes CPU reads by the read map
// select (register 4) and merges CPU writes by the bit mask (register 8); the other registers
// are kept so they read back, but write mode 0 without set/reset is the only one modelled.
#include "platform/pc/machine_impl.h"
#include "platform/pc/vga_ports.h"

namespace pc::detail {

constexpr uint8_t kGfxIndexMask = 0x0F;
constexpr uint8_t kPlaneMask = 0x03;
// After a mode set: no set/reset, no rotation, read plane 0, graphics mode, all bits open.
constexpr std::array<uint8_t, 9> kGfxDefaults = {0x00, 0x00, 0x00, 0x00, 0x00,
                                                 0x00, 0x05, 0x0F, 0xFF};

void VgaGraphicsController::Reset() {
    regs_.fill(0);
    for (size_t i = 0; i < kGfxDefaults.size(); ++i) {
        regs_[i] = kGfxDefaults[i];
    }
}

void VgaGraphicsController::WriteData(uint8_t value) { regs_[index_ & kGfxIndexMask] = value; }

uint8_t VgaGraphicsController::Reg(uint8_t index) const {
    return index < kRegisterCount ? regs_[index] : 0;
}

uint8_t VgaGraphicsController::ReadMapSelect() const {
    return regs_[vga::kGcReadMapSelect] & kPlaneMask;
}

uint8_t VgaGraphicsController::BitMask() const { return regs_[vga::kGcBitMask]; }

}  // namespace pc::detail
