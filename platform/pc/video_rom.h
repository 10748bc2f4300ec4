// Where things live in the emulated video BIOS at C000h, for the VBE controller block and the
// functionality/state call, which hand out far pointers into it; and the ROM's character sets.
#pragma once

#include <cstdint>

namespace pc::rom {

constexpr uint16_t kOemStringOffset = 0x0100;
constexpr uint16_t kVendorOffset = 0x0140;
constexpr uint16_t kProductOffset = 0x0160;
constexpr uint16_t kRevisionOffset = 0x0180;
constexpr uint16_t kStaticTableOffset = 0x01C0;
constexpr uint16_t kModeListOffset = 0x0200;

constexpr char kOemString[] = "pcxkit emulated VGA";
constexpr char kVendor[] = "pcxkit";
constexpr char kProduct[] = "Emulated VBE adapter";
constexpr char kRevision[] = "1.0";

// The static functionality table: modes 00h-13h supported (bytes 0-2), 200/350/400 scan lines,
// one character block pair, and the usual VGA feature bits.
constexpr uint8_t kStaticFunctionality[16] = {0xFF, 0xE0, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x07,
                                              0x02, 0x08, 0xFF, 0x0E, 0x00, 0x00, 0x00, 0x00};

// The ROM's 8 x 8 character set, the one a graphics library draws its default font from: eight
// rows of one glyph, top row first, bit 7 the leftmost pixel. The emulated ROM carries the
// host layer's built-in bitmap font as that set.
const uint8_t* Font8x8(uint8_t ch);

}  // namespace pc::rom
