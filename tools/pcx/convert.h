// The steps the conversions share: opening a PCX input and walking its rows into an output.
#pragma once

#include <string>

#include "tools/pcx/files.h"
#include "tools/pcx/picture.h"

namespace pcxtool {

// Where decoded rows go.
class RowSink {
public:
    virtual ~RowSink() = default;
    // One row of colour indices (the picture's width of them); false when writing failed.
    virtual bool Row(const uint8_t* row) = 0;
    // After the last row; false when writing failed.
    virtual bool Finish() { return true; }
    // Why writing failed.
    virtual std::string Error() const = 0;
};

// Reads and checks a PCX input; on failure reports it and returns false.
bool LoadPicture(const std::string& in, Picture& picture);

// Opens the output; on failure reports it and returns false.
bool OpenOutput(const std::string& out, Output& output);

// Decodes every row into the sink and commits the output. A file whose data end early is
// reported as bad and the output dropped, as is one that cannot be written. Returns the exit
// status.
int ConvertRows(const std::string& in, const Picture& picture, const std::string& out,
                Output& output, RowSink& sink);

// Reports that out could not be written and drops it; returns the exit status.
int WriteFailed(const std::string& out, Output& output, const std::string& why);

}  // namespace pcxtool
