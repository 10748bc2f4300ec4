// GDI text: TextOut at a point and DrawText laid out in a rectangle (line breaks, word wrap,
// alignment, the '&' mnemonic, measuring with DT_CALCRECT), in the DC's text colour over its
// background when the background mode is opaque.
#include <algorithm>
#include <cstring>
#include <sstream>

#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/font.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/windows.h"

namespace win {

using namespace detail;

// A negative count means the text ends at its NUL. Otherwise strnlen stops at the NUL or at count,
// whichever comes first, so a buffer without a terminator is not read past count. An opaque
// background is painted before the glyphs, as a box of the measured text width and one font
// height.
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count) {
    DeviceContext* d = FindDC(dc);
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

// Packs the width in the low word and the font height in the high word. Unlike TextOut, a negative
// count is refused with 0 here, not taken as NUL-terminated text.
DWORD GetTextExtent(HDC dc, LPCSTR text, int count) {
    if (!FindDC(dc) || !text || count < 0) {
        return 0;
    }
    const std::string s(text, strnlen(text, static_cast<size_t>(count)));
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(TextWidth(s)), kFontHeight));
}

// Splits the text into lines first, then either measures them for DT_CALCRECT or paints them. Both
// paths return the height of the lines, not the bottom of the last one drawn.
int DrawText(HDC dc, LPCSTR text, int count, RECT* rect, UINT format) {
    DeviceContext* d = FindDC(dc);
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
        std::istringstream words(para);
        std::string word, line;
        while (words >> word) {
            std::string trial = line.empty() ? word : line + " " + word;
            // The test on line keeps an overlong first word from pushing an empty line; such a
            // word stands alone and unbroken. If "one two" fits and "one two three" does not, the
            // lines are "one two" and "three".
            if (!line.empty() && TextWidth(prefix ? StripMnemonic(trial) : trial) > area.W()) {
                lines.push_back(line);
                line = word;
            } else {
                line = trial;
            }
        }
        lines.push_back(line);
    }
    // Empty text still counts as one line, so measuring it gives one font height.
    if (lines.empty()) {
        lines.push_back("");
    }
    int height = static_cast<int>(lines.size()) * kFontHeight;
    if (format & DT_CALCRECT) {
        int w = 0;
        for (const auto& l : lines) {
            w = std::max(w, TextWidth(prefix ? StripMnemonic(l) : l));
        }
        // Left and top stay as the caller set them; the far edges are narrowed to 16 bits.
        rect->right = static_cast<int16_t>(rect->left + w);
        rect->bottom = static_cast<int16_t>(rect->top + height);
        return height;
    }
    Canvas c = CanvasOf(*d);
    int y = area.t;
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
        // Tested after DT_CENTER, so DT_RIGHT wins when both are set.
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

COLORREF SetTextColor(HDC dc, COLORREF color) {
    DeviceContext* d = FindDC(dc);
    if (!d) {
        return 0;
    }
    COLORREF old = ToColorRef(d->textColor);
    d->textColor = ToPixel(color);
    return old;
}

// Returns the former mode, or 0 for an unknown DC or mode, in which case nothing changes.
int SetBkMode(HDC dc, int mode) {
    DeviceContext* d = FindDC(dc);
    if (!d || (mode != TRANSPARENT && mode != OPAQUE)) {
        return 0;
    }
    int old = d->bkMode;
    d->bkMode = mode;
    return old;
}

}  // namespace win
