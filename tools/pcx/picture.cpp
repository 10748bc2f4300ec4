#include "tools/pcx/picture.h"

#include <cstdio>
#include <span>

#include "codec/rle.h"

namespace pcxtool {
namespace {

using pcxkit::kPcxFileHeaderSize;
using pcxkit::kPcxHeaderSize;
using pcxkit::kPcxTrailerSize;

constexpr int kPixelsPerByte = 8;
constexpr int kEntries16 = 16;
constexpr int kEntries256 = 256;
// The toolkit keeps BytesPerLine as a signed 16-bit number.
constexpr int kMaxBytesPerLine = 32767;
// PC Paintbrush 3.0 files carry no palette; they were shown in the adapter's standard colours.
constexpr uint8_t kVersionWithoutPalette = 3;

// The sixteen standard colours of the PC's colour adapters, as 8-bit red, green, blue.
constexpr uint8_t kStandardColours[kEntries16 * 3] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0x00, 0x00, 0xAA,
    0x00, 0xAA, 0xAA, 0x55, 0x00, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x55, 0x55, 0xFF, 0x55, 0xFF,
    0x55, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF,
};

static std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", value);
    return text;
}

static bool Fail(std::string* error, const std::string& why) {
    if (error) {
        *error = why;
    }
    return false;
}

// The accepted pairs of bits per pixel and planes, tested in the toolkit's order.
static bool ClassifyFormat(const pcxkit::TPcxHeader& h, Picture& p) {
    if (h.BitsPerPixel == 1 && h.NPlanes == 4) {
        p.kind = Kind::Planar16;
    } else if (h.BitsPerPixel == 8 && h.NPlanes == 1) {
        p.kind = Kind::Packed256;
    } else if (h.BitsPerPixel == 1 && h.NPlanes == 3) {
        p.kind = Kind::Planar16;
    } else {
        return false;
    }
    p.planes = h.NPlanes;
    return true;
}

static bool CheckGeometry(const pcxkit::TPcxHeader& h, Picture& p, std::string* error) {
    int xMin = h.XMin, xMax = h.XMax, yMin = h.YMin, yMax = h.YMax;
    if (xMax < xMin || yMax < yMin) {
        return Fail(error, "its window " + std::to_string(xMin) + "," + std::to_string(yMin) +
                               " to " + std::to_string(xMax) + "," + std::to_string(yMax) +
                               " holds no pixels");
    }
    p.width = xMax - xMin + 1;
    p.height = yMax - yMin + 1;
    int bpl = h.BytesPerLine.Unsigned();
    if (bpl == 0 || bpl > kMaxBytesPerLine) {
        return Fail(error, "its BytesPerLine of " + std::to_string(bpl) + " is outside 1 to 32767");
    }
    p.bytesPerLine = bpl;
    long long rowPixels =
        p.kind == Kind::Planar16 ? static_cast<long long>(bpl) * kPixelsPerByte : bpl;
    if (rowPixels < p.width) {
        return Fail(error, "its BytesPerLine of " + std::to_string(bpl) + " holds fewer than the " +
                               std::to_string(p.width) + " pixels of a row");
    }
    return true;
}

static void FindPalette(Picture& p) {
    const size_t size = p.bytes.size();
    // The marker is only believed where a trailer fits after the header.
    if (size >= kPcxFileHeaderSize + kPcxTrailerSize) {
        p.trailerMarker = p.bytes[size - kPcxTrailerSize] == pcxkit::kPcxPaletteMarker;
    }
    p.dataEnd = size;
    if (p.kind == Kind::Packed256) {
        p.paletteEntries = kEntries256;
        if (p.trailerMarker) {
            p.paletteSource = PaletteSource::Trailer;
            p.dataEnd = size - kPcxTrailerSize;
            for (size_t i = 0; i < p.palette.size(); ++i) {
                p.palette[i] = p.bytes[size - pcxkit::kPcxPaletteSize + i];
            }
            return;
        }
        // Without its trailer a 256-colour file has only the header's 16 colours.
        p.paletteSource = PaletteSource::ColorMap;
        for (size_t i = 0; i < pcxkit::kPcxColorMapSize; ++i) {
            p.palette[i] = p.header.ColorMap[i];
        }
        return;
    }
    p.paletteEntries = kEntries16;
    if (p.header.Version == kVersionWithoutPalette) {
        p.paletteSource = PaletteSource::StandardColours;
        for (size_t i = 0; i < sizeof kStandardColours; ++i) {
            p.palette[i] = kStandardColours[i];
        }
        return;
    }
    p.paletteSource = PaletteSource::ColorMap;
    for (size_t i = 0; i < pcxkit::kPcxColorMapSize; ++i) {
        p.palette[i] = p.header.ColorMap[i];
    }
}

}  // namespace

bool Picture::Gray() const {
    for (int i = 0; i < paletteEntries; ++i) {
        const uint8_t* e = &palette[static_cast<size_t>(i) * 3];
        if (e[0] != e[1] || e[1] != e[2]) {
            return false;
        }
    }
    return true;
}

bool Picture::DataCanHoldAllRows() const {
    const uint64_t run = pcxkit::rle::kMaxRun;
    const uint64_t fewestRowBytes = (2 * static_cast<uint64_t>(RowTarget()) + run - 1) / run;
    return static_cast<uint64_t>(dataEnd - dataBegin) >=
           fewestRowBytes * static_cast<uint64_t>(height);
}

bool OpenPicture(InputBytes bytes, Picture& p, std::string* error) {
    p = Picture{};
    p.bytes = std::move(bytes);
    if (p.bytes.empty()) {
        return Fail(error, "the file is empty");
    }
    if (p.bytes[0] != pcxkit::kPcxManufacturer) {
        return Fail(error, "not a PCX file (its first byte is " + Hex(p.bytes[0]) + ", not 0Ah)");
    }
    if (p.bytes.size() < kPcxFileHeaderSize) {
        return Fail(error, "the file ends inside the 128-byte header, after " +
                               std::to_string(p.bytes.size()) + " bytes");
    }
    static_assert(sizeof p.header == kPcxHeaderSize);
    std::copy(p.bytes.begin(), p.bytes.begin() + kPcxHeaderSize, p.header.Bytes());
    const pcxkit::TPcxHeader& h = p.header;
    if (h.Encoding != pcxkit::kPcxEncodingRle) {
        return Fail(error, "its encoding is " + std::to_string(h.Encoding) +
                               "; only run-length encoded pictures (encoding 1) are read");
    }
    if (!ClassifyFormat(h, p)) {
        return Fail(error, std::to_string(h.BitsPerPixel) + " bits per pixel in " +
                               std::to_string(h.NPlanes) +
                               " planes is a kind the toolkit refuses (it reads 1 bit in 4 or 3 "
                               "planes, or 8 bits in 1 plane)");
    }
    if (!CheckGeometry(h, p, error)) {
        return false;
    }
    FindPalette(p);
    return true;
}

RowDecoder::RowDecoder(const Picture& picture)
    : picture_(picture),
      line_(picture.RowTarget()),
      pixels_(picture.kind == Kind::Planar16
                  ? static_cast<size_t>(picture.bytesPerLine) * kPixelsPerByte
                  : 0),
      probe_(picture.RowTarget() + 1) {
    source_.cur = picture.bytes.data() + picture.dataBegin;
    source_.end = picture.bytes.data() + picture.dataEnd;
}

const uint8_t* RowDecoder::Next() {
    const size_t target = picture_.RowTarget();
    if (checkCrossings_) {
        // A run crossing into the next row covers one position more without using another
        // byte: decoding one position further from the same start tells the two apart.
        Source probe = source_;
        pcxkit::rle::DecodeLine(probe, std::span<uint8_t>(probe_), target + 1);
        Source row = source_;
        pcxkit::rle::DecodeLine(row, std::span<uint8_t>(line_), target);
        lastCrossed_ = !probe.ranOut && probe.cur == row.cur;
        source_ = row;
    } else {
        pcxkit::rle::DecodeLine(source_, std::span<uint8_t>(line_), target);
    }
    if (picture_.kind == Kind::Packed256) {
        return line_.data();
    }
    pcxkit::rle::PlanarToPacked(line_, picture_.bytesPerLine, pixels_);
    return pixels_.data();
}

}  // namespace pcxtool
