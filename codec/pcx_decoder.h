// Reading any PCX file: the header checked and its kind found, the extent of the picture data
// measured, the palette chosen by the rules of the kind and version, and the rows decoded one
// after another into indices or colours. The data are one byte sequence: runs go on across the
// ends of rows, as most writers of the format produce them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/pcx_header.h"
#include "codec/pcx_kinds.h"
#include "codec/pcx_palette.h"
#include "codec/rle_stream.h"

namespace pcxkit {

constexpr uint8_t kPcxEncodingNone = 0;
// The reader keeps BytesPerLine as a signed 16-bit number, as the toolkit does.
constexpr int kPcxMaxBytesPerLine = 32767;
constexpr std::size_t kNoTrailer = static_cast<std::size_t>(-1);
// Header bytes after TPcxHeader that some writers fill with the screen size.
constexpr std::size_t kPcxHScreenSizeOffset = 70;
constexpr std::size_t kPcxVScreenSizeOffset = 72;

struct PcxPicture {
    TPcxHeader header{};
    const PcxKind* kind = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    bool compressed = true;
    std::size_t dataBegin = kPcxFileHeaderSize;
    std::size_t dataLimit = 0;  // the picture data can reach this far (a trailer starts here)
    std::size_t dataEnd = 0;    // where the picture data end
    uint64_t positions = 0;     // decoded bytes the picture has: rows x planes x BytesPerLine
    uint64_t covered = 0;       // decoded bytes its data hold
    std::size_t trailerAt = kNoTrailer;
    // The data were not measured: covered and dataEnd take them as complete and a 256-colour
    // picture's trailer as the one at the file's end, until ConfirmPcx checks that.
    bool assumed = false;
    Palette palette;
    // Dots per inch from the header, 0 when its fields hold something else (see the reader).
    int dpiX = 0;
    int dpiY = 0;

    std::size_t RowBytes() const {
        return static_cast<std::size_t>(kind->planes) * static_cast<std::size_t>(bytesPerLine);
    }
    bool Complete() const { return covered == positions; }
    uint64_t Pixels() const { return uint64_t(width) * uint64_t(height); }
    // Pixels whose every byte the data hold.
    uint64_t KnownPixels() const;
    // Bytes between the end of the picture data and the trailer or the file's end.
    std::size_t UnusedBytes() const { return dataLimit - dataEnd; }
};

// How ReadPcx learns how far the picture data reach.
enum class PcxExtent {
    // By walking the whole run-length stream before any row is decoded.
    Measured,
    // By decoding the rows on the assumption that the data are complete and checking that with
    // ConfirmPcx afterwards. That saves a pass over the data for a caller that can take back
    // what it made from the rows when the assumption was wrong. A 256-colour picture without a
    // trailer at the file's end is measured all the same: its palette depends on the data.
    Assumed,
};

// Checks the header, measures the data (or assumes them complete, as `extent` asks) and chooses
// the palette. On a file that is no PCX picture returns false with *error a sentence about it
// ("its encoding is 7; ..."). A file whose data end early is no error here: Complete() is false
// and MissingText() says what is missing.
bool ReadPcx(std::span<const uint8_t> file, PcxPicture& picture, std::string* error,
             PcxExtent extent = PcxExtent::Measured);

// After the rows of a picture read with PcxExtent::Assumed were decoded (`decoded` is the row
// reader's Extent()): true when they are the picture ReadPcx would have measured, with `picture`
// then just as it would have made it; false when the data were incomplete or the trailer lies
// elsewhere, with `picture` then the measured one, whose rows must be decoded anew.
bool ConfirmPcx(std::span<const uint8_t> file, PcxPicture& picture, rle::StreamExtent decoded);

// The bytes in which a picture's data may lie: from the end of the header to its dataLimit.
std::span<const uint8_t> PcxData(std::span<const uint8_t> file, const PcxPicture& picture);

// What is there and what is missing of a picture whose data end early.
std::string MissingText(const PcxPicture& picture);

// Decodes the rows one after another into the kind's pixel format.
class PcxRowReader {
public:
    PcxRowReader(std::span<const uint8_t> file, const PcxPicture& picture);

    // The next row: width pixels of BytesPerPixel(format) bytes. Pixels the data do not hold
    // read as 0.
    const uint8_t* Next();
    // How many pixels from the left of the row just returned the data hold.
    int KnownPixels() const { return known_; }

    // The two halves of Next, for a caller that spreads the rows over threads. The run-length
    // decoding goes in order: DecodeLine decodes the next row's line of RowBytes() bytes into
    // `line` and returns how many of its pixels the data hold.
    int DecodeLine(std::span<uint8_t> line);
    // Turning a decoded line into pixels does not depend on the other rows, so any thread may
    // do it for any line: the row's pixels, in `pixels` (room for the row's pixels) or, for a
    // picture whose line already is its row, in `line` itself.
    static const uint8_t* LinePixels(const PcxPicture& picture, const uint8_t* line,
                                     uint8_t* pixels);

    // How far the rows decoded so far reached into the data.
    rle::StreamExtent Extent() const;

    // Goes on at `row` rather than after the rows decoded so far, from `from`, a point of the
    // picture's data (PcxData) at or before the row's first position, whichever rows came
    // before it: several readers of one picture can then decode parts of it on threads of
    // their own. Extent() then holds only for the rows decoded in order from row 0.
    void StartAt(int row, const rle::StreamPoint& from);

private:
    const PcxPicture& picture_;
    const uint8_t* begin_;
    rle::SpanSource source_;
    rle::RunCarry carry_;
    uint64_t covered_ = 0;
    std::vector<uint8_t> line_;
    std::vector<uint8_t> pixels_;
    int known_ = 0;
};

// The pixels of a row as red, green, blue, alpha: indices through the palette, pixels from
// `known` on transparent.
void RowToRgba(const uint8_t* row, PixelFormat format, const Palette& palette, int width, int known,
               uint8_t* rgba);

// A whole picture in memory, for callers that want one rather than rows.
struct Image {
    PixelFormat format = PixelFormat::Indexed;
    int width = 0;
    int height = 0;
    Palette palette;              // for indexed pictures
    std::vector<uint8_t> pixels;  // rows of width x BytesPerPixel(format) bytes
    int dpiX = 0;
    int dpiY = 0;

    std::size_t RowBytes() const { return std::size_t(width) * BytesPerPixel(format); }
    const uint8_t* Row(int y) const { return pixels.data() + std::size_t(y) * RowBytes(); }
};

// Decodes the whole file. A picture whose data end early is refused with MissingText in
// *error, or with `salvage` decoded as far as it goes into RGBA with the rest transparent.
bool DecodePcx(std::span<const uint8_t> file, Image& image, bool salvage, std::string* error);

}  // namespace pcxkit
