// The picture window: loading a picture into its bitmap and palette, fitting itself into the
// main window's area, and painting the picture by a copy or a stretch.
#include "programs/viewer/picture_window.h"

#include <algorithm>

#include "programs/viewer/pcx_dib.h"

namespace lookit {

namespace {

constexpr int16_t kLargestSide = 32767;
constexpr int kScrollUnit = 1;  // the scroller counts in pixels
constexpr int kInitialRange = 200;
constexpr int kBitmapRecordSize = 14;

constexpr win::DWORD kPictureStyle =
    win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER | win::WS_VSCROLL | win::WS_HSCROLL;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Zoom rules

void TPictureSizes::ZoomIn() {
    if (ShownWidth > kLargestSide / 2 || ShownHeight > kLargestSide / 2) {
        return;
    }
    ShownWidth = static_cast<int16_t>(ShownWidth * 2);
    ShownHeight = static_cast<int16_t>(ShownHeight * 2);
    Zoomed = true;
}

void TPictureSizes::ZoomOut() {
    ShownWidth = static_cast<int16_t>(ShownWidth / 2);
    ShownHeight = static_cast<int16_t>(ShownHeight / 2);
    Zoomed = true;
}

void TPictureSizes::ActualSize() {
    ShownWidth = ActualWidth;
    ShownHeight = ActualHeight;
    Zoomed = false;
}

// ---------------------------------------------------------------------------------------------
// Fitting

TPictureFit FitPicture(int shownWidth, int shownHeight, int areaWidth, int areaHeight, int borderX,
                       int borderY, int vScrollWidth, int hScrollHeight) {
    const int frameX = 2 * borderX;
    const int frameY = 2 * borderY;
    // A bar is needed when the picture does not fit beside the other bar; the horizontal bar
    // takes height, which may in turn call for the vertical one.
    bool needV = shownHeight > areaHeight - frameY;
    bool needH = shownWidth > areaWidth - frameX - (needV ? vScrollWidth : 0);
    if (needH && !needV) {
        needV = shownHeight > areaHeight - frameY - hScrollHeight;
    }

    const int barX = needV ? vScrollWidth : 0;
    const int barY = needH ? hScrollHeight : 0;
    TPictureFit fit;
    const int width = std::min(areaWidth, shownWidth + frameX + barX);
    const int height = std::min(areaHeight, shownHeight + frameY + barY);
    fit.Width = static_cast<int16_t>(std::clamp(width, 0, int{kLargestSide}));
    fit.Height = static_cast<int16_t>(std::clamp(height, 0, int{kLargestSide}));
    const int clientWidth = std::max(0, fit.Width - frameX - barX);
    const int clientHeight = std::max(0, fit.Height - frameY - barY);
    fit.RangeX = needH ? std::max(0, shownWidth - clientWidth) : 0;
    fit.RangeY = needV ? std::max(0, shownHeight - clientHeight) : 0;
    return fit;
}

// ---------------------------------------------------------------------------------------------
// The window

TPictureWindow::TPictureWindow(win::TWindowsObject* parent, TPictureSizes* sizes)
    : win::TWindow(parent, ""), Sizes(sizes) {
    Attr.Style = kPictureStyle;
    Scroller = new win::TScroller(this, kScrollUnit, kScrollUnit, kInitialRange, kInitialRange);
}

TPictureWindow::~TPictureWindow() {
    if (Bitmap) {
        win::DeleteObject(Bitmap);
    }
    if (Palette) {
        win::DeleteObject(Palette);
    }
    Bitmap = 0;
    Palette = 0;
}

int16_t TPictureWindow::LoadPicture(const char* fileName) {
    auto file = MakeObject<TPcxDibFile>(fileName);
    if (!file) {
        return 0;
    }
    win::HBITMAP made = 0;
    win::HPALETTE palette = 0;
    file->MakeBitmap(made, palette);
    // The window owns whatever palette the loader made, also after a failure; one it held from
    // an earlier picture is replaced, never lost.
    if (palette) {
        if (Palette) {
            win::DeleteObject(Palette);
        }
        Palette = palette;
    }
    if (!made) {
        return 0;
    }

    win::BITMAP bm{};
    win::GetObject(made, kBitmapRecordSize, &bm);
    Sizes->ShownWidth = bm.bmWidth;
    Sizes->ShownHeight = bm.bmHeight;
    Sizes->ActualWidth = Sizes->ShownWidth;
    Sizes->ActualHeight = Sizes->ShownHeight;
    if (Bitmap) {
        win::DeleteObject(Bitmap);
    }
    Bitmap = made;
    return 1;
}

void TPictureWindow::FitToArea(int16_t x, int16_t y, int16_t width, int16_t height, bool repaint) {
    // A minimised main window has no area: the picture keeps its place until it has one again.
    if (width <= 0 || height <= 0 || !HWindow) {
        return;
    }

    // A scroll bar's outer edge lies on the window's border line, so it takes one border less
    // from the client area than its own thickness.
    const int borderX = win::GetSystemMetrics(win::SM_CXBORDER);
    const int borderY = win::GetSystemMetrics(win::SM_CYBORDER);
    const TPictureFit fit =
        FitPicture(Sizes->ShownWidth, Sizes->ShownHeight, width, height, borderX, borderY,
                   win::GetSystemMetrics(win::SM_CXVSCROLL) - borderX,
                   win::GetSystemMetrics(win::SM_CYHSCROLL) - borderY);

    win::RECT outer;
    win::GetWindowRect(HWindow, &outer);
    win::POINT corner{outer.left, outer.top};
    if (Parent && Parent->HWindow) {
        win::ScreenToClient(Parent->HWindow, &corner);
    }
    const bool unchanged = corner.x == x && corner.y == y &&
                           outer.right - outer.left == fit.Width &&
                           outer.bottom - outer.top == fit.Height;
    if (unchanged && repaint) {
        win::InvalidateRect(HWindow, nullptr, win::TRUE);
    } else {
        win::MoveWindow(HWindow, x, y, fit.Width, fit.Height, repaint ? win::TRUE : win::FALSE);
    }

    Scroller->SetRange(fit.RangeX, fit.RangeY);
    Scroller->ScrollTo(0, 0);
}

void TPictureWindow::PaintPicture(win::HDC dc, win::PAINTSTRUCT& /*paint*/) {
    if (!Bitmap) {
        return;
    }
    win::BITMAP bm{};
    win::GetObject(Bitmap, kBitmapRecordSize, &bm);

    win::HDC memDC = win::CreateCompatibleDC(dc);
    win::HGDIOBJ oldBitmap = win::SelectObject(memDC, Bitmap);
    // The palette goes into the memory DC: it is the source's colours that must be right.
    win::HPALETTE oldPalette = win::SelectPalette(memDC, Palette, win::FALSE);
    win::UnrealizeObject(Palette);
    win::RealizePalette(memDC);

    if (Sizes->Zoomed) {
        win::StretchBlt(dc, 0, 0, Sizes->ShownWidth, Sizes->ShownHeight, memDC, 0, 0, bm.bmWidth,
                        bm.bmHeight, win::SRCCOPY);
    } else {
        win::BitBlt(dc, 0, 0, Sizes->ShownWidth, Sizes->ShownHeight, memDC, 0, 0, win::SRCCOPY);
    }

    win::SelectPalette(memDC, oldPalette, win::FALSE);
    win::SelectObject(memDC, oldBitmap);
    win::DeleteDC(memDC);
}

}  // namespace lookit
