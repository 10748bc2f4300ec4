// What the draw and capture slots share, the reader's and writer's own and the VESA descendants'
// overrides: the 64 KB video window at segment A000h, the walk over a picture's line list, and
// how much of a placement reaches the screen, so the VGA and VESA draws cut it alike.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/pc/vga_ports.h"
#include "toolkit/pcx/geometry.h"
#include "toolkit/pcx/line_list.h"
#include "toolkit/pcx/pcx_file.h"
#include "toolkit/pcx/scan_line.h"

namespace pcxkit {

constexpr uint16_t kVideoSegment = pc::vga::kGraphicsSegment;
// The low 16 bits of a video memory address, as the segment's offsets wrap.
inline uint16_t Low16(int64_t address) { return static_cast<uint16_t>(address & 0xFFFF); }

// The first line of the list after skipping `skip` lines (none when skip <= 0); nullptr when the
// list has fewer.
inline TScanLine* FirstShownLine(TLineList& lines, int32_t skip) {
    TScanLine* line = lines.First();
    for (int32_t i = 0; i < skip && line != nullptr; ++i) {
        line = lines.Next(line);
    }
    return line;
}

// How many of `count` bytes from byte `start` of a span of `size` bytes exist: copies never
// read or write outside a line.
inline std::size_t BytesWithin(int32_t start, int32_t count, int32_t size) {
    if (start < 0 || start >= size || count <= 0) {
        return 0;
    }
    return static_cast<std::size_t>(std::min(count, size - start));
}

// The placement's rows that reach the screen: the source's rows, cut at the screen's last row.
inline int32_t RowsShown(const TPlacement& p, int16_t screenMaxY) {
    return std::min<int32_t>(int32_t{p.Y2} - p.Y1 + 1, int32_t{screenMaxY} + 1 - p.DestY);
}

// Pixels of each packed row that reach the screen, cut at its last column.
inline int32_t PackedWidthShown(const TPlacement& p, int16_t screenMaxX) {
    return std::min<int32_t>(int32_t{p.X2} - p.X1 + 1, int32_t{screenMaxX} + 1 - p.DestX);
}

// The first byte of a packed line to draw. A source left of column 0 starts at the line's first
// byte, as the planar draw does, rather than before the line.
inline int32_t PackedSourceByte(const TPlacement& p) { return std::max<int32_t>(p.X1, 0); }

// The byte of each plane segment that holds X1; the low three bits of X1 are dropped, and any X1
// below 8 (a negative one too) starts at byte 0.
inline int32_t PlanarSourceByte(const TPlacement& p) {
    return p.X1 >= kPixelsPerByte ? p.X1 / kPixelsPerByte : 0;
}

// Bytes of each plane segment that reach the screen, whose rows are rowBytes bytes per plane.
inline int32_t PlanarBytesShown(const TPlacement& p, int32_t rowBytes) {
    return std::min<int32_t>((int32_t{p.X2} - p.X1) / kPixelsPerByte + 1,
                             rowBytes - p.DestX / kPixelsPerByte);
}

// Copies `count` bytes from byte `source` of each of a planar line's four plane segments to the
// same offset of the window, selecting each plane for writing before its copy; the map mask is
// left at plane 3. Bytes the line does not have are not copied.
void WritePlaneSegments(const TScanLine& line, int32_t source, int32_t count, uint16_t offset);

}  // namespace pcxkit
