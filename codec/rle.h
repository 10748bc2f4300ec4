// The project's one PCX run-length codec: emitting a run, encoding a segment, decoding runs into
// a line with the cutting rules, and the conversions between plane segments and one byte per
// pixel. The reader, the writer and the command-line tool all go through these.
//
// A byte 0C0h..0FFh is a count byte (count = byte - 0C0h, 0..63) followed by the value it repeats;
// any other byte stands for itself.
#pragma once

#include <algorithm>
#include <bit>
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

// Photographic pictures are mostly literal bytes with a count byte every few bytes, which a
// byte-at-a-time loop pays for in mispredicted branches and in each step waiting for the byte
// that tells where the next one starts. The block loop instead takes 64 input bytes at a time,
// finds every count byte among them at once from the bits of the bytes (a byte 0C0h or more that
// does not follow a count byte is one), and then copies the literals between them and stores the
// runs with fixed-size stores. Those stores reach up to kScratch bytes past the run or literals
// they carry; later bytes of the same line overwrite that scratch, so the block loop only runs
// while it stays below the line's limit, and leaves every step it cannot take that way to the
// byte loops.
constexpr std::size_t kBlock = 64;                       // input bytes examined at once
constexpr std::size_t kScratch = 16;                     // width of one literal or run store
constexpr std::size_t kBlockWindow = kBlock + kScratch;  // window bytes a block step may read
constexpr uint64_t kTopBits = 0x8080808080808080ull;
constexpr uint64_t kGatherTopBits = 0x0102040810204080ull;  // bit 8k to bit 56 + k
constexpr uint64_t kEvenBits = 0x5555555555555555ull;

// Bit k is set where byte k of the block is 0C0h or more.
inline uint64_t HighBytes(const uint8_t* block) {
    uint64_t mask = 0;
    if constexpr (std::endian::native != std::endian::little) {
        for (std::size_t k = 0; k < kBlock; ++k) {
            mask |= uint64_t{IsCountByte(block[k])} << k;
        }
        return mask;
    }
    for (std::size_t w = 0; w < kBlock / sizeof(uint64_t); ++w) {
        uint64_t word;
        std::memcpy(&word, block + w * sizeof word, sizeof word);
        const uint64_t lanes = word & (word << 1) & kTopBits;  // both top bits set
        mask |= (((lanes >> 7) * kGatherTopBits) >> 56) << (w * sizeof word);
    }
    return mask;
}

// The count bytes among the high bytes of a block that starts at a run boundary: in a stretch of
// consecutive high bytes the first is a count byte, the next its value, and so on alternately.
// Adding the odd-placed stretch starts to the mask carries through each stretch, which tells the
// stretches starting on odd bits from those starting on even bits in one step.
inline uint64_t CountBytes(uint64_t high) {
    const uint64_t follows = high << 1;
    const uint64_t oddStarts = high & ~kEvenBits & ~follows;
    const uint64_t evenStarted = oddStarts + high;
    const uint64_t values = (kEvenBits ^ (evenStarted << 1)) & follows;
    return high & ~values;
}

// Copies `count` bytes in kScratch-wide pieces (the last piece reads and writes past count).
inline void CopyWide(uint8_t* to, const uint8_t* from, std::size_t count) {
    std::size_t i = 0;
    do {
        std::memcpy(to + i, from + i, kScratch);
        i += kScratch;
    } while (i < count);
}

inline void FillWide(uint8_t* to, uint8_t value, std::size_t count) {
    if (count <= kScratch) {
        std::memset(to, value, kScratch);
    } else {
        std::memset(to, value, count);
    }
}

// Decodes whole blocks from [p, e) into out while every store stays below `limit`. Each block
// starts at a run boundary and ends just after its last run (one byte past the block when that
// run's value is the next block's first byte). Stops at the first step that would reach the
// limit, with p and n at that step.
inline const uint8_t* DecodeBlocks(const uint8_t* p, const uint8_t* e, uint8_t* out, std::size_t& n,
                                   std::size_t limit) {
    std::size_t pos = n;
    while (static_cast<std::size_t>(e - p) >= kBlockWindow) {
        uint64_t counts = CountBytes(HighBytes(p));
        std::size_t i = 0;  // first byte of the block not yet decoded
        while (counts != 0) {
            const auto k = static_cast<std::size_t>(std::countr_zero(counts));
            const std::size_t literals = k - i;
            const std::size_t count = p[k] & kCountMask;
            if (pos + literals + count + kScratch > limit) {
                n = pos;
                return p + i;
            }
            CopyWide(out + pos, p + i, literals);  // no literals: scratch only
            pos += literals;
            FillWide(out + pos, p[k + 1], count);  // a count of 0 stores scratch only
            pos += count;
            i = k + 2;
            counts &= counts - 1;
        }
        if (i < kBlock) {
            const std::size_t literals = kBlock - i;
            if (pos + literals + kScratch > limit) {
                n = pos;
                return p + i;
            }
            CopyWide(out + pos, p + i, literals);
            pos += literals;
            i = kBlock;
        }
        p += i;
    }
    n = pos;
    return p;
}

}  // namespace detail

// What is left of a run that reached past the end of a line, for a decoder that reads the data
// as one byte sequence and carries runs on into the next line.
struct RunCarry {
    std::size_t count = 0;
    uint8_t value = 0;
};

namespace detail {

// Cuts a run at the line's target; with a carry the rest is kept for the next line, without
// one it is dropped.
inline std::size_t CutRun(std::size_t count, uint8_t value, std::size_t room, RunCarry* carry) {
    if (count <= room) {
        return count;
    }
    if (carry) {
        carry->count = count - room;
        carry->value = value;
    }
    return room;
}

// Decodes from [p, e) while a whole run lies in the window, with every position below `size`
// stored: the common case, where the line is as long as the data it is decoded from.
inline const uint8_t* DecodeWindow(const uint8_t* p, const uint8_t* e, uint8_t* out, std::size_t& n,
                                   std::size_t target, RunCarry* carry = nullptr) {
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
        const std::size_t count = CutRun(b & kCountMask, p[1], target - pos, carry);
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
        // Only positions below the line's size are stored, and in the clipped case they all
        // lie below the target, so the block loop may run up to the nearer of the two.
        const std::size_t limit = clipped ? size : target;
        if (n + detail::kBlockWindow <= limit) {
            src.cur = detail::DecodeBlocks(src.cur, src.end, out, n, limit);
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

// Decodes one line of a picture whose data are one sequence of bytes: a run that reaches past
// the line's end goes on at the start of the next line through `carry`, as many writers produce
// and every reader of the format outside the toolkit expects. The whole line is stored; positions
// the data no longer cover are set to zero. Returns the positions the data covered.
template <typename Source>
std::size_t DecodeStreamLine(Source& src, std::span<uint8_t> line, RunCarry& carry) {
    uint8_t* const out = line.data();
    const std::size_t size = line.size();
    std::size_t n = 0;
    if (carry.count != 0) {
        n = carry.count < size ? carry.count : size;
        detail::Fill(out, n, carry.value);
        carry.count -= n;
    }
    while (n < size) {
        if (src.cur == src.end && !src.Refill()) {
            std::memset(out + n, 0, size - n);
            return n;
        }
        if (n + detail::kBlockWindow <= size) {
            src.cur = detail::DecodeBlocks(src.cur, src.end, out, n, size);
        }
        src.cur = detail::DecodeWindow(src.cur, src.end, out, n, size, &carry);
        if (n < size && src.cur + 1 == src.end && IsCountByte(*src.cur)) {
            const std::size_t whole = *src.cur++ & kCountMask;
            const bool had = src.cur != src.end || src.Refill();
            const uint8_t value = had ? *src.cur++ : 0;
            if (!had) {
                continue;  // a count byte without its value covers nothing
            }
            const std::size_t count = detail::CutRun(whole, value, size - n, &carry);
            detail::Fill(out + n, count, value);
            n += count;
        }
    }
    return n;
}

// How far a run-length stream reaches: the bytes it takes to cover `positions` positions (or
// all of data when it covers fewer) and the positions covered, at most `positions`.
struct StreamExtent {
    std::size_t bytes = 0;
    uint64_t positions = 0;
};

namespace detail {

// The positions a block of kBlock bytes that starts at a run boundary covers, and in `taken` the
// bytes its runs take: kBlock, or one more when its last byte is a count byte, whose value lies
// past it. Each count byte and its value make one run; every other byte is one position.
inline uint64_t BlockPositions(const uint8_t* block, std::size_t& taken) {
    uint64_t counts = CountBytes(HighBytes(block));
    taken = kBlock + static_cast<std::size_t>(counts >> (kBlock - 1));
    uint64_t n = taken - 2 * static_cast<std::size_t>(std::popcount(counts));
    for (; counts != 0; counts &= counts - 1) {
        n += block[std::countr_zero(counts)] & kCountMask;
    }
    return n;
}

// Goes over whole blocks of [p, e) from a run boundary while the positions they cover keep n
// below `limit`: a block that would reach it is left to a byte loop, which stops at the very
// run that reaches it (later runs of the block may cover nothing and must not be taken).
inline const uint8_t* CountBlocks(const uint8_t* p, const uint8_t* e, uint64_t& n, uint64_t limit) {
    while (static_cast<std::size_t>(e - p) > kBlock) {  // the value of a last count byte too
        std::size_t taken;
        const uint64_t got = BlockPositions(p, taken);
        if (got >= limit - n) {
            break;
        }
        n += got;
        p += taken;
    }
    return p;
}

// Goes over the runs of [p, e) from a run boundary until they cover `limit` positions (n counts
// them, and may end past the limit) or the data end; with `carry`, what the run that reaches
// past the limit covers beyond it is kept there, as a line decoder would carry it on.
inline const uint8_t* CoverRuns(const uint8_t* p, const uint8_t* e, uint64_t& n, uint64_t limit,
                                RunCarry* carry) {
    p = CountBlocks(p, e, n, limit);
    while (n < limit && p < e) {
        const uint8_t b = *p;
        if (!IsCountByte(b)) {
            ++n;
            ++p;
        } else if (p + 1 == e) {
            ++p;  // a count byte without its value covers nothing
        } else {
            const uint64_t run = b & kCountMask;
            if (carry && run > limit - n) {
                carry->count = static_cast<std::size_t>(n + run - limit);
                carry->value = p[1];
            }
            n += run;
            p += 2;
        }
    }
    return p;
}

}  // namespace detail

inline StreamExtent MeasureStream(std::span<const uint8_t> data, uint64_t positions) {
    uint64_t n = 0;
    const uint8_t* p =
        detail::CoverRuns(data.data(), data.data() + data.size(), n, positions, nullptr);
    return {static_cast<std::size_t>(p - data.data()), n < positions ? n : positions};
}

// ---------------------------------------------------------------------------------------------
// Entering a stream in the middle, so that parts of it can be measured and decoded on threads of
// their own. Whether a byte 0C0h or more is a count byte or a run's value can only be told from
// the bytes before it, but a byte below 0C0h ends a run either way (as a literal or as a value),
// so a run begins right after it.

// A place where a run begins: its offset in the data and the positions the runs before it cover.
struct StreamPoint {
    std::size_t byte = 0;
    uint64_t position = 0;
};

// The first offset in [from, until] (until at most data.size()) where a run begins for certain:
// 0, or just after a byte below 0C0h; `until` + 1 when there is none.
inline std::size_t RunStartIn(std::span<const uint8_t> data, std::size_t from, std::size_t until) {
    if (from == 0) {
        return 0;
    }
    for (std::size_t i = from; i <= until; ++i) {
        if (!IsCountByte(data[i - 1])) {
            return i;
        }
    }
    return until + 1;
}

// From `from`, a place where a run begins, goes over the runs up to the first place at or after
// `until` where one begins for certain, or to the end of the data: returns that place (as bytes
// from the start of the data) and the positions the runs on the way cover. Places found so from
// places near every multiple of some spacing divide a stream into stretches that can be
// measured on threads of their own.
inline StreamExtent CoverToRunStart(std::span<const uint8_t> data, std::size_t from,
                                    std::size_t until) {
    const uint8_t* const b = data.data();
    const uint8_t* const e = b + data.size();
    const uint8_t* const target = b + (until < data.size() ? until : data.size());
    const uint8_t* p = b + from;
    uint64_t n = 0;
    // Blocks that end before the target, where the places that begin runs for certain start to
    // matter, with the value of a last count byte.
    while (target - p > static_cast<std::ptrdiff_t>(detail::kBlock)) {
        std::size_t taken;
        n += detail::BlockPositions(p, taken);
        p += taken;
    }
    while (p < e && (p < target || (p != b && IsCountByte(p[-1])))) {
        if (!IsCountByte(*p)) {
            ++n;
            ++p;
        } else if (p + 1 == e) {
            ++p;  // a count byte without its value covers nothing
        } else {
            n += *p & kCountMask;
            p += 2;
        }
    }
    return {static_cast<std::size_t>(p - b), n};
}

// The positions that the runs of `data`, which begins at a run boundary, cover; a count byte at
// its very end, without its value, covers nothing.
inline uint64_t CoveredPositions(std::span<const uint8_t> data) {
    return MeasureStream(data, UINT64_MAX).positions;
}

// Goes over `count` positions from a run boundary as DecodeStreamLine would decode them; the
// rest of a run that reaches past them is left in `carry` (which must be empty). Returns the
// positions gone over: fewer than count when the data run out first.
inline uint64_t SkipPositions(SpanSource& src, uint64_t count, RunCarry& carry) {
    uint64_t n = 0;
    src.cur = detail::CoverRuns(src.cur, src.end, n, count, &carry);
    return n < count ? n : count;
}

// The last of `points` (ascending, the first at the start of the data) from which `position`
// can be reached: the last at or before it.
inline const StreamPoint& PointBefore(std::span<const StreamPoint> points, uint64_t position) {
    return *(std::partition_point(points.begin() + 1, points.end(),
                                  [&](const StreamPoint& p) { return p.position <= position; }) -
             1);
}

// MeasureStream(data, positions) from the points of the whole data and the positions they all
// cover: only the stretch in which the positions are reached is gone over again.
inline StreamExtent ExtentFrom(std::span<const uint8_t> data, std::span<const StreamPoint> points,
                               uint64_t covered, uint64_t positions) {
    if (covered < positions) {
        return {data.size(), covered};
    }
    // The last point before the positions are reached: measuring stops at the run that reaches
    // them, and runs covering nothing may follow it before the next point.
    const StreamPoint& from =
        *(std::partition_point(points.begin() + 1, points.end(),
                               [&](const StreamPoint& p) { return p.position < positions; }) -
          1);
    const StreamExtent rest = MeasureStream(data.subspan(from.byte), positions - from.position);
    return {from.byte + rest.bytes, positions};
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

// One row of colour indices, one a byte, to `planes` plane segments of bytesPerLine bytes each
// (plane k at k * bytesPerLine, bit k of a pixel in plane k, the leftmost pixel in the top bit),
// as the encoder writes a picture of bit planes. Every byte of dst is written: bits past the
// last pixel are 0. bytesPerLine must be at least (pixels.size() + 7) / 8.
void PixelsToPlanes(std::span<const uint8_t> pixels, int planes, std::size_t bytesPerLine,
                    uint8_t* dst);

// A row of pixels of `bits` bits (1, 2 or 4) packed into bytes, the leftmost in the top bits, as
// PCX lines of one plane and PNG rows hold them, to one byte a pixel: dst.size() pixels.
inline void PackedBitsToPixels(const uint8_t* packed, int bits, std::span<uint8_t> dst) {
    const int perByte = 8 / bits;
    const auto mask = static_cast<uint8_t>((1 << bits) - 1);
    for (std::size_t x = 0; x < dst.size(); ++x) {
        const int shift = 8 - bits * (static_cast<int>(x % perByte) + 1);
        dst[x] = static_cast<uint8_t>((packed[x / perByte] >> shift) & mask);
    }
}

}  // namespace pcxkit::rle
