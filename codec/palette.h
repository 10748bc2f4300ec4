// Palette rules of the format: a file keeps 8-bit colour components (0..255), the VGA DAC and
// every palette the toolkit holds take 6-bit ones (0..63). Reading drops the two low bits,
// writing shifts them back in as zero, so a palette read from a file the toolkit wrote is the
// one it saved.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pcxkit {

constexpr int kPcxDacShift = 2;

constexpr uint8_t FileToDac(uint8_t component) {
    return static_cast<uint8_t>(component >> kPcxDacShift);
}

constexpr uint8_t DacToFile(uint8_t component) {
    return static_cast<uint8_t>(component << kPcxDacShift);
}

}  // namespace pcxkit
