// Stroked font images: the header of image_format.h, then the glyphs as pen strokes on a small
// grid whose origin is the top-left corner of a character cell.
//
//   20  1 byte   first character code
//   21  1 byte   number of characters
//   22  1 byte   cap height: grid rows from the top of capitals to the baseline
//   23  1 byte   descent: grid rows below the baseline
//   24  4 bytes per character:
//        +0 2 bytes  offset of its strokes from the start of the stroke area
//        +2 1 byte   advance: grid columns to the next character
//        +3 1 byte   0
//   ... stroke area: 3 bytes per step, op (0 end of glyph, 1 move, 2 draw a line), x, y
//
// At size 4 one grid step is one pixel; size n scales by n / 4.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/graph/image_format.h"

namespace graph::image {

constexpr uint8_t kFontFormatMajor = 1;

constexpr size_t kFontFirstCharOffset = 20;
constexpr size_t kFontCountOffset = 21;
constexpr size_t kFontCapHeightOffset = 22;
constexpr size_t kFontDescentOffset = 23;
constexpr size_t kFontGlyphsOffset = 24;
constexpr size_t kFontGlyphEntrySize = 4;
constexpr size_t kFontStepSize = 3;
constexpr uint8_t kOpEnd = 0;
constexpr uint8_t kOpMove = 1;
constexpr uint8_t kOpDraw = 2;
constexpr uint8_t kMaxGridX = 31;
constexpr size_t kMaxStepsPerGlyph = 64;

// One glyph as written in a font's source: polylines separated by ';', each a list of "x,y"
// points separated by blanks ("0,8 2,0 4,8;1,5 3,5"). A polyline of one point is a dot.
// An advance of 0 means the widest column used plus 2.
struct GlyphSource {
    std::string_view strokes;
    uint8_t advance = 0;
};

namespace detail {

constexpr int ParseNumber(std::string_view text, size_t& i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') {
        throw "a glyph point needs a number";  // stops the build of a bad glyph table
    }
    int value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    return value;
}

// Calls step(op, x, y) for each step of a glyph source, without the end step.
template <typename Step>
constexpr void WalkSource(std::string_view text, Step&& step) {
    size_t i = 0;
    while (i < text.size()) {
        int points = 0;
        int firstX = 0, firstY = 0;
        while (i < text.size() && text[i] != ';') {
            if (text[i] == ' ') {
                ++i;
                continue;
            }
            const int x = ParseNumber(text, i);
            if (i >= text.size() || text[i] != ',') {
                throw "a glyph point is x,y";
            }
            ++i;
            const int y = ParseNumber(text, i);
            step(points == 0 ? kOpMove : kOpDraw, x, y);
            if (points == 0) {
                firstX = x;
                firstY = y;
            }
            ++points;
        }
        if (points == 1) {
            step(kOpDraw, firstX, firstY);
        }
        if (i < text.size()) {
            ++i;
        }
    }
}

constexpr size_t GlyphSteps(const GlyphSource& glyph) {
    size_t steps = 1;  // the end step
    WalkSource(glyph.strokes, [&](uint8_t, int, int) { ++steps; });
    return steps;
}

constexpr uint8_t GlyphAdvance(const GlyphSource& glyph) {
    if (glyph.advance != 0) {
        return glyph.advance;
    }
    int widest = 0;
    WalkSource(glyph.strokes, [&](uint8_t, int x, int) { widest = x > widest ? x : widest; });
    return static_cast<uint8_t>(widest + 2);
}

}  // namespace detail

template <size_t Count>
constexpr size_t FontImageSize(const std::array<GlyphSource, Count>& glyphs) {
    size_t size = kFontGlyphsOffset + Count * kFontGlyphEntrySize;
    for (const auto& glyph : glyphs) {
        size += detail::GlyphSteps(glyph) * kFontStepSize;
    }
    return size;
}

template <size_t Size, size_t Count>
constexpr std::array<uint8_t, Size> BuildFontImage(std::string_view name, uint8_t major,
                                                   uint8_t minor, uint8_t firstChar,
                                                   uint8_t capHeight, uint8_t descent,
                                                   const std::array<GlyphSource, Count>& glyphs) {
    static_assert(Count >= 1 && Count <= 255);
    std::array<uint8_t, Size> bytes{};
    bytes[kFontFirstCharOffset] = firstChar;
    bytes[kFontCountOffset] = static_cast<uint8_t>(Count);
    bytes[kFontCapHeightOffset] = capHeight;
    bytes[kFontDescentOffset] = descent;
    const size_t area = kFontGlyphsOffset + Count * kFontGlyphEntrySize;
    size_t at = area;
    for (size_t g = 0; g < Count; ++g) {
        const size_t entry = kFontGlyphsOffset + g * kFontGlyphEntrySize;
        WriteWord(bytes, entry, static_cast<uint16_t>(at - area));
        bytes[entry + 2] = detail::GlyphAdvance(glyphs[g]);
        detail::WalkSource(glyphs[g].strokes, [&](uint8_t op, int x, int y) {
            bytes[at] = op;
            bytes[at + 1] = static_cast<uint8_t>(x);
            bytes[at + 2] = static_cast<uint8_t>(y);
            at += kFontStepSize;
        });
        bytes[at] = kOpEnd;
        at += kFontStepSize;
    }
    WriteHeader(bytes, kFontMagic, name, major, minor);
    return bytes;
}

// A checked font: it refers to the registered image, which is constant data.
struct FontInfo {
    std::span<const uint8_t> image;
    std::array<char, kNameSize + 1> name{};
    uint8_t firstChar = 0;
    uint8_t count = 0;
    uint8_t capHeight = 0;
    uint8_t descent = 0;
    size_t strokeArea = 0;
    std::string_view Name() const { return std::string_view(name.data()); }
};

enum class FontCheck { Ok, Malformed, BadVersion };

// Checks every glyph of a font image; on Ok fills info.
FontCheck ParseFontImage(std::span<const uint8_t> image, FontInfo& info);

// A glyph of a checked font; an empty one (no steps, advance 0) for a character it lacks.
struct Glyph {
    std::span<const uint8_t> steps;  // kFontStepSize bytes each, the end step excluded
    uint8_t advance = 0;
};
Glyph FindGlyph(const FontInfo& font, uint8_t ch);

}  // namespace graph::image
