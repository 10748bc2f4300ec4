// The steps the conversions share: opening a PCX input and walking its rows into an output.
#pragma once

#include <functional>
#include <string>

#include "tools/pcx/files.h"
#include "tools/pcx/picture.h"

namespace pcxtool {

// Reads and checks a PCX input; on failure reports it and returns false.
bool LoadPicture(const std::string& in, Picture& picture);

// Opens the output; on failure reports it and returns false.
bool OpenOutput(const std::string& out, Output& output);

// Decodes every row and hands it to write (false stops with a write error). A file whose data
// end early is reported as bad and the output dropped. Returns the exit status, having
// committed the output on success.
int ConvertRows(const std::string& in, const Picture& picture, const std::string& out,
                Output& output, const std::function<bool(const uint8_t* row)>& write);

// Reports a failed write of out and drops it.
int WriteFailed(const std::string& out, Output& output);

}  // namespace pcxtool
