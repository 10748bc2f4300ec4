/*
 * Checks stroked font images and looks up single glyphs in them. ParseFontImage tests the header,
 * the fixed fields and then each glyph's strokes with CheckGlyphSteps, filling the caller's
 * FontInfo only when all pass. FindGlyph takes that FontInfo, locates the character's table entry
 * and repeats the walk, which also tells it how many steps to return, since the table stores no
 * step count. Both results are views into the image bytes, which must outlive them.
 */
#include "platform/graph/font_image.h"

namespace graph::image {

// Walks one glyph's steps from its offset; false when they run past the image, use an unknown
// op, start with a line, leave the grid or never end. On success *steps counts them.
static bool CheckGlyphSteps(std::span<const uint8_t> area, size_t offset, uint8_t maxY,
                            size_t* steps) {
    if (offset % kFontStepSize != 0) {
        return false;
    }
    size_t count = 0;
    // An offset at or past the end of the area never enters the loop, so it fails like a glyph
    // without an end step.
    for (size_t at = offset; at + kFontStepSize <= area.size(); at += kFontStepSize) {
        const uint8_t op = area[at];
        // An end step in first place is accepted with a count of 0: a blank glyph that still has
        // its advance.
        if (op == kOpEnd) {
            *steps = count;
            return true;
        }
        if ((op != kOpMove && op != kOpDraw) || (count == 0 && op != kOpMove)) {
            return false;
        }
        // Coordinates may equal their limits. The end step is not counted, so 64 steps plus the
        // end pass and a 65th step fails.
        if (area[at + 1] > kMaxGridX || area[at + 2] > maxY || ++count > kMaxStepsPerGlyph) {
            return false;
        }
    }
    return false;
}

FontCheck ParseFontImage(std::span<const uint8_t> image, FontInfo& info) {
    Header header;
    switch (CheckHeader(image, kFontMagic, kFontFormatMajor, header)) {
        case HeaderCheck::Ok:
            break;
        case HeaderCheck::BadVersion:
            return FontCheck::BadVersion;
        case HeaderCheck::Malformed:
            return FontCheck::Malformed;
    }
    const auto body = image.first(header.size);
    if (body.size() < kFontGlyphsOffset) {
        return FontCheck::Malformed;
    }
    FontInfo parsed;
    parsed.image = body;
    parsed.name = header.name;
    parsed.firstChar = body[kFontFirstCharOffset];
    parsed.count = body[kFontCountOffset];
    parsed.capHeight = body[kFontCapHeightOffset];
    parsed.descent = body[kFontDescentOffset];
    parsed.strokeArea = kFontGlyphsOffset + parsed.count * kFontGlyphEntrySize;
    // The sum is an int and cannot wrap: first character 32 with 224 characters ends at code 255
    // and passes, while 225 fails.
    if (parsed.count == 0 || parsed.capHeight == 0 || parsed.firstChar + parsed.count > 256 ||
        parsed.strokeArea > body.size()) {
        return FontCheck::Malformed;
    }
    const auto area = body.subspan(parsed.strokeArea);
    const uint8_t maxY = static_cast<uint8_t>(parsed.capHeight + parsed.descent);
    for (size_t g = 0; g < parsed.count; ++g) {
        const size_t entry = kFontGlyphsOffset + g * kFontGlyphEntrySize;
        size_t steps = 0;
        if (body[entry + 3] != 0 || !CheckGlyphSteps(area, ReadWord(body, entry), maxY, &steps)) {
            return FontCheck::Malformed;
        }
    }
    info = parsed;
    return FontCheck::Ok;
}

Glyph FindGlyph(const FontInfo& font, uint8_t ch) {
    Glyph glyph;
    if (ch < font.firstChar || ch - font.firstChar >= font.count) {
        return glyph;
    }
    const size_t entry = kFontGlyphsOffset + (ch - font.firstChar) * kFontGlyphEntrySize;
    const auto area = font.image.subspan(font.strokeArea);
    const size_t offset = ReadWord(font.image, entry);
    size_t steps = 0;
    // Checked at registration; checked again so a glyph can never be read past its image.
    if (!CheckGlyphSteps(area, offset, static_cast<uint8_t>(font.capHeight + font.descent),
                         &steps)) {
        return glyph;
    }
    // The walk left out the end step, so five steps give a span of 15 bytes.
    glyph.steps = area.subspan(offset, steps * kFontStepSize);
    glyph.advance = font.image[entry + 2];
    return glyph;
}

}  // namespace graph::image
