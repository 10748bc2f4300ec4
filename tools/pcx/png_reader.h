// frompng's PNG reader, through libpng: a PNG read row by row, so that frompng need not hold a
// whole picture, or read whole.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "codec/pcx_decoder.h"
#include "tools/pcx/commands.h"

namespace pcxtool {

// Any PNG as a picture: indexed ones keep their palette and indices, gray ones of up to 8 bits
// become indexed in a gray ramp, others true colour; any transparency makes RGBA. 16-bit
// samples keep their top 8 bits; *samplesCut says whether that lost anything (two samples
// that differ only in their low byte). pHYs in dots per metre becomes dots per inch. A picture
// of more than maxPixels pixels is refused before any of its rows is read. False with *error a
// sentence about the PNG.
//
// The rows of most PNGs are inflated and unfiltered here, faster than libpng does; `how` may ask
// for libpng alone, whose reading those rows are held to: the same picture, the same refusal in
// the same words.
enum class PngRows { Fastest, LibpngOnly };
bool ReadPngImage(std::span<const uint8_t> bytes, pcxkit::Image& image, std::string* error,
                  uint64_t maxPixels = kDefaultMaxPngPixels, bool* samplesCut = nullptr,
                  PngRows how = PngRows::Fastest);

// Why a picture of width x height pixels is refused under the limit of maxPixels.
std::string TooManyPixels(uint64_t width, uint64_t height, uint64_t maxPixels,
                          const char* command = "frompng");

// The same picture as ReadPngImage makes, one row after another.

class PngReader {
public:
    PngReader();
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    ~PngReader();

    // Reads the header (the bytes must outlive the reader) and refuses what ReadPngImage
    // refuses before any row is read. Shape() then holds the picture's size, pixel format,
    // palette and resolution, without pixels. False with *error a sentence about the PNG.
    // chunky: the rows of an indexed picture of fewer than 8 bits a pixel come as the PNG holds
    // them, ChunkyBits() a pixel, the leftmost in the top bits; else one byte a pixel.
    bool Open(std::span<const uint8_t> bytes, uint64_t maxPixels, std::string* error,
              bool chunky = false, PngRows how = PngRows::Fastest);
    const pcxkit::Image& Shape() const { return shape_; }
    // 1, 2 or 4 for chunky rows, else 0 (rows of Shape().RowBytes()).
    int ChunkyBits() const { return chunkyBits_; }
    // An interlaced PNG gives its rows only all at once, through ReadAll.
    bool Interlaced() const;
    // Whether an index may reach past the palette, which makes the PNG bad (BadIndex).
    bool ChecksIndices() const;
    // Whether cutting 16-bit samples to 8 bits lost anything in the rows read so far.
    bool SamplesCut() const;
    // The next `count` rows; false with *error when the PNG is damaged.
    bool ReadRows(uint8_t* const* rows, int count, std::string* error);
    // Every row at once.
    bool ReadAll(uint8_t* const* rows, std::string* error);

    struct State;

private:
    std::unique_ptr<State> state_;
    pcxkit::Image shape_;
    int chunkyBits_ = 0;
};

// Why a PNG is bad whose pixel in `row` (from 0) uses a colour the palette lacks.
std::string BadIndex(size_t row, int colour, int entries);

}  // namespace pcxtool
