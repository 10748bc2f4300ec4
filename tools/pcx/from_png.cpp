// pcx frompng: an indexed PNG as a PCX file, encoded by the toolkit writer's rules and keeping
// the PNG's own 8-bit palette.
#include <algorithm>
#include <span>

#include "tools/pcx/commands.h"
#include "tools/pcx/convert.h"
#include "tools/pcx/png_io.h"
#include "toolkit/pcx/pcx_header.h"
#include "toolkit/pcx/rle.h"

namespace pcxtool {
namespace {

constexpr int kEntries16 = 16;
constexpr int kPlanes16 = 4;
constexpr int kPixelsPerByte = 8;
// The toolkit's plane conversion keeps the high nibble of an index; a 16-colour index is
// moved there first.
constexpr int kNibbleShift = 4;

static pcxkit::TPcxHeader MakeHeader(const IndexedImage& image, bool planar) {
    pcxkit::TPcxHeader h{};
    h.Manufacturer = pcxkit::kPcxManufacturer;
    h.Version = pcxkit::kPcxVersion;
    h.Encoding = pcxkit::kPcxEncodingRle;
    h.BitsPerPixel = planar ? 1 : 8;
    h.XMin = 0;
    h.YMin = 0;
    h.XMax = static_cast<int16_t>(image.width - 1);
    h.YMax = static_cast<int16_t>(image.height - 1);
    // The writer records the screen's size here; the picture is this tool's whole screen.
    h.HDpi = static_cast<int16_t>(image.width);
    h.VDpi = static_cast<int16_t>(image.height);
    size_t mapBytes = std::min(image.palette.size(), pcxkit::kPcxColorMapSize);
    std::copy(image.palette.begin(), image.palette.begin() + static_cast<long>(mapBytes), h.ColorMap);
    h.Reserved = 0;
    h.NPlanes = planar ? kPlanes16 : 1;
    int bpl = planar ? (image.width + kPixelsPerByte - 1) / kPixelsPerByte : image.width;
    h.BytesPerLine = static_cast<int16_t>(bpl);
    h.PaletteInfo = static_cast<int16_t>(pcxkit::kPcxPaletteInfo);
    return h;
}

static bool IndicesFitPalette(const IndexedImage& image, int& bad) {
    const int entries = image.Entries();
    for (uint8_t i : image.indices) {
        if (i >= entries) {
            bad = i;
            return false;
        }
    }
    return true;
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
    for (int x = 0; x < width; ++x) shifted[static_cast<size_t>(x)] = static_cast<uint8_t>(row[x] << kNibbleShift);
    std::fill(planes.begin(), planes.end(), 0);
    pcxkit::rle::PackedToPlanar(shifted, planes);
    for (int k = 0; k < kPlanes16; ++k) {
        pcxkit::rle::EncodeSegment(
            std::span<const uint8_t>(planes.data() + static_cast<size_t>(k) * bpl, static_cast<size_t>(bpl)), out);
    }
}

}  // namespace

int RunFromPng(const std::string& in, const std::string& out) {
    std::vector<uint8_t> bytes;
    std::string error;
    IndexedImage image;
    if (!ReadInput(in, bytes, &error) || !ReadIndexedPng(bytes, image, &error)) {
        ReportError(InputName(in), error);
        return kExitBadFile;
    }
    bytes.clear();
    bytes.shrink_to_fit();
    int bad = 0;
    if (!IndicesFitPalette(image, bad)) {
        ReportError(InputName(in), "a pixel uses colour " + std::to_string(bad) + " but the palette has only " +
                                       std::to_string(image.Entries()) + " entries");
        return kExitBadFile;
    }
    const bool planar = image.Entries() <= kEntries16;
    const pcxkit::TPcxHeader header = MakeHeader(image, planar);
    const int bpl = header.BytesPerLine.Unsigned();

    Output output;
    if (!OpenOutput(out, output)) return kExitBadFile;
    uint8_t filler[pcxkit::kPcxHeaderFillerSize] = {};
    if (!output.Write(header.Bytes(), pcxkit::kPcxHeaderSize) || !output.Write(filler, sizeof filler)) {
        return WriteFailed(out, output);
    }
    std::vector<uint8_t> shifted(planar ? static_cast<size_t>(bpl) * kPixelsPerByte : 0);
    std::vector<uint8_t> planes(planar ? static_cast<size_t>(bpl) * kPlanes16 : 0);
    std::vector<uint8_t> encoded;
    for (int y = 0; y < image.height; ++y) {
        EncodeRow(image.indices.data() + static_cast<size_t>(y) * image.width, image.width, planar, bpl,
                  shifted, planes, encoded);
        if (!output.Write(encoded.data(), encoded.size())) return WriteFailed(out, output);
    }
    if (!planar) {
        uint8_t trailer[pcxkit::kPcxTrailerSize] = {pcxkit::kPcxPaletteMarker};
        std::copy(image.palette.begin(), image.palette.end(), trailer + 1);
        if (!output.Write(trailer, sizeof trailer)) return WriteFailed(out, output);
    }
    if (!output.Commit(&error)) {
        ReportError(OutputName(out), error);
        return kExitBadFile;
    }
    return kExitOk;
}

}  // namespace pcxtool
