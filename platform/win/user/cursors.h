// Cursors and icons (cursors_icons.cpp). Programs never include this.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/gdi/canvas.h"
#include "platform/win/windows.h"

namespace win::detail {

struct IconImage {
    Surface image;
    std::vector<uint8_t> mask;  // 1 where the image shows
    int hotX = 0, hotY = 0;
};
const IconImage* FindIcon(HANDLE icon);  // icons and cursors
void DrawIconImage(Canvas& c, int x, int y, const IconImage& img);
HCURSOR CurrentCursor();
void ResetCursorsAndIcons();
// Stock icon images drawn by the layer.
IconImage MakeStockIcon(WORD id);
IconImage MakeStockCursor(WORD id);

}  // namespace win::detail
