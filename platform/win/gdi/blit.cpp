// Block transfers: BitBlt and StretchBlt with the raster operations programs of the time used
// (copy, invert, the logical combinations, black, white, the brush pattern), clipped to what
// the destination DC may touch. A screen source is copied first so the two may overlap.
#include <algorithm>
#include <cstring>

#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/windows.h"

namespace win {
namespace {

using namespace detail;

enum class RopKind { Copy, NotCopy, Xor, And, Or, Black, White, Pattern, Invert, Unsupported };

RopKind KindOf(DWORD rop) {
    switch (rop) {
        case SRCCOPY:
            return RopKind::Copy;
        case NOTSRCCOPY:
            return RopKind::NotCopy;
        case SRCINVERT:
            return RopKind::Xor;
        case SRCAND:
            return RopKind::And;
        case SRCPAINT:
            return RopKind::Or;
        case BLACKNESS:
            return RopKind::Black;
        case WHITENESS:
            return RopKind::White;
        case PATCOPY:
            return RopKind::Pattern;
        case DSTINVERT:
            return RopKind::Invert;
        default:
            return RopKind::Unsupported;
    }
}

bool UsesSource(RopKind k) {
    return k == RopKind::Copy || k == RopKind::NotCopy || k == RopKind::Xor || k == RopKind::And ||
           k == RopKind::Or;
}

Pixel Apply(RopKind k, Pixel dst, Pixel src, Pixel pat) {
    switch (k) {
        case RopKind::Copy:
            return src;
        case RopKind::NotCopy:
            return ~src & 0xFFFFFF;
        case RopKind::Xor:
            return dst ^ src;
        case RopKind::And:
            return dst & src;
        case RopKind::Or:
            return dst | src;
        case RopKind::Black:
            return colors::kBlack;
        case RopKind::White:
            return colors::kWhite;
        case RopKind::Pattern:
            return pat;
        case RopKind::Invert:
            return ~dst & 0xFFFFFF;
        default:
            return dst;
    }
}

// Copies (and stretches) from a source rectangle to a destination rectangle, both in device
// pixels of their surfaces; the destination is clipped by the canvas clip, and source pixels
// outside the source surface leave the destination as it was.
void Transfer(Canvas& dst, int dx, int dy, int dw, int dh, const Surface* src, int sx, int sy,
              int sw, int sh, RopKind kind, Pixel pat) {
    bool flipX = (dw < 0) != (sw < 0);
    bool flipY = (dh < 0) != (sh < 0);
    if (dw < 0) {
        dx += dw;
        dw = -dw;
    }
    if (dh < 0) {
        dy += dh;
        dh = -dh;
    }
    if (sw < 0) {
        sx += sw;
        sw = -sw;
    }
    if (sh < 0) {
        sy += sh;
        sh = -sh;
    }
    if (dw == 0 || dh == 0 || !dst.surface) {
        return;
    }
    if (UsesSource(kind) && (sw == 0 || sh == 0 || !src)) {
        return;
    }
    Box target{dx, dy, dx + dw, dy + dh};
    Box whole{0, 0, dst.surface->width, dst.surface->height};
    // The source is read into a copy first so that a blit within one surface is correct.
    for (const Box& clip : dst.clip) {
        Box area = Intersect(Intersect(target, clip), whole);
        if (area.Empty()) {
            continue;
        }
        std::vector<Pixel> rowBuf(static_cast<size_t>(area.W()));
        for (int y = area.t; y < area.b; ++y) {
            int64_t ry = y - dy;
            int64_t syy =
                sy + (flipY ? (static_cast<int64_t>(dh - 1 - ry) * sh) / dh : (ry * sh) / dh);
            Pixel* out = dst.surface->Row(y);
            bool rowValid = !UsesSource(kind) || (syy >= 0 && syy < src->height);
            for (int x = area.l; x < area.r; ++x) {
                int64_t rx = x - dx;
                Pixel s = 0;
                bool valid = rowValid;
                if (UsesSource(kind) && valid) {
                    int64_t sxx = sx + (flipX ? (static_cast<int64_t>(dw - 1 - rx) * sw) / dw
                                              : (rx * sw) / dw);
                    valid = sxx >= 0 && sxx < src->width;
                    if (valid) {
                        s = src->Row(static_cast<int>(syy))[sxx];
                    }
                }
                rowBuf[static_cast<size_t>(x - area.l)] =
                    valid ? Apply(kind, out[x], s, pat) : out[x];
            }
            std::memcpy(out + area.l, rowBuf.data(), rowBuf.size() * sizeof(Pixel));
        }
    }
}

struct SourceView {
    Surface copy;
    const Surface* surface = nullptr;
    int ox = 0, oy = 0;
};

// The source surface of a DC and its logical-to-device offset. Screen sources are copied so
// the destination may overlap them.
bool SourceOf(HDC src, SourceView& view) {
    DeviceContext* s = FindDC(src);
    if (!s) {
        return false;
    }
    Canvas c = CanvasOf(*s);
    if (!c.surface) {
        return false;
    }
    view.ox = c.ox;
    view.oy = c.oy;
    if (s->kind == DcKind::Memory) {
        view.surface = c.surface;
    } else {
        view.copy = *c.surface;
        view.surface = &view.copy;
    }
    return true;
}

}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

// A stretch shrinks by dropping whole rows and columns, as the colour-on-colour mode does: the
// AND and OR of dropped pixels that the black-on-white and white-on-black modes do is meant for
// monochrome bitmaps, and on this true-colour desktop it would only darken or bleach a colour
// picture shown at half size. So there is no stretch mode to set.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int widthSrc, int heightSrc, DWORD rop) {
    DeviceContext* d = FindDC(dest);
    RopKind kind = KindOf(rop);
    if (!d || kind == RopKind::Unsupported) {
        return FALSE;
    }
    Canvas c = CanvasOf(*d);
    if (!c.surface) {
        return FALSE;
    }
    SourceView view;
    if (UsesSource(kind) && !SourceOf(src, view)) {
        return FALSE;
    }
    bool hollow = false;
    Pixel pat = BrushPixel(d->brush, &hollow);
    // The canvas offset is applied here, so the clip stays in surface pixels.
    Transfer(c, x + c.ox, y + c.oy, width, height, view.surface, xSrc + view.ox, ySrc + view.oy,
             widthSrc, heightSrc, kind, pat);
    return TRUE;
}

}  // namespace win
