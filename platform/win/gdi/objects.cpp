// GDI's object table: every bitmap, palette, brush, pen and font a program makes, the stock
// objects made on first use, selection into device contexts (a bitmap into one memory DC at a
// time, as GDI insisted), deletion, and the count of live objects that lets a test see a leak.
#include <algorithm>
#include <cstring>

#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/kernel/handles.h"
#include "platform/win/kernel/memory.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

// One Gdi instance, built on the first call, maps handles to objects and to DCs. A handle is taken
// from AllocHandle before its entry is added and given back with FreeHandle when the entry goes.
// Selection stores the object's handle in the DC, and a bitmap that is not stock also records the
// DC in selectedIn, which DeleteObject checks before it erases anything. The maps keep their
// entries in place, so a pointer from FindObject holds until that entry is erased or ResetGdi
// clears the tables.
Gdi& TheGdi() {
    static Gdi gdi;
    return gdi;
}

GdiObject* FindObject(HGDIOBJ h) {
    auto it = TheGdi().objects.find(h);
    return it == TheGdi().objects.end() ? nullptr : &it->second;
}

HGDIOBJ NewObject(GdiObject obj) {
    HGDIOBJ h = AllocHandle();
    if (!h) {
        return 0;
    }
    TheGdi().objects.emplace(h, std::move(obj));
    return h;
}

void MakeStockObjects() {
    Gdi& g = TheGdi();
    // The filled map doubles as the mark that the set exists, which makes repeated calls cheap and
    // lets ResetGdi force a rebuild by clearing it.
    if (!g.stock.empty()) {
        return;
    }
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
    // The hollow flag, not the colour, makes this brush paint nothing; a colour of 0 alone would
    // paint black.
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
    GdiObject bmp;
    bmp.kind = GdiKind::Bitmap;
    bmp.stock = true;
    bmp.bitmap.Resize(1, 1, 0);
    // This one-pixel bitmap is what a new memory DC starts with. It is kept outside the stock map,
    // so Stock cannot return it, and code that reads stockBitmap must call MakeStockObjects first.
    g.stockBitmap = NewObject(bmp);
}

HGDIOBJ Stock(int which) {
    MakeStockObjects();
    auto it = TheGdi().stock.find(which);
    return it == TheGdi().stock.end() ? 0 : it->second;
}

namespace {

// Returns false, with no DC changed, when a selected bitmap blocks the deletion. Otherwise it
// replaces the handle in every DC that uses it, so none is left naming an erased object.
bool DeselectEverywhere(HGDIOBJ h, GdiObject& o) {
    // Drawing tools go back to the stock ones; a bitmap in a memory DC stays (it may not be
    // deleted while selected, as GDI insisted).
    if (o.kind == GdiKind::Bitmap && o.selectedIn) {
        return false;
    }
    for (auto& [dh, dc] : TheGdi().dcs) {
        if (dc.brush == h) {
            // Stock may add to the object table but not to the DC table, so calling it does not
            // disturb this loop.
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

}  // namespace

void ResetGdi() {
    Gdi& g = TheGdi();
    for (auto& [h, o] : g.objects) {
        // The charge is known only from the object, so it is released before the tables are
        // cleared.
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
    // Without this, MakeStockObjects would take the set as made and Stock would return handles
    // that have been freed.
    g.stock.clear();
    g.stockBitmap = 0;
}

}  // namespace detail

using namespace detail;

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
            // Selecting a bitmap again into the DC that already holds it is allowed. A stock
            // bitmap may sit in many DCs at once.
            if (o->selectedIn && o->selectedIn != dc && !o->stock) {
                return 0;  // one DC at a time
            }
            old = d->bitmap;
            // The old bitmap is unmarked before the new one is marked. When both are the same
            // bitmap, the reverse order would leave selectedIn at 0 and let DeleteObject remove it
            // while the DC still uses it.
            if (GdiObject* prev = FindObject(old)) {
                prev->selectedIn = 0;
            }
            d->bitmap = object;
            // A stock bitmap is shared, so no single DC is recorded as its holder.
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

BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* o = FindObject(object);
    if (!o || o->stock) {
        return FALSE;
    }
    if (!DeselectEverywhere(object, *o)) {
        return FALSE;
    }
    // The charge is read through o, so it must be released before the erase below destroys the
    // object.
    if (o->charged) {
        ReleaseGlobal(o->charged);
    }
    TheGdi().objects.erase(object);
    FreeHandle(object);
    return TRUE;
}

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
        // Rows are rounded up to whole 16-bit words: a width of 3 is 72 bits, which takes 5 words
        // or 10 bytes. From a width of 10923 the result, 32770, no longer fits the signed field
        // and is held at 32767.
        bm.bmWidthBytes =
            static_cast<int16_t>(std::min(32767, ((o->bitmap.width * 24 + 15) / 16) * 2));
        bm.bmPlanes = 1;
        bm.bmBitsPixel = 24;
        bm.bmBits = 0;
        // A buffer smaller than the structure gets only its leading bytes, and the return value
        // says how many were written.
        int n = std::min<int>(size, sizeof(BITMAP));
        std::memcpy(buffer, &bm, static_cast<size_t>(n));
        return n;
    }
    if (o->kind == GdiKind::Palette) {
        // For a palette the answer is the number of entries as a two-byte WORD, not the entries
        // themselves.
        WORD count = static_cast<WORD>(o->palette.size());
        int n = std::min<int>(size, 2);
        std::memcpy(buffer, &count, static_cast<size_t>(n));
        return n;
    }
    return 0;
}

int LiveGdiObjects() {
    int n = 0;
    for (const auto& [h, o] : TheGdi().objects) {
        if (!o.stock) {
            ++n;
        }
    }
    // Every DC counts, while stock objects are left out so that their creation on first use does
    // not look like a leak. Two bitmaps and one memory DC give 3.
    return n + static_cast<int>(TheGdi().dcs.size());
}

}  // namespace win
