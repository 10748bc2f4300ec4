// Writing PCX pictures of every kind the codec reads: the header, each row's plane segments
// encoded one by one (runs never continue into the next segment, as the toolkit's writer has
// it) or stored uncompressed, and the 256-colour trailer. Also the choice of the smallest kind
// that holds a picture exactly.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/pcx_decoder.h"
#include "codec/pcx_kinds.h"
#include "codec/pcx_palette.h"

namespace pcxkit {

// The names users give the kinds: monochrome, 16 colours in four planes, 256 colours with the
// trailer, 24-bit and 32-bit; any other kind as BITSxPLANES ("2x1", "4x1", "1x3").
const PcxKind* KindByName(const std::string& name);
// The short name of a kind: one of the names above, else BITSxPLANES.
std::string KindName(const PcxKind& kind);

// The picture as an indexed picture of the fewest distinct entries when it is opaque and has
// at most 256 colours (an indexed picture's palette is kept in its order when every entry is
// used or it already fits 16 entries); otherwise unchanged.
Image Reduced(const Image& image);
Image Reduced(Image&& image);

// The colours of an opaque true-colour picture numbered as Reduced numbers them: in order of
// first appearance, black and white as black then white when they are the only ones. Fed row
// by row, so a picture read in rows need never be held in true colour.
class ColourNumbering {
public:
    ColourNumbering();
    // Numbers `count` pixels of `step` bytes each (red, green, blue first) into indices; false,
    // leaving the rest unnumbered, once the picture has more than 256 colours.
    bool Number(const uint8_t* pixels, int step, size_t count, uint8_t* indices);
    // After the last row: the palette, and the numbering of black and white, when they are the
    // only colours, put right in the indices given so far (all of them, in any order of rows).
    Palette Finish(std::span<uint8_t> indices);

private:
    static constexpr uint32_t kEmpty = 0xFFFFFFFF;  // no colour packs to this
    static constexpr int kSlotBits = 10;            // four slots a colour at most: few probes
    std::vector<uint32_t> keys_;
    std::vector<uint8_t> values_;
    std::vector<uint32_t> colours_;
    uint32_t last_ = kEmpty;
    uint8_t lastIndex_ = 0;
};

// The smallest kind that holds the picture exactly: monochrome for black and white, 16 colours
// in four planes, 256 colours, 24-bit, or 32-bit for a picture with transparency.
const PcxKind& SmallestExactKind(const Image& reduced);
// The same for an indexed picture of this palette whose highest colour index is `highest`: of
// all its pixels, the choice needs no more than that.
const PcxKind& SmallestExactKind(const Palette& palette, int highest);

// The bytes one plane of a row of `width` pixels takes in the kind.
uint64_t KindBytesPerLine(const PcxKind& kind, int width);

// The picture in the pixel format of the kind; false, with *error saying why, when the kind
// cannot hold it exactly (too many colours, transparency a kind without alpha would drop, or a
// row longer than a PCX line holds).
bool FitToKind(const Image& reduced, const PcxKind& kind, Image& fitted, std::string* error);
bool FitToKind(Image&& reduced, const PcxKind& kind, Image& fitted, std::string* error);

// How FitToKind puts an indexed picture of this palette, `width` pixels wide, whose highest
// colour index is `highest`, into an indexed kind.
enum class IndexedFit {
    AsIs,       // with its indices and palette unchanged
    Compacted,  // its colours renumbered in order of first appearance, which takes every pixel
    Refused,    // *error says why
};
IndexedFit FitIndexed(const Palette& palette, int highest, int width, const PcxKind& kind,
                      std::string* error);

class PcxEncoder {
public:
    // palette: the entries of an indexed kind. dpiX, dpiY: 0 stores the picture's size instead,
    // as the tool always has.
    PcxEncoder(const PcxKind& kind, int width, int height, const Palette& palette, bool compressed,
               int dpiX = 0, int dpiY = 0);

    const TPcxHeader& Header() const { return header_; }
    void AppendHeader(std::vector<uint8_t>& out) const;
    // One row of pixels in the kind's format.
    void AppendRow(const uint8_t* pixels, std::vector<uint8_t>& out);
    // The most bytes one encoded row takes.
    std::size_t MaxRowBytes() const;
    // One row of pixels in the kind's format into out, which holds MaxRowBytes(); returns the
    // bytes written. An encoder is used by one thread at a time: copies encode rows apart.
    std::size_t EncodeRow(const uint8_t* pixels, uint8_t* out);
    // The trailer of a 256-colour picture; nothing for other kinds.
    void AppendTrailer(std::vector<uint8_t>& out) const;

private:
    void PackRow(const uint8_t* pixels);

    const PcxKind& kind_;
    int width_;
    bool compressed_;
    Palette palette_;
    TPcxHeader header_{};
    std::vector<uint8_t> line_;
};

// A whole file of the picture (already fitted to the kind).
std::vector<uint8_t> EncodePcx(const Image& fitted, const PcxKind& kind, bool compressed);

}  // namespace pcxkit
