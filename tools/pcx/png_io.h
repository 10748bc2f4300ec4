// Indexed PNG pictures through libpng, a row at a time: what topng writes and frompng reads.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pcxtool {

// Writes an indexed PNG row by row. Every call returns false once anything failed, with the
// reason in Error().
class PngWriter {
public:
    PngWriter() = default;
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    ~PngWriter();

    // palette: entries * 3 bytes of 8-bit red, green, blue; bitDepth 4 or 8.
    bool Begin(std::FILE* file, int width, int height, int bitDepth,
               const std::vector<uint8_t>& palette);
    // One row of width colour indices, one a byte.
    bool WriteRow(const uint8_t* row);
    bool Finish();
    const std::string& Error() const { return error_; }

    struct State;

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    State* state_ = nullptr;
    std::string error_;
};

// Reads an indexed PNG held in memory. Any other kind of PNG is refused by Begin with a
// phrase saying what it is and what would be needed.
class PngReader {
public:
    PngReader() = default;
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    ~PngReader();

    bool Begin(const std::vector<uint8_t>& bytes);
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Interlaced() const { return interlaced_; }
    // 8-bit red, green, blue of each palette entry.
    const std::vector<uint8_t>& Palette() const { return palette_; }
    // Next row as one colour index a byte (width bytes). Not for interlaced pictures.
    bool ReadRow(uint8_t* row);
    // The whole picture (width * height bytes), for interlaced ones.
    bool ReadAll(std::vector<uint8_t>& indices);
    const std::string& Error() const { return error_; }

    struct State;

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    State* state_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool interlaced_ = false;
    std::vector<uint8_t> palette_;
    std::string error_;
};

}  // namespace pcxtool
