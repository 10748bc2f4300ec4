// pcx frompng: an indexed PNG as a PCX file, encoded by the toolkit writer's rules and keeping
// the PNG's own 8-bit palette.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

#include "codec/pcx_header.h"
#include "codec/rle.h"
#include "tools/pcx/commands.h"
#include "tools/pcx/convert.h"
#include "tools/pcx/png_io.h"

namespace pcxtool {
namespace {

constexpr int kEntries16 = 16;
constexpr int kPlanes16 = 4;
constexpr int kPixelsPerByte = 8;
// The toolkit's plane conversion keeps the high nibble of an index; a 16-colour index is
// moved there first.
constexpr int kNibbleShift = 4;

// The header as the toolkit's writer fills it, with the picture as the whole screen.
static pcxkit::TPcxHeader MakeHeader(int width, int height, const std::vector<uint8_t>& palette,
                                     bool planar) {
    pcxkit::TPcxHeader h{};
    h.Manufacturer = pcxkit::kPcxManufacturer;
    h.Version = pcxkit::kPcxVersion;
    h.Encoding = pcxkit::kPcxEncodingRle;
    h.BitsPerPixel = planar ? 1 : 8;
    h.XMin = 0;
    h.YMin = 0;
    h.XMax = static_cast<int16_t>(width - 1);
    h.YMax = static_cast<int16_t>(height - 1);
    h.HDpi = static_cast<int16_t>(width);
    h.VDpi = static_cast<int16_t>(height);
    size_t mapBytes = std::min(palette.size(), pcxkit::kPcxColorMapSize);
    std::copy(palette.begin(), palette.begin() + static_cast<long>(mapBytes), h.ColorMap);
    h.Reserved = 0;
    h.NPlanes = planar ? kPlanes16 : 1;
    int bpl = planar ? (width + kPixelsPerByte - 1) / kPixelsPerByte : width;
    h.BytesPerLine = static_cast<int16_t>(bpl);
    h.PaletteInfo = static_cast<int16_t>(pcxkit::kPcxPaletteInfo);
    return h;
}

// The first index of the row that the palette does not have, or -1.
static int IndexBeyondPalette(const uint8_t* row, int width, int entries) {
    for (int x = 0; x < width; ++x) {
        if (row[x] >= entries) {
            return row[x];
        }
    }
    return -1;
}

// One row's encoded bytes: four plane segments, or the whole row, each encoded on its own.
static void EncodeRow(const uint8_t* row, int width, bool planar, int bpl,
                      std::vector<uint8_t>& shifted, std::vector<uint8_t>& planes,
                      std::vector<uint8_t>& out) {
    out.clear();
    if (!planar) {
        pcxkit::rle::EncodeSegment(std::span<const uint8_t>(row, static_cast<size_t>(width)), out);
        return;
    }
    for (int x = 0; x < width; ++x) {
        shifted[static_cast<size_t>(x)] = static_cast<uint8_t>(row[x] << kNibbleShift);
    }
    std::fill(planes.begin(), planes.end(), 0);
    pcxkit::rle::PackedToPlanar(shifted, planes);
    for (int k = 0; k < kPlanes16; ++k) {
        pcxkit::rle::EncodeSegment(
            std::span<const uint8_t>(planes.data() + static_cast<size_t>(k) * bpl,
                                     static_cast<size_t>(bpl)),
            out);
    }
}

}  // namespace

int RunFromPng(const std::string& in, const std::string& out, uint64_t maxPixels) {
    std::vector<uint8_t> bytes;
    std::string error;
    PngReader png;
    if (!ReadInput(in, bytes, &error)) {
        ReportError(InputName(in), error);
        return kExitBadFile;
    }
    if (!png.Begin(bytes)) {
        ReportError(InputName(in), png.Error());
        return kExitBadFile;
    }
    const int width = png.Width();
    const int height = png.Height();
    // Refused before a row is read: a small file can describe a picture whose pixels would take
    // far more memory and time than anyone meant to give it.
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    if (pixels > maxPixels) {
        ReportError(InputName(in),
                    "it is " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels, more than the " + std::to_string(maxPixels) + " that frompng " +
                        (maxPixels == kDefaultMaxPngPixels ? "reads by default" : "was allowed") +
                        "; --max-pixels N raises the limit");
        return kExitBadFile;
    }
    const int entries = static_cast<int>(png.Palette().size() / 3);
    const bool planar = entries <= kEntries16;
    const pcxkit::TPcxHeader header = MakeHeader(width, height, png.Palette(), planar);
    const int bpl = header.BytesPerLine.Unsigned();

    // The output is checked before the pixels are read.
    Output output;
    if (!OpenOutput(out, output)) {
        return kExitBadFile;
    }
    // Interlaced pictures arrive in passes, so they are read whole; others a row at a time.
    std::vector<uint8_t> whole;
    if (png.Interlaced() && !png.ReadAll(whole)) {
        output.Abort();
        ReportError(InputName(in), png.Error());
        return kExitBadFile;
    }
    uint8_t filler[pcxkit::kPcxHeaderFillerSize] = {};
    if (!output.Write(header.Bytes(), pcxkit::kPcxHeaderSize) ||
        !output.Write(filler, sizeof filler)) {
        return WriteFailed(out, output, std::string("writing failed: ") + std::strerror(errno));
    }
    std::vector<uint8_t> row(static_cast<size_t>(width));
    std::vector<uint8_t> shifted(planar ? static_cast<size_t>(bpl) * kPixelsPerByte : 0);
    std::vector<uint8_t> planes(planar ? static_cast<size_t>(bpl) * kPlanes16 : 0);
    std::vector<uint8_t> encoded;
    for (int y = 0; y < height; ++y) {
        const uint8_t* indices = row.data();
        if (png.Interlaced()) {
            indices = whole.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        } else if (!png.ReadRow(row.data())) {
            output.Abort();
            ReportError(InputName(in), png.Error());
            return kExitBadFile;
        }
        int bad = IndexBeyondPalette(indices, width, entries);
        if (bad >= 0) {
            output.Abort();
            ReportError(InputName(in), "a pixel in row " + std::to_string(y + 1) + " uses colour " +
                                           std::to_string(bad) + " but the palette has only " +
                                           std::to_string(entries) + " entries");
            return kExitBadFile;
        }
        EncodeRow(indices, width, planar, bpl, shifted, planes, encoded);
        if (!output.Write(encoded.data(), encoded.size())) {
            return WriteFailed(out, output, std::string("writing failed: ") + std::strerror(errno));
        }
    }
    if (!planar) {
        uint8_t trailer[pcxkit::kPcxTrailerSize] = {pcxkit::kPcxPaletteMarker};
        std::copy(png.Palette().begin(), png.Palette().end(), trailer + 1);
        if (!output.Write(trailer, sizeof trailer)) {
            return WriteFailed(out, output, std::string("writing failed: ") + std::strerror(errno));
        }
    }
    if (!output.Commit(&error)) {
        ReportError(OutputName(out), error);
        return kExitBadFile;
    }
    return kExitOk;
}

}  // namespace pcxtool
