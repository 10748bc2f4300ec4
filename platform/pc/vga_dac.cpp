// The VGA DAC: 256 colour registers of three 6-bit components, reached through port 3C8h (write
// index), 3C7h (read index) and 3C9h (data). Three data accesses make one register, after which
// the index moves on by itself, so a program can stream a whole palette.
#include "platform/pc/machine_impl.h"

namespace pc::detail {

constexpr uint8_t kComponentMask = 0x3F;
constexpr uint8_t kComponentsPerRegister = 3;
constexpr uint8_t kDacStateWriting = 0x00;
constexpr uint8_t kDacStateReading = 0x03;

void VgaDac::Load(const std::array<uint8_t, vga::kDacBytes>& palette) {
    for (size_t i = 0; i < rgb_.size(); ++i) {
        rgb_[i] = palette[i] & kComponentMask;
    }
}

void VgaDac::SetWriteIndex(uint8_t index) {
    writeIndex_ = index;
    writeComponent_ = 0;
    reading_ = false;
}

void VgaDac::SetReadIndex(uint8_t index) {
    readIndex_ = index;
    readComponent_ = 0;
    reading_ = true;
}

void VgaDac::WriteData(uint8_t value) {
    // The DAC takes a register only when all three components have arrived.
    latch_[writeComponent_] = value & kComponentMask;
    if (++writeComponent_ < kComponentsPerRegister) {
        return;
    }
    Set(writeIndex_, latch_[0], latch_[1], latch_[2]);
    writeComponent_ = 0;
    ++writeIndex_;
}

uint8_t VgaDac::ReadData() {
    const uint8_t value = rgb_[readIndex_ * 3 + readComponent_];
    if (++readComponent_ == kComponentsPerRegister) {
        readComponent_ = 0;
        ++readIndex_;
    }
    return value;
}

uint8_t VgaDac::State() const { return reading_ ? kDacStateReading : kDacStateWriting; }

void VgaDac::Set(uint8_t reg, uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t* entry = rgb_.data() + reg * 3;
    entry[0] = red & kComponentMask;
    entry[1] = green & kComponentMask;
    entry[2] = blue & kComponentMask;
}

}  // namespace pc::detail
