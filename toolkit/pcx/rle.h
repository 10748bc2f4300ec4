// The project's one PCX run-length codec: emitting a run, encoding a segment, decoding runs into
// a line with the cutting rules, and the conversions between plane segments and one byte per
// pixel. The reader, the writer and the command-line tool all go through these.
//
// A byte 0C0h..0FFh is a count byte (count = byte - 0C0h, 0..63) followed by the value it repeats;
// any other byte stands for itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

namespace pcxkit::rle {

constexpr uint8_t kCountFlag = 0xC0;
constexpr uint8_t kCountMask = 0x3F;
constexpr int kMaxRun = 63;
constexpr std::size_t kMaxRunBytes = 2;  // a run is written as one or two bytes

constexpr bool IsCountByte(uint8_t b) { return (b & kCountFlag) == kCountFlag; }

// The most bytes EncodeSegment can produce for a segment of n bytes.
constexpr std::size_t MaxEncodedSize(std::size_t n) { return 2 * n; }

// Writes one run of `count` copies of `value` into out and returns the bytes written: none for
// count 0, the value alone for a single value below 0C0h, else 0C0h + count and the value.
// A count outside 0..63 cannot be written as one run: nothing is written and 0 returned.
inline int EmitRun(uint8_t value, int count, uint8_t out[kMaxRunBytes]) {
    if (count <= 0 || count > kMaxRun) {
        return 0;
    }
    if (count == 1 && !IsCountByte(value)) {
        out[0] = value;
        return 1;
    }
    out[0] = static_cast<uint8_t>(kCountFlag + count);
    out[1] = value;
    return 2;
}

// Encodes one segment (a plane segment or a packed line) into out, which must hold at least
// MaxEncodedSize(segment.size()) bytes; runs are at most 63 long and never continue into the
// next segment. Returns the bytes written, or 0 when out is too small (nothing usable written).
std::size_t EncodeSegment(std::span<const uint8_t> segment, std::span<uint8_t> out);
// The same, appending to a growing buffer.
void EncodeSegment(std::span<const uint8_t> segment, std::vector<uint8_t>& out);

// ---------------------------------------------------------------------------------------------
// Decoding. A source hands out its unread bytes as the window [cur, end); Refill() replaces an
// exhausted window with the next block and returns false once the data have run out. From then
// on the decoder supplies zeros, so every line is still produced and decoding always ends (even
// when the last bytes were nothing but count bytes of 0).

// A source over one contiguous buffer.
struct SpanSource {
    const uint8_t* cur = nullptr;
    const uint8_t* end = nullptr;

    SpanSource() = default;
    explicit SpanSource(std::span<const uint8_t> data)
        : cur(data.data()), end(data.data() + data.size()) {}
    bool Refill() { return false; }
    std::size_t Remaining() const { return static_cast<std::size_t>(end - cur); }
};

// A source refilled through fill(buffer, capacity) -> bytes read (0 at the end of the data), as
// the reader reads its file through one 1024-byte buffer. The buffer carries over from line to
// line; nothing is read until the first byte is wanted.
template <typename Fill>
class RefillSource {
public:
    const uint8_t* cur;
    const uint8_t* end;

    RefillSource(uint8_t* buffer, std::size_t capacity, Fill fill)
        : cur(buffer), end(buffer), buffer_(buffer), capacity_(capacity), fill_(std::move(fill)) {}

    bool Refill() {
        const std::size_t got = fill_(buffer_, capacity_);
        cur = buffer_;
        end = buffer_ + (got < capacity_ ? got : capacity_);
        return got != 0;
    }

private:
    uint8_t* buffer_;
    std::size_t capacity_;
    Fill fill_;
};

namespace detail {

constexpr std::size_t kShortRun = 8;  // runs this short are stored byte by byte, not by memset

inline void Fill(uint8_t* at, std::size_t count, uint8_t value) {
    if (count <= kShortRun) {
        for (std::size_t i = 0; i < count; ++i) {
            at[i] = value;
        }
    } else {
        std::memset(at, value, count);
    }
}

// Stores `count` copies of value from position n, skipping positions at or past size.
inline void StoreRun(uint8_t* line, std::size_t size, std::size_t n, std::size_t count,
                     uint8_t value) {
    if (n >= size) {
        return;
    }
    Fill(line + n, (count > size - n) ? size - n : count, value);
}

// Next byte of the source, or 0 once its data have run out.
template <typename Source>
inline uint8_t NextByte(Source& src) {
    if (src.cur == src.end && !src.Refill()) {
        return 0;
    }
    return *src.cur++;
}

// Decodes from [p, e) while a whole run lies in the window, with every position below `size`
// stored: the common case, where the line is as long as the data it is decoded from.
inline const uint8_t* DecodeWindow(const uint8_t* p, const uint8_t* e, uint8_t* out,
                                   std::size_t& n, std::size_t target) {
    std::size_t pos = n;
    while (pos < target && p < e) {
        const uint8_t b = *p;
        if (!IsCountByte(b)) {
            out[pos++] = b;
            ++p;
            continue;
        }
        if (p + 1 == e) {
            break;  // the value lies in the next block
        }
        std::size_t count = b & kCountMask;
        if (count > target - pos) {
            count = target - pos;
        }
        if (count == 1) {
            out[pos] = p[1];  // photographic pictures are mostly single high bytes
        } else {
            std::memset(out + pos, p[1], count);
        }
        pos += count;
        p += 2;
    }
    n = pos;
    return p;
}

// The same where the target runs past the line: positions at or past size are not stored.
inline const uint8_t* DecodeWindowClipped(const uint8_t* p, const uint8_t* e, uint8_t* out,
                                          std::size_t size, std::size_t& n, std::size_t target) {
    while (n < target && p < e) {
        const uint8_t b = *p;
        if (!IsCountByte(b)) {
            if (n < size) {
                out[n] = b;
            }
            ++n;
            ++p;
            continue;
        }
        if (p + 1 == e) {
            break;
        }
        std::size_t count = b & kCountMask;
        if (count > target - n) {
            count = target - n;
        }
        StoreRun(out, size, n, count, p[1]);
        n += count;
        p += 2;
    }
    return p;
}

}  // namespace detail

// Decodes one scan line: runs are consumed until `target` positions have been covered (the
// line's length in the file); only positions below line.size() are stored, so the target may be
// longer than the line. A count of 0 consumes its value and stores nothing; a run past the
// target is cut there and the rest of its count dropped, so the next line starts with the byte
// after the run's value. Positions that the data no longer cover are set to zero.
template <typename Source>
void DecodeLine(Source& src, std::span<uint8_t> line, std::size_t target) {
    uint8_t* const out = line.data();
    const std::size_t size = line.size();
    const bool clipped = target > size;
    std::size_t n = 0;
    while (n < target) {
        if (src.cur == src.end && !src.Refill()) {
            // Out of data: the rest of the line reads as zeros.
            if (n < size) {
                std::memset(out + n, 0, (clipped ? size : target) - n);
            }
            return;
        }
        src.cur = clipped ? detail::DecodeWindowClipped(src.cur, src.end, out, size, n, target)
                          : detail::DecodeWindow(src.cur, src.end, out, n, target);
        if (n < target && src.cur + 1 == src.end && IsCountByte(*src.cur)) {
            // A count byte at the end of the block: take its value from the next one.
            std::size_t count = *src.cur++ & kCountMask;
            const uint8_t value = detail::NextByte(src);
            if (count > target - n) {
                count = target - n;
            }
            detail::StoreRun(out, size, n, count, value);
            n += count;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Plane conversions. Bytes outside either span read as 0 and are not written.

// One 16-colour row of plane segments (plane k at k * bytesPerLine, up to four planes; a plane
// the row does not have reads as 0) to one byte per pixel: pixel 8i + j of dst takes bit 7 - j
// of byte i of each plane, plane 0 as the least significant bit.
void PlanarToPacked(std::span<const uint8_t> src, int bytesPerLine, std::span<uint8_t> dst);

// One 256-colour row to four plane segments of dst.size() / 4 bytes each, keeping the colour
// index div 16 (bit 4 + j of a pixel goes to plane j). Only bits are set, so dst must be zero
// beforehand; pixels beyond 8 * (dst.size() / 4) are dropped.
void PackedToPlanar(std::span<const uint8_t> src, std::span<uint8_t> dst);

}  // namespace pcxkit::rle
