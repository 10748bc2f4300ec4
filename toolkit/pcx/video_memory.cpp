/*
 * Puts a planar line's consecutive segments on screen, plane by plane; a 320-byte line has
 * segments of 80.
 */
#include "toolkit/pcx/video_memory.h"

#include "platform/pc/pc.h"
#include "toolkit/video/vga_regs.h"

namespace pcxkit {

void WritePlaneSegments(const TScanLine& line, int32_t source, int32_t count, uint16_t offset) {
    const int32_t segment = line.Size / kScreenPlanes;
    const std::size_t bytes = BytesWithin(source, count, segment);
    pc::Machine& machine = pc::TheMachine();
    for (int32_t k = 0; k < kScreenPlanes; ++k) {
        SelectWritePlane(static_cast<uint8_t>(k));
        // Tested inside the loop, so every plane is still selected when nothing is copied.
        if (bytes > 0) {
            machine.WriteBlock(kVideoSegment, offset, line.Data + k * segment + source, bytes);
        }
    }
}

}  // namespace pcxkit
