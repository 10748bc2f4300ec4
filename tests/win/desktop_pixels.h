// Looking at the rendered desktop: one pixel, and whether a stock cursor is drawn at a point.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/gdi/canvas.h"
#include "platform/win/user/cursors.h"
#include "platform/win/windows.h"

namespace testwin {

inline win::COLORREF Shown(const win::DesktopPixels& d, int x, int y) {
    const uint8_t* p = d.rgb + 3 * (static_cast<size_t>(y) * static_cast<size_t>(d.width) + x);
    return win::RGB(p[0], p[1], p[2]);
}

// Whether the rendered desktop shows the stock cursor `id` with its hot spot at (x, y).
inline bool PointerAt(const win::DesktopPixels& d, win::LPCSTR id, int x, int y) {
    const win::detail::IconImage* img = win::detail::FindIcon(win::LoadCursor(0, id));
    if (!img) {
        return false;
    }
    for (int iy = 0; iy < img->image.height; ++iy) {
        for (int ix = 0; ix < img->image.width; ++ix) {
            const int sx = x - img->hotX + ix, sy = y - img->hotY + iy;
            if (!img->mask[static_cast<size_t>(iy * img->image.width + ix)] || sx < 0 || sy < 0 ||
                sx >= d.width || sy >= d.height) {
                continue;
            }
            if (Shown(d, sx, sy) != win::detail::ToColorRef(img->image.Row(iy)[ix])) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace testwin
