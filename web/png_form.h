// PNG files for the converter page, read and written as the pcx tool reads and writes them, with
// the compression left to the page: the browser's own deflate streams inflate the image data
// and deflate the filtered rows, so no zlib is linked into the page's engine.
//
// Reading: PngReading parses the chunks, checks the header as the tool does, and hands out the
// compressed image data; the inflated bytes come back through Feed in pieces of any size, are
// unfiltered (interlaced or not) and made into the picture the tool makes of the PNG.
// Writing: PngWriting makes the chunks before the image data, then the filtered rows in pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/pcx_decoder.h"
#include "common/png_format.h"

namespace pcxweb {

// The tool's limit on the pixels of a picture it reads whole: 8192 x 8192.
constexpr uint64_t kMaxPixels = uint64_t{1} << 26;

// Why a picture of width x height pixels is refused, as a sentence.
std::string TooManyPixels(uint64_t width, uint64_t height);

class PngReading {
public:
    // Parses the chunks of `file` (which must outlive the reading) and sets up the picture.
    // False with *error a sentence about the file.
    bool Open(std::span<const uint8_t> file, std::string* error);
    // The image data as stored: the zlib stream the IDAT chunks hold, in order.
    const std::vector<uint8_t>& Compressed() const { return compressed_; }
    // Takes the next inflated bytes. Returns false with *error when they cannot be the rows of
    // this picture; Done() once every row is in, after which more bytes are ignored.
    bool Feed(std::span<const uint8_t> bytes, std::string* error);
    bool Done() const { return pass_ >= kPasses; }
    // The picture, once Done(): indexed in the PNG's palette or a gray ramp, else RGB or RGBA.
    // False with *error when its data ended early or an index is past the palette.
    bool Finish(pcxkit::Image& image, std::string* error);

    static constexpr int kPasses = 7;

private:
    bool Header(std::span<const uint8_t> data, std::string* error);
    void StartPass();
    bool Unfilter(std::string* error);
    void Place();
    uint32_t Sample(const uint8_t* row, size_t x, int channel) const;

    uint32_t width_ = 0;
    uint32_t height_ = 0;
    int depth_ = 0;
    int colourType_ = 0;
    bool interlaced_ = false;
    int channels_ = 1;
    std::vector<uint8_t> compressed_;
    // The palette as stored and the alpha of its first entries.
    std::vector<uint8_t> plte_;
    std::vector<uint8_t> alpha_;
    bool hasKey_ = false;
    uint32_t key_[3] = {};
    bool transparent_ = false;
    bool sawPalette_ = false;
    pcxkit::Image image_;
    bool checkIndices_ = false;
    // The row being gathered: its filter byte and bytes, and the row before it in its pass.
    int pass_ = 0;
    size_t passWidth_ = 0;
    size_t passHeight_ = 0;
    size_t passRow_ = 0;
    size_t rowBytes_ = 0;
    size_t filled_ = 0;
    size_t bpp_ = 1;
    std::vector<uint8_t> row_;
    std::vector<uint8_t> previous_;
};

// What a picture decoded from a PCX file becomes as a PNG, as pcx topng writes it.
struct PngShape {
    int width = 0;
    int height = 0;
    pcxkit::PixelFormat format = pcxkit::PixelFormat::Indexed;  // of the rows given
    pcxkit::Palette palette;                                    // for indexed rows
    int dpiX = 0;
    int dpiY = 0;
};

class PngWriting {
public:
    explicit PngWriting(const PngShape& shape);
    // The signature and the chunks before the image data.
    std::vector<uint8_t> Head() const;
    // One row of the shape's width of pixels, filtered onto the end of `out`.
    void Row(const uint8_t* row, std::vector<uint8_t>& out);
    size_t FilteredRowBytes() const { return filter_.rowBytes + 1; }

private:
    PngShape shape_;
    int colourType_ = 3;
    int depth_ = 8;
    pcxkit::png::RowFilter filter_;
    bool first_ = true;
    std::vector<uint8_t> packed_;
    std::vector<uint8_t> previous_;
};

}  // namespace pcxweb
