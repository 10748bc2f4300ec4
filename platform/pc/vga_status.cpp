// Input status register 1 (port 3DAh): bit 3 is set while the monitor is in vertical retrace,
// 70 times a second. Programs pace fades and animations by it, so in virtual time every poll
// jumps to the next edge of the retrace: a wait-while-set or wait-until-set loop then ends
// after a read or two and a 64-step fade costs microseconds, with the clock still advancing by
// one frame per retrace.
#include "platform/pc/machine_impl.h"
#include "platform/pc/vga_ports.h"

namespace pc::detail {

constexpr uint64_t kFrameMicros = 1000000 / 70;
constexpr uint64_t kRetraceMicros = 1100;  // the blanking part of a frame

uint8_t VgaInputStatus::Read(Timer& timer) {
    const uint64_t now = timer.Micros();
    const uint64_t phase = now % kFrameMicros;
    const bool inRetrace = phase < kRetraceMicros;
    if (timer.Fast()) {
        timer.Advance(inRetrace ? kRetraceMicros - phase : kFrameMicros - phase);
    }
    return inRetrace ? (vga::kVerticalRetrace | vga::kDisplayDisabled) : 0;
}

uint64_t VgaInputStatus::MicrosToNextEdge(const Timer& timer) const {
    const uint64_t phase = timer.Micros() % kFrameMicros;
    return phase < kRetraceMicros ? kRetraceMicros - phase : kFrameMicros - phase;
}

}  // namespace pc::detail
