// The custom-control library: chiselled gray dialogs, buttons with the standard faces and
// bitmap faces, static text on the gray, the dips, bumps and frames of "BorShade", and the
// message box drawn with them.
#include <algorithm>

#include "platform/win/bwcc.h"
#include "platform/win/controls/classes.h"
#include "platform/win/controls/control.h"
#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/font.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/kernel/names.h"
#include "platform/win/user/dialogs.h"
#include "platform/win/user/window.h"

namespace win {
namespace detail {

// Draws the custom-control look straight from a window's style, id, text and flags, keeping no
// state of its own. PaintBwccControl picks the painter by class and hands it a box starting at
// 0,0. Buttons and shades are drawn here from bevels whose light falls from the top left, while
// static text goes to the shared PaintStatic. Window procedures are not involved: the BorBtn
// painter only reads the pressed flag and the bitmap that ButtonProc stored.
constexpr WORD kBwccVersion = 0x0200;
constexpr Pixel kGreen = Rgb(0, 128, 0);
constexpr Pixel kRed = Rgb(192, 0, 0);

namespace {

// Dark top left and white bottom right read as sunk; Raised swaps the two colours.
void Sunken(Canvas& c, Box b, int depth) { Bevel(c, b, colors::kDarkGray, colors::kWhite, depth); }
void Raised(Canvas& c, Box b, int depth) { Bevel(c, b, colors::kWhite, colors::kDarkGray, depth); }

// Three passes, each one pixel lower, make the stroke three pixels thick: a short leg down to x +
// 3, then a long one up to x + 10.
void CheckGlyph(Canvas& c, int x, int y) {
    for (int t = 0; t < 3; ++t) {
        Line(c, x, y + 4 + t, x + 3, y + 7 + t, kGreen);
        Line(c, x + 3, y + 7 + t, x + 10, y + t, kGreen);
    }
}

void CrossGlyph(Canvas& c, int x, int y) {
    for (int t = 0; t < 2; ++t) {
        Line(c, x + t, y, x + 9 + t, y + 9, kRed);
        Line(c, x + 9 + t, y, x + t, y + 9, kRed);
    }
}

// The standard faces: glyph and text for the ids that have one.
bool StandardFace(int id, const char*& text, int& glyph) {
    // Glyph 1 is the check, 2 the cross and 0 none. For other ids text and glyph stay as they
    // were, so the caller must set them first.
    switch (id) {
        case IDOK:
            text = "OK";
            glyph = 1;
            return true;
        case IDCANCEL:
            text = "Cancel";
            glyph = 2;
            return true;
        case IDYES:
            text = "&Yes";
            glyph = 1;
            return true;
        case IDNO:
            text = "&No";
            glyph = 2;
            return true;
        case IDABORT:
            text = "&Abort";
            glyph = 2;
            return true;
        case IDRETRY:
            text = "&Retry";
            glyph = 0;
            return true;
        case IDIGNORE:
            text = "&Ignore";
            glyph = 0;
            return true;
        default:
            return false;
    }
}

void PaintBorBtn(Window& w, Canvas& c, Box b) {
    bool focus = GetFocus() == w.hwnd;
    bool def = ControlKind(w) == BS_DEFPUSHBUTTON;
    FillBox(c, b, colors::kLightGray);
    FrameBox(c, b, colors::kBlack);
    Box face = b.Inset(1);
    if (def || focus) {
        FrameBox(c, face, colors::kBlack);
        face = face.Inset(1);
    }
    if (w.pressed) {
        Sunken(c, face, 1);
    } else {
        Raised(c, face, 2);
    }
    int off = w.pressed ? 1 : 0;
    Box inner = face.Inset(2).Offset(off, off);
    // The face replaces text and glyph altogether, so this branch returns before the label is
    // worked out.
    if ((w.style & BBS_BITMAP) && w.face) {
        if (const Surface* s = BitmapSurface(w.face)) {
            // The face fitted into the button, its proportions kept.
            int iw = inner.W(), ih = inner.H();
            // The products below are taken in 64 bits so large bitmaps cannot overflow them.
            int64_t fw = s->width, fh = s->height;
            // Each side is limited by the room and by what the other side allows. A face of 80 by
            // 20 in a room of 40 by 20 gives dw = min(40, 80) = 40 and dh = min(20, 10) = 10. The
            // max with 1 keeps an empty bitmap from dividing by zero.
            int dw = static_cast<int>(std::min<int64_t>(iw, fw * ih / std::max<int64_t>(1, fh)));
            int dh = static_cast<int>(std::min<int64_t>(ih, fh * iw / std::max<int64_t>(1, fw)));
            // A face that already fits keeps its own size: 16 by 16 in that room would otherwise
            // grow to 20 by 20.
            if (fw <= iw && fh <= ih) {
                dw = static_cast<int>(fw);
                dh = static_cast<int>(fh);
            }
            int dx = inner.l + (iw - dw) / 2, dy = inner.t + (ih - dh) / 2;
            for (int y = 0; y < dh; ++y) {
                for (int x = 0; x < dw; ++x) {
                    // Takes the nearest source pixel by scaling back. With 80 columns shown in 40,
                    // x = 39 reads column 78, and since x stays below dw the index stays inside
                    // the row.
                    PutPixel(c, dx + x, dy + y, s->Row(static_cast<int>(y * fh / dh))[x * fw / dw]);
                }
            }
        }
        if (focus) {
            FrameBox(c, inner.Inset(-1), colors::kBlack);
        }
        return;
    }
    const char* text = nullptr;
    int glyph = 0;
    std::string label = w.text;
    // The window's own text wins, and StandardFace is then not called, so glyph stays 0 and such a
    // button shows no check or cross.
    if (label.empty() && StandardFace(w.id, text, glyph)) {
        label = text;
    }
    std::string plain = StripMnemonic(label);
    int tw = TextWidth(plain);
    int gw = glyph ? 14 : 0;
    // Glyph and text are centred as one block. With 60 pixels of room, text of 16 and a glyph's
    // 14, the block starts at 15 and the text at 29.
    int x = inner.l + (inner.W() - tw - gw) / 2;
    int y = inner.t + (inner.H() - kFontHeight) / 2;
    if (glyph == 1) {
        CheckGlyph(c, x, y + 1);
    }
    if (glyph == 2) {
        CrossGlyph(c, x, y + 2);
    }
    if (w.style & WS_DISABLED) {
        DrawGrayString(c, x + gw, y, label, true, true);
    } else {
        DrawString(c, x + gw, y, label, colors::kBlack, false, true);
    }
    if (focus) {
        // Every second pixel, above and below the text only, from two pixels left of it to two
        // pixels right.
        for (int px = x + gw - 2; px < x + gw + tw + 2; px += 2) {
            PutPixel(c, px, y - 1, colors::kBlack);
            PutPixel(c, px, y + kFontHeight, colors::kBlack);
        }
    }
}

void PaintBorShade(Window& w, Canvas& c, Box b) {
    // The kind is read from the whole low byte here, not from the four bits ControlKind keeps.
    DWORD kind = w.style & 0xFF;
    bool raised = (w.style & BSS_RAISED) != 0;
    int depth = (w.style & BSS_THICK) ? 2 : 1;
    // A shade is drawn on the dialog's gray, which the dialog paints under it (IsTransparent).
    switch (kind) {
        case BSS_HDIP:
        case BSS_HBUMP: {
            bool dip = kind == BSS_HDIP;
            // The two rows straddle the middle: a box 10 high uses rows 4 and 5. Dark over white
            // looks like a groove, white over dark like a ridge.
            int y = b.t + b.H() / 2 - 1;
            HLine(c, b.l, b.r, y, dip ? colors::kDarkGray : colors::kWhite);
            HLine(c, b.l, b.r, y + 1, dip ? colors::kWhite : colors::kDarkGray);
            break;
        }
        case BSS_VDIP:
        case BSS_VBUMP: {
            bool dip = kind == BSS_VDIP;
            int x = b.l + b.W() / 2 - 1;
            VLine(c, x, b.t, b.b, dip ? colors::kDarkGray : colors::kWhite);
            VLine(c, x + 1, b.t, b.b, dip ? colors::kWhite : colors::kDarkGray);
            break;
        }
        default:  // a group frame: sunk into the dialog, or standing out of it
            if (raised) {
                Raised(c, b, depth);
            } else {
                Sunken(c, b, depth);
            }
            break;
    }
}

}  // namespace

bool IsBwccClass(const std::string& cls) {
    // PaintControl asks this before IsButtonClass and IsStaticClass, which also accept the custom
    // names; asked later, these controls would get the standard look.
    return EqualNoCase(cls, BUTTON_CLASS) || EqualNoCase(cls, STATIC_CLASS) ||
           EqualNoCase(cls, SHADE_CLASS);
}

void PaintBwccControl(Window& w, Canvas& c) {
    Box cb = ClientBoxInWindow(w);
    // Only the size of the client box is used, because the canvas has its origin at the client's
    // corner.
    Box b{0, 0, cb.W(), cb.H()};
    if (EqualNoCase(w.className, BUTTON_CLASS)) {
        PaintBorBtn(w, c, b);
    } else if (EqualNoCase(w.className, SHADE_CLASS)) {
        PaintBorShade(w, c, b);
    } else {
        PaintStatic(w, c, b);
    }
}

void PaintBwccDialog(Window& w, Canvas& c) {
    Box cb = ClientBoxInWindow(w);
    Box b{0, 0, cb.W(), cb.H()};
    FillBox(c, b, colors::kLightGray);
    // The chiselled edge inside the frame.
    Raised(c, b, 1);
}

// The other two classes are left out: PaintBorBtn, for one, fills its whole box and needs nothing
// painted under it.
bool IsTransparent(const Window& w) { return EqualNoCase(w.className, SHADE_CLASS); }

}  // namespace detail

int BWCCMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return detail::RunMessageBox(owner, text, caption, type, true);
}

WORD BWCCGetVersion() { return detail::kBwccVersion; }

}  // namespace win
