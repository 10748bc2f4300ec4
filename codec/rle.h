// The project's one PCX run-length codec for a line: emitting a run, encoding a segment, and
// decoding runs into a line with the format's cutting rules. The reader, the writer, the viewer
// and the command-line tool all go through these. Measuring a stream and entering it in the
// middle is rle_stream.h; converting between planes and pixels is planes.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "codec/rle_runs.h"

namespace pcxkit::rle {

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

// Encodes one segment (a plane segment, or a line of one plane) into out, which must hold at
// least MaxEncodedSize(segment.size()) bytes; runs are at most 63 long and never continue into
// the next segment. Returns the bytes written, or 0 when out is too small (nothing usable
// written).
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
// the reader and the viewer read their files through one 1024-byte buffer. The buffer carries
// over from line to line; nothing is read until the first byte is wanted.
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
    // Only positions below the line's size are stored, and in the clipped case they all lie
    // below the target, so the block loop may run up to the nearer of the two.
    const std::size_t limit = clipped ? size : target;
    std::size_t n = 0;
    while (n < target) {
        if (src.cur == src.end && !src.Refill()) {
            // Out of data: the rest of the line reads as zeros.
            if (n < limit) {
                std::memset(out + n, 0, limit - n);
            }
            return;
        }
        if (n + detail::kBlockWindow <= limit) {
            src.cur = detail::DecodeBlocks(src.cur, src.end, out, n, limit);
        }
        src.cur = clipped ? detail::DecodeWindowClipped(src.cur, src.end, out, size, n, target)
                          : detail::DecodeWindow(src.cur, src.end, out, n, target);
        if (n < target && src.cur + 1 == src.end && IsCountByte(*src.cur)) {
            detail::Run run;
            if (detail::TakeRunAcrossRefill(src, run)) {
                const std::size_t count = detail::CutRun(run.count, run.value, target - n, nullptr);
                detail::StoreRun(out, size, n, count, run.value);
                n += count;
            }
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
            detail::Run run;
            if (detail::TakeRunAcrossRefill(src, run)) {
                const std::size_t count = detail::CutRun(run.count, run.value, size - n, &carry);
                detail::Fill(out + n, count, run.value);
                n += count;
            }
        }
    }
    return n;
}

}  // namespace pcxkit::rle
