// Canvases: the true-colour surfaces the desktop and bitmaps are made of, the system colours
// of the default scheme, and the few pixel helpers (boxes, lines, bevels) that frames,
// controls and menus are painted with, each clipped to the canvas's region.
#include "platform/win/gdi/canvas.h"
#include <algorithm>
#include <cstdlib>

#include "platform/win/gdi/geometry.h"

namespace win::detail {

// Painting runs through FillBox: PutPixel, HLine and VLine turn their arguments into boxes for it,
// FrameBox and Bevel are built from those lines, and Line walks its path one PutPixel at a time.
// FillBox alone adds the canvas offset and does the clipping, so a caller passes logical
// coordinates and must not add the offset itself. DisplaySurface returns one shared surface, which
// stays zero by zero until it is resized.
Surface& DisplaySurface() {
    static Surface display;
    return display;
}

// Negative sizes become zero. The old picture is not kept, since every pixel is set to fill, and a
// pointer taken from Row earlier must be fetched again.
void Surface::Resize(int w, int h, Pixel fill) {
    width = std::max(0, w);
    height = std::max(0, h);
    px.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
}

Pixel SysColor(int index) {
    switch (index) {
        case COLOR_SCROLLBAR:
            return colors::kLightGray;
        case COLOR_BACKGROUND:
            return colors::kDesktop;
        case COLOR_ACTIVECAPTION:
            return colors::kNavy;
        case COLOR_INACTIVECAPTION:
            return colors::kWhite;
        case COLOR_MENU:
            return colors::kWhite;
        case COLOR_WINDOW:
            return colors::kWhite;
        case COLOR_WINDOWFRAME:
            return colors::kBlack;
        case COLOR_MENUTEXT:
            return colors::kBlack;
        case COLOR_WINDOWTEXT:
            return colors::kBlack;
        case COLOR_CAPTIONTEXT:
            return colors::kWhite;
        case COLOR_ACTIVEBORDER:
            return colors::kLightGray;
        case COLOR_INACTIVEBORDER:
            return colors::kLightGray;
        case COLOR_APPWORKSPACE:
            return colors::kWhite;
        case COLOR_HIGHLIGHT:
            return colors::kNavy;
        case COLOR_HIGHLIGHTTEXT:
            return colors::kWhite;
        case COLOR_BTNFACE:
            return colors::kLightGray;
        case COLOR_BTNSHADOW:
            return colors::kDarkGray;
        case COLOR_GRAYTEXT:
            return colors::kDarkGray;
        case COLOR_BTNTEXT:
            return colors::kBlack;
        case COLOR_INACTIVECAPTIONTEXT:
            return colors::kBlack;
        case COLOR_BTNHIGHLIGHT:
            return colors::kWhite;
        default:
            return colors::kWhite;
    }
}

void FillBox(Canvas& c, Box b, Pixel p) {
    if (!c.surface) {
        return;
    }
    // The offset comes first because the clip boxes are in surface pixels. With ox 10, a box from
    // 0 to 5 moves to 10 to 15, and a clip from 12 to 20 leaves 12 to 15.
    b = b.Offset(c.ox, c.oy);
    Box whole{0, 0, c.surface->width, c.surface->height};
    for (const Box& clip : c.clip) {
        // Row does no bounds check, so the cut by the whole surface is what keeps a clip box that
        // reaches past the edge from writing outside px. An empty result is all zeros and the row
        // loop does not run.
        Box i = Intersect(Intersect(b, clip), whole);
        for (int y = i.t; y < i.b; ++y) {
            std::fill(c.surface->Row(y) + i.l, c.surface->Row(y) + i.r, p);
        }
    }
}

void PutPixel(Canvas& c, int x, int y, Pixel p) { FillBox(c, {x, y, x + 1, y + 1}, p); }
void HLine(Canvas& c, int x1, int x2, int y, Pixel p) { FillBox(c, {x1, y, x2, y + 1}, p); }
void VLine(Canvas& c, int x, int y1, int y2, Pixel p) { FillBox(c, {x, y1, x + 1, y2}, p); }

void FrameBox(Canvas& c, Box b, Pixel p) {
    if (b.Empty()) {
        return;
    }
    HLine(c, b.l, b.r, b.t, p);
    HLine(c, b.l, b.r, b.b - 1, p);
    VLine(c, b.l, b.t, b.b, p);
    VLine(c, b.r - 1, b.t, b.b, p);
}

void Bevel(Canvas& c, Box b, Pixel light, Pixel dark, int depth) {
    // Each pass draws one ring and moves in by a pixel. The light lines stop one pixel short, so
    // the top right and bottom left corners are dark. A 3 by 3 box has a second ring of one dark
    // pixel and then ends, whatever the depth.
    for (int i = 0; i < depth && !b.Empty(); ++i) {
        HLine(c, b.l, b.r - 1, b.t, light);
        VLine(c, b.l, b.t, b.b - 1, light);
        HLine(c, b.l, b.r, b.b - 1, dark);
        VLine(c, b.r - 1, b.t, b.b, dark);
        b = b.Inset(1);
    }
}

// A line longer than any screen is cut short rather than run for ever on wild coordinates.
constexpr int kLongestLine = 100000;

void Line(Canvas& c, int x1, int y1, int x2, int y2, Pixel p) {
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    // Bresenham's method, with dy held negative so one error term serves both axes. From (0, 0) to
    // (2, 1) err starts at 1 and the pixels are (0, 0), (1, 1) and (2, 1); both ends are painted.
    int err = dx + dy;
    for (int step = 0; step < kLongestLine; ++step) {
        PutPixel(c, x1, y1, p);
        if (x1 == x2 && y1 == y2) {
            break;
        }
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

}  // namespace win::detail
