// Writing a picture's rows into a sink: one after another, or, for a large picture and a sink
// that encodes rows apart, on several threads at once.
#pragma once

#include "codec/pcx_decoder.h"
#include "tools/pcx/convert.h"

namespace pcxtool {

// Decodes every row of the picture from `rows` (at its first row) into the sink; a `damaged`
// picture's rows go as RGBA, with the pixels its data do not hold transparent. False when
// writing failed: the sink's Error() says why.
bool WriteRows(pcxkit::PcxRowReader& rows, const pcxkit::PcxPicture& picture, bool damaged,
               RowSink& sink);

// Tests and fuzzing: from now on outputs of at least this many bytes of rows are made on
// several threads (4 MB unless changed), so small pictures take that way too.
void ParallelRowsFrom(size_t bytes);

}  // namespace pcxtool
