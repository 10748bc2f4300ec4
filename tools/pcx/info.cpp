// pcx info: what a file says about itself and what is wrong with it, as text or as JSON.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "codec/pcx_decoder.h"
#include "codec/pcx_encoder.h"
#include "tools/pcx/commands.h"
#include "tools/pcx/files.h"
#include "tools/pcx/picture.h"

namespace pcxtool {
namespace {

// Turns one PCX or DCX input into a list of PageReports, one for each page asked for, and writes
// them as indented text or as JSON. ExamineAll picks the pages and Examine decodes each, so that
// the writers only read finished reports. Describe does this for one path and prints the result,
// while InfoJson returns the JSON for an input its caller already holds. An empty problem string
// means nothing is wrong, and both the printed verdict and the exit status follow from that.
std::string PaletteText(const pcxkit::PcxPicture& p) {
    using pcxkit::PaletteSource;
    const std::string n = std::to_string(p.palette.entries);
    switch (p.palette.source) {
        case PaletteSource::None:
            return "none (true colour)";
        case PaletteSource::Trailer:
            return "256 colours in the trailer";
        case PaletteSource::Header:
            // A 256-colour kind that ends up with the header as its source has only 16 colours to
            // show, so the text says so instead of giving the entry count.
            return p.kind->colours == 256 ? "no trailer; the header's 16 colours"
                                          : "the header's " + n + " colours";
        case PaletteSource::StandardColours:
            return "none in the file; the adapter's standard " + n + " colours";
        case PaletteSource::Cga:
            return "the CGA's background and colour set from header bytes 16 and 19";
        case PaletteSource::BlackWhite:
            return "none in the file; black and white";
        case PaletteSource::Gray:
            return "no trailer; a gray ramp of 256 levels";
    }
    // The switch has no default, so a compiler can warn when a new source lacks a case; only a
    // value outside those listed gets here.
    return "";
}

// One-word names for the JSON output, where PaletteText gives phrases for people. A new palette
// source needs a case in both.
const char* SourceName(pcxkit::PaletteSource s) {
    using pcxkit::PaletteSource;
    switch (s) {
        case PaletteSource::None:
            return "none";
        case PaletteSource::Trailer:
            return "trailer";
        case PaletteSource::Header:
            return "header";
        case PaletteSource::StandardColours:
            return "standard";
        case PaletteSource::Cga:
            return "cga";
        case PaletteSource::BlackWhite:
            return "black-white";
        case PaletteSource::Gray:
            return "gray";
    }
    return "";
}

// Reads three bytes from e, so 255, 128, 0 becomes #ff8000. Those seven characters and the
// terminator fill text exactly.
std::string Colour(const uint8_t* e) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", e[0], e[1], e[2]);
    return text;
}

// Returns s as a JSON string with its quotes, so callers must not add their own.
std::string Json(const std::string& s) {
    std::string out = "\"";
    // The bytes are taken as unsigned: as negative chars, those of multi-byte UTF-8 text would
    // pass the test for control characters below and be escaped.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// printf into the end of a string.
[[gnu::format(printf, 2, 3)]] void Appendf(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring call uses up args, so the writing call needs its own copy, taken beforehand.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // Empty output and a formatting error both leave the string as it was.
    if (n > 0) {
        const size_t at = out.size();
        // vsnprintf also writes a terminator, so the string grows by one extra byte that is cut
        // off again afterwards. Appending 42 to a string of 2 characters resizes it to 5, then to
        // 4. The resize may move the text, so no argument may point into out.
        out.resize(at + size_t(n) + 1);
        std::vsnprintf(out.data() + at, size_t(n) + 1, format, again);
        out.resize(at + size_t(n));
    }
    va_end(again);
}

// What is known of one picture: its header when there is one, else only the problem.
struct PageReport {
    std::string name;
    size_t fileSize = 0;
    // The file is long enough for its header fields to be shown, which can hold even when opened
    // is false.
    bool haveHeader = false;
    // ReadPcx succeeded. The writers use the kind, size and palette in p only when this is set.
    bool opened = false;
    pcxkit::PcxPicture p;
    // Empty when the page is good. It can also be set for an opened page whose picture is
    // incomplete.
    std::string problem;
};

PageReport Examine(const std::string& name, std::span<const uint8_t> bytes) {
    PageReport r;
    r.name = name;
    r.fileSize = bytes.size();
    r.opened = pcxkit::ReadPcx(bytes, r.p, &r.problem);
    r.haveHeader = bytes.size() >= pcxkit::kPcxFileHeaderSize;
    // When decoding fails, the header is copied straight from the file's bytes, so its fields can
    // still be reported beside the problem.
    if (r.haveHeader && !r.opened) {
        std::memcpy(r.p.header.Bytes(), bytes.data(), pcxkit::kPcxHeaderSize);
    }
    // An incomplete picture still shows its kind and size, but the problem text makes the page
    // count as bad.
    if (r.opened && !r.p.Complete()) {
        r.problem = pcxkit::MissingText(r.p);
    }
    return r;
}

void PrintText(const PageReport& r, const Options& o) {
    const pcxkit::TPcxHeader& h = r.p.header;
    std::printf("%s:\n", r.name.c_str());
    std::printf("  file size:      %zu bytes\n", r.fileSize);
    if (r.haveHeader) {
        std::printf("  version:        %d\n", h.Version);
        std::printf("  encoding:       %d\n", h.Encoding);
        std::printf("  bits per pixel: %d\n", h.BitsPerPixel);
        std::printf("  planes:         %d\n", h.NPlanes);
        std::printf("  bytes per line: %u\n", h.BytesPerLine.Unsigned());
        // The casts give printf's variadic call the plain int that %d expects.
        std::printf("  window:         %d,%d to %d,%d\n", static_cast<int>(h.XMin),
                    static_cast<int>(h.YMin), static_cast<int>(h.XMax), static_cast<int>(h.YMax));
        std::printf("  resolution:     %d x %d\n", static_cast<int>(h.HDpi),
                    static_cast<int>(h.VDpi));
        std::printf("  palette info:   %d\n", static_cast<int>(h.PaletteInfo));
    }
    // Nothing after this may run for an unopened page, since p.kind is dereferenced below.
    if (!r.opened) {
        std::printf("  problem:        %s\n", r.problem.c_str());
        return;
    }
    const pcxkit::PcxPicture& p = r.p;
    std::printf("  kind:           %s\n", p.kind->name);
    std::printf("  size:           %d x %d\n", p.width, p.height);
    if (p.dpiX > 0) {
        std::printf("  dots per inch:  %d x %d\n", p.dpiX, p.dpiY);
    }
    std::printf("  palette:        %s\n", PaletteText(p).c_str());
    if (o.listPalette) {
        for (int i = 0; i < p.palette.entries; ++i) {
            std::printf("    %3d: %s\n", i, Colour(p.palette.Entry(i)).c_str());
        }
    }
    if (!r.problem.empty()) {
        std::printf("  problem:        %s\n", r.problem.c_str());
    } else {
        std::printf("  problems:       none\n");
    }
    // Left-over bytes are only a note: they set no problem and do not change the exit status.
    if (p.UnusedBytes() > 0) {
        std::printf("  note:           %zu bytes after the picture data are not part of it\n",
                    p.UnusedBytes());
    }
}

// Appends one page as a JSON object. The header keys appear only with haveHeader and the picture
// keys only with opened, so a reader must allow for missing keys; name, size and problem are there
// in every case.
void AppendJson(std::string& out, const PageReport& r, const Options& o, const char* indent) {
    const pcxkit::TPcxHeader& h = r.p.header;
    Appendf(out, "%s{\"name\": %s, \"size\": %zu", indent, Json(r.name).c_str(), r.fileSize);
    if (r.haveHeader) {
        Appendf(
            out,
            ", \"version\": %d, \"encoding\": %d, \"bitsPerPixel\": %d, \"planes\": %d, "
            "\"bytesPerLine\": %u, \"window\": [%d, %d, %d, %d], \"resolutionFields\": [%d, %d], "
            "\"paletteInfo\": %d",
            h.Version, h.Encoding, h.BitsPerPixel, h.NPlanes, h.BytesPerLine.Unsigned(),
            static_cast<int>(h.XMin), static_cast<int>(h.YMin), static_cast<int>(h.XMax),
            static_cast<int>(h.YMax), static_cast<int>(h.HDpi), static_cast<int>(h.VDpi),
            static_cast<int>(h.PaletteInfo));
    }
    if (r.opened) {
        const pcxkit::PcxPicture& p = r.p;
        Appendf(
            out,
            ", \"kind\": %s, \"kindName\": %s, \"width\": %d, \"height\": %d, \"complete\": %s, "
            "\"unusedBytes\": %zu",
            Json(pcxkit::KindName(*p.kind)).c_str(), Json(p.kind->name).c_str(), p.width, p.height,
            p.Complete() ? "true" : "false", p.UnusedBytes());
        if (p.dpiX > 0) {
            Appendf(out, ", \"dpi\": [%d, %d]", p.dpiX, p.dpiY);
        }
        Appendf(out, ", \"palette\": {\"source\": %s, \"entries\": %d",
                Json(SourceName(p.palette.source)).c_str(), p.palette.entries);
        if (o.listPalette) {
            Appendf(out, ", \"colours\": [");
            for (int i = 0; i < p.palette.entries; ++i) {
                Appendf(out, "%s\"%s\"", i ? ", " : "", Colour(p.palette.Entry(i)).c_str());
            }
            Appendf(out, "]");
        }
        Appendf(out, "}");
    }
    // The temporary string from Json lives until the whole call ends, so its c_str() is still
    // valid inside Appendf.
    Appendf(out, ", \"problem\": %s}", r.problem.empty() ? "null" : Json(r.problem).c_str());
}

std::vector<PageReport> ExamineAll(const std::string& name, const PcxInput& input,
                                   const Options& o) {
    std::vector<PageReport> reports;
    for (size_t i = 0; i < input.pages.size(); ++i) {
        // Page numbers count from 1 and 0 means all pages: with page 3 only index 2 passes.
        if (o.page > 0 && i + 1 != static_cast<size_t>(o.page)) {
            continue;
        }
        reports.push_back(
            Examine(input.dcx ? name + " page " + std::to_string(i + 1) : name, input.Page(i)));
    }
    return reports;
}

std::string FileJson(const std::string& name, const PcxInput& input,
                     const std::vector<PageReport>& reports, const std::string& error,
                     const Options& o) {
    std::string out;
    Appendf(out, "{\"file\": %s, \"container\": \"%s\", \"pages\": [", Json(name).c_str(),
            input.dcx ? "dcx" : "pcx");
    for (size_t i = 0; i < reports.size(); ++i) {
        // The comma goes before each element but the first, which leaves none after the last.
        Appendf(out, "%s\n", i ? "," : "");
        AppendJson(out, reports[i], o, "    ");
    }
    Appendf(out, "], \"problem\": %s}", error.empty() ? "null" : Json(error).c_str());
    return out;
}

// One file's report; false when the file or a page of it is bad.
bool Describe(const std::string& path, const Options& o, bool first) {
    const std::string name = InputName(path);
    PcxInput input;
    std::string error;
    std::vector<PageReport> reports;
    const bool loaded = LoadPcxInput(path, input, &error);
    if (loaded) {
        reports = ExamineAll(name, input, o);
    }
    // The verdict rests on the error text and not on loaded, so any message left by the load makes
    // the file bad.
    bool good = error.empty();
    for (const PageReport& r : reports) {
        good = good && r.problem.empty();
    }
    if (o.json) {
        // The separator comes before each file but the first; RunInfo writes the brackets around
        // them.
        std::printf("%s  %s", first ? "" : ",\n", FileJson(name, input, reports, error, o).c_str());
    } else {
        if (!first) {
            std::printf("\n");
        }
        // With no page to carry it, the load error gets an entry of its own in the text report.
        if (!error.empty() && reports.empty()) {
            std::printf("%s:\n  problem:        %s\n", name.c_str(), error.c_str());
        }
        if (input.dcx) {
            std::printf("%s: DCX file of %zu pages\n", name.c_str(), input.pages.size());
        }
        for (size_t i = 0; i < reports.size(); ++i) {
            if (i > 0) {
                std::printf("\n");
            }
            PrintText(reports[i], o);
        }
    }
    if (!error.empty()) {
        ReportError(name, error);
    }
    // Page problems are reported here as well as in the report itself, each under its page's name.
    for (const PageReport& r : reports) {
        if (!r.problem.empty()) {
            ReportError(r.name, r.problem);
        }
    }
    std::fflush(stdout);
    return good;
}

}  // namespace

std::string InfoJson(const std::string& name, const PcxInput& input, const std::string& error,
                     const Options& options) {
    std::vector<PageReport> reports;
    // Pages are examined only when the caller passes no error; otherwise the list stays empty and
    // the error becomes the file's problem.
    if (error.empty()) {
        reports = ExamineAll(name, input, options);
    }
    return FileJson(name, input, reports, error, options);
}

int RunInfo(const std::vector<std::string>& files, const Options& options) {
    bool allGood = true;
    if (options.json) {
        std::printf("[\n");
    }
    for (size_t i = 0; i < files.size(); ++i) {
        // Describe stands before the && so that it runs for every file. The other way round, one
        // bad file would silence all those after it.
        allGood = Describe(files[i], options, i == 0) && allGood;
    }
    if (options.json) {
        std::printf("\n]\n");
        std::fflush(stdout);
    }
    return allGood ? kExitOk : kExitBadFile;
}

}  // namespace pcxtool
