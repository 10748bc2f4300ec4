// netpbm pictures as frompng reads them: PBM, PGM and PPM, plain or raw, and PAM.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/pcx_decoder.h"
#include "tools/pcx/commands.h"

namespace pcxtool {

// Whether the bytes start like a netpbm picture ("P1" to "P7").
bool LooksLikePnm(std::span<const uint8_t> bytes);

// The picture: black and white or gray ones indexed (white and black, or a gray ramp), colour
// ones RGB, those with alpha RGBA; samples above 8 bits are scaled to 8. A picture of more than
// maxPixels pixels is refused before its samples are read. False with *error a sentence about
// the file.
bool ReadPnmImage(std::span<const uint8_t> bytes, pcxkit::Image& image, std::string* error,
                  uint64_t maxPixels = kDefaultMaxPngPixels);

}  // namespace pcxtool
