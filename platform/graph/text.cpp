// Text in the 8 x 8 default font or a registered stroked font, horizontal or reading upwards,
// placed by the justification in force and clipped to the screen.
#include <algorithm>
#include <limits>

#include "platform/graph/draw.h"
#include "platform/graph/graph_state.h"
#include "platform/graph/surface.h"
#include "platform/pc/video_rom.h"

namespace graph {

namespace {

using detail::S;

constexpr int kCell = 8;  // the default font's cell, in pixels at size 1
constexpr uint16_t kMaxCharSize = 10;
constexpr uint16_t kDefaultSize = 1;    // what size 0 means for the default font
constexpr int kUnitSize = 4;            // the size at which a stroke grid step is one pixel
constexpr uint8_t kFallbackChar = ' ';  // advance of a character the stroked font lacks
constexpr size_t kMaxString = 255;      // a program's strings hold at most this many characters

uint16_t EffectiveSize(int16_t font, uint16_t size) {
    if (size == 0) {
        return font == DefaultFont ? kDefaultSize : static_cast<uint16_t>(kUnitSize);
    }
    return std::min(size, kMaxCharSize);
}

const image::FontInfo* StrokedFont() {
    auto& s = S();
    if (s.text.font == DefaultFont || !s.fontBound[static_cast<size_t>(s.text.font)]) {
        return nullptr;
    }
    return &s.fonts[static_cast<size_t>(s.text.font)];
}

// Grid steps to pixels at the size in force, rounded to the nearest pixel.
int Scale(int units) { return (units * S().text.size + kUnitSize / 2) / kUnitSize; }

int Advance(const image::FontInfo& font, uint8_t ch) {
    const auto glyph = image::FindGlyph(font, ch);
    if (glyph.advance != 0) {
        return glyph.advance;
    }
    return image::FindGlyph(font, kFallbackChar).advance;
}

int WidthOf(std::string_view text) {
    if (const auto* font = StrokedFont()) {
        int units = 0;
        for (char ch : text) {
            units += Advance(*font, static_cast<uint8_t>(ch));
        }
        return Scale(units);
    }
    return static_cast<int>(text.size()) * kCell * S().text.size;
}

int HeightOf() {
    // The rows a glyph can cover: from the cap line down to the lowest descender, both in.
    if (const auto* font = StrokedFont()) {
        return Scale(font->capHeight + font->descent) + 1;
    }
    return kCell * S().text.size;
}

int16_t ToInt16(int value) {
    return static_cast<int16_t>(std::clamp<int>(value, std::numeric_limits<int16_t>::min(),
                                                std::numeric_limits<int16_t>::max()));
}

// Text space: u along the text, v across it (downwards for horizontal text), both from the
// justified corner.
struct Placement {
    int x = 0;
    int y = 0;
    bool vertical = false;
    void Map(int u, int v, int& sx, int& sy) const {
        if (vertical) {
            sx = x + v;
            sy = y - u;
        } else {
            sx = x + u;
            sy = y + v;
        }
    }
};

void DrawBitmapText(const Placement& at, int u0, int v0, std::string_view text, uint8_t color) {
    const int size = S().text.size;
    int base = u0;
    for (char ch : text) {
        const uint8_t* rows = pc::rom::Font8x8(static_cast<uint8_t>(ch));
        for (int r = 0; r < kCell; ++r) {
            int c = 0;
            while (c < kCell) {
                if ((rows[r] & (0x80 >> c)) == 0) {
                    ++c;
                    continue;
                }
                const int start = c;
                while (c < kCell && (rows[r] & (0x80 >> c)) != 0) {
                    ++c;
                }
                int x1, y1, x2, y2;
                at.Map(base + start * size, v0 + r * size, x1, y1);
                at.Map(base + c * size - 1, v0 + (r + 1) * size - 1, x2, y2);
                detail::SolidBox(x1, y1, x2, y2, color);
            }
        }
        base += kCell * size;
    }
}

void DrawStrokedText(const Placement& at, const image::FontInfo& font, int u0, int v0,
                     std::string_view text, uint8_t color) {
    int pen = 0;  // grid steps from the start of the text
    for (char ch : text) {
        const auto glyph = image::FindGlyph(font, static_cast<uint8_t>(ch));
        int lastX = 0, lastY = 0;
        for (size_t i = 0; i + image::kFontStepSize <= glyph.steps.size();
             i += image::kFontStepSize) {
            const uint8_t op = glyph.steps[i];
            int sx, sy;
            at.Map(u0 + Scale(pen + glyph.steps[i + 1]), v0 + Scale(glyph.steps[i + 2]), sx, sy);
            if (op == image::kOpDraw) {
                detail::PlotLine(lastX, lastY, sx, sy, color);
            }
            lastX = sx;
            lastY = sy;
        }
        pen += Advance(font, static_cast<uint8_t>(ch));
    }
}

}  // namespace

void SetTextStyle(int16_t font, int16_t direction, uint16_t charSize) {
    auto& s = S();
    if (font < 0 || font >= detail::kFontSlots) {
        detail::SetResult(grInvalidFontNum);
        return;
    }
    if (font != DefaultFont && !s.fontBound[static_cast<size_t>(font)]) {
        detail::SetResult(grFontNotFound);
        return;
    }
    if (direction != HorizDir && direction != VertDir) {
        detail::SetResult(grError);
        return;
    }
    s.text.font = font;
    s.text.direction = direction;
    s.text.size = EffectiveSize(font, charSize);
}

void SetTextJustify(int16_t horiz, int16_t vert) {
    if (horiz < LeftText || horiz > RightText || vert < BottomText || vert > TopText) {
        detail::SetResult(grError);
        return;
    }
    S().text.horiz = horiz;
    S().text.vert = vert;
}

int16_t TextWidth(std::string_view text) { return ToInt16(WidthOf(text.substr(0, kMaxString))); }

int16_t TextHeight(std::string_view /*text*/) { return ToInt16(HeightOf()); }

void OutTextXY(int16_t x, int16_t y, std::string_view text) {
    auto& s = S();
    if (!s.active) {
        detail::SetResult(grNoInitGraph);
        return;
    }
    text = text.substr(0, kMaxString);
    const int width = WidthOf(text);
    const int height = HeightOf();
    const int u0 = s.text.horiz == CenterText ? -width / 2 : s.text.horiz == RightText ? -width : 0;
    const int v0 = s.text.vert == CenterText   ? -height / 2
                   : s.text.vert == BottomText ? -height
                                               : 0;
    const Placement at{x, y, s.text.direction == VertDir};
    const uint8_t color = detail::ScreenColor(s.color);
    detail::BeginDrawing();
    if (const auto* font = StrokedFont()) {
        DrawStrokedText(at, *font, u0, v0, text, color);
    } else {
        DrawBitmapText(at, u0, v0, text, color);
    }
    detail::EndDrawing();
}

}  // namespace graph
