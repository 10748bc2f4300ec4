// The VGA screen unit's 16-entry palette tables, red, green, blue in DAC form (0..63).
#include "toolkit/video/vga_screen.h"

namespace pcxkit {

// The toolkit's own 16-colour palette, close to the standard EGA colours.
const TPalette16 Default16Palette = {
    0,  0,  0,  0,  0, 40, 0,  40, 0,  0,  40, 40,  //
    40, 7,  7,  40, 0, 40, 40, 30, 0,  49, 49, 49,  //
    26, 26, 26, 0,  0, 63, 9,  63, 9,  0,  63, 63,  //
    63, 10, 10, 44, 0, 63, 63, 63, 18, 63, 63, 63,  //
};

// What a 256-colour picture gets in registers 0..15 on a 16-colour planar screen.
const TPalette16 GrayScale16 = {
    0,  0,  0,  5,  5,  5,  8,  8,  8,  11, 11, 11,  //
    14, 14, 14, 17, 17, 17, 20, 20, 20, 24, 24, 24,  //
    28, 28, 28, 32, 32, 32, 36, 36, 36, 40, 40, 40,  //
    45, 45, 45, 50, 50, 50, 56, 56, 56, 63, 63, 63,  //
};

const TPalette16 RedYellowScale = {
    7,  0,  0, 15, 0,  0, 23, 0,  0, 31, 0,  0,  //
    39, 0,  0, 47, 0,  0, 55, 0,  0, 63, 0,  0,  //
    63, 7,  0, 63, 15, 0, 63, 23, 0, 63, 31, 0,  //
    63, 39, 0, 63, 47, 0, 63, 55, 0, 63, 63, 0,  //
};

const TPalette16 GreenCyanScale = {
    0, 7,  0,  0, 15, 0,  0, 23, 0,  0, 31, 0,   //
    0, 39, 0,  0, 47, 0,  0, 55, 0,  0, 63, 0,   //
    0, 63, 7,  0, 63, 15, 0, 63, 23, 0, 63, 31,  //
    0, 63, 39, 0, 63, 47, 0, 63, 55, 0, 63, 63,  //
};

const TPalette16 BlueMagentaScale = {
    0,  0, 7,  0,  0, 15, 0,  0, 23, 0,  0, 31,  //
    0,  0, 39, 0,  0, 47, 0,  0, 55, 0,  0, 63,  //
    7,  0, 63, 15, 0, 63, 23, 0, 63, 31, 0, 63,  //
    39, 0, 63, 47, 0, 63, 55, 0, 63, 63, 0, 63,  //
};

}  // namespace pcxkit
