// Bitmaps: true-colour surfaces whatever their source (a program's DIB in 1, 4, 8 or 24 bits,
// a bitmap resource, a blank compatible bitmap). Their bytes count against the global memory
// limit, as device bitmaps did, so an oversized one fails as it would have.
#include <algorithm>
#include <cstring>

#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/kernel/memory.h"
#include "platform/win/resource.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

namespace {

// Turns each bitmap source into a surface of full-colour pixels, resolving colour tables while
// reading. NewBitmap is the shared way in: it checks the size, charges the memory and makes the
// handle, after which the DIB or resource reader fills the rows. Failure is reported as a zero
// handle, with the charge given back. The charge is three bytes a pixel whatever the source's
// depth, so a 100 by 50 bitmap costs 15000 bytes even if it came from a 1-bit DIB.
constexpr int kBytesPerDevicePixel = 3;

// Fills rows of a surface from a DIB (bottom-up for a positive height). Returns the scans set,
// or -1 when the DIB is one this GDI cannot read.
int ReadDib(Surface& s, const BITMAPINFOHEADER& h, const void* bits, const BITMAPINFO* info,
            UINT usage, DeviceContext* dc, int startScan, int numScans) {
    // Longer headers pass, since the fields used here come first in them; compressed DIBs are
    // refused.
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
    // Widened before negating, because the lowest LONG has no positive counterpart in 32 bits.
    int64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    if (width != s.width || height < 1) {
        return -1;
    }
    bool bottomUp = h.biHeight > 0;
    // DIB rows are padded to four bytes. Ten pixels take 4 bytes at 1 bit and 32 bytes at 24 bits,
    // where the pixels alone need 30.
    int64_t rowBytes = ((width * bpp + 31) / 32) * 4;
    startScan = std::max(0, startScan);
    // The scan count is trimmed to the rows that remain: from scan 90 of 100, a request for 20
    // gives 10.
    numScans = static_cast<int>(std::min<int64_t>(numScans, height - startScan));
    if (numScans <= 0) {
        return 0;
    }
    int64_t need = rowBytes * numScans;
    int64_t have = GlobalBytesFrom(bits);
    // A negative size turns this check off, so the length is compared only when GlobalBytesFrom
    // gives one.
    if (have >= 0 && have < need) {
        return -1;  // the block is shorter than the DIB says
    }

    // The colour table.
    std::vector<Pixel> table;
    if (bpp <= 8) {
        // Zero colours used means a full table, 16 entries at 4 bits. A larger count is cut to
        // what the depth can address.
        size_t n = h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t{1} << bpp) : size_t{1} << bpp;
        // The table follows the header, whose real length is biSize, not necessarily the size of
        // the structure.
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(info) + info->bmiHeader.biSize;
        if (usage == DIB_PAL_COLORS) {
            // Here the table holds 16-bit indexes into the palette selected in the DC, not
            // colours. Entries without a matching palette colour become pixel 0, which keeps the
            // later positions in step.
            const GdiObject* pal = dc ? FindObject(dc->palette) : nullptr;
            for (size_t i = 0; i < n; ++i) {
                WORD idx;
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
                // Table entries are stored as blue, green, red and a spare byte.
                table.push_back(Rgb(q[2], q[1], q[0]));
            }
        }
    }
    // A short table is allowed, so pixel values beyond its end read as 0 instead of running past
    // it.
    auto lookup = [&table](unsigned i) { return i < table.size() ? table[i] : Pixel{0}; };
    const auto* src = static_cast<const uint8_t*>(bits);
    for (int scan = 0; scan < numScans; ++scan) {
        int64_t dibRow = startScan + scan;  // DIB rows count from the bottom when bottom-up
        // In a bottom-up DIB of 100 rows, scan 0 lands on surface row 99 and scan 99 on row 0.
        int64_t y = bottomUp ? height - 1 - dibRow : dibRow;
        // The source is counted from the first scan passed in, not from startScan, because bits
        // points at that scan.
        const uint8_t* row = src + scan * rowBytes;
        Pixel* out = s.Row(static_cast<int>(y));
        for (int64_t x = 0; x < width; ++x) {
            Pixel p;
            switch (bpp) {
                case 1:
                    // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted right
                    // by 5.
                    p = lookup((row[x / 8] >> (7 - x % 8)) & 1);
                    break;
                case 4:
                    // Even pixels sit in the high half of the byte and odd ones in the low half.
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

}  // namespace

const Surface* BitmapSurface(HBITMAP bitmap) {
    GdiObject* o = FindObject(bitmap);
    // Null for an unknown handle or for an object of another kind, so callers can pass any GDI
    // handle.
    return o && o->kind == GdiKind::Bitmap ? &o->bitmap : nullptr;
}

HBITMAP NewBitmap(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide) {
        return 0;
    }
    DWORD bytes = static_cast<DWORD>(width) * static_cast<DWORD>(height) * kBytesPerDevicePixel;
    // Charged before the pixels are allocated, so a bitmap over the limit fails without taking the
    // memory.
    if (!ChargeGlobal(bytes)) {
        return 0;
    }
    GdiObject o;
    o.kind = GdiKind::Bitmap;
    o.charged = bytes;
    o.bitmap.Resize(width, height, 0);
    HBITMAP h = NewObject(std::move(o));
    if (!h) {
        // No object exists to carry the charge, so it is returned here.
        ReleaseGlobal(bytes);
    }
    return h;
}

HBITMAP BitmapFromResource(const BitmapResource& res) {
    if (res.width < 1 || res.height < 1) {
        return 0;
    }
    // Resource pixels are one byte each, row after row without padding, so a 10 by 5 bitmap needs
    // at least 50.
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
            // An index outside the colour list gives pixel 0.
            if (i < res.colors.size()) {
                p = Rgb(res.colors[i].rgbRed, res.colors[i].rgbGreen, res.colors[i].rgbBlue);
            }
            s.Row(y)[x] = p;
        }
    }
    return h;
}

}  // namespace detail

using namespace detail;

HBITMAP CreateCompatibleBitmap(HDC /*dc*/, int width, int height) {
    // The DC plays no part, since surfaces have the same pixel format whatever the device.
    return NewBitmap(width, height);
}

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
        // The first header gives the size of the bitmap, while the one in info describes the bits.
        // Their widths must agree, as rows are copied without stretching.
        const BITMAPINFOHEADER& ih = info ? info->bmiHeader : *header;
        if (ih.biWidth != w ||
            ReadDib(FindObject(bmp)->bitmap, ih, bits, info, usage, FindDC(dc), 0, h) < 0) {
            // A bitmap that cannot be filled is deleted, so the caller gets either a filled one or
            // zero. Without CBM_INIT the bits are not read and the bitmap stays blank.
            DeleteObject(bmp);
            return 0;
        }
    }
    return bmp;
}

HBITMAP LoadBitmap(HINSTANCE /*instance*/, LPCSTR name) {
    const BitmapResource* r = FindBitmapResource(name);
    // Each successful call makes a new bitmap with its own charge, even for the same name, so the
    // caller must delete each one.
    return r ? BitmapFromResource(*r) : 0;
}

}  // namespace win
