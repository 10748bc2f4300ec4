/*
 * Serves the ROM's 8 x 8 glyphs straight from the host font.
 */
#include "platform/pc/video_rom.h"

#include "platform/host/bitmap_font.h"

namespace pc::rom {

const uint8_t* Font8x8(uint8_t ch) { return host::Glyph8x8(ch); }

}  // namespace pc::rom
