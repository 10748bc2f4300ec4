// A PCX file held in memory and checked the way the toolkit checks it, and its rows decoded
// through the toolkit's own run-length codec.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/pcx_header.h"
#include "tools/pcx/files.h"

namespace pcxtool {

enum class Kind { Planar16, Packed256 };

// Where the picture's palette comes from.
enum class PaletteSource { Trailer, ColorMap, StandardColours };

struct Picture {
    InputBytes bytes;  // the whole file
    pcxkit::TPcxHeader header{};
    Kind kind = Kind::Packed256;
    int planes = 1;
    int bytesPerLine = 0;
    int width = 0;
    int height = 0;
    // The toolkit's test: byte 12 at file size - 769 (and not inside the header).
    bool trailerMarker = false;
    PaletteSource paletteSource = PaletteSource::ColorMap;
    int paletteEntries = 0;              // 16 or 256
    std::array<uint8_t, 768> palette{};  // 8-bit red, green, blue
    size_t dataBegin = pcxkit::kPcxFileHeaderSize;
    size_t dataEnd = 0;  // the encoded rows end here (before the trailer)

    // Bytes of one encoded row once decoded: all plane segments.
    size_t RowTarget() const {
        return static_cast<size_t>(planes) * static_cast<size_t>(bytesPerLine);
    }
    bool Gray() const;
    // Whether the encoded rows are long enough to hold every row: a row of n positions takes at
    // least 2n / 63 bytes, rounded up (runs cover 63 positions in two bytes and stop at the
    // row's end). False means the data certainly end early.
    bool DataCanHoldAllRows() const;
};

// Checks the header and finds the palette. On a file the toolkit refuses, or one whose header
// cannot describe a picture, returns false and says why in *error (a phrase such as "not a PCX
// file (its first byte is 47h, not 0Ah)"). *header is filled whenever 128 bytes were there.
bool OpenPicture(InputBytes bytes, Picture& picture, std::string* error);

// Decodes the rows one after another into one colour index per pixel.
class RowDecoder {
public:
    explicit RowDecoder(const Picture& picture);

    // The next row's colour indices (width of them).
    const uint8_t* Next();
    // Whether the data ended before the rows decoded so far were complete; the missing part
    // reads as colour 0.
    bool RanOut() const { return source_.ranOut; }
    // Whether the last row ended inside a run that went on past it (the codec cuts such runs).
    bool LastRowCrossed() const { return lastCrossed_; }
    // Bytes of encoded data not yet used.
    size_t Remaining() const { return static_cast<size_t>(source_.end - source_.cur); }
    void CheckCrossings(bool on) { checkCrossings_ = on; }

    // A source over the encoded rows that notes when it is asked for more than it has.
    struct Source {
        const uint8_t* cur = nullptr;
        const uint8_t* end = nullptr;
        bool ranOut = false;
        bool Refill() {
            ranOut = true;
            return false;
        }
    };

private:
    const Picture& picture_;
    Source source_;
    std::vector<uint8_t> line_;
    std::vector<uint8_t> pixels_;
    std::vector<uint8_t> probe_;
    bool checkCrossings_ = false;
    bool lastCrossed_ = false;
};

}  // namespace pcxtool
