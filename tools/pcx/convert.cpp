#include "tools/pcx/convert.h"

#include "tools/pcx/commands.h"

namespace pcxtool {

bool LoadPicture(const std::string& in, Picture& picture) {
    InputBytes bytes;
    std::string error;
    if (!ReadInput(in, bytes, &error) || !OpenPicture(std::move(bytes), picture, &error)) {
        ReportError(InputName(in), error);
        return false;
    }
    return true;
}

bool OpenOutput(const std::string& out, Output& output) {
    std::string error;
    if (!output.Open(out, &error)) {
        ReportError(OutputName(out), error);
        return false;
    }
    return true;
}

int WriteFailed(const std::string& out, Output& output, const std::string& why) {
    output.Abort();
    ReportError(OutputName(out), why);
    return kExitBadFile;
}

int ConvertRows(const std::string& in, const Picture& picture, const std::string& out,
                Output& output, RowSink& sink) {
    RowDecoder rows(picture);
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* row = rows.Next();
        if (rows.RanOut()) {
            output.Abort();
            ReportError(InputName(in), "the picture data end in row " + std::to_string(y + 1) +
                                           " of " + std::to_string(picture.height));
            return kExitBadFile;
        }
        if (!sink.Row(row)) {
            return WriteFailed(out, output, sink.Error());
        }
    }
    if (!sink.Finish()) {
        return WriteFailed(out, output, sink.Error());
    }
    if (picture.bytes.Shrank()) {
        output.Abort();
        ReportError(InputName(in), kInputShrank);
        return kExitBadFile;
    }
    std::string error;
    if (!output.Commit(&error)) {
        ReportError(OutputName(out), error);
        return kExitBadFile;
    }
    return kExitOk;
}

}  // namespace pcxtool
