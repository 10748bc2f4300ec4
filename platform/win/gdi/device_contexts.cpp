// Device contexts: the screen's, a window's (clipped to what of its client area shows, with its
// origin at the client's corner) and memory DCs holding a bitmap, each with its drawing tools,
// colours and viewport origin, and the canvas a DC draws through.
#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/kernel/handles.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

DeviceContext* FindDC(HDC h) {
    auto it = TheGdi().dcs.find(h);
    return it == TheGdi().dcs.end() ? nullptr : &it->second;
}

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

Surface* TargetOf(DeviceContext& dc) {
    if (dc.kind != DcKind::Memory) {
        return &DisplaySurface();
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
    c.ox = dc.devX + dc.vpX;
    c.oy = dc.devY + dc.vpY;
    return c;
}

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
    if (dc->kind == DcKind::Memory) {
        GdiObject* b = FindObject(dc->bitmap);
        if (b) {
            b->selectedIn = 0;
        }
    }
    TheGdi().dcs.erase(h);
    FreeHandle(h);
}

}  // namespace detail

using namespace detail;

HDC CreateCompatibleDC(HDC /*dc*/) {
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

}  // namespace win
