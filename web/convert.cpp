// The converter page's engine: PCX files read by the pcx tool's own checks and row decoder, and
// pictures written as PCX by the toolkit writer's rules. PNG is the page's business (the
// browser decodes and encodes it), so only RGB pixels cross between the two.
//
// One conversion at a time: its result stays here until the page has copied it out.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "codec/pcx_header.h"
#include "codec/rle.h"
#include "tools/pcx/files.h"
#include "tools/pcx/picture.h"

namespace {

constexpr int kEntries16 = 16;
constexpr int kEntries256 = 256;
constexpr int kPlanes16 = 4;
constexpr int kPixelsPerByte = 8;
constexpr int kNibbleShift = 4;
// The toolkit keeps coordinates as signed 16-bit numbers.
constexpr int kMaxSide = 32767;

struct Result {
    std::string error;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;  // RGB pixels from a decode, a PCX file from an encode
};

Result& TheResult() {
    static Result result;
    return result;
}

int Fail(const std::string& why) {
    TheResult() = Result{};
    TheResult().error = why;
    return 0;
}

// The header as the toolkit's writer fills it, with the picture as the whole screen.
pcxkit::TPcxHeader MakeHeader(int width, int height, const std::vector<uint8_t>& palette,
                              bool planar) {
    pcxkit::TPcxHeader h{};
    h.Manufacturer = pcxkit::kPcxManufacturer;
    h.Version = pcxkit::kPcxVersion;
    h.Encoding = pcxkit::kPcxEncodingRle;
    h.BitsPerPixel = planar ? 1 : 8;
    h.XMax = static_cast<int16_t>(width - 1);
    h.YMax = static_cast<int16_t>(height - 1);
    h.HDpi = static_cast<int16_t>(width);
    h.VDpi = static_cast<int16_t>(height);
    const size_t mapBytes = std::min(palette.size(), pcxkit::kPcxColorMapSize);
    std::copy_n(palette.begin(), mapBytes, h.ColorMap);
    h.NPlanes = planar ? kPlanes16 : 1;
    h.BytesPerLine =
        static_cast<int16_t>(planar ? (width + kPixelsPerByte - 1) / kPixelsPerByte : width);
    h.PaletteInfo = static_cast<int16_t>(pcxkit::kPcxPaletteInfo);
    return h;
}

}  // namespace

extern "C" {

// Decodes a PCX file into RGB pixels. Returns 1, or 0 with the reason in pcxconv_error().
EMSCRIPTEN_KEEPALIVE int pcxconv_decode(const uint8_t* data, int size) {
    if (!data || size < 0) {
        return Fail("no file was given");
    }
    pcxtool::InputBytes bytes;
    bytes.Reserve(static_cast<size_t>(size));
    std::memcpy(bytes.Room(), data, static_cast<size_t>(size));
    bytes.Grow(static_cast<size_t>(size));
    pcxtool::Picture picture;
    std::string error;
    if (!pcxtool::OpenPicture(std::move(bytes), picture, &error)) {
        return Fail(error);
    }
    pcxtool::RowDecoder decoder(picture);
    Result result;
    result.width = picture.width;
    result.height = picture.height;
    result.bytes.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) *
                        3);
    uint8_t* out = result.bytes.data();
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* row = decoder.Next();
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* rgb = picture.palette.data() + static_cast<size_t>(row[x]) * 3;
            *out++ = rgb[0];
            *out++ = rgb[1];
            *out++ = rgb[2];
        }
    }
    if (decoder.RanOut()) {
        return Fail("its picture data end before the last row");
    }
    TheResult() = std::move(result);
    return 1;
}

// Encodes RGBA pixels (alpha ignored) as a PCX file: up to 16 colours as four bit planes,
// up to 256 with a palette trailer, the colours numbered in the order they first appear.
// Returns 1, or 0 with the reason in pcxconv_error().
EMSCRIPTEN_KEEPALIVE int pcxconv_encode(const uint8_t* rgba, int width, int height) {
    if (!rgba || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return Fail("a PCX picture is 1 to 32767 pixels wide and high");
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> indices(count);
    std::vector<uint8_t> palette;
    std::unordered_map<uint32_t, uint8_t> seen;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = rgba + i * 4;
        const uint32_t key = static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
        auto it = seen.find(key);
        if (it == seen.end()) {
            if (seen.size() == kEntries256) {
                return Fail(
                    "it has more than 256 colours; PCX pictures of the PC's adapters have "
                    "at most 256");
            }
            it = seen.emplace(key, static_cast<uint8_t>(seen.size())).first;
            palette.insert(palette.end(), {p[0], p[1], p[2]});
        }
        indices[i] = it->second;
    }
    const bool planar = seen.size() <= kEntries16;
    palette.resize(planar ? kEntries16 * 3 : kEntries256 * 3, 0);
    const pcxkit::TPcxHeader header = MakeHeader(width, height, palette, planar);
    const int bpl = header.BytesPerLine.Unsigned();

    Result result;
    std::vector<uint8_t>& out = result.bytes;
    out.assign(header.Bytes(), header.Bytes() + pcxkit::kPcxHeaderSize);
    out.resize(pcxkit::kPcxFileHeaderSize, 0);
    std::vector<uint8_t> shifted(planar ? static_cast<size_t>(bpl) * kPixelsPerByte : 0);
    std::vector<uint8_t> planes(planar ? static_cast<size_t>(bpl) * kPlanes16 : 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = indices.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        if (!planar) {
            pcxkit::rle::EncodeSegment(std::span<const uint8_t>(row, static_cast<size_t>(width)),
                                       out);
            continue;
        }
        std::fill(shifted.begin(), shifted.end(), 0);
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
    if (!planar) {
        out.push_back(pcxkit::kPcxPaletteMarker);
        out.insert(out.end(), palette.begin(), palette.end());
    }
    result.width = width;
    result.height = height;
    TheResult() = std::move(result);
    return 1;
}

EMSCRIPTEN_KEEPALIVE const char* pcxconv_error() { return TheResult().error.c_str(); }
EMSCRIPTEN_KEEPALIVE int pcxconv_width() { return TheResult().width; }
EMSCRIPTEN_KEEPALIVE int pcxconv_height() { return TheResult().height; }
EMSCRIPTEN_KEEPALIVE const uint8_t* pcxconv_bytes() { return TheResult().bytes.data(); }
EMSCRIPTEN_KEEPALIVE int pcxconv_size() { return static_cast<int>(TheResult().bytes.size()); }

}  // extern "C"

int main() { return 0; }
