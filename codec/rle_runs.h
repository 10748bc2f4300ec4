// The steps every run-length loop of the codec is built from: the format's constants, reading
// one run, and taking 64 bytes of data at a time. The line codec (rle.h) and the stream walk
// (rle_stream.h) share them; nothing else needs to include this header.
//
// A byte 0C0h..0FFh is a count byte (count = byte - 0C0h, 0..63) followed by the value it repeats;
// any other byte stands for itself.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pcxkit::rle {

constexpr uint8_t kCountFlag = 0xC0;
constexpr uint8_t kCountMask = 0x3F;
constexpr int kMaxRun = 63;
constexpr std::size_t kMaxRunBytes = 2;  // a run is written as one or two bytes

constexpr bool IsCountByte(uint8_t b) { return (b & kCountFlag) == kCountFlag; }

// What is left of a run that reached past the end of a line, for a decoder that reads the data
// as one byte sequence and carries runs on into the next line.
struct RunCarry {
    std::size_t count = 0;
    uint8_t value = 0;
};

namespace detail {

// One run: the positions it covers and the value it stores there.
struct Run {
    std::size_t count;
    uint8_t value;
};

// The one rule for reading a run, at p, which lies before e: a literal covers one position with
// itself; a count byte covers its count with the byte after it, and a count of 0 covers none.
// Takes the run (p moves past it) and returns true; a count byte that ends the window, its value
// past e, is left where it is and false returned.
inline bool TakeRun(const uint8_t*& p, const uint8_t* e, Run& run) {
    const uint8_t b = *p;
    if (!IsCountByte(b)) {
        run = {1, b};
        ++p;
        return true;
    }
    if (p + 1 == e) {
        return false;
    }
    run = {static_cast<std::size_t>(b & kCountMask), p[1]};
    p += 2;
    return true;
}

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

// Cuts a run at `room` positions; with a carry the rest is kept for the next line, without one
// it is dropped.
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

// Photographic pictures are mostly literal bytes with a count byte every few bytes, which a
// byte-at-a-time loop pays for in mispredicted branches and in each step waiting for the byte
// that tells where the next one starts. The block loops instead take 64 input bytes at a time,
// find every count byte among them at once from the bits of the bytes (a byte 0C0h or more that
// does not follow a count byte is one), and then copy the literals between them and store the
// runs with fixed-size stores, or only add up what the runs cover. The stores reach up to
// kScratch bytes past the run or literals they carry; later bytes of the same line overwrite that
// scratch, so the decoding block loop runs only while its stores stay below the line's limit,
// and leaves every step it cannot take that way to the byte loops.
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

// Decodes from [p, e) while a whole run lies in the window, cutting the run that reaches past
// `target` (and keeping its rest in `carry` when there is one); every position below the target
// is stored: the common case, where the line is as long as the data it is decoded from. Stops
// before a count byte whose value lies past the window.
inline const uint8_t* DecodeWindow(const uint8_t* p, const uint8_t* e, uint8_t* out, std::size_t& n,
                                   std::size_t target, RunCarry* carry = nullptr) {
    std::size_t pos = n;
    Run run;
    while (pos < target && p < e && TakeRun(p, e, run)) {
        if (run.count == 1) {
            out[pos++] = run.value;  // literals and, in photographic pictures, most runs
            continue;
        }
        const std::size_t count = CutRun(run.count, run.value, target - pos, carry);
        std::memset(out + pos, run.value, count);
        pos += count;
    }
    n = pos;
    return p;
}

// The same where the target runs past the line: positions at or past size are not stored.
inline const uint8_t* DecodeWindowClipped(const uint8_t* p, const uint8_t* e, uint8_t* out,
                                          std::size_t size, std::size_t& n, std::size_t target) {
    Run run;
    while (n < target && p < e && TakeRun(p, e, run)) {
        const std::size_t count = CutRun(run.count, run.value, target - n, nullptr);
        StoreRun(out, size, n, count, run.value);
        n += count;
    }
    return p;
}

// The run whose count byte ends the source's window, read by the same rule from the count byte
// and the first byte of the next window; false, with the count byte taken, when the data end
// before its value.
template <typename Source>
inline bool TakeRunAcrossRefill(Source& src, Run& run) {
    uint8_t pair[2] = {*src.cur++, 0};
    if (src.cur == src.end && !src.Refill()) {
        return false;
    }
    pair[1] = *src.cur++;
    const uint8_t* p = pair;
    return TakeRun(p, pair + 2, run);
}

}  // namespace detail
}  // namespace pcxkit::rle
