// The project's own bitmap font, drawn for it: printable ASCII (20h..7Eh) plus a few box and
// block characters of the PC character set. Used by the emulated text screen (8 × 16 cells),
// the graphics library's default font (8 × 8) and as the Windows layer's fallback font.
#pragma once

#include <cstdint>

namespace host {

// 8 rows of one glyph, bit 7 of each byte the leftmost pixel. Characters without a glyph give
// a blank (control codes 00h..1Fh and 7Fh) or a hollow box (the rest of 80h..FFh); never a
// null pointer.
const uint8_t* Glyph8x8(uint8_t ch);

// 16 rows of one glyph for the text screen, same bit order.
const uint8_t* Glyph8x16(uint8_t ch);

}  // namespace host
