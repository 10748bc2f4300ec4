// The VGA sequencer (ports 3C4h/3C5h). Of its registers only the map mask (register 2) changes
// what the emulated adapter does: it picks the planes a CPU write reaches.
#include "platform/pc/machine_impl.h"
#include "platform/pc/vga_ports.h"

namespace pc::detail {

constexpr uint8_t kSeqIndexMask = 0x07;
// Register values a VGA BIOS leaves after setting a graphics mode: reset off, 8-dot
// characters, all planes writeable, extended memory.
constexpr std::array<uint8_t, 5> kSeqDefaults = {0x03, 0x01, 0x0F, 0x00, 0x06};

void VgaSequencer::Reset() {
    regs_.fill(0);
    for (size_t i = 0; i < kSeqDefaults.size(); ++i) {
        regs_[i] = kSeqDefaults[i];
    }
}

void VgaSequencer::WriteData(uint8_t value) { regs_[index_ & kSeqIndexMask] = value; }

uint8_t VgaSequencer::ReadData() const { return regs_[index_ & kSeqIndexMask]; }

uint8_t VgaSequencer::Reg(uint8_t index) const { return index < kRegisterCount ? regs_[index] : 0; }

uint8_t VgaSequencer::MapMask() const { return regs_[vga::kSeqMapMask] & vga::kAllPlanes; }

}  // namespace pc::detail
