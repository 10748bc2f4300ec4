// The picture window: a bordered, scrolling child of the main window that owns the open
// picture's bitmap and palette, draws it at its shown size and fits itself into the area the
// main window gives it.
#pragma once

#include <cstdint>

#include "platform/win/owl.h"

namespace lookit {

// The sizes of the open picture, kept by the main window and shared with the picture window.
struct TPictureSizes {
    int16_t ActualWidth = 0;
    int16_t ActualHeight = 0;
    int16_t ShownWidth = 0;
    int16_t ShownHeight = 0;
    bool Zoomed = false;  // draw by stretching instead of copying

    // Doubles the shown size. A size that would pass 32767 stops growing: both sides keep
    // their size, so the picture keeps its shape instead of wrapping to a negative width.
    void ZoomIn();
    // Halves the shown size, dropping the remainder (301 becomes 150).
    void ZoomOut();
    void ActualSize();
};

class TPictureWindow : public win::TWindow {
public:
    TPictureWindow(win::TWindowsObject* parent, TPictureSizes* sizes);
    // Done: deletes the bitmap and the palette it owns.
    ~TPictureWindow() override;

    TPictureSizes* Sizes;       // the main window's, borrowed
    win::HBITMAP Bitmap = 0;    // owned
    win::HPALETTE Palette = 0;  // owned, also when the load that made it failed

    // 1 when the file became this window's picture, 0 when not (ErrorText says why).
    int16_t LoadPicture(const char* fileName);
    // Places the window at x, y of the parent's client area, at most width x height, with
    // scroll ranges that bring every pixel of the picture into view, and scrolls home.
    void FitToArea(int16_t x, int16_t y, int16_t width, int16_t height, bool repaint);
    void PaintPicture(win::HDC dc, win::PAINTSTRUCT& paint);

    void Paint(win::HDC dc, win::PAINTSTRUCT& paint) override { PaintPicture(dc, paint); }
};

// The window size and scroll ranges that show a picture of the shown size in an area, once the
// border and any scroll bars the ranges call for are taken off the window's size.
struct TPictureFit {
    int16_t Width = 0;
    int16_t Height = 0;
    int32_t RangeX = 0;
    int32_t RangeY = 0;
};
TPictureFit FitPicture(int shownWidth, int shownHeight, int areaWidth, int areaHeight, int borderX,
                       int borderY, int vScrollWidth, int hScrollHeight);

}  // namespace lookit
