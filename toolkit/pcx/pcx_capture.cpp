// The writer's capture slots on VGA screens: each row of the region read out of video memory,
// plane by plane on the 16-colour planar modes or whole in mode 13h, and encoded.
#include "platform/pc/pc.h"
#include "toolkit/pcx/pcx_writer.h"
#include "toolkit/pcx/video_memory.h"
#include "toolkit/video/vga_regs.h"

namespace pcxkit {

void TPcxWriter::CapturePlanar() {
    if (!Region) {
        return;  // only Save captures, with its region
    }
    Owner<TScanLine> line = Make<TScanLine>(static_cast<int16_t>(Header->BytesPerLine));
    if (!line) {
        return;
    }
    const int32_t columns = Screen->Columns();
    pc::Machine& machine = pc::TheMachine();
    for (int32_t y = Region->Y1; y <= Region->Y2; ++y) {
        const uint16_t offset = Low16(int64_t{y} * columns + Region->X1 / kPixelsPerByte);
        for (int32_t k = 0; k < kScreenPlanes; ++k) {
            SelectReadPlane(static_cast<uint8_t>(k));
            machine.ReadBlock(kVideoSegment, offset, line->Data,
                              static_cast<std::size_t>(line->Size));
            EncodeLine(*line);
        }
    }
}

void TPcxWriter::CapturePacked() {
    if (!Region) {
        return;  // only Save captures, with its region
    }
    Owner<TScanLine> line = Make<TScanLine>(static_cast<int16_t>(Header->BytesPerLine));
    if (!line) {
        return;
    }
    const int64_t stride = int64_t{Screen->Columns()} * kPixelsPerByte;
    pc::Machine& machine = pc::TheMachine();
    for (int32_t y = Region->Y1; y <= Region->Y2; ++y) {
        const uint16_t offset = Low16(stride * y + Region->X1);
        machine.ReadBlock(kVideoSegment, offset, line->Data, static_cast<std::size_t>(line->Size));
        EncodeLine(*line);
    }
}

}  // namespace pcxkit
