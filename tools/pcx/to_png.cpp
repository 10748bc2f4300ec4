// pcx topng: the picture as an indexed PNG in the file's own palette (4-bit for 16 colours).
#include "tools/pcx/commands.h"
#include "tools/pcx/convert.h"
#include "tools/pcx/png_io.h"

namespace pcxtool {
namespace {

constexpr int kDepth16 = 4;
constexpr int kDepth256 = 8;

}  // namespace

int RunToPng(const std::string& in, const std::string& out) {
    Picture p;
    if (!LoadPicture(in, p)) return kExitBadFile;
    IndexedImage image;
    image.width = p.width;
    image.height = p.height;
    image.bitDepth = p.kind == Kind::Planar16 ? kDepth16 : kDepth256;
    image.palette.assign(p.palette.begin(), p.palette.begin() + p.paletteEntries * 3);
    image.indices.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    // The rows are collected first: libpng is driven in one piece, so a damaged input is
    // found before anything is written.
    RowDecoder rows(p);
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* row = rows.Next();
        if (rows.RanOut()) {
            ReportError(InputName(in), "the picture data end in row " + std::to_string(y + 1) +
                                           " of " + std::to_string(p.height));
            return kExitBadFile;
        }
        std::copy(row, row + p.width, image.indices.begin() + static_cast<long>(y) * p.width);
    }
    Output output;
    if (!OpenOutput(out, output)) return kExitBadFile;
    std::string error;
    if (!WriteIndexedPng(output.File(), image, &error)) {
        output.Abort();
        ReportError(OutputName(out), error);
        return kExitBadFile;
    }
    if (!output.Commit(&error)) {
        ReportError(OutputName(out), error);
        return kExitBadFile;
    }
    return kExitOk;
}

}  // namespace pcxtool
