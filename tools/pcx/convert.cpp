#include "tools/pcx/convert.h"

#include <filesystem>
#include <map>
#include <vector>

#include "tools/pcx/png_reader.h"
#include "tools/pcx/row_pipeline.h"

namespace pcxtool {
namespace {

std::string PageName(const std::string& in, const PcxInput& input, size_t page) {
    const std::string name = InputName(in);
    return input.dcx ? name + " page " + std::to_string(page + 1) : name;
}

// Puts a finished output in place and says what became of the page.
int PutInPlace(const std::string& name, const pcxkit::PcxPicture& p, Output& output,
               const std::string& outPath, bool damaged) {
    std::string error;
    if (!output.Commit(&error)) {
        ReportError(OutputName(outPath), error);
        return kExitBadFile;
    }
    if (damaged) {
        ReportNote(name,
                   "salvaged: " + pcxkit::MissingText(p) + "; the missing pixels are transparent");
    }
    return kExitOk;
}

// Converts a picture whose data were only assumed complete, which saves the pass that measures
// them: decoding them tells at the end whether the assumption held. Only an output written
// under a temporary name is written this way, since it can still be dropped then. True with
// *status when the page was converted; false, with p now the measured picture, when the
// conversion must be done anew from it: the assumption failed, or so did something the measured
// conversion may report otherwise (a damaged picture is refused before its output is opened).
bool ConvertAssumed(const std::string& name, const PcxInput& input, size_t page,
                    pcxkit::PcxPicture& p, const SinkMaker& makeSink, const OutputNamer& outName,
                    int* status) {
    const std::span<const uint8_t> bytes = input.Page(page);
    const auto measure = [&] {
        pcxkit::ReadPcx(bytes, p, nullptr);
        return false;
    };
    const std::unique_ptr<RowSink> sink = makeSink();
    std::string error;
    if (!sink->Plan(p, p.kind->format, &error)) {
        return measure();
    }
    const std::string outPath = outName(page, input.pages.size(), sink->Extension());
    if (!Output::WritesAside(outPath)) {
        return measure();
    }
    Output output;
    // The path was checked above; should it have become something else since, nothing was
    // written to it yet.
    if (!output.Open(outPath, &error) || !output.WritesAside() || !sink->Begin(output)) {
        output.Abort();
        return measure();
    }
    pcxkit::rle::StreamExtent extent;
    if (!WriteRows(bytes, p, false, *sink, &extent) || !sink->Finish()) {
        output.Abort();
        return measure();
    }
    if (!pcxkit::ConfirmPcx(bytes, p, extent)) {
        output.Abort();
        return false;
    }
    *status = PutInPlace(name, p, output, outPath, false);
    return true;
}

int ConvertMeasured(const std::string& name, const PcxInput& input, size_t page,
                    const pcxkit::PcxPicture& p, RowSink& sink, const Options& options,
                    const OutputNamer& outName) {
    const bool damaged = !p.Complete();
    if (damaged && !options.salvage) {
        ReportError(name, pcxkit::MissingText(p) + "; --salvage converts what is there");
        return kExitBadFile;
    }
    if (damaged && p.KnownPixels() < (p.Pixels() + kSalvageFraction - 1) / kSalvageFraction) {
        ReportError(name, pcxkit::MissingText(p) + "; that is less than one pixel in " +
                              std::to_string(kSalvageFraction) +
                              " of the picture, too little for --salvage to convert");
        return kExitBadFile;
    }
    std::string error;
    const pcxkit::PixelFormat format = damaged ? pcxkit::PixelFormat::Rgba : p.kind->format;
    if (!sink.Plan(p, format, &error)) {
        ReportError(name, error);
        return kExitBadFile;
    }
    const std::string outPath = outName(page, input.pages.size(), sink.Extension());
    Output output;
    if (!OpenOutput(outPath, output)) {
        return kExitBadFile;
    }
    if (!sink.Begin(output)) {
        return WriteFailed(outPath, output, sink.Error());
    }
    if (!WriteRows(input.Page(page), p, damaged, sink) || !sink.Finish()) {
        return WriteFailed(outPath, output, sink.Error());
    }
    return PutInPlace(name, p, output, outPath, damaged);
}

int ConvertPage(const std::string& name, const PcxInput& input, size_t page,
                const SinkMaker& makeSink, const Options& options, const OutputNamer& outName) {
    pcxkit::PcxPicture p;
    std::string error;
    if (!pcxkit::ReadPcx(input.Page(page), p, &error, pcxkit::PcxExtent::Assumed)) {
        ReportError(name, error);
        return kExitBadFile;
    }
    if (p.Pixels() > options.maxPixels) {
        ReportError(name,
                    TooManyPixels(static_cast<uint64_t>(p.width), static_cast<uint64_t>(p.height),
                                  options.maxPixels, options.command));
        return kExitBadFile;
    }
    PrepareRows(p);
    int status = kExitOk;
    if (p.assumed && ConvertAssumed(name, input, page, p, makeSink, outName, &status)) {
        return status;
    }
    return ConvertMeasured(name, input, page, p, *makeSink(), options, outName);
}

}  // namespace

bool RefuseInputAsOutput(const std::string& in, const std::vector<std::string>& outputs,
                         const Options& options) {
    std::vector<NamedFile> inputs = options.inputs;
    FileId own;
    if (IdentifyFile(in, &own)) {
        inputs.push_back({InputName(in), own});
    }
    for (const std::string& out : outputs) {
        FileId id;
        if (out == "-" || !IdentifyFile(out, &id)) {
            continue;  // standard output, or a file not made yet
        }
        for (const NamedFile& input : inputs) {
            if (input.id == id) {
                ReportError(OutputName(out), "it is the input " + input.name +
                                                 " itself; nothing is written, so as not to "
                                                 "destroy it");
                return true;
            }
        }
    }
    return false;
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

int ConvertInput(const std::string& in, const Options& options, const SinkMaker& makeSink,
                 const OutputNamer& outName) {
    PcxInput input;
    std::string error;
    if (!LoadPcxInput(in, input, &error)) {
        ReportError(InputName(in), error);
        return kExitBadFile;
    }
    return ConvertLoaded(in, input, options, makeSink, outName);
}

int ConvertLoaded(const std::string& in, const PcxInput& input, const Options& options,
                  const SinkMaker& makeSink, const OutputNamer& outName) {
    std::string error;
    std::vector<size_t> pages;
    if (!SelectPages(input, options, pages, &error)) {
        ReportError(InputName(in), error);
        return kExitBadFile;
    }
    // Numbered outputs all go into one folder, checked before any page is converted.
    if (pages.size() > 1) {
        const std::string first = outName(pages[0], input.pages.size(), "pcx");
        const std::string dir = std::filesystem::path(first).parent_path().string();
        if (!CheckOutputFolder(dir.empty() ? "." : dir, &error)) {
            ReportError(dir.empty() ? "." : dir, error);
            return kExitBadFile;
        }
    }
    // A DCX file that lists one page many times would have it converted as many times over.
    std::map<size_t, size_t> pageAt;
    for (size_t page : pages) {
        const auto [first, fresh] = pageAt.emplace(input.pages[page].offset, page);
        if (!fresh) {
            ReportError(InputName(in), "its pages " + std::to_string(first->second + 1) + " and " +
                                           std::to_string(page + 1) +
                                           " start at the same place; a DCX file lists each "
                                           "page once");
            return kExitBadFile;
        }
    }
    // Every name any page could be written under, before the first page is written.
    std::vector<std::string> outputs;
    const std::vector<const char*> extensions = makeSink()->Extensions();
    for (size_t page : pages) {
        for (const char* extension : extensions) {
            outputs.push_back(outName(page, input.pages.size(), extension));
        }
    }
    if (RefuseInputAsOutput(in, outputs, options)) {
        return kExitBadFile;
    }
    int status = kExitOk;
    for (size_t page : pages) {
        if (ConvertPage(PageName(in, input, page), input, page, makeSink, options, outName) !=
            kExitOk) {
            status = kExitBadFile;
        }
    }
    return status;
}

}  // namespace pcxtool
