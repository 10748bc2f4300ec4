// pcx frompng: a PNG or netpbm picture as a PCX file of the smallest kind that holds it exactly
// (or the kind asked for), run-length encoded by the toolkit writer's rules or uncompressed; or
// several of them as the pages of one DCX file.
#include <cerrno>
#include <cstring>

#include "codec/dcx.h"
#include "codec/pcx_encoder.h"
#include "tools/pcx/commands.h"
#include "tools/pcx/convert.h"
#include "tools/pcx/picture.h"
#include "tools/pcx/png_io.h"
#include "tools/pcx/pnm_io.h"

namespace pcxtool {
namespace {

// Reads the input picture; reports and returns false when it is bad or larger than the options
// allow. The encoder needs the whole picture (the smallest kind depends on every pixel), so
// memory grows with the picture; the limit is checked before any pixel is read.
bool ReadPicture(const std::string& in, const Options& options, pcxkit::Image& image) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadInput(in, bytes, &error)) {
        ReportError(InputName(in), error);
        return false;
    }
    const bool ok = LooksLikePnm(bytes) ? ReadPnmImage(bytes, image, &error, options.maxPixels)
                                        : ReadPngImage(bytes, image, &error, options.maxPixels);
    if (!ok) {
        ReportError(InputName(in), error);
    }
    return ok;
}

// The PCX file of one input picture; reports and returns false when it cannot be made.
bool MakePcx(const std::string& in, const Options& options, std::vector<uint8_t>& file) {
    pcxkit::Image image;
    if (!ReadPicture(in, options, image)) {
        return false;
    }
    const pcxkit::Image reduced = pcxkit::Reduced(image);
    const pcxkit::PcxKind* kind = options.kind.empty() ? &pcxkit::SmallestExactKind(reduced)
                                                       : pcxkit::KindByName(options.kind);
    pcxkit::Image fitted;
    std::string error;
    if (!pcxkit::FitToKind(reduced, *kind, fitted, &error)) {
        ReportError(InputName(in), error);
        return false;
    }
    file = pcxkit::EncodePcx(fitted, *kind, !options.uncompressed);
    return true;
}

int WriteWhole(const std::string& out, Output& output,
               const std::vector<std::vector<uint8_t>>& parts) {
    for (const std::vector<uint8_t>& part : parts) {
        if (!output.Write(part.data(), part.size())) {
            return WriteFailed(out, output, std::string("writing failed: ") + std::strerror(errno));
        }
    }
    std::string error;
    if (!output.Commit(&error)) {
        ReportError(OutputName(out), error);
        return kExitBadFile;
    }
    return kExitOk;
}

}  // namespace

int RunFromPng(const std::string& in, const std::string& out, const Options& options) {
    // The output is checked before the picture is read.
    Output output;
    if (!OpenOutput(out, output)) {
        return kExitBadFile;
    }
    std::vector<uint8_t> file;
    if (!MakePcx(in, options, file)) {
        output.Abort();
        return kExitBadFile;
    }
    return WriteWhole(out, output, {file});
}

int RunFromPngToDcx(const std::vector<std::string>& inputs, const std::string& out,
                    const Options& options) {
    if (inputs.size() > pcxkit::kDcxMaxPages) {
        ReportError(OutputName(out),
                    "a DCX file holds at most 1023 pages, not " + std::to_string(inputs.size()));
        return kExitBadFile;
    }
    Output output;
    if (!OpenOutput(out, output)) {
        return kExitBadFile;
    }
    std::vector<std::vector<uint8_t>> parts(1);
    std::vector<size_t> sizes;
    for (const std::string& in : inputs) {
        std::vector<uint8_t> file;
        if (!MakePcx(in, options, file)) {
            output.Abort();
            return kExitBadFile;  // a DCX missing a page would be a lost picture
        }
        sizes.push_back(file.size());
        parts.push_back(std::move(file));
    }
    parts[0] = pcxkit::DcxHeader(sizes);
    return WriteWhole(out, output, parts);
}

}  // namespace pcxtool
