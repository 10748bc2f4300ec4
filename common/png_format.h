// The facts of the PNG format that every writer and reader of PNG files in the house states
// alike: the signature, the framing of a chunk, the header and resolution chunks, the depth an
// indexed picture needs, indices packed into bytes, and the row filters, undone and chosen. No
// compression here: the pcx tool deflates with libdeflate, the converter page with the browser's
// streams; and the CRC of a chunk is a small table of its own unless the caller has a faster one.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace pcxkit::png {

inline constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
inline constexpr size_t kChunkFraming = 4 + 4 + 4;  // length, type, CRC
inline constexpr int kMaxPaletteEntries = 256;
inline constexpr double kMetresPerInch = 0.0254;

enum Filter : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// PNG's numbers are big-endian.
constexpr uint32_t Be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

constexpr void PutBe32(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v >> 24);
    at[1] = static_cast<uint8_t>(v >> 16);
    at[2] = static_cast<uint8_t>(v >> 8);
    at[3] = static_cast<uint8_t>(v);
}

// The CRC-32 of a chunk's type and data, a byte at a time.
inline constexpr std::array<uint32_t, 256> kCrcTable = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        t[n] = c;
    }
    return t;
}();

inline uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

// Frames chunk[8, 8 + size) as a chunk of the given type in place: the length and type go in the
// eight bytes before, the CRC (crc(bytes, size), over the type and data) in the four after.
// Returns the whole chunk's size.
template <typename Crc>
size_t FrameChunk(uint8_t* chunk, const char* type, size_t size, Crc crc) {
    PutBe32(chunk, static_cast<uint32_t>(size));
    std::memcpy(chunk + 4, type, 4);
    PutBe32(chunk + 8 + size, crc(chunk + 4, size + 4));
    return size + kChunkFraming;
}

inline size_t FrameChunk(uint8_t* chunk, const char* type, size_t size) {
    return FrameChunk(chunk, type, size, Crc32);
}

// The IHDR chunk's thirteen bytes of a picture written whole: deflate, adaptive filtering, no
// interlace.
inline void WriteHeader(uint8_t* ihdr, uint32_t width, uint32_t height, int depth, int colourType) {
    PutBe32(ihdr, width);
    PutBe32(ihdr + 4, height);
    ihdr[8] = static_cast<uint8_t>(depth);
    ihdr[9] = static_cast<uint8_t>(colourType);
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filtering
    ihdr[12] = 0;  // not interlaced
}

// The pHYs chunk's nine bytes for a resolution in dots per inch.
inline void WriteResolution(uint8_t* phys, int dpiX, int dpiY) {
    PutBe32(phys, static_cast<uint32_t>(dpiX / kMetresPerInch + 0.5));
    PutBe32(phys + 4, static_cast<uint32_t>(dpiY / kMetresPerInch + 0.5));
    phys[8] = 1;  // the unit is the metre
}

// The fewest bits a pixel that name every entry of a palette of `entries` colours.
constexpr int IndexDepth(int entries) {
    for (int depth : {1, 2, 4}) {
        if (entries <= (1 << depth)) {
            return depth;
        }
    }
    return 8;
}

// `width` indices one a byte into (width * depth + 7) / 8 bytes of depth 1, 2 or 4: leftmost in
// the high bits, each masked to its depth.
inline void PackIndices(const uint8_t* row, size_t width, int depth, uint8_t* out) {
    if (depth == 4) {
        // Sixteen-colour pictures are common enough to have their own loop.
        for (size_t i = 0; i < width / 2; ++i) {
            out[i] = static_cast<uint8_t>((row[2 * i] & 15) << 4 | (row[2 * i + 1] & 15));
        }
        if (width % 2 != 0) {
            out[width / 2] = static_cast<uint8_t>((row[width - 1] & 15) << 4);
        }
        return;
    }
    const size_t perByte = static_cast<size_t>(8 / depth);
    std::fill(out, out + (width + perByte - 1) / perByte, uint8_t{0});
    const unsigned mask = (1u << depth) - 1;
    for (size_t x = 0; x < width; ++x) {
        const auto shift = static_cast<int>(8 - static_cast<size_t>(depth) * (x % perByte + 1));
        out[x / perByte] |= static_cast<uint8_t>((row[x] & mask) << shift);
    }
}

// The byte of a, b or c nearest to a + b - c, the first on a tie: a is the byte to the left, b
// the one above, c the one above the left.
constexpr uint8_t PaethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) {
        return static_cast<uint8_t>(a);
    }
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Undoes the filter of `row` (its filter byte first, then n bytes) in place, against `up`, the
// row above as unfiltered (zeros above the first); bpp is the filters' bytes a pixel, at least
// one. False for a filter PNG does not have.
inline bool Unfilter(uint8_t* row, const uint8_t* up, size_t n, size_t bpp) {
    const uint8_t filter = row[0];
    uint8_t* cur = row + 1;
    const size_t head = std::min(bpp, n);
    switch (filter) {
        case kNone:
            return true;
        case kSub:
            for (size_t i = bpp; i < n; ++i) {
                cur[i] = static_cast<uint8_t>(cur[i] + cur[i - bpp]);
            }
            return true;
        case kUp:
            for (size_t i = 0; i < n; ++i) {
                cur[i] = static_cast<uint8_t>(cur[i] + up[i]);
            }
            return true;
        case kAverage:
            for (size_t i = 0; i < head; ++i) {
                cur[i] = static_cast<uint8_t>(cur[i] + (up[i] >> 1));
            }
            for (size_t i = bpp; i < n; ++i) {
                cur[i] = static_cast<uint8_t>(cur[i] + ((cur[i - bpp] + up[i]) >> 1));
            }
            return true;
        case kPaeth:
            for (size_t i = 0; i < head; ++i) {
                cur[i] = static_cast<uint8_t>(cur[i] + up[i]);
            }
            for (size_t i = bpp; i < n; ++i) {
                cur[i] =
                    static_cast<uint8_t>(cur[i] + PaethPredictor(cur[i - bpp], up[i], up[i - bpp]));
            }
            return true;
        default:
            return false;
    }
}

// How the rows of a picture are filtered.
struct RowFilter {
    size_t rowBytes = 0;       // chunky, without the filter byte
    size_t bytesPerPixel = 1;  // for the filters: at least one
    bool adaptive = false;     // choose a filter for each row; indexed rows are kept as they are
};

namespace detail {

// What a byte left by a filter costs in the usual measure of a filtered row: its magnitude as
// a signed byte.
inline unsigned Cost(uint8_t v) { return static_cast<unsigned>(std::abs(int{int8_t(v)})); }

// Sixteen bytes at a time, in the vector types GCC and Clang share: choosing a filter weighs all
// five on every byte of a true-colour row, which one byte at a time took more time than
// compressing the row.
using U8x16 = uint8_t __attribute__((vector_size(16)));
using U16x8 = uint16_t __attribute__((vector_size(16)));
using I16x8 = int16_t __attribute__((vector_size(16)));
inline constexpr size_t kLanes = 16;

// The same sixteen bytes seen as another vector type.
template <typename To, typename From>
inline To Bits(From v) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &v, sizeof to);
    return to;
}

inline U8x16 Load(const uint8_t* p) {
    U8x16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V>
inline V Select(V mask, V yes, V no) {
    return (yes & mask) | (no & ~mask);
}

// The magnitude of each byte as a signed byte: the smaller of v and -v, as unsigned bytes.
inline U8x16 Magnitude(U8x16 v) {
    const U8x16 neg = -v;
    return Select(Bits<U8x16>(v < neg), v, neg);
}

// floor((a + b) / 2) without leaving eight bits.
inline U8x16 Average(U8x16 a, U8x16 b) { return (a >> 1) + (b >> 1) + (a & b & 1); }

inline I16x8 Abs(I16x8 v) { return Select(Bits<I16x8>(v < 0), -v, v); }

inline I16x8 PaethLanes(I16x8 a, I16x8 b, I16x8 c) {
    const I16x8 pa = Abs(b - c), pb = Abs(a - c), pc = Abs(a + b - c - c);
    const I16x8 takeA = (pa <= pb) & (pa <= pc);
    return Select(takeA, a, Select(Bits<I16x8>(pb <= pc), b, c));
}

// The Paeth predictor of sixteen bytes, worked out in sixteen bits: the even bytes and the odd
// ones apart.
inline U8x16 Paeth(U8x16 a, U8x16 b, U8x16 c) {
    U16x8 wa, wb, wc;
    std::memcpy(&wa, &a, sizeof a);
    std::memcpy(&wb, &b, sizeof b);
    std::memcpy(&wc, &c, sizeof c);
    const auto lanes = [](U16x8 w) { return Bits<I16x8>(w & 0xFF); };
    const auto high = [](U16x8 w) { return Bits<I16x8>(w >> 8); };
    const auto even = Bits<U16x8>(PaethLanes(lanes(wa), lanes(wb), lanes(wc)));
    const auto odd = Bits<U16x8>(PaethLanes(high(wa), high(wb), high(wc)));
    const U16x8 both = even | Bits<U16x8>(odd << 8);
    U8x16 out;
    std::memcpy(&out, &both, sizeof out);
    return out;
}

// Sums of byte magnitudes, in sixteen-bit lanes emptied into 64 bits before they can overflow.
struct LaneSum {
    U16x8 lanes{};
    unsigned blocks = 0;
    uint64_t total = 0;

    void Add(U8x16 m) {
        U16x8 w;
        std::memcpy(&w, &m, sizeof w);
        lanes += (w & 0xFF) + (w >> 8);
        if (++blocks == 128) {  // 128 blocks add at most 2 x 128 x 128 to a lane
            Empty();
        }
    }
    uint64_t Total() {
        Empty();
        return total;
    }

private:
    void Empty() {
        for (size_t i = 0; i < 8; ++i) {
            total += lanes[i];
        }
        lanes = U16x8{};
        blocks = 0;
    }
};

}  // namespace detail

// The sums of magnitudes each filter leaves of the row `cur` (n bytes) under `up`.
inline std::array<uint64_t, 5> FilterCosts(const uint8_t* cur, const uint8_t* up, size_t n,
                                           size_t bpp) {
    using namespace detail;
    const size_t head = std::min(bpp, n);
    uint64_t none = 0, sub = 0, upSum = 0, average = 0, paeth = 0;
    for (size_t i = 0; i < head; ++i) {
        none += Cost(cur[i]);
        sub += Cost(cur[i]);
        upSum += Cost(static_cast<uint8_t>(cur[i] - up[i]));
        average += Cost(static_cast<uint8_t>(cur[i] - (up[i] >> 1)));
        paeth += Cost(static_cast<uint8_t>(cur[i] - up[i]));  // with nothing left, Paeth is Up
    }
    LaneSum vNone, vSub, vUp, vAverage, vPaeth;
    size_t i = head;
    for (; i + kLanes <= n; i += kLanes) {
        const U8x16 x = Load(cur + i), a = Load(cur + i - bpp), b = Load(up + i),
                    c = Load(up + i - bpp);
        vNone.Add(Magnitude(x));
        vSub.Add(Magnitude(x - a));
        vUp.Add(Magnitude(x - b));
        vAverage.Add(Magnitude(x - Average(a, b)));
        vPaeth.Add(Magnitude(x - detail::Paeth(a, b, c)));
    }
    for (; i < n; ++i) {
        const uint8_t a = cur[i - bpp], b = up[i], c = up[i - bpp];
        none += Cost(cur[i]);
        sub += Cost(static_cast<uint8_t>(cur[i] - a));
        upSum += Cost(static_cast<uint8_t>(cur[i] - b));
        average += Cost(static_cast<uint8_t>(cur[i] - ((a + b) >> 1)));
        paeth += Cost(static_cast<uint8_t>(cur[i] - PaethPredictor(a, b, c)));
    }
    std::array<uint64_t, 5> sums{};
    sums[kNone] = none + vNone.Total();
    sums[kSub] = sub + vSub.Total();
    sums[kUp] = upSum + vUp.Total();
    sums[kAverage] = average + vAverage.Total();
    sums[kPaeth] = paeth + vPaeth.Total();
    return sums;
}

// The row `cur` (n bytes, under `up`) filtered with `filter` into `out`.
inline void ApplyFilter(int filter, const uint8_t* cur, const uint8_t* up, size_t n, size_t bpp,
                        uint8_t* out) {
    using namespace detail;
    const size_t head = std::min(bpp, n);
    switch (filter) {
        case kSub:
            std::memcpy(out, cur, head);
            for (size_t i = head; i < n; ++i) {
                out[i] = static_cast<uint8_t>(cur[i] - cur[i - bpp]);
            }
            break;
        case kUp:
            for (size_t i = 0; i < n; ++i) {
                out[i] = static_cast<uint8_t>(cur[i] - up[i]);
            }
            break;
        case kAverage:
            for (size_t i = 0; i < head; ++i) {
                out[i] = static_cast<uint8_t>(cur[i] - (up[i] >> 1));
            }
            for (size_t i = head; i < n; ++i) {
                out[i] = static_cast<uint8_t>(cur[i] - ((cur[i - bpp] + up[i]) >> 1));
            }
            break;
        case kPaeth: {
            for (size_t i = 0; i < head; ++i) {
                out[i] = static_cast<uint8_t>(cur[i] - up[i]);
            }
            size_t i = head;
            for (; i + kLanes <= n; i += kLanes) {
                const U8x16 v = Load(cur + i) - detail::Paeth(Load(cur + i - bpp), Load(up + i),
                                                              Load(up + i - bpp));
                std::memcpy(out + i, &v, sizeof v);
            }
            for (; i < n; ++i) {
                out[i] =
                    static_cast<uint8_t>(cur[i] - PaethPredictor(cur[i - bpp], up[i], up[i - bpp]));
            }
            break;
        }
        default:
            std::memcpy(out, cur, n);
            break;
    }
}

// Filters the chunky row `cur` (under `up`, zeros above the first) into `to`, rowBytes + 1
// bytes: true colour with the filter that leaves the smallest sum of magnitudes (the usual
// choice, as libpng makes it; the first of equal ones).
inline void FilterRow(const RowFilter& form, const uint8_t* cur, const uint8_t* up, bool first,
                      uint8_t* to) {
    const size_t n = form.rowBytes;
    if (!form.adaptive) {
        // Indices are no quantities to predict, but a row much like the one above (flat
        // areas, drawings) is mostly zeros after Up, which deflate takes almost for free.
        size_t same = 0;
        for (size_t i = 0; i < n; ++i) {
            same += cur[i] == up[i] ? 1 : 0;
        }
        to[0] = !first && same * 4 >= n * 3 ? kUp : kNone;
        ApplyFilter(to[0], cur, up, n, 1, to + 1);
        return;
    }
    const std::array<uint64_t, 5> sums = FilterCosts(cur, up, n, form.bytesPerPixel);
    int chosen = kNone;
    for (int f = kSub; f <= kPaeth; ++f) {
        if (sums[f] < sums[chosen]) {
            chosen = f;
        }
    }
    to[0] = static_cast<uint8_t>(chosen);
    ApplyFilter(chosen, cur, up, n, form.bytesPerPixel, to + 1);
}

}  // namespace pcxkit::png
