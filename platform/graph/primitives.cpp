// Colours, fill styles, pixels, bars, rectangles and lines.
#include <algorithm>
#include <cstdlib>

#include "platform/graph/draw.h"
#include "platform/graph/graph_state.h"
#include "platform/graph/surface.h"

namespace graph {

namespace detail {

namespace {

constexpr uint8_t kBackground = 0;

// The fill patterns of this library, one 8 x 8 tile each, EmptyFill to CloseDotFill.
constexpr std::array<FillPattern, 12> kPatterns = {{
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty: background only
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // horizontal lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // thin /
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},  // thick /
    {0x81, 0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03},  // thick backslash
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // thin backslash
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // square hatch
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross hatch
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // interleaved pixels
    {0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00},  // sparse dots
    {0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00},  // close dots
}};

const FillPattern kSolid = kPatterns[SolidFill];

// Puts the corners in order, then cuts the box to the screen, all in the caller's variables. On a
// 640-pixel screen 700 to -5 becomes 0 to 639, while 650 to 700 becomes 650 to 639 and returns
// false because nothing is left.
bool Clip(int& x1, int& y1, int& x2, int& y2) {
    const Screen& screen = S().screen;
    if (x1 > x2) {
        std::swap(x1, x2);
    }
    if (y1 > y2) {
        std::swap(y1, y2);
    }
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, screen.width - 1);
    y2 = std::min(y2, screen.height - 1);
    return x1 <= x2 && y1 <= y2;
}

bool OnScreen(int x, int y) {
    const Screen& screen = S().screen;
    return x >= 0 && y >= 0 && x < screen.width && y < screen.height;
}

bool RequireActive() {
    if (!S().active) {
        SetResult(grNoInitGraph);
        return false;
    }
    return true;
}

}  // namespace

// Numbers past the table give the solid pattern, so the index stays in range. The reference is to
// static data and does not expire.
const FillPattern& PatternOf(uint16_t fillPattern) {
    return fillPattern < kPatterns.size() ? kPatterns[fillPattern] : kSolid;
}

// Does not call BeginDrawing or EndDrawing itself; the public drawing functions put them around
// one or more boxes.
void FillBox(int x1, int y1, int x2, int y2, uint8_t fg, uint8_t bg, const FillPattern& pattern) {
    if (!Clip(x1, y1, x2, y2)) {
        return;
    }
    for (int y = y1; y <= y2; ++y) {
        FillSpan(x1, x2, y, fg, bg, pattern[static_cast<size_t>(y & 7)]);
    }
}

// Both colours are the same, so the pattern bits cannot matter.
void SolidBox(int x1, int y1, int x2, int y2, uint8_t color) {
    FillBox(x1, y1, x2, y2, color, color, kSolid);
}

void PlotLine(int x1, int y1, int x2, int y2, uint8_t color) {
    // Straight lines become one-pixel-thick boxes, which are clipped as a whole and accept their
    // ends in either order.
    if (x1 == x2 || y1 == y2) {
        SolidBox(x1, y1, x2, y2, color);
        return;
    }
    // Bresenham; every step is one pixel, so a line far off screen costs its length only.
    const int dx = std::abs(x2 - x1);
    // Kept negative so that one error term serves both axes. From (0,0) to (3,1), dx is 3, dy is
    // -1 and the error starts at 2; the pixels are (0,0), (1,0), (2,1) and (3,1).
    const int dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    int x = x1;
    int y = y1;
    for (;;) {
        // Testing each pixel instead of cutting the end points keeps the visible part on the same
        // pixels as the full line.
        if (OnScreen(x, y)) {
            FillSpan(x, x, y, color, color, 0xFF);
        }
        if (x == x2 && y == y2) {
            break;
        }
        // Taken once, so both tests judge the same error and a diagonal step can move x and y
        // together.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

}  // namespace detail

using detail::S;

// The colour is stored unreduced, so GetColor returns what was set; ScreenColor reduces it when
// drawing. It can be set before InitGraph, but entering a mode replaces it.
void SetColor(uint16_t color) { S().color = color; }

uint16_t GetColor() { return S().color; }

// A refused pattern leaves the old pattern and colour both in place.
void SetFillStyle(uint16_t pattern, uint16_t color) {
    if (pattern > CloseDotFill) {
        detail::SetResult(grError);
        return;
    }
    S().fillPattern = pattern;
    S().fillColor = color;
}

void PutPixel(int16_t x, int16_t y, uint16_t color) {
    if (!detail::RequireActive()) {
        return;
    }
    detail::BeginDrawing();
    detail::SolidBox(x, y, x, y, detail::ScreenColor(color));
    detail::EndDrawing();
}

// Set pattern bits get the fill colour and clear bits colour 0, so EmptyFill erases the area. No
// outline is drawn.
void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    auto& s = S();
    if (!detail::RequireActive()) {
        return;
    }
    detail::BeginDrawing();
    detail::FillBox(x1, y1, x2, y2, detail::ScreenColor(s.fillColor), detail::kBackground,
                    detail::PatternOf(s.fillPattern));
    detail::EndDrawing();
}

// Draws four one-pixel boxes and leaves the inside alone. The corners are painted twice in the
// same colour, which changes nothing.
void Rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (!detail::RequireActive()) {
        return;
    }
    const uint8_t color = detail::ScreenColor(S().color);
    detail::BeginDrawing();
    detail::SolidBox(x1, y1, x2, y1, color);
    detail::SolidBox(x1, y2, x2, y2, color);
    detail::SolidBox(x1, y1, x1, y2, color);
    detail::SolidBox(x2, y1, x2, y2, color);
    detail::EndDrawing();
}

// The coordinates widen to int, so the largest possible distance, 65535, does not overflow in
// PlotLine.
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (!detail::RequireActive()) {
        return;
    }
    detail::BeginDrawing();
    detail::PlotLine(x1, y1, x2, y2, detail::ScreenColor(S().color));
    detail::EndDrawing();
}

}  // namespace graph
