// Converting scan lines between their forms: bit planes, chunky pixels of 1, 2 or 4 bits, and one
// byte a pixel (packed, as 256-colour screens and the pixels of a decoded picture hold them).
// These are not run-length code: they work on lines already decoded or not yet encoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pcxkit::planes {

// Bytes outside either span read as 0 and are not written.

// One 16-colour line of plane segments (plane k at k * bytesPerLine, up to four planes; a plane
// the line does not have reads as 0) to one byte a pixel: pixel 8i + j of dst takes bit 7 - j
// of byte i of each plane, plane 0 as the least significant bit.
void PlanarToPacked(std::span<const uint8_t> src, int bytesPerLine, std::span<uint8_t> dst);

// One 256-colour line to four plane segments of dst.size() / 4 bytes each, keeping the colour
// index div 16 (bit 4 + j of a pixel goes to plane j). Only bits are set, so dst must be zero
// beforehand; pixels beyond 8 * (dst.size() / 4) are dropped.
void PackedToPlanar(std::span<const uint8_t> src, std::span<uint8_t> dst);

// One line of colour indices, one a byte, to `planes` plane segments of bytesPerLine bytes each
// (plane k at k * bytesPerLine, bit k of a pixel in plane k, the leftmost pixel in the top bit),
// as the encoder writes a picture of bit planes. Every byte of dst is written: bits past the
// last pixel are 0. bytesPerLine must be at least (pixels.size() + 7) / 8.
void PixelsToPlanes(std::span<const uint8_t> pixels, int planes, std::size_t bytesPerLine,
                    uint8_t* dst);

// A line of chunky pixels of `bits` bits (1, 2 or 4), the leftmost in the top bits, as PCX lines
// of one plane and PNG rows hold them, to one byte a pixel: dst.size() pixels.
void ChunkyToPixels(const uint8_t* chunky, int bits, std::span<uint8_t> dst);

}  // namespace pcxkit::planes
