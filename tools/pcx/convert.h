// The steps the conversions from PCX share: reading the input and its pages, checking each
// picture, choosing the output's form, and walking the rows into it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codec/pcx_decoder.h"
#include "tools/pcx/commands.h"
#include "tools/pcx/files.h"
#include "tools/pcx/picture.h"
#include "tools/pcx/row_sink.h"

namespace pcxtool {

std::unique_ptr<RowSink> MakePngSink(const Options& options);
std::unique_ptr<RowSink> MakePnmSink(const Options& options);

// Makes a new sink for each page converted.
using SinkMaker = std::function<std::unique_ptr<RowSink>()>;

// Names the output of one page from the extension its sink plans.
using OutputNamer = std::function<std::string(size_t page, size_t pages, const char* extension)>;

// Converts the pages of one input that the options select, each through a new sink. Reports
// every problem; returns the exit status.
int ConvertInput(const std::string& in, const Options& options, const SinkMaker& makeSink,
                 const OutputNamer& outName);

// The same for an input already in memory.
int ConvertLoaded(const std::string& in, const PcxInput& input, const Options& options,
                  const SinkMaker& makeSink, const OutputNamer& outName);

// Whether one of the outputs is the command's input `in` or one of options.inputs (the same file,
// whatever names lead to it): then says so in one line naming both and returns true, and the
// caller writes nothing of its conversion.
bool RefuseInputAsOutput(const std::string& in, const std::vector<std::string>& outputs,
                         const Options& options);

// Opens the output; on failure reports it and returns false.
bool OpenOutput(const std::string& out, Output& output);

// Reports that out could not be written and drops it; returns the exit status.
int WriteFailed(const std::string& out, Output& output, const std::string& why);

}  // namespace pcxtool
