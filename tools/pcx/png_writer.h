// topng's PNG writer: the container written by hand, the picture's data compressed in parts on
// several cores (png_writer.cpp says how).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace pcxtool {

// The colour types of a PNG's header, as its IHDR chunk stores them.
enum class PngColour : uint8_t {
    Gray = 0,
    Rgb = 2,
    Indexed = 3,
    GrayAlpha = 4,
    Rgba = 6,
};

// What a PNG written by PngWriter holds.
struct PngFormat {
    PngColour colour = PngColour::Indexed;
    int bitDepth = 8;
    int dpiX = 0;  // 0: no pHYs chunk
    int dpiY = 0;
};

// Writes a PNG row by row (indexed, gray or true colour, with pHYs when the format has a
// resolution), compressing parts of a large picture on several cores. Every call returns false
// once anything failed, with the reason in Error().
class PngWriter {
public:
    PngWriter();
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    ~PngWriter();

    // palette: entries * 3 bytes of 8-bit red, green, blue, for an indexed PNG.
    bool Begin(std::FILE* file, int width, int height, const PngFormat& format,
               const std::vector<uint8_t>& palette);
    // One row: width colour indices one a byte, or 8-bit red, green, blue (, alpha).
    bool WriteRow(const uint8_t* row);
    bool Finish();
    // A sentence: why writing failed.
    const std::string& Error() const { return error_; }

    struct State;

private:
    std::unique_ptr<State> state_;
    std::string error_;
};

}  // namespace pcxtool
