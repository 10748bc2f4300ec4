// Static controls (STATIC, and BorStatic of the custom-control library): text wrapped at
// words and aligned as the style says, with the mnemonic underlined, or an icon named by the
// control's text. They take no focus and answer no clicks; the library's BorShade lines and
// frames are the same kind of window and share this procedure.
#include "platform/win/controls/classes.h"
#include "platform/win/controls/control.h"
#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/font.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/user/cursors.h"
#include "platform/win/user/window.h"
#include "platform/win/windows.h"

namespace win::detail {

void PaintStatic(Window& w, Canvas& c, Box b) {
    FillBox(c, b, ParentBackground(w));
    if (ControlKind(w) == SS_ICON) {
        if (const IconImage* img = FindIcon(w.icon)) {
            DrawIconImage(c, 0, 0, *img);
        }
        return;
    }
    Pixel color = (w.style & WS_DISABLED) ? colors::kDarkGray : colors::kBlack;
    // Word-wrapped lines, aligned as the style says.
    const std::vector<std::string> lines = WrapText(w.text, b.W(), true);
    bool prefix = !(w.style & SS_NOPREFIX);
    int y = b.H() < kFontHeight ? b.t - kFontLeading : b.t;
    for (const std::string& l : lines) {
        int lw = TextWidth(prefix ? StripMnemonic(l) : l);
        int x = b.l;
        if (ControlKind(w) == SS_CENTER) {
            x = b.l + (b.W() - lw) / 2;
        }
        if (ControlKind(w) == SS_RIGHT) {
            x = b.r - lw;
        }
        DrawString(c, x, y, l, color, false, prefix);
        y += kFontHeight;
    }
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = FindWindow(hwnd);
    if (!w) {
        return 0;
    }
    switch (msg) {
        case WM_CREATE:
            ControlDefProc(hwnd, msg, wp, lp);
            if (IsStaticClass(*w) && ControlKind(*w) == SS_ICON && !w->text.empty()) {
                w->icon = LoadIcon(ProgramInstance(), w->text.c_str());
            }
            return 0;
        case WM_LBUTTONDOWN:
            return 0;
        default:
            return ControlDefProc(hwnd, msg, wp, lp);
    }
}

}  // namespace win::detail
