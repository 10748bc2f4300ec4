/*
 * Splits a segment into runs of equal bytes and writes each through EmitRun; the vector overload
 * makes worst-case room, encodes into it, then trims the excess.
 */
#include "codec/rle.h"

namespace pcxkit::rle {
namespace {

// Walks the segment run by run, handing each run to emit(value, count).
template <typename Emit>
void ForEachRun(std::span<const uint8_t> segment, Emit&& emit) {
    if (segment.empty()) {
        return;
    }
    uint8_t value = segment[0];
    int count = 1;
    for (std::size_t i = 1; i < segment.size(); ++i) {
        const uint8_t b = segment[i];
        if (b == value) {
            // EmitRun writes nothing for a count above 63, so longer runs are split: 130 equal
            // bytes go out as 63, 63 and 4.
            if (count == kMaxRun) {
                emit(value, count);
                count = 1;
            } else {
                ++count;
            }
        } else {
            emit(value, count);
            value = b;
            count = 1;
        }
    }
    // The last run is still pending here, with a count of at least 1.
    emit(value, count);
}

}  // namespace

std::size_t EncodeSegment(std::span<const uint8_t> segment, std::span<uint8_t> out) {
    if (out.size() < MaxEncodedSize(segment.size())) {
        return 0;
    }
    std::size_t written = 0;
    ForEachRun(segment, [&](uint8_t value, int count) {
        written += static_cast<std::size_t>(EmitRun(value, count, out.data() + written));
    });
    return written;
}

void EncodeSegment(std::span<const uint8_t> segment, std::vector<uint8_t>& out) {
    const std::size_t start = out.size();
    // Resizing may move the buffer, so segment must not point into out, and data() is read only
    // afterwards.
    out.resize(start + MaxEncodedSize(segment.size()));
    const std::size_t written =
        EncodeSegment(segment, std::span<uint8_t>(out.data() + start, out.size() - start));
    out.resize(start + written);
}

}  // namespace pcxkit::rle
