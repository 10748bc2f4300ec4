// pcx info: what a file says about itself and what is wrong with it.
#include <cstdio>

#include "tools/pcx/commands.h"
#include "tools/pcx/files.h"
#include "tools/pcx/picture.h"

namespace pcxtool {
namespace {

struct Findings {
    bool truncated = false;
    int truncatedRow = 0;
    int crossingRows = 0;
    int firstCrossingRow = -1;
    size_t unusedBytes = 0;
};

// Decodes every row once, noting where the data run out and which rows end inside a run.
static Findings Examine(const Picture& p) {
    Findings f;
    RowDecoder rows(p);
    rows.CheckCrossings(true);
    for (int y = 0; y < p.height; ++y) {
        rows.Next();
        if (rows.RanOut()) {
            f.truncated = true;
            f.truncatedRow = y;
            return f;
        }
        // The last row may end in a run that nothing follows; that crosses into nothing.
        if (rows.LastRowCrossed() && y + 1 < p.height) {
            if (f.crossingRows++ == 0) {
                f.firstCrossingRow = y;
            }
        }
    }
    f.unusedBytes = rows.Remaining();
    return f;
}

static const char* KindText(const Picture& p) {
    if (p.kind == Kind::Packed256) {
        return "256 colours, one byte per pixel";
    }
    return p.planes == 4 ? "16 colours in four bit planes" : "16 colours in three bit planes";
}

static std::string PaletteText(const Picture& p) {
    switch (p.paletteSource) {
        case PaletteSource::Trailer:
            return "256 colours in the trailer";
        case PaletteSource::StandardColours:
            return "none in the file (version 3); the standard 16 colours are used";
        case PaletteSource::ColorMap:
            break;
    }
    if (p.kind == Kind::Packed256) {
        return "no trailer; only the header's 16 colours";
    }
    if (p.trailerMarker) {
        return "the header's 16 colours (a trailer marker is present too, which the toolkit's "
               "reader would take as a 256-colour palette)";
    }
    return "the header's 16 colours";
}

static void PrintHeader(const Picture& p) {
    const pcxkit::TPcxHeader& h = p.header;
    std::printf("  version:        %d\n", h.Version);
    std::printf("  encoding:       %d\n", h.Encoding);
    std::printf("  bits per pixel: %d\n", h.BitsPerPixel);
    std::printf("  planes:         %d\n", h.NPlanes);
    std::printf("  bytes per line: %u\n", h.BytesPerLine.Unsigned());
    std::printf("  window:         %d,%d to %d,%d\n", static_cast<int>(h.XMin),
                static_cast<int>(h.YMin), static_cast<int>(h.XMax), static_cast<int>(h.YMax));
    std::printf("  resolution:     %d x %d\n", static_cast<int>(h.HDpi), static_cast<int>(h.VDpi));
    std::printf("  palette info:   %d\n", static_cast<int>(h.PaletteInfo));
}

// One file's report; false when the file is bad.
static bool Describe(const std::string& path) {
    std::string name = InputName(path);
    InputBytes bytes;
    std::string error;
    if (!ReadInput(path, bytes, &error)) {
        std::printf("%s:\n  problem:        %s\n", name.c_str(), error.c_str());
        ReportError(name, error);
        return false;
    }
    Picture p;
    bool opened = OpenPicture(std::move(bytes), p, &error);
    std::printf("%s:\n", name.c_str());
    std::printf("  file size:      %zu bytes\n", p.bytes.size());
    if (p.bytes.size() >= pcxkit::kPcxFileHeaderSize) {
        PrintHeader(p);
    }
    if (!opened) {
        std::printf("  problem:        %s\n", error.c_str());
        ReportError(name, error);
        return false;
    }
    std::printf("  kind:           %s\n", KindText(p));
    std::printf("  size:           %d x %d\n", p.width, p.height);
    std::printf("  palette:        %s\n", PaletteText(p).c_str());
    Findings f = Examine(p);
    if (p.bytes.Shrank()) {
        std::printf("  problem:        %s\n", kInputShrank);
        ReportError(name, kInputShrank);
        return false;
    }
    bool good = !f.truncated;
    if (f.truncated) {
        error = "the picture data end in row " + std::to_string(f.truncatedRow + 1) + " of " +
                std::to_string(p.height);
        std::printf("  problem:        %s\n", error.c_str());
        ReportError(name, error);
    }
    if (f.crossingRows > 0) {
        good = false;
        ReportError(name, std::to_string(f.crossingRows) +
                              " rows end inside a run that goes on into the next row");
        std::printf(
            "  problem:        %d rows end inside a run that goes on into the next row, "
            "the first is row %d; the codec cuts such runs at the row's end\n",
            f.crossingRows, f.firstCrossingRow + 1);
    }
    if (f.unusedBytes > 0) {
        std::printf("  note:           %zu bytes after the last row are not part of the picture\n",
                    f.unusedBytes);
    }
    if (good) {
        std::printf("  problems:       none\n");
    }
    return good;
}

}  // namespace

int RunInfo(const std::vector<std::string>& files) {
    bool allGood = true;
    for (size_t i = 0; i < files.size(); ++i) {
        if (i > 0) {
            std::printf("\n");
        }
        allGood = Describe(files[i]) && allGood;
        std::fflush(stdout);
    }
    return allGood ? kExitOk : kExitBadFile;
}

}  // namespace pcxtool
