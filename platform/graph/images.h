// The driver and font images of this project, held as constant data and registered by address,
// as the programs link them in.
#pragma once

#include <cstdint>
#include <span>

namespace graph {

std::span<const uint8_t> Bgi256DriverImage();  // "BGI256" 3.01: 256 colours, 13h and VBE modes
std::span<const uint8_t> EgaVgaDriverImage();  // "EGAVGA" 3.00: 16 colours in bit planes
std::span<const uint8_t> LittFontImage();      // "LITT" 1.00: the stroked small font

}  // namespace graph
