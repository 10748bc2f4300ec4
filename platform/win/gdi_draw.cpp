// GDI drawing: block transfers (copy and stretch), the viewport origin, pixels, lines,
// rectangles and text, all clipped to what the device context may touch.
#include <algorithm>
#include <cstring>
#include <sstream>

#include "platform/win/gdi_internal.h"
#include "platform/win/internal.h"
#include "platform/win/windows.h"

namespace win {
namespace {

using namespace detail;

// The raster operations Transfer can carry out. Unsupported makes StretchBlt fail before it
// touches a pixel.
enum class RopKind { Copy, NotCopy, Xor, And, Or, Black, White, Pattern, Invert, Unsupported };

// Matches the full 32-bit code, so an operation outside this list becomes Unsupported and is not
// approximated.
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

// Decides whether a source DC is needed at all. The remaining kinds work from the destination, the
// brush or a constant, so their callers may pass 0 for the source. A new kind that reads the
// source must be added here too, or Transfer would hand Apply a source pixel of 0.
bool UsesSource(RopKind k) {
    return k == RopKind::Copy || k == RopKind::NotCopy || k == RopKind::Xor || k == RopKind::And ||
           k == RopKind::Or;
}

// Combines one pixel. The two inversions are masked to 24 bits because ~ also sets the top byte:
// ~0x00FF00 gives 0xFFFF00FF, which the mask cuts to 0xFF00FF.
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
    // Mirroring depends on the signs differing, so they are compared before the extents are made
    // positive below. Two negative extents cancel out and copy unmirrored.
    bool flipX = (dw < 0) != (sw < 0);
    bool flipY = (dh < 0) != (sh < 0);
    // A negative extent runs back from the starting point. With dx 100 and dw -20 the target
    // becomes dx 80 and dw 20, covering the same columns.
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
    // Zero extents leave here, which also keeps the divisions by dw and dh below from dividing by
    // zero.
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
        // Clipping narrows the loops but not the scaling, which is still measured from dx and dy,
        // so a partly covered picture keeps its proportions. The clip boxes must not overlap: an
        // XOR or invert done twice on a pixel would undo itself.
        Box area = Intersect(Intersect(target, clip), whole);
        if (area.Empty()) {
            continue;
        }
        std::vector<Pixel> rowBuf(static_cast<size_t>(area.W()));
        for (int y = area.t; y < area.b; ++y) {
            // Maps a destination row to a source row with a division that rounds down. Shrinking 8
            // rows to 4 reads rows 0, 2, 4 and 6, or 6, 4, 2 and 0 when flipped; enlarging 2 rows
            // to 4 reads 0, 0, 1 and 1. The products are 64-bit so that large extents do not
            // overflow.
            int64_t ry = y - dy;
            int64_t syy =
                sy + (flipY ? (static_cast<int64_t>(dh - 1 - ry) * sh) / dh : (ry * sh) / dh);
            Pixel* out = dst.surface->Row(y);
            // Operations without a source count as valid throughout, since src may be null for
            // them.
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
                // The row is gathered in the buffer and written back when complete, so reads from
                // the same row still see the old pixels. A position with no valid source gets its
                // own value back.
                rowBuf[static_cast<size_t>(x - area.l)] =
                    valid ? Apply(kind, out[x], s, pat) : out[x];
            }
            std::memcpy(out + area.l, rowBuf.data(), rowBuf.size() * sizeof(Pixel));
        }
    }
}

// What Transfer reads from: a surface and the offset to add to logical source coordinates. The
// surface pointer may point at the copy member of the same object, so a filled view must not be
// copied or moved, and must live until the transfer ends.
struct SourceView {
    Surface copy;
    const Surface* surface = nullptr;
    int ox = 0, oy = 0;
};

// The source surface of a DC and its logical-to-device offset. Screen sources are copied so
// the destination may overlap them.
bool SourceOf(HDC src, SourceView& view) {
    DeviceContext* s = DCForDrawing(src);
    if (!s) {
        return false;
    }
    Canvas c = CanvasOf(*s);
    if (!c.surface) {
        return false;
    }
    view.ox = c.ox;
    view.oy = c.oy;
    // A memory DC's bitmap is read in place. For the other kinds the whole surface is duplicated,
    // however small the blit, which makes a source on the screen much dearer than one in a bitmap.
    if (s->kind == DcKind::Memory) {
        view.surface = c.surface;
    } else {
        view.copy = *c.surface;
        view.surface = &view.copy;
    }
    return true;
}

Pixel BrushOf(DeviceContext& dc, bool* hollow) { return BrushPixel(dc.brush, hollow); }

}  // namespace

// With equal extents the scaling in Transfer becomes one to one. A negative width or height is
// passed for both sides, so it moves the rectangle without mirroring it.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

// A stretch shrinks by dropping whole rows and columns, as the colour-on-colour mode does: the
// AND and OR of dropped pixels that the black-on-white and white-on-black modes do is meant for
// monochrome bitmaps, and on this true-colour desktop it would only darken or bleach a colour
// picture shown at half size. So there is no stretch mode to set.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int widthSrc, int heightSrc, DWORD rop) {
    // The checks run before drawing, so a FALSE result leaves the destination as it was. The
    // source DC is looked up only when the operation reads it; otherwise the view stays empty and
    // its null surface is passed on unused.
    DeviceContext* d = DCForDrawing(dest);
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
    Pixel pat = BrushOf(*d, &hollow);
    // The canvas offset is applied here, so the clip stays in surface pixels.
    Transfer(c, x + c.ox, y + c.oy, width, height, view.surface, xSrc + view.ox, ySrc + view.oy,
             widthSrc, heightSrc, kind, pat);
    return TRUE;
}

// Returns the former origin with x in the low word and y in the high word; (3, -1) comes back as
// 0xFFFF0003. An unknown DC gives 0, the same value as an origin of (0, 0). The new origin takes
// effect at the next drawing call, because CanvasOf adds it in each time.
DWORD SetViewportOrg(HDC dc, int x, int y) {
    DeviceContext* d = DCForDrawing(dc);
    if (!d) {
        return 0;
    }
    DWORD old = static_cast<DWORD>(MAKELONG(static_cast<WORD>(d->vpX), static_cast<WORD>(d->vpY)));
    d->vpX = static_cast<int16_t>(x);
    d->vpY = static_cast<int16_t>(y);
    return old;
}

// Same packing as SetViewportOrg: the halves must be read back as signed 16-bit values to recover
// negative origins.
DWORD GetViewportOrg(HDC dc) {
    DeviceContext* d = DCForDrawing(dc);
    if (!d) {
        return 0;
    }
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(d->vpX), static_cast<WORD>(d->vpY)));
}

// Returns the requested colour without its top byte, not what the surface now holds. The -1 result
// stands for an unknown DC and does not report clipping.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
    DeviceContext* d = DCForDrawing(dc);
    if (!d) {
        return static_cast<COLORREF>(-1);
    }
    Canvas c = CanvasOf(*d);
    PutPixel(c, x, y, ToPixel(color));
    return color & 0xFFFFFF;
}

// Reads through the same offset and clip that drawing uses, so a point outside the visible region
// gives -1 (CLR_INVALID in the Windows API) even if the surface has a pixel there.
COLORREF GetPixel(HDC dc, int x, int y) {
    DeviceContext* d = DCForDrawing(dc);
    if (!d) {
        return static_cast<COLORREF>(-1);
    }
    Canvas c = CanvasOf(*d);
    if (!c.surface) {
        return static_cast<COLORREF>(-1);
    }
    int px = x + c.ox, py = y + c.oy;
    // The surface bounds are tested as well as the clip box, since a window's clip is taken as
    // given and Row(py)[px] must stay inside the surface.
    for (const Box& b : c.clip) {
        if (b.Contains(px, py) && px < c.surface->width && py < c.surface->height && px >= 0 &&
            py >= 0) {
            return ToColorRef(c.surface->Row(py)[px]);
        }
    }
    return static_cast<COLORREF>(-1);
}

// Corners may come in either order; min and max sort them. The interior is filled first and the
// outline drawn over its edge. A hollow brush skips the fill, and a PS_NULL pen or a pen handle
// that is not found skips the outline.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    DeviceContext* d = DCForDrawing(dc);
    if (!d) {
        return FALSE;
    }
    Canvas c = CanvasOf(*d);
    bool hollow = false;
    Pixel fill = BrushOf(*d, &hollow);
    Box b{std::min(left, right), std::min(top, bottom), std::max(left, right),
          std::max(top, bottom)};
    if (!hollow) {
        FillBox(c, b, fill);
    }
    GdiObject* pen = ObjectForDrawing(d->pen);
    if (pen && pen->penStyle != PS_NULL) {
        FrameBox(c, b, pen->color);
    }
    return TRUE;
}

// The brush may be a handle or a system colour index plus one, which BrushPixel resolves. A hollow
// brush, or a handle that is not a brush, returns 0 with nothing drawn. The brush selected in the
// DC plays no part.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    DeviceContext* d = DCForDrawing(dc);
    if (!d || !rect) {
        return 0;
    }
    bool hollow = false;
    Pixel p = BrushPixel(brush, &hollow);
    if (hollow) {
        return 0;
    }
    Canvas c = CanvasOf(*d);
    FillBox(c, ToBox(*rect), p);
    return 1;
}

// Draws the outline with the brush passed in, not with the DC's pen, and resolves it as FillRect
// does.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    DeviceContext* d = DCForDrawing(dc);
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

// Text with a count of zero or more is cut at that length or at an earlier NUL; a negative count
// relies on the NUL alone. The background box must come before DrawString or it would cover the
// glyphs.
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count) {
    DeviceContext* d = DCForDrawing(dc);
    if (!d || !text) {
        return FALSE;
    }
    std::string s = count < 0 ? std::string(text)
                              : std::string(text, strnlen(text, static_cast<size_t>(count)));
    Canvas c = CanvasOf(*d);
    if (d->bkMode == OPAQUE) {
        FillBox(c, {x, y, x + TextWidth(s), y + kFontHeight}, d->bkColor);
    }
    DrawString(c, x, y, s, d->textColor);
    return TRUE;
}

// Works in two stages, layout and then painting, so measuring and drawing with the same flags and
// width break lines alike.
int DrawText(HDC dc, LPCSTR text, int count, RECT* rect, UINT format) {
    DeviceContext* d = DCForDrawing(dc);
    if (!d || !text || !rect) {
        return 0;
    }
    std::string s = count < 0 ? std::string(text)
                              : std::string(text, strnlen(text, static_cast<size_t>(count)));
    bool prefix = (format & DT_NOPREFIX) == 0;
    Box area = ToBox(*rect);
    // Lines: explicit breaks, and word breaks at the rectangle's width when asked.
    std::vector<std::string> lines;
    std::istringstream in(s);
    std::string para;
    while (std::getline(in, para)) {
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
            lines.push_back(para);
            continue;
        }
        // Extraction by >> drops runs of blanks, and the words are rejoined with single spaces. A
        // blank paragraph yields no words, yet its empty line is still pushed below and keeps its
        // height.
        std::istringstream words(para);
        std::string word, line;
        while (words >> word) {
            std::string trial = line.empty() ? word : line + " " + word;
            if (!line.empty() && TextWidth(prefix ? StripMnemonic(trial) : trial) > area.W()) {
                lines.push_back(line);
                line = word;
            } else {
                line = trial;
            }
        }
        lines.push_back(line);
    }
    if (lines.empty()) {
        lines.push_back("");
    }
    int height = static_cast<int>(lines.size()) * kFontHeight;
    if (format & DT_CALCRECT) {
        int w = 0;
        // Widths are taken without the mnemonic marks when prefixes are on, because DrawString is
        // told to treat them as marks and not as text.
        for (const auto& l : lines) {
            w = std::max(w, TextWidth(prefix ? StripMnemonic(l) : l));
        }
        rect->right = static_cast<int16_t>(rect->left + w);
        rect->bottom = static_cast<int16_t>(rect->top + height);
        return height;
    }
    Canvas c = CanvasOf(*d);
    int y = area.t;
    // Vertical placement applies to DT_SINGLELINE text; other text starts at the top. DT_BOTTOM is
    // tested last and overrides DT_VCENTER.
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER)) {
        y = area.t + (area.H() - kFontHeight) / 2;
    }
    if ((format & DT_SINGLELINE) && (format & DT_BOTTOM)) {
        y = area.b - kFontHeight;
    }
    for (const auto& l : lines) {
        int w = TextWidth(prefix ? StripMnemonic(l) : l);
        int x = area.l;
        if (format & DT_CENTER) {
            x = area.l + (area.W() - w) / 2;
        }
        if (format & DT_RIGHT) {
            x = area.r - w;
        }
        if (d->bkMode == OPAQUE) {
            FillBox(c, {x, y, x + w, y + kFontHeight}, d->bkColor);
        }
        DrawString(c, x, y, l, d->textColor, false, prefix);
        y += kFontHeight;
    }
    return height;
}

// The DC keeps the colour in surface pixel form, so it is converted both on the way in and on the
// way out. A return of 0 may mean black or an unknown DC.
COLORREF SetTextColor(HDC dc, COLORREF color) {
    DeviceContext* d = DCForDrawing(dc);
    if (!d) {
        return 0;
    }
    COLORREF old = ToColorRef(d->textColor);
    d->textColor = ToPixel(color);
    return old;
}

// Just the two known modes are stored, so the drawing code can test for OPAQUE alone.
int SetBkMode(HDC dc, int mode) {
    DeviceContext* d = DCForDrawing(dc);
    if (!d || (mode != TRANSPARENT && mode != OPAQUE)) {
        return 0;
    }
    int old = d->bkMode;
    d->bkMode = mode;
    return old;
}

}  // namespace win
