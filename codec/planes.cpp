#include "codec/planes.h"

#include <array>
#include <cstring>

namespace pcxkit::planes {
namespace {

constexpr int kPlanes = 4;
constexpr int kPixelsPerByte = 8;
constexpr int kPlanarColourShift = 4;  // a packed index keeps its high nibble on planes

// Byte j of entry v is bit 7 - j of v (0 or 1): one plane byte spread to eight pixels.
constexpr std::array<std::array<uint8_t, kPixelsPerByte>, 256> MakeSpreadTable() {
    std::array<std::array<uint8_t, kPixelsPerByte>, 256> table{};
    for (int v = 0; v < 256; ++v) {
        for (int j = 0; j < kPixelsPerByte; ++j) {
            table[v][j] = static_cast<uint8_t>((v >> (7 - j)) & 1);
        }
    }
    return table;
}

constexpr auto kSpread = MakeSpreadTable();

uint8_t ByteAt(std::span<const uint8_t> bytes, std::size_t index) {
    return index < bytes.size() ? bytes[index] : 0;
}

// Eight pixels as one word, the first in the low byte, whatever the host's byte order; pixels
// past the end of the row read as 0.
uint64_t EightPixels(std::span<const uint8_t> pixels, std::size_t first) {
    uint64_t word = 0;
    if (first + kPixelsPerByte <= pixels.size()) {
        for (int j = 0; j < kPixelsPerByte; ++j) {
            word |= uint64_t{pixels[first + j]} << (kPixelsPerByte * j);
        }
        return word;
    }
    for (std::size_t j = 0; first + j < pixels.size(); ++j) {
        word |= uint64_t{pixels[first + j]} << (kPixelsPerByte * j);
    }
    return word;
}

// Bit `bit` of each of eight pixels as one plane byte, the first pixel in the top bit. The mask
// leaves that bit of pixel j at bit 8j; the multiplication adds a copy of it shifted to bit
// 63 - j (each bit of the product gets at most one copy, so nothing carries), and the top byte
// is the plane byte. One step for eight pixels instead of eight tests.
constexpr uint64_t kLowBitOfEachByte = 0x0101010101010101ull;
constexpr uint64_t kGatherReversed = 0x8040201008040201ull;

uint8_t PlaneByte(uint64_t eight, int bit) {
    return static_cast<uint8_t>((((eight >> bit) & kLowBitOfEachByte) * kGatherReversed) >> 56);
}

}  // namespace

void PlanarToPacked(std::span<const uint8_t> src, int bytesPerLine, std::span<uint8_t> dst) {
    if (bytesPerLine <= 0) {
        return;
    }
    const auto segment = static_cast<std::size_t>(bytesPerLine);
    for (std::size_t i = 0; i < segment; ++i) {
        const std::size_t first = kPixelsPerByte * i;
        if (first >= dst.size()) {
            break;
        }
        // Each spread byte is 0 or 1 and is shifted by at most 3, so the eight pixels combine
        // in one 64-bit word without carrying from one byte into the next.
        uint64_t pixels = 0;
        for (int k = 0; k < kPlanes; ++k) {
            uint64_t spread;
            std::memcpy(&spread, kSpread[ByteAt(src, i + k * segment)].data(), sizeof spread);
            pixels |= spread << k;
        }
        if (first + kPixelsPerByte <= dst.size()) {
            std::memcpy(dst.data() + first, &pixels, sizeof pixels);
        } else {
            uint8_t bytes[kPixelsPerByte];
            std::memcpy(bytes, &pixels, sizeof pixels);
            std::memcpy(dst.data() + first, bytes, dst.size() - first);
        }
    }
}

void PackedToPlanar(std::span<const uint8_t> src, std::span<uint8_t> dst) {
    const std::size_t segment = dst.size() / kPlanes;
    for (std::size_t b = 0; b < segment; ++b) {
        const uint64_t eight = EightPixels(src, kPixelsPerByte * b);
        for (int k = 0; k < kPlanes; ++k) {
            dst[k * segment + b] |= PlaneByte(eight, kPlanarColourShift + k);
        }
    }
}

void PixelsToPlanes(std::span<const uint8_t> pixels, int planes, std::size_t bytesPerLine,
                    uint8_t* dst) {
    const std::size_t used = (pixels.size() + kPixelsPerByte - 1) / kPixelsPerByte;
    for (std::size_t b = 0; b < used; ++b) {
        const uint64_t eight = EightPixels(pixels, kPixelsPerByte * b);
        for (int k = 0; k < planes; ++k) {
            dst[k * bytesPerLine + b] = PlaneByte(eight, k);
        }
    }
    for (int k = 0; k < planes; ++k) {
        std::memset(dst + k * bytesPerLine + used, 0, bytesPerLine - used);
    }
}

namespace {

// The pixels each byte of a chunky line holds, one a byte in the order they are stored: a whole
// byte of the line spread by one copy from the table.
template <int kBits>
struct ChunkySpread {
    static constexpr int kPerByte = 8 / kBits;
    uint8_t pixels[256][kPerByte] = {};

    constexpr ChunkySpread() {
        for (int b = 0; b < 256; ++b) {
            for (int x = 0; x < kPerByte; ++x) {
                pixels[b][x] =
                    static_cast<uint8_t>((b >> (8 - kBits * (x + 1))) & ((1 << kBits) - 1));
            }
        }
    }
};

template <int kBits>
void SpreadChunky(const uint8_t* chunky, std::span<uint8_t> dst) {
    static constexpr ChunkySpread<kBits> kSpread;
    constexpr std::size_t kPerByte = ChunkySpread<kBits>::kPerByte;
    const std::size_t whole = dst.size() / kPerByte;
    uint8_t* out = dst.data();
    for (std::size_t i = 0; i < whole; ++i, out += kPerByte) {
        std::memcpy(out, kSpread.pixels[chunky[i]], kPerByte);
    }
    if (const std::size_t tail = dst.size() - whole * kPerByte; tail > 0) {
        std::memcpy(out, kSpread.pixels[chunky[whole]], tail);
    }
}

}  // namespace

void ChunkyToPixels(const uint8_t* chunky, int bits, std::span<uint8_t> dst) {
    switch (bits) {
        case 1:
            SpreadChunky<1>(chunky, dst);
            break;
        case 2:
            SpreadChunky<2>(chunky, dst);
            break;
        default:
            SpreadChunky<4>(chunky, dst);
            break;
    }
}

}  // namespace pcxkit::planes
