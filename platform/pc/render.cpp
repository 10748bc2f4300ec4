// The screen as the monitor shows it, as RGB: the one picture behind the window, the headless
// screenshots and the tests. Graphics modes come out at their own resolution with each colour
// index through the DAC; the 16-colour planar modes use the index 0..15 as the DAC register
// directly. Text mode is 80 x 25 cells of 8 x 16 pixels in the colours of DAC registers 0..15.
//
// A frame builds a 256-entry RGB table from the DAC first, so a pixel costs one lookup.
#include <algorithm>
#include <cstring>

#include "platform/host/bitmap_font.h"
#include "platform/pc/machine_impl.h"

namespace pc {

using namespace detail;

namespace {

constexpr int kTextCellWidth = 8;
constexpr int kTextCellHeight = 16;
constexpr uint8_t kForegroundMask = 0x0F;
constexpr uint8_t kBackgroundShift = 4;
constexpr uint8_t kBackgroundMask = 0x07;  // bit 7 is blink, not a brighter background
// The cursor is an underline in the cell's last lines; a start line with this bit set hides it.
constexpr int kCursorLines = 2;
constexpr unsigned kCursorOffBit = 0x20;

using Lut = std::array<std::array<uint8_t, 3>, 256>;

// A 6-bit DAC component as 8 bits: the top bits repeat into the bottom, so 63 becomes 255.
uint8_t Expand(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

Lut BuildLut(const uint8_t* dac) {
    Lut lut;
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            lut[i][c] = Expand(dac[i * 3 + c] & 0x3F);
        }
    }
    return lut;
}

void RenderPacked(const uint8_t* vram, size_t vramSize, const VideoModeState& mode, const Lut& lut,
                  host::Frame& frame) {
    for (int y = 0; y < mode.height; ++y) {
        const size_t rowStart = static_cast<size_t>(y) * mode.bytesPerLine;
        uint8_t* out = frame.Row(y);
        // Memory ends before the row does only in a mode too big for the adapter; the rest of
        // such a row shows colour 0.
        const size_t inMemory = rowStart < vramSize ? vramSize - rowStart : 0;
        const int n = static_cast<int>(std::min<size_t>(mode.width, inMemory));
        const uint8_t* src = vram + (n > 0 ? rowStart : 0);
        for (int x = 0; x < n; ++x) {
            const auto& rgb = lut[src[x]];
            out[0] = rgb[0];
            out[1] = rgb[1];
            out[2] = rgb[2];
            out += 3;
        }
        for (int x = n; x < mode.width; ++x) {
            std::memcpy(out, lut[0].data(), 3);
            out += 3;
        }
    }
}

void RenderPlanar(const VideoMemory& video, const VideoModeState& mode, const Lut& lut,
                  host::Frame& frame) {
    const uint8_t* planes[4] = {video.Plane(0), video.Plane(1), video.Plane(2), video.Plane(3)};
    const size_t planeSize = video.PlaneSize();
    for (int y = 0; y < mode.height; ++y) {
        const size_t rowStart = static_cast<size_t>(y) * mode.bytesPerLine;
        uint8_t* out = frame.Row(y);
        for (int x = 0; x < mode.width; x += 8) {
            const size_t at = rowStart + static_cast<size_t>(x / 8);
            uint8_t bits[4] = {};
            if (at < planeSize) {
                for (int k = 0; k < 4; ++k) {
                    bits[k] = planes[k][at];
                }
            }
            for (int b = 0; b < 8 && x + b < mode.width; ++b) {
                const int shift = 7 - b;
                const int index = ((bits[0] >> shift) & 1) | (((bits[1] >> shift) & 1) << 1) |
                                  (((bits[2] >> shift) & 1) << 2) | (((bits[3] >> shift) & 1) << 3);
                const auto& rgb = lut[index];
                out[0] = rgb[0];
                out[1] = rgb[1];
                out[2] = rgb[2];
                out += 3;
            }
        }
    }
}

void RenderText(const uint8_t* cells, const VideoModeState& mode, const Lut& lut,
                host::Frame& frame) {
    for (int row = 0; row < mode.rows; ++row) {
        for (int col = 0; col < mode.columns; ++col) {
            const uint8_t* cell = cells + (static_cast<size_t>(row) * mode.columns + col) * 2;
            const uint8_t* glyph = host::Glyph8x16(cell[0]);
            const auto& fg = lut[cell[1] & kForegroundMask];
            const auto& bg = lut[(cell[1] >> kBackgroundShift) & kBackgroundMask];
            for (int gy = 0; gy < kTextCellHeight; ++gy) {
                uint8_t* out = frame.Row(row * kTextCellHeight + gy) + col * kTextCellWidth * 3;
                for (int gx = 0; gx < kTextCellWidth; ++gx) {
                    const auto& rgb = (glyph[gy] & (0x80 >> gx)) ? fg : bg;
                    out[0] = rgb[0];
                    out[1] = rgb[1];
                    out[2] = rgb[2];
                    out += 3;
                }
            }
        }
    }
}

void SizeFrame(host::Frame& frame, int width, int height) {
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    if (frame.width != width || frame.height != height || frame.rgb.size() != bytes) {
        frame.Resize(width, height);
    }
}

}  // namespace

void Machine::Impl::RenderFrame(host::Frame& frame) const {
    const Lut lut = BuildLut(dac.Data());
    // The 200-, 350- and 400-line modes filled the same 4:3 tube as the 480-line ones.
    const int lines = mode.layout == Layout::Text ? mode.rows * kTextCellHeight : mode.height;
    const bool tall = lines == 200 || lines == 350 || lines == 400;
    frame.aspectX = tall ? 4 : 0;
    frame.aspectY = tall ? 3 : 0;
    frame.cursor = {};
    if (mode.layout == Layout::Text) {
        const int width = mode.columns * kTextCellWidth;
        const int height = mode.rows * kTextCellHeight;
        SizeFrame(frame, width, height);
        RenderText(memory.data() + kTextScreenStart, mode, lut, frame);
        // The hardware cursor: an underline in the last two lines of its cell, in the cell's
        // colour, unless the program switched it off (bit 5 of the start line).
        const Cursor at = GetCursor(0);
        const bool off = (BdaWord(bda::kCursorShape) >> 8) & kCursorOffBit;
        if (!off && at.column < mode.columns && at.row < mode.rows) {
            const uint8_t* cell = memory.data() + kTextScreenStart +
                                  (static_cast<size_t>(at.row) * mode.columns + at.column) * 2;
            const auto& fg = lut[cell[1] & kForegroundMask];
            frame.cursor.shown = true;
            frame.cursor.x = at.column * kTextCellWidth;
            frame.cursor.y = at.row * kTextCellHeight + kTextCellHeight - kCursorLines;
            frame.cursor.w = kTextCellWidth;
            frame.cursor.h = kCursorLines;
            std::copy(fg.begin(), fg.end(), frame.cursor.rgb);
        }
        return;
    }
    SizeFrame(frame, mode.width, mode.height);
    if (mode.layout == Layout::Packed) {
        RenderPacked(video.Data(), video.Size(), mode, lut, frame);
    } else {
        RenderPlanar(video, mode, lut, frame);
    }
}

host::RenderFn Machine::Impl::RenderFunction() {
    return [this](host::Frame& frame) { RenderFrame(frame); };
}

void Machine::Render(host::Frame& frame) { impl_->RenderFrame(frame); }

}  // namespace pc
