// Writing a picture's rows into a sink: one after another, or, for a large picture and a sink
// that encodes rows apart, on several threads at once.
#pragma once

#include <span>
#include <vector>

#include "codec/pcx_decoder.h"
#include "tools/pcx/row_sink.h"

namespace pcxtool {

// Decodes every row of the picture in `file` into the sink; a `damaged` picture's rows go as
// RGBA, with the pixels its data do not hold transparent. With `extent`, says how far the rows
// reached into the data, as the row reader's Extent() after the last row. False when writing
// failed: the sink's Error() says why.
bool WriteRows(std::span<const uint8_t> file, const pcxkit::PcxPicture& picture, bool damaged,
               RowSink& sink, pcxkit::rle::StreamExtent* extent = nullptr);

// Called as soon as a picture's size is known: the threads that a large one's rows will take
// are made meanwhile.
void PrepareRows(const pcxkit::PcxPicture& picture);

// Places from which a run-length stream can be decoded, about every `spacing` bytes, the first
// at its start, and the positions the whole stream covers; the stretches between them are
// measured on up to `threads` threads.
struct StreamMap {
    std::vector<pcxkit::rle::StreamPoint> points;
    uint64_t covered = 0;
};
StreamMap MapStream(std::span<const uint8_t> data, size_t spacing, unsigned threads);

// Tests and fuzzing: from now on outputs of at least this many bytes of rows are made on
// several threads (4 MB unless changed), so small pictures take that way too.
void ParallelRowsFrom(size_t bytes);

}  // namespace pcxtool
