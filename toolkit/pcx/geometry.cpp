/*
 * Init keeps the corners exactly as given, neither ordered nor clipped, and TPlacement fills its
 * inherited box through TBox::Init before setting its own destination.
 */
#include "toolkit/pcx/geometry.h"

namespace pcxkit {

bool TBox::Init(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    X1 = x1;
    Y1 = y1;
    X2 = x2;
    Y2 = y2;
    return true;
}

TBox::~TBox() = default;

bool TPlacement::Init(int16_t destX, int16_t destY, int16_t x1, int16_t y1, int16_t x2,
                      int16_t y2) {
    if (!TBox::Init(x1, y1, x2, y2)) {
        return false;
    }
    DestX = destX;
    DestY = destY;
    return true;
}

TPlacement::~TPlacement() = default;

}  // namespace pcxkit
