// The reader's screen slots on VGA screens: the picture's colours into the DAC, and lines copied
// into mode 13h or, plane by plane, into the 16-colour planar modes.
#include <algorithm>

#include "platform/pc/pc.h"
#include "toolkit/pcx/pcx_reader.h"
#include "toolkit/pcx/video_memory.h"

namespace pcxkit {

namespace {

// A header of version 3 says the file has no palette.
constexpr uint8_t kVersionWithoutPalette = 3;
constexpr int16_t kEgaRegisters = 16;

}  // namespace

void TPcxReader::ApplyPalette() {
    if (Header->Version == kVersionWithoutPalette) {
        return;
    }
    if (Layout == kLayoutPlanar) {
        // A 256-colour picture on a planar screen keeps only each colour index div 16, which
        // reads as brightness.
        Screen->SetColorBlock(0, kEgaRegisters, Has256Palette ? GrayScale16 : Palette.get());
    } else if (Has256Palette) {
        Screen->SetColorBlock(0, kDacRegisters, Palette.get());
    } else {
        Screen->SetColorBlock(0, kEgaRegisters, Palette.get());
    }
}

void TPcxReader::DrawPacked() {
    DetectLayout();
    if (!Lines || !Placement) {
        return;  // nothing loaded or placed yet
    }
    const TPlacement& p = *Placement;
    TScanLine* line = FirstShownLine(*Lines, p.Y1);
    const int32_t rows = RowsShown(p, Screen->MaxY());
    const int32_t width = PackedWidthShown(p, Screen->MaxX());
    const int32_t source = PackedSourceByte(p);
    const int32_t stride = int32_t{Screen->Columns()} * kPixelsPerByte;
    int64_t address = int64_t{stride} * p.DestY + p.DestX;
    pc::Machine& machine = pc::TheMachine();
    for (int32_t j = 0; j < rows && line != nullptr; ++j) {
        const std::size_t count = BytesWithin(source, width, line->Size);
        if (count > 0) {
            machine.WriteBlock(kVideoSegment, Low16(address), line->Data + source, count);
        }
        address += stride;
        line = Lines->Next(line);
    }
}

void TPcxReader::DrawPlanar() {
    DetectLayout();
    if (!Lines || !Placement) {
        return;  // nothing loaded or placed yet
    }
    const TPlacement& p = *Placement;
    const int32_t columns = Screen->Columns();
    int64_t address = int64_t{columns} * p.DestY + p.DestX / kPixelsPerByte;
    const int32_t source = PlanarSourceByte(p);
    const int32_t count = PlanarBytesShown(p, columns);
    const int32_t rows = RowsShown(p, Screen->MaxY());
    TScanLine* line = FirstShownLine(*Lines, p.Y1);
    for (int32_t j = 0; j < rows && line != nullptr; ++j) {
        WritePlaneSegments(*line, source, count, Low16(address));
        address += columns;
        line = Lines->Next(line);
    }
}

}  // namespace pcxkit
