// Logical palettes: made from a LOGPALETTE, selected into a DC so that DIB_PAL_COLORS indices
// find their colours, and realized. The desktop is true colour, so realizing maps nothing; the
// default palette holds the twenty colours Windows reserved.
#include "platform/win/gdi/gdi.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

namespace {

constexpr WORD kPaletteVersion = 0x300;
constexpr int kMaxPaletteEntries = 1024;

}  // namespace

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

}  // namespace detail

using namespace detail;

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palNumEntries == 0 || palette->palNumEntries > kMaxPaletteEntries ||
        palette->palVersion != kPaletteVersion) {
        return 0;
    }
    GdiObject o;
    o.kind = GdiKind::Palette;
    const PALETTEENTRY* e = palette->palPalEntry;
    o.palette.assign(e, e + palette->palNumEntries);
    return NewObject(std::move(o));
}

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

}  // namespace win
