#include "tools/pcx/convert.h"

#include <filesystem>
#include <vector>

namespace pcxtool {
namespace {

std::string PageName(const std::string& in, const PcxInput& input, size_t page) {
    const std::string name = InputName(in);
    return input.dcx ? name + " page " + std::to_string(page + 1) : name;
}

int ConvertPage(const std::string& name, const PcxInput& input, size_t page, RowSink& sink,
                const Options& options, const OutputNamer& outName) {
    const std::span<const uint8_t> bytes = input.Page(page);
    pcxkit::PcxPicture p;
    std::string error;
    if (!pcxkit::ReadPcx(bytes, p, &error)) {
        ReportError(name, input.bytes.Shrank() ? kInputShrank : error);
        return kExitBadFile;
    }
    const bool damaged = !p.Complete();
    if (damaged && !options.salvage) {
        ReportError(name, pcxkit::MissingText(p) + "; --salvage converts what is there");
        return kExitBadFile;
    }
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
    pcxkit::PcxRowReader rows(bytes, p);
    std::vector<uint8_t> rgba(damaged ? static_cast<size_t>(p.width) * pcxkit::kRgbaBytes : 0);
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* row = rows.Next();
        if (damaged) {
            pcxkit::RowToRgba(row, p.kind->format, p.palette, p.width, rows.KnownPixels(),
                              rgba.data());
            row = rgba.data();
        }
        if (!sink.Row(row)) {
            return WriteFailed(outPath, output, sink.Error());
        }
    }
    if (!sink.Finish()) {
        return WriteFailed(outPath, output, sink.Error());
    }
    if (input.bytes.Shrank()) {
        output.Abort();
        ReportError(name, kInputShrank);
        return kExitBadFile;
    }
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

}  // namespace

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

int ConvertInput(const std::string& in, const Options& options,
                 const std::function<std::unique_ptr<RowSink>()>& makeSink,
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
                  const std::function<std::unique_ptr<RowSink>()>& makeSink,
                  const OutputNamer& outName) {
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
    int status = kExitOk;
    for (size_t page : pages) {
        std::unique_ptr<RowSink> sink = makeSink();
        if (ConvertPage(PageName(in, input, page), input, page, *sink, options, outName) !=
            kExitOk) {
            status = kExitBadFile;
        }
    }
    return status;
}

}  // namespace pcxtool
