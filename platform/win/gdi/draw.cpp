// GDI drawing: the viewport origin (a scroller's paint offset), pixels, rectangles outlined
// with the pen and filled with the brush, and filled and framed rectangles, all clipped to what
// the device context may touch.
#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/windows.h"

namespace win {

using namespace detail;

// The drawing calls look up the DC and build a fresh canvas from it each time, so a new viewport
// origin moves what is drawn or read afterwards and leaves earlier pixels alone. The canvas
// helpers add the offset and clip, except in GetPixel, which reads the surface directly and does
// both itself.
DWORD SetViewportOrg(HDC dc, int x, int y) {
    DeviceContext* d = FindDC(dc);
    if (!d) {
        return 0;
    }
    // The old origin is packed before it is overwritten, x in the low word and y in the high word.
    // An x of -5 travels as 0xFFFB, so a caller must read each half as signed.
    DWORD old = static_cast<DWORD>(MAKELONG(static_cast<WORD>(d->vpX), static_cast<WORD>(d->vpY)));
    d->vpX = static_cast<int16_t>(x);
    d->vpY = static_cast<int16_t>(y);
    return old;
}

DWORD GetViewportOrg(HDC dc) {
    DeviceContext* d = FindDC(dc);
    if (!d) {
        return 0;
    }
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(d->vpX), static_cast<WORD>(d->vpY)));
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
    DeviceContext* d = FindDC(dc);
    if (!d) {
        return static_cast<COLORREF>(-1);
    }
    Canvas c = CanvasOf(*d);
    // A COLORREF keeps red in the low byte and a Pixel keeps it in the high one, so pure red goes
    // from 0x0000FF to 0xFF0000.
    PutPixel(c, x, y, ToPixel(color));
    return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    DeviceContext* d = FindDC(dc);
    if (!d) {
        return static_cast<COLORREF>(-1);
    }
    Canvas c = CanvasOf(*d);
    if (!c.surface) {
        return static_cast<COLORREF>(-1);
    }
    int px = x + c.ox, py = y + c.oy;
    // A point outside the clip gives -1 even when the surface has a pixel there, so a window's DC
    // cannot read what covers it.
    for (const Box& b : c.clip) {
        if (b.Contains(px, py) && px < c.surface->width && py < c.surface->height && px >= 0 &&
            py >= 0) {
            return ToColorRef(c.surface->Row(py)[px]);
        }
    }
    return static_cast<COLORREF>(-1);
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    DeviceContext* d = FindDC(dc);
    if (!d) {
        return FALSE;
    }
    Canvas c = CanvasOf(*d);
    bool hollow = false;
    Pixel fill = BrushPixel(d->brush, &hollow);
    // The corners may come in any order: (10, 8) and (2, 3) give the box from (2, 3) to (10, 8).
    Box b{std::min(left, right), std::min(top, bottom), std::max(left, right),
          std::max(top, bottom)};
    if (!hollow) {
        FillBox(c, b, fill);
    }
    GdiObject* pen = FindObject(d->pen);
    // The outline comes after the fill because it lies on the box's own outermost pixels, which
    // the fill would otherwise cover.
    if (pen && pen->penStyle != PS_NULL) {
        FrameBox(c, b, pen->color);
    }
    return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    DeviceContext* d = FindDC(dc);
    if (!d || !rect) {
        return 0;
    }
    bool hollow = false;
    Pixel p = BrushPixel(brush, &hollow);
    // BrushPixel also reports hollow for a handle that is not a brush, so a bad handle and the
    // null brush both end here with nothing painted.
    if (hollow) {
        return 0;
    }
    Canvas c = CanvasOf(*d);
    FillBox(c, ToBox(*rect), p);
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    DeviceContext* d = FindDC(dc);
    if (!d || !rect) {
        return 0;
    }
    bool hollow = false;
    Pixel p = BrushPixel(brush, &hollow);
    if (hollow) {
        return 0;
    }
    Canvas c = CanvasOf(*d);
    FrameBox(c, ToBox(*rect), p);
    return 1;
}

}  // namespace win
