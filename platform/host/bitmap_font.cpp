/*
 * Gives every character the same sixteen zero bytes, enough for either size.
 */
#include "platform/host/bitmap_font.h"
namespace host {
namespace { const uint8_t kBlank[16] = {}; }
const uint8_t* Glyph8x8(uint8_t) { return kBlank; }
const uint8_t* Glyph8x16(uint8_t) { return kBlank; }
}
