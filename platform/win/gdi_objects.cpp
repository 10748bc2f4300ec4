// GDI objects and device contexts: bitmaps (true colour, whatever their source), logical
// palettes, brushes, pens, the screen, window and memory DCs, and the count of live objects
// that lets a test see a leak.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/win/gdi_internal.h"
#include "platform/win/internal.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

// Holds the tables of objects, DCs and stock handles that the functions here share. It is built on
// first use, so it does not depend on the order in which globals are initialized.
Gdi& TheGdi() {
    static Gdi gdi;
    return gdi;
}

namespace {
constexpr int kBytesPerDevicePixel = 3;
constexpr WORD kPaletteVersion = 0x300;
constexpr int kMaxPaletteEntries = 1024;
}  // namespace

// Returns a pointer into the object table, or null for an unknown handle. It must not be used
// after the object is deleted or ResetGdi has run.
GdiObject* FindObject(HGDIOBJ h) {
    auto it = TheGdi().objects.find(h);
    return it == TheGdi().objects.end() ? nullptr : &it->second;
}

DeviceContext* FindDC(HDC h) {
    auto it = TheGdi().dcs.find(h);
    return it == TheGdi().dcs.end() ? nullptr : &it->second;
}

// Stores the object under a fresh handle and returns 0 when none is left. The object is then
// dropped, so a caller that charged memory for it must give that back itself, as NewBitmap does.
HGDIOBJ NewObject(GdiObject obj) {
    HGDIOBJ h = AllocHandle();
    if (!h) {
        return 0;
    }
    TheGdi().objects.emplace(h, std::move(obj));
    return h;
}

// The position in this table is the palette index that DIB_PAL_COLORS data refers to, so the order
// matters: 0 is black, 13 is pure red and 19 is white.
std::vector<PALETTEENTRY> DefaultPaletteEntries() {
    // The twenty colours Windows reserves: the sixteen VGA colours and four of its own.
    static const BYTE kColors[20][3] = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    std::vector<PALETTEENTRY> out;
    for (const auto& c : kColors) {
        out.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
    }
    return out;
}

void MakeStockObjects() {
    Gdi& g = TheGdi();
    // A filled table means the work is done, so callers may call this freely. ResetGdi empties the
    // table, and the next call then builds a new set.
    if (!g.stock.empty()) {
        return;
    }
    // The stock flag is what makes DeleteObject refuse these objects and LiveGdiObjects leave them
    // out of its count.
    auto brush = [](Pixel p, bool hollow) {
        GdiObject o;
        o.kind = GdiKind::Brush;
        o.stock = true;
        o.color = p;
        o.hollow = hollow;
        return o;
    };
    g.stock[WHITE_BRUSH] = NewObject(brush(colors::kWhite, false));
    g.stock[LTGRAY_BRUSH] = NewObject(brush(colors::kLightGray, false));
    g.stock[GRAY_BRUSH] = NewObject(brush(colors::kDarkGray, false));
    g.stock[DKGRAY_BRUSH] = NewObject(brush(Rgb(64, 64, 64), false));
    g.stock[BLACK_BRUSH] = NewObject(brush(colors::kBlack, false));
    g.stock[NULL_BRUSH] = NewObject(brush(0, true));
    auto pen = [](Pixel p, int style) {
        GdiObject o;
        o.kind = GdiKind::Pen;
        o.stock = true;
        o.color = p;
        o.penStyle = style;
        return o;
    };
    g.stock[WHITE_PEN] = NewObject(pen(colors::kWhite, PS_SOLID));
    g.stock[BLACK_PEN] = NewObject(pen(colors::kBlack, PS_SOLID));
    g.stock[NULL_PEN] = NewObject(pen(0, PS_NULL));
    GdiObject font;
    font.kind = GdiKind::Font;
    font.stock = true;
    g.stock[SYSTEM_FONT] = NewObject(font);
    GdiObject pal;
    pal.kind = GdiKind::Palette;
    pal.stock = true;
    pal.palette = DefaultPaletteEntries();
    g.stock[DEFAULT_PALETTE] = NewObject(pal);
    // The one-pixel bitmap a new memory DC starts with. It has no stock index, so its handle is
    // kept apart from the table.
    GdiObject bmp;
    bmp.kind = GdiKind::Bitmap;
    bmp.stock = true;
    bmp.bitmap.Resize(1, 1, 0);
    g.stockBitmap = NewObject(bmp);
}

// Creates the stock set if needed, so it can be called first. An index without a stock object
// gives 0.
HGDIOBJ Stock(int which) {
    MakeStockObjects();
    auto it = TheGdi().stock.find(which);
    return it == TheGdi().stock.end() ? 0 : it->second;
}

// Takes a DC whose kind, clip, position or bitmap the caller has set, and overwrites its four
// drawing tools with the stock ones. Returns 0 when no handle is left.
HDC NewDC(DeviceContext dc) {
    MakeStockObjects();
    dc.brush = Stock(WHITE_BRUSH);
    dc.pen = Stock(BLACK_PEN);
    dc.font = Stock(SYSTEM_FONT);
    dc.palette = Stock(DEFAULT_PALETTE);
    HDC h = AllocHandle();
    if (!h) {
        return 0;
    }
    TheGdi().dcs.emplace(h, std::move(dc));
    return h;
}

// Screen and window DCs share the one screen surface and differ in clip and offset. A memory DC
// draws on its selected bitmap; null comes back if that handle is not found, so callers must check
// the surface.
Surface* TargetOf(DeviceContext& dc) {
    if (dc.kind != DcKind::Memory) {
        return &Screen();
    }
    GdiObject* b = FindObject(dc.bitmap);
    return b ? &b->bitmap : nullptr;
}

// A canvas that maps the DC's logical coordinates onto its surface and clips to it.
Canvas CanvasOf(DeviceContext& dc) {
    Canvas c;
    c.surface = TargetOf(dc);
    if (!c.surface) {
        return c;
    }
    if (dc.kind == DcKind::Memory) {
        c.clip = {Box{0, 0, c.surface->width, c.surface->height}};
    } else {
        c.clip = dc.clip;
    }
    // Only the offsets include the viewport origin; the clip stays in surface pixels and does not
    // move with it. For a client area at (100, 50) and an origin of (0, -20), logical (5, 30)
    // lands on (105, 60).
    c.ox = dc.devX + dc.vpX;
    c.oy = dc.devY + dc.vpY;
    return c;
}

Pixel BrushPixel(HBRUSH brush, bool* hollow) {
    if (hollow) {
        *hollow = false;
    }
    // Small values are system colour indices plus one, so COLOR_WINDOW, index 5, arrives as 6.
    // This is tested before the object table, so a real handle in that range would be taken for a
    // colour.
    if (brush > 0 && brush <= COLOR_BTNHIGHLIGHT + 1) {
        return SysColor(brush - 1);
    }
    GdiObject* o = FindObject(brush);
    // Anything that is not a brush is reported as hollow, so callers that look at the flag draw
    // nothing with it.
    if (!o || o->kind != GdiKind::Brush) {
        if (hollow) {
            *hollow = true;
        }
        return 0;
    }
    if (hollow) {
        *hollow = o->hollow;
    }
    return o->color;
}

// Gives read access to a bitmap's pixels, or null if the handle is not a bitmap. The pointer ends
// with the bitmap.
const Surface* BitmapSurface(HBITMAP bitmap) {
    GdiObject* o = FindObject(bitmap);
    return o && o->kind == GdiKind::Bitmap ? &o->bitmap : nullptr;
}

// Creates a bitmap filled with 0 after charging its size to the global memory count at three bytes
// a pixel; 100 by 50 costs 15000. The side limits are checked before the multiplication, which
// keeps the product bounded.
HBITMAP NewBitmap(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide) {
        return 0;
    }
    DWORD bytes = static_cast<DWORD>(width) * static_cast<DWORD>(height) * kBytesPerDevicePixel;
    if (!ChargeGlobal(bytes)) {
        return 0;
    }
    GdiObject o;
    o.kind = GdiKind::Bitmap;
    // DeleteObject and ResetGdi give back exactly this amount, so it must match what was charged
    // above.
    o.charged = bytes;
    o.bitmap.Resize(width, height, 0);
    HBITMAP h = NewObject(std::move(o));
    if (!h) {
        ReleaseGlobal(bytes);
    }
    return h;
}

HBITMAP BitmapFromResource(const BitmapResource& res) {
    if (res.width < 1 || res.height < 1) {
        return 0;
    }
    // The pixels are one byte each with no row padding, so the data must hold at least width times
    // height of them. Checking first means nothing has to be undone.
    if (res.pixels.size() < static_cast<size_t>(res.width) * static_cast<size_t>(res.height)) {
        return 0;
    }
    HBITMAP h = NewBitmap(res.width, res.height);
    if (!h) {
        return 0;
    }
    Surface& s = FindObject(h)->bitmap;
    for (int y = 0; y < res.height; ++y) {
        for (int x = 0; x < res.width; ++x) {
            uint8_t i = res.pixels[static_cast<size_t>(y) * static_cast<size_t>(res.width) +
                                   static_cast<size_t>(x)];
            Pixel p = 0;
            // An index past the colour table gives pixel value 0 instead of reading beyond the
            // table.
            if (i < res.colors.size()) {
                p = Rgb(res.colors[i].rgbRed, res.colors[i].rgbGreen, res.colors[i].rgbBlue);
            }
            s.Row(y)[x] = p;
        }
    }
    return h;
}

// Fills rows of a surface from a DIB (bottom-up for a positive height). Returns the scans set,
// or -1 when the DIB is one this GDI cannot read.
int ReadDib(Surface& s, const BITMAPINFOHEADER& h, const void* bits, const BITMAPINFO* info,
            UINT usage, DeviceContext* dc, int startScan, int numScans) {
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB) {
        return -1;
    }
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) {
        return -1;
    }
    if (!bits || !info) {
        return -1;
    }
    int64_t width = h.biWidth;
    // The height is widened before it is negated, because the lowest 32-bit value has no positive
    // counterpart.
    int64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    if (width != s.width || height < 1) {
        return -1;
    }
    bool bottomUp = h.biHeight > 0;
    // DIB rows are padded to four bytes. Five pixels at 24 bits take 120 bits, and (120 + 31) / 32
    // * 4 gives 16 bytes.
    int64_t rowBytes = ((width * bpp + 31) / 32) * 4;
    startScan = std::max(0, startScan);
    // Trims the request to the scans the DIB has left: a height of 10 with startScan 8 and 5 scans
    // asked for leaves 2.
    numScans = static_cast<int>(std::min<int64_t>(numScans, height - startScan));
    if (numScans <= 0) {
        return 0;
    }
    int64_t need = rowBytes * numScans;
    // A negative answer switches the length check off; otherwise the block must hold the scans
    // asked for.
    int64_t have = GlobalBytesFrom(bits);
    if (have >= 0 && have < need) {
        return -1;  // the block is shorter than the DIB says
    }

    // The colour table.
    std::vector<Pixel> table;
    if (bpp <= 8) {
        // A biClrUsed of 0 means a full table, such as 16 entries at 4 bits. A larger count than
        // the depth can address is cut to that size.
        size_t n = h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t{1} << bpp) : size_t{1} << bpp;
        // The table begins after the header's own stated size, which may be larger than
        // BITMAPINFOHEADER.
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(info) + info->bmiHeader.biSize;
        if (usage == DIB_PAL_COLORS) {
            const GdiObject* pal = dc ? FindObject(dc->palette) : nullptr;
            for (size_t i = 0; i < n; ++i) {
                WORD idx;
                // With DIB_PAL_COLORS the table holds 16-bit indices into the DC's palette. They
                // are copied out bytewise because the data need not be aligned. An index outside
                // the palette, or a missing DC, gives 0.
                std::memcpy(&idx, raw + 2 * i, 2);
                Pixel p = 0;
                if (pal && idx < pal->palette.size()) {
                    p = Rgb(pal->palette[idx].peRed, pal->palette[idx].peGreen,
                            pal->palette[idx].peBlue);
                }
                table.push_back(p);
            }
        } else {
            for (size_t i = 0; i < n; ++i) {
                const uint8_t* q = raw + 4 * i;
                // The entries are stored blue, green, red and a spare byte, hence the reversed
                // order.
                table.push_back(Rgb(q[2], q[1], q[0]));
            }
        }
    }
    auto lookup = [&table](unsigned i) { return i < table.size() ? table[i] : Pixel{0}; };
    const auto* src = static_cast<const uint8_t*>(bits);
    for (int scan = 0; scan < numScans; ++scan) {
        int64_t dibRow = startScan + scan;  // DIB rows count from the bottom when bottom-up
        // In a bottom-up DIB of height 10, DIB row 0 is surface row 9. The bits pointer refers to
        // the first scan requested, so the source address below counts from scan and not from
        // dibRow.
        int64_t y = bottomUp ? height - 1 - dibRow : dibRow;
        const uint8_t* row = src + scan * rowBytes;
        Pixel* out = s.Row(static_cast<int>(y));
        for (int64_t x = 0; x < width; ++x) {
            Pixel p;
            switch (bpp) {
                case 1:
                    // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
                    p = lookup((row[x / 8] >> (7 - x % 8)) & 1);
                    break;
                case 4:
                    // The even pixel is in the high half of the byte and the odd one in the low
                    // half.
                    p = lookup((x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
                    break;
                case 8:
                    p = lookup(row[x]);
                    break;
                default:
                    p = Rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                    break;
            }
            out[x] = p;
        }
    }
    return numScans;
}

bool DeselectEverywhere(HGDIOBJ h, GdiObject& o) {
    // Drawing tools go back to the stock ones; a bitmap in a memory DC stays (it may not be
    // deleted while selected, as GDI insisted).
    if (o.kind == GdiKind::Bitmap && o.selectedIn) {
        return false;
    }
    // Leaves no DC holding the handle that is about to disappear; each use is replaced by the
    // matching stock tool.
    for (auto& [dh, dc] : TheGdi().dcs) {
        if (dc.brush == h) {
            dc.brush = Stock(WHITE_BRUSH);
        }
        if (dc.pen == h) {
            dc.pen = Stock(BLACK_PEN);
        }
        if (dc.palette == h) {
            dc.palette = Stock(DEFAULT_PALETTE);
        }
        if (dc.font == h) {
            dc.font = Stock(SYSTEM_FONT);
        }
    }
    return true;
}

// The clip is in screen pixels, and the client area's top left corner becomes the DC's device
// offset, so logical (0, 0) is the first client pixel.
HDC MakeWindowDC(HWND hwnd, const Region& clip, const Box& clientScreen) {
    DeviceContext dc;
    dc.kind = DcKind::Window;
    dc.hwnd = hwnd;
    dc.clip = clip;
    dc.devX = clientScreen.l;
    dc.devY = clientScreen.t;
    return NewDC(std::move(dc));
}

void FreeDC(HDC h) {
    DeviceContext* dc = FindDC(h);
    if (!dc) {
        return;
    }
    // Clears the mark on the selected bitmap while the DC can still be read. Without this the
    // bitmap would count as selected for good, and DeleteObject would keep refusing it.
    if (dc->kind == DcKind::Memory) {
        GdiObject* b = FindObject(dc->bitmap);
        if (b) {
            b->selectedIn = 0;
        }
    }
    TheGdi().dcs.erase(h);
    FreeHandle(h);
}

// Returns memory charges and handles before the tables are emptied, since both are found through
// the entries. Stock objects go as well, and DC or object handles from before the call must not be
// used again.
void ResetGdi() {
    Gdi& g = TheGdi();
    for (auto& [h, o] : g.objects) {
        if (o.charged) {
            ReleaseGlobal(o.charged);
        }
        FreeHandle(h);
    }
    for (auto& [h, dc] : g.dcs) {
        FreeHandle(h);
    }
    g.objects.clear();
    g.dcs.clear();
    g.stock.clear();
    g.stockBitmap = 0;
}

// Exposed for the blit and drawing units.
DeviceContext* DCForDrawing(HDC h) { return FindDC(h); }
GdiObject* ObjectForDrawing(HGDIOBJ h) { return FindObject(h); }

}  // namespace detail

using namespace detail;

// Makes a fresh DC with stock tools on each call, so settings do not carry over from an earlier
// one. Window 0 means the whole screen. The visible region is worked out here and stored in the
// DC.
HDC GetDC(HWND window) {
    if (window == 0) {
        DeviceContext dc;
        dc.kind = DcKind::Screen;
        dc.clip = {Box{0, 0, ScreenWidth(), ScreenHeight()}};
        return NewDC(std::move(dc));
    }
    Window* w = FindWindow(window);
    if (!w) {
        return 0;
    }
    return MakeWindowDC(window, ClientVisibleRegion(*w), ClientScreenBox(*w));
}

// Refuses memory DCs with 0; those go through DeleteDC. The window argument is not compared with
// the DC's own.
int ReleaseDC(HWND /*window*/, HDC dc) {
    DeviceContext* d = FindDC(dc);
    if (!d || d->kind == DcKind::Memory) {
        return 0;
    }
    FreeDC(dc);
    return 1;
}

HDC CreateCompatibleDC(HDC /*dc*/) {
    // Must run before stockBitmap is read, because NewDC would create the stock objects too late
    // for that.
    MakeStockObjects();
    DeviceContext d;
    d.kind = DcKind::Memory;
    d.bitmap = TheGdi().stockBitmap;
    return NewDC(std::move(d));
}

BOOL DeleteDC(HDC dc) {
    DeviceContext* d = FindDC(dc);
    if (!d) {
        return FALSE;
    }
    FreeDC(dc);
    return TRUE;
}

// Returns the handle that was replaced, which the caller selects again before deleting its own
// object. The kind of object decides which slot of the DC changes.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    DeviceContext* d = FindDC(dc);
    GdiObject* o = FindObject(object);
    if (!d || !o) {
        return 0;
    }
    HGDIOBJ old = 0;
    switch (o->kind) {
        case GdiKind::Bitmap: {
            if (d->kind != DcKind::Memory) {
                return 0;
            }
            if (o->selectedIn && o->selectedIn != dc && !o->stock) {
                return 0;  // one DC at a time
            }
            old = d->bitmap;
            // The old bitmap's mark is cleared before the new one is set. When the same bitmap is
            // selected again, both are one object, and the reverse order would leave it unmarked.
            if (GdiObject* prev = FindObject(old)) {
                prev->selectedIn = 0;
            }
            d->bitmap = object;
            // The stock bitmap is left unmarked because many memory DCs may hold it at once.
            if (!o->stock) {
                o->selectedIn = dc;
            }
            break;
        }
        case GdiKind::Brush:
            old = d->brush;
            d->brush = object;
            break;
        case GdiKind::Pen:
            old = d->pen;
            d->pen = object;
            break;
        case GdiKind::Font:
            old = d->font;
            d->font = object;
            break;
        case GdiKind::Palette:
            return 0;  // palettes go through SelectPalette
    }
    return old;
}

// Fails for stock objects and for a bitmap still selected in a memory DC. Other tools are first
// taken out of the DCs that use them. The charge is returned before the erase, after which o no
// longer points to anything.
BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* o = FindObject(object);
    if (!o || o->stock) {
        return FALSE;
    }
    if (!DeselectEverywhere(object, *o)) {
        return FALSE;
    }
    if (o->charged) {
        ReleaseGlobal(o->charged);
    }
    TheGdi().objects.erase(object);
    FreeHandle(object);
    return TRUE;
}

// Copies at most size bytes and returns how many, so a small buffer gets the start of the
// structure. Brushes, pens and fonts give 0.
int GetObject(HGDIOBJ object, int size, void* buffer) {
    GdiObject* o = FindObject(object);
    if (!o || size <= 0 || !buffer) {
        return 0;
    }
    if (o->kind == GdiKind::Bitmap) {
        BITMAP bm{};
        bm.bmType = 0;
        bm.bmWidth = static_cast<int16_t>(o->bitmap.width);
        bm.bmHeight = static_cast<int16_t>(o->bitmap.height);
        // Rows are counted in whole 16-bit words: a width of 5 gives (120 + 15) / 16 * 2 = 16
        // bytes. The cap keeps the result within the signed 16-bit field.
        bm.bmWidthBytes =
            static_cast<int16_t>(std::min(32767, ((o->bitmap.width * 24 + 15) / 16) * 2));
        bm.bmPlanes = 1;
        bm.bmBitsPixel = 24;
        bm.bmBits = 0;
        int n = std::min<int>(size, sizeof(BITMAP));
        std::memcpy(buffer, &bm, static_cast<size_t>(n));
        return n;
    }
    if (o->kind == GdiKind::Palette) {
        WORD count = static_cast<WORD>(o->palette.size());
        int n = std::min<int>(size, 2);
        std::memcpy(buffer, &count, static_cast<size_t>(n));
        return n;
    }
    return 0;
}

// The DC is ignored because bitmaps here have one format, whatever the device.
HBITMAP CreateCompatibleBitmap(HDC /*dc*/, int width, int height) {
    return NewBitmap(width, height);
}

// The header gives the size of the new bitmap, while info describes the bits to load. Without
// CBM_INIT the bits are not read and the bitmap stays filled with 0. The DC matters just for its
// palette, when usage is DIB_PAL_COLORS.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    if (!header || header->biSize < sizeof(BITMAPINFOHEADER)) {
        return 0;
    }
    LONG w = header->biWidth;
    LONG h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    if (w < 1 || h < 1 || w > kMaxBitmapSide || h > kMaxBitmapSide) {
        return 0;
    }
    HBITMAP bmp = NewBitmap(w, h);
    if (!bmp) {
        return 0;
    }
    if (init & CBM_INIT) {
        const BITMAPINFOHEADER& ih = info ? info->bmiHeader : *header;
        if (ih.biWidth != w ||
            ReadDib(FindObject(bmp)->bitmap, ih, bits, info, usage, FindDC(dc), 0, h) < 0) {
            // The bitmap is already registered and charged, so it has to be deleted here or it
            // would leak.
            DeleteObject(bmp);
            return 0;
        }
    }
    return bmp;
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palNumEntries == 0 || palette->palNumEntries > kMaxPaletteEntries ||
        palette->palVersion != kPaletteVersion) {
        return 0;
    }
    GdiObject o;
    o.kind = GdiKind::Palette;
    const PALETTEENTRY* e = palette->palPalEntry;
    // The entries are copied, so the caller may free its LOGPALETTE afterwards.
    o.palette.assign(e, e + palette->palNumEntries);
    return NewObject(std::move(o));
}

// Records the palette in the DC and returns the former one. Pixels already drawn do not change;
// ReadDib looks the palette up when it converts indexed DIBs.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL /*forceBackground*/) {
    DeviceContext* d = FindDC(dc);
    GdiObject* o = FindObject(palette);
    if (!d || !o || o->kind != GdiKind::Palette) {
        return 0;
    }
    HPALETTE old = d->palette;
    d->palette = palette;
    return old;
}

// Changes nothing: the result just tells whether the handle is a palette or a brush.
BOOL UnrealizeObject(HGDIOBJ object) {
    GdiObject* o = FindObject(object);
    return o && (o->kind == GdiKind::Palette || o->kind == GdiKind::Brush) ? TRUE : FALSE;
}

UINT RealizePalette(HDC dc) {
    DeviceContext* d = FindDC(dc);
    if (!d) {
        return 0;
    }
    GdiObject* o = FindObject(d->palette);
    // A true-colour device shows every entry as it is: nothing needs mapping.
    return o && !o->stock ? static_cast<UINT>(o->palette.size()) : 0;
}

// Without a buffer it returns the total number of entries. Otherwise it copies until count or the
// end of the palette: from 20 entries, start 18 and count 5 give 2, and a start past the end gives
// 0.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    GdiObject* o = FindObject(palette);
    if (!o || o->kind != GdiKind::Palette) {
        return 0;
    }
    if (!entries) {
        return static_cast<UINT>(o->palette.size());
    }
    UINT n = 0;
    for (UINT i = start; i < o->palette.size() && n < count; ++i, ++n) {
        entries[n] = o->palette[i];
    }
    return n;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    GdiObject o;
    o.kind = GdiKind::Brush;
    o.color = ToPixel(color);
    return NewObject(std::move(o));
}

// Counts objects that are not stock, plus open DCs of whatever kind, so the result is back at 0
// once callers have freed what they made.
int LiveGdiObjects() {
    int n = 0;
    for (const auto& [h, o] : TheGdi().objects) {
        if (!o.stock) {
            ++n;
        }
    }
    return n + static_cast<int>(TheGdi().dcs.size());
}

}  // namespace win
