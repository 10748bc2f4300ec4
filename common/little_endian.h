// Words as the PC lays them out in memory and in files: low byte first, whatever the byte order
// of the computer the project runs on. Every layer reads and writes its 16- and 32-bit fields
// through these, so the byte order is stated in one place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pcxkit {

constexpr uint16_t LeWord(uint8_t low, uint8_t high) {
    return static_cast<uint16_t>(low | (high << 8));
}

constexpr uint16_t ReadLe16(const uint8_t* bytes) { return LeWord(bytes[0], bytes[1]); }

constexpr uint32_t ReadLe32(const uint8_t* bytes) {
    return ReadLe16(bytes) | (static_cast<uint32_t>(ReadLe16(bytes + 2)) << 16);
}

constexpr void WriteLe16(uint8_t* bytes, uint16_t value) {
    bytes[0] = static_cast<uint8_t>(value & 0xFF);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

constexpr void WriteLe32(uint8_t* bytes, uint32_t value) {
    WriteLe16(bytes, static_cast<uint16_t>(value & 0xFFFF));
    WriteLe16(bytes + 2, static_cast<uint16_t>(value >> 16));
}

}  // namespace pcxkit
