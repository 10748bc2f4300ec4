// GDI's objects and device contexts as the GDI units share them (objects, device contexts,
// bitmaps, palettes, brushes, block transfers, drawing and text). Programs never include this.
#pragma once

#include <map>
#include <vector>

#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/resource.h"
#include "platform/win/windows.h"

namespace win::detail {

constexpr int kMaxBitmapSide = 32767;

enum class GdiKind { Bitmap, Palette, Brush, Pen, Font };

struct GdiObject {
    GdiKind kind = GdiKind::Brush;
    bool stock = false;
    Surface bitmap;
    DWORD charged = 0;
    std::vector<PALETTEENTRY> palette;
    Pixel color = 0;
    bool hollow = false;
    int penStyle = PS_SOLID;
    int penWidth = 1;
    HDC selectedIn = 0;  // bitmaps: the memory DC holding it
};

enum class DcKind { Screen, Window, Memory };

struct DeviceContext {
    DcKind kind = DcKind::Screen;
    HWND hwnd = 0;
    HBITMAP bitmap = 0;
    HBRUSH brush = 0;
    HPEN pen = 0;
    HPALETTE palette = 0;
    HFONT font = 0;
    Pixel textColor = colors::kBlack;
    Pixel bkColor = colors::kWhite;
    int bkMode = OPAQUE;
    int vpX = 0, vpY = 0;
    Region clip;  // surface pixels (screen DCs)
    int devX = 0, devY = 0;
};

struct Gdi {
    std::map<HGDIOBJ, GdiObject> objects;
    std::map<HDC, DeviceContext> dcs;
    std::map<int, HGDIOBJ> stock;
    HBITMAP stockBitmap = 0;
};

Gdi& TheGdi();
GdiObject* FindObject(HGDIOBJ h);
DeviceContext* FindDC(HDC h);
// A new object in the table; 0 when the handle space is full.
HGDIOBJ NewObject(GdiObject obj);
// The stock objects, made on first use: GetStockObject's numbers (WHITE_BRUSH, BLACK_PEN, ...).
void MakeStockObjects();
HGDIOBJ Stock(int which);
std::vector<PALETTEENTRY> DefaultPaletteEntries();
// A new DC with the stock drawing tools selected.
HDC NewDC(DeviceContext dc);
// A blank bitmap charged against global memory; 0 when too large or over the limit.
HBITMAP NewBitmap(int width, int height);
// The DC's surface and a canvas mapping its logical coordinates onto it.
Surface* TargetOf(DeviceContext& dc);
Canvas CanvasOf(DeviceContext& dc);

// A brush's colour, and whether it paints nothing.
Pixel BrushPixel(HBRUSH brush, bool* hollow);
// A bitmap's pixels (for drawing faces and icons), or nullptr.
const Surface* BitmapSurface(HBITMAP bitmap);
HBITMAP BitmapFromResource(const BitmapResource& res);
void ResetGdi();
// Device contexts the window manager makes for a window's client area.
HDC MakeWindowDC(HWND hwnd, const Region& clip, const Box& clientScreen);
void FreeDC(HDC dc);

}  // namespace win::detail
