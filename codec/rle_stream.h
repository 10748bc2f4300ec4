// Walking a run-length stream without decoding it: measuring how far it reaches, and entering it
// in the middle so that parts of it can be measured and decoded on threads of their own.
//
// Whether a byte 0C0h or more is a count byte or a run's value can only be told from the bytes
// before it, but a byte below 0C0h ends a run either way (as a literal or as a value), so a run
// begins right after it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/rle.h"
#include "codec/rle_runs.h"

namespace pcxkit::rle {

// How far a run-length stream reaches: the bytes it takes to cover `positions` positions (or
// all of data when it covers fewer) and the positions covered, at most `positions`.
struct StreamExtent {
    std::size_t bytes = 0;
    uint64_t positions = 0;
};

// A place where a run begins: its offset in the data and the positions the runs before it cover.
struct StreamPoint {
    std::size_t byte = 0;
    uint64_t position = 0;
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
// past the limit covers beyond it is kept there, as a line decoder would carry it on. A count
// byte at the very end, without its value, covers nothing.
inline const uint8_t* CoverRuns(const uint8_t* p, const uint8_t* e, uint64_t& n, uint64_t limit,
                                RunCarry* carry) {
    p = CountBlocks(p, e, n, limit);
    Run run;
    while (n < limit && p < e) {
        if (!TakeRun(p, e, run)) {
            return e;  // a count byte without its value covers nothing
        }
        if (carry && run.count > limit - n) {
            carry->count = static_cast<std::size_t>(n + run.count - limit);
            carry->value = run.value;
        }
        n += run.count;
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

// The positions that the runs of `data`, which begins at a run boundary, cover; a count byte at
// its very end, without its value, covers nothing.
inline uint64_t CoveredPositions(std::span<const uint8_t> data) {
    return MeasureStream(data, UINT64_MAX).positions;
}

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
    detail::Run run;
    while (p < e && (p < target || (p != b && IsCountByte(p[-1])))) {
        if (!detail::TakeRun(p, e, run)) {
            p = e;  // a count byte without its value covers nothing
            break;
        }
        n += run.count;
    }
    return {static_cast<std::size_t>(p - b), n};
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

}  // namespace pcxkit::rle
