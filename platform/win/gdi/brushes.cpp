// Brushes: solid colours, the hollow brush, and the system-colour brushes a class names as
// COLOR_x + 1. Pens are only the stock ones (black, white, none), made with the other stock
// objects.
#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

Pixel BrushPixel(HBRUSH brush, bool* hollow) {
    if (hollow) {
        *hollow = false;
    }
    if (brush > 0 && brush <= COLOR_BTNHIGHLIGHT + 1) {
        return SysColor(brush - 1);
    }
    GdiObject* o = FindObject(brush);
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

}  // namespace detail

using namespace detail;

HBRUSH CreateSolidBrush(COLORREF color) {
    GdiObject o;
    o.kind = GdiKind::Brush;
    o.color = ToPixel(color);
    return NewObject(std::move(o));
}

}  // namespace win
