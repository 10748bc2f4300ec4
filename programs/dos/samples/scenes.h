// The sample pictures the demonstration shows, painted by this project's own code: indexed
// pixels and a palette in the DAC's 6-bit form, ready to be put on an emulated screen and saved
// with the toolkit's writer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pc/vga_ports.h"

namespace samples {

struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width × height colour indexes, rows top down
    std::array<uint8_t, pc::vga::kDacBytes> palette{};  // 256 entries of red, green, blue, 0..63

    uint8_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// COLOR256.PCX: a lake at sunset, 640 × 480 in 256 colours. Register 255 is white.
IndexedPicture PaintSunsetLake();

// COLOR16.PCX: a cottage under the moon, 640 × 480 in 16 colours (indexes 0..15).
IndexedPicture PaintMoonlitCottage();

// THECOVER.PCX: a cover page, 320 × 200 in 256 levels of gray.
IndexedPicture PaintCover();

}  // namespace samples
