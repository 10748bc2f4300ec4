// Rectangles of pictures and screens: TBox (corners included) and TPlacement, which says which
// part of a decoded picture is drawn where on the screen.
#pragma once

#include <cstdint>

#include "toolkit/object/object.h"

namespace pcxkit {

class TBox : public Object {
public:
    int16_t X1 = 0;
    int16_t Y1 = 0;
    int16_t X2 = 0;
    int16_t Y2 = 0;

    bool Init(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
    ~TBox() override;  // Done
};

class TPlacement : public TBox {
public:
    int16_t DestX = 0;
    int16_t DestY = 0;

    // Destination first, then the source rectangle in picture coordinates.
    bool Init(int16_t destX, int16_t destY, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
    ~TPlacement() override;  // Done
};

}  // namespace pcxkit
