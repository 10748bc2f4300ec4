// Pixels, surfaces and the clipped drawing helpers frames, controls and GDI paint with.
// Programs never include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win/gdi/geometry.h"
#include "platform/win/windows.h"

namespace win::detail {

// Pixels (canvas.cpp): 0x00RRGGBB.
using Pixel = uint32_t;
constexpr Pixel ToPixel(COLORREF c) {
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}
constexpr COLORREF ToColorRef(Pixel p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }
constexpr Pixel Rgb(int r, int g, int b) {
    return (static_cast<Pixel>(r) << 16) | (static_cast<Pixel>(g) << 8) | static_cast<Pixel>(b);
}

struct Surface {
    int width = 0;
    int height = 0;
    std::vector<Pixel> px;
    void Resize(int w, int h, Pixel fill = 0);
    Pixel* Row(int y) { return px.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
    const Pixel* Row(int y) const {
        return px.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    }
};

// The palette of Windows 3.1's default colour scheme.
namespace colors {
constexpr Pixel kBlack = Rgb(0, 0, 0);
constexpr Pixel kWhite = Rgb(255, 255, 255);
constexpr Pixel kLightGray = Rgb(192, 192, 192);
constexpr Pixel kDarkGray = Rgb(128, 128, 128);
constexpr Pixel kNavy = Rgb(0, 0, 128);
constexpr Pixel kTeal = Rgb(0, 128, 128);
constexpr Pixel kDesktop = kTeal;
}  // namespace colors
Pixel SysColor(int index);

// A drawing target with a clip region: every helper below clips to it.
struct Canvas {
    Surface* surface = nullptr;
    Region clip;         // in surface pixels
    int ox = 0, oy = 0;  // offset added to every coordinate
};
void FillBox(Canvas& c, Box b, Pixel p);
void PutPixel(Canvas& c, int x, int y, Pixel p);
void HLine(Canvas& c, int x1, int x2, int y, Pixel p);  // x2 exclusive
void VLine(Canvas& c, int x, int y1, int y2, Pixel p);  // y2 exclusive
void FrameBox(Canvas& c, Box b, Pixel p);
// A 3-D edge: light on the top and left, dark on the bottom and right, `depth` pixels deep.
void Bevel(Canvas& c, Box b, Pixel light, Pixel dark, int depth);
void Line(Canvas& c, int x1, int y1, int x2, int y2, Pixel p);

// The display the desktop is drawn on (canvas.cpp); the desktop sizes it.
Surface& DisplaySurface();

}  // namespace win::detail
