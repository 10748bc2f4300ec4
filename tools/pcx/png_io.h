// PNG pictures: topng's writer (png_writer.cpp, parts compressed on several cores) and any PNG
// read whole through libpng for frompng.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "codec/pcx_decoder.h"
#include "tools/pcx/commands.h"

namespace pcxtool {

// What a PNG written by PngWriter holds.
struct PngFormat {
    int colourType = PNG_COLOR_TYPE_PALETTE;
    int bitDepth = 8;
    int dpiX = 0;  // 0: no pHYs chunk
    int dpiY = 0;
};

// Writes a PNG row by row (indexed, gray or true colour, with pHYs when the format has a
// resolution), compressing parts of a large picture on several cores. Every call returns false
// once anything failed, with the reason in Error().
class PngWriter {
public:
    PngWriter() = default;
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    ~PngWriter();

    // palette: entries * 3 bytes of 8-bit red, green, blue, for an indexed PNG.
    bool Begin(std::FILE* file, int width, int height, const PngFormat& format,
               const std::vector<uint8_t>& palette);
    // One row: width colour indices one a byte, or 8-bit red, green, blue (, alpha).
    bool WriteRow(const uint8_t* row);
    bool Finish();
    const std::string& Error() const { return error_; }

    struct State;

private:
    State* state_ = nullptr;
    std::string error_;
};

// Any PNG as a picture: indexed ones keep their palette and indices, gray ones of up to 8 bits
// become indexed in a gray ramp, others true colour; any transparency makes RGBA. 16-bit
// samples keep their top 8 bits. pHYs in dots per metre becomes dots per inch. A picture of
// more than maxPixels pixels is refused before any of its rows is read. False with *error a
// sentence about the PNG.
bool ReadPngImage(std::span<const uint8_t> bytes, pcxkit::Image& image, std::string* error,
                  uint64_t maxPixels = kDefaultMaxPngPixels);

// Why a picture of width x height pixels is refused under the limit of maxPixels.
std::string TooManyPixels(uint64_t width, uint64_t height, uint64_t maxPixels);

}  // namespace pcxtool
