#include "codec/pcx_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "codec/planes.h"

namespace pcxkit {
namespace {

// Screen sizes of the PC's display adapters, which writers (the toolkit's among them) store in
// the resolution fields instead of a resolution.
struct ScreenSize {
    int x, y;
};
constexpr ScreenSize kScreenSizes[] = {
    {320, 200}, {640, 200},  {640, 350},  {640, 400},   {640, 480},   {720, 348},
    {800, 600}, {1024, 768}, {1152, 864}, {1280, 1024}, {1600, 1200},
};

std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", value);
    return text;
}

bool Fail(std::string* error, const std::string& why) {
    if (error) {
        *error = why;
    }
    return false;
}

std::string Plural(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

int Le16At(std::span<const uint8_t> file, std::size_t at) { return file[at] | (file[at + 1] << 8); }

std::string KindList() {
    std::string list;
    for (const PcxKind& k : kPcxKinds) {
        list +=
            (list.empty() ? "" : ", ") + std::to_string(k.bits) + "x" + std::to_string(k.planes);
    }
    return list;
}

bool CheckSignature(std::span<const uint8_t> file, std::string* error) {
    if (file.empty()) {
        return Fail(error, "the file is empty");
    }
    if (file[0] != kPcxManufacturer) {
        return Fail(error, "not a PCX file (its first byte is " + Hex(file[0]) + ", not 0Ah)");
    }
    if (file.size() < kPcxFileHeaderSize) {
        return Fail(error, "the file ends inside the 128-byte header, after " +
                               std::to_string(file.size()) + " bytes");
    }
    return true;
}

bool CheckEncoding(const TPcxHeader& h, PcxPicture& p, std::string* error) {
    if (h.Encoding != kPcxEncodingRle && h.Encoding != kPcxEncodingNone) {
        return Fail(error, "its encoding is " + std::to_string(h.Encoding) +
                               "; PCX pictures are run-length encoded (1) or uncompressed (0)");
    }
    p.compressed = h.Encoding == kPcxEncodingRle;
    return true;
}

bool CheckKind(const TPcxHeader& h, PcxPicture& p, std::string* error) {
    p.kind = FindPcxKind(h.BitsPerPixel, h.NPlanes);
    if (!p.kind) {
        return Fail(error, std::to_string(h.BitsPerPixel) + " bits per pixel in " +
                               std::to_string(h.NPlanes) +
                               " planes is no kind of PCX picture (bits x planes: " + KindList() +
                               ")");
    }
    return true;
}

bool CheckGeometry(const TPcxHeader& h, PcxPicture& p, std::string* error) {
    const int xMin = h.XMin, xMax = h.XMax, yMin = h.YMin, yMax = h.YMax;
    if (xMax < xMin || yMax < yMin) {
        return Fail(error, "its window " + std::to_string(xMin) + "," + std::to_string(yMin) +
                               " to " + std::to_string(xMax) + "," + std::to_string(yMax) +
                               " holds no pixels");
    }
    p.width = xMax - xMin + 1;
    p.height = yMax - yMin + 1;
    const int bpl = h.BytesPerLine.Unsigned();
    if (bpl == 0 || bpl > kPcxMaxBytesPerLine) {
        return Fail(error, "its BytesPerLine of " + std::to_string(bpl) + " is outside 1 to 32767");
    }
    p.bytesPerLine = bpl;
    if (PixelsPerSegment(*p.kind, bpl) < p.width) {
        return Fail(error, "its BytesPerLine of " + std::to_string(bpl) + " holds fewer than the " +
                               std::to_string(p.width) + " pixels of a row");
    }
    p.positions = uint64_t(p.RowBytes()) * uint64_t(p.height);
    return true;
}

// Sets dataEnd and covered for data that may reach as far as dataLimit.
void MeasureData(std::span<const uint8_t> file, PcxPicture& p) {
    const auto data = file.subspan(p.dataBegin, p.dataLimit - p.dataBegin);
    if (p.compressed) {
        const rle::StreamExtent extent = rle::MeasureStream(data, p.positions);
        p.dataEnd = p.dataBegin + extent.bytes;
        p.covered = extent.positions;
    } else {
        const uint64_t bytes = std::min<uint64_t>(data.size(), p.positions);
        p.dataEnd = p.dataBegin + static_cast<std::size_t>(bytes);
        p.covered = bytes;
    }
}

bool MarkerAt(std::span<const uint8_t> file, std::size_t at) {
    return at >= kPcxFileHeaderSize && at + kPcxTrailerSize <= file.size() &&
           file[at] == kPcxPaletteMarker;
}

std::size_t EndTrailer(std::span<const uint8_t> file) {
    if (file.size() >= kPcxTrailerSize && MarkerAt(file, file.size() - kPcxTrailerSize)) {
        return file.size() - kPcxTrailerSize;
    }
    return kNoTrailer;
}

// The trailer of an 8-bit picture lies right after the picture data, where some writers follow
// it with padding, or else at the very end of the file, where the toolkit looks for it.
std::size_t FindTrailer(std::span<const uint8_t> file, const PcxPicture& p) {
    return MarkerAt(file, p.dataEnd) ? p.dataEnd : EndTrailer(file);
}

// Whether `bytes` of data can cover the picture at all: a damaged file of a few hundred bytes
// may claim 32767 rows of 32 KB each, and is better measured than decoded into a huge output.
bool CanBeComplete(const PcxPicture& p, std::size_t bytes) {
    const uint64_t most =
        p.compressed ? uint64_t(bytes / rle::kMaxRunBytes) * rle::kMaxRun + bytes % 2 : bytes;
    return most >= p.positions;
}

// Rows past the end of the data read as index 0, so only the rows the data reach are decoded: a
// damaged file of a few hundred bytes may claim 32767 rows of 32 KB each.
int HighestIndex(std::span<const uint8_t> file, const PcxPicture& p) {
    PcxRowReader rows(file, p);
    int highest = 0;
    const uint64_t reached = (p.covered + p.RowBytes() - 1) / p.RowBytes();
    const int height = static_cast<int>(std::min<uint64_t>(reached, uint64_t(p.height)));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rows.Next();
        highest = std::max<int>(highest, *std::max_element(row, row + p.width));
    }
    return highest;
}

// The colour indices below 16 the rows the data reach use, bit i for index i.
uint16_t UsedColours(std::span<const uint8_t> file, const PcxPicture& p) {
    PcxRowReader rows(file, p);
    uint16_t used = 0;
    const uint64_t reached = (p.covered + p.RowBytes() - 1) / p.RowBytes();
    const int height = static_cast<int>(std::min<uint64_t>(reached, uint64_t(p.height)));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rows.Next();
        for (int x = 0; x < p.width; ++x) {
            used = static_cast<uint16_t>(used | (1u << (row[x] & 15)));
        }
    }
    return used;
}

void ChoosePalette(std::span<const uint8_t> file, PcxPicture& p) {
    if (p.kind->format != PixelFormat::Indexed) {
        return;
    }
    if (p.kind->colours <= 16) {
        const bool needsUsed = PaletteNeedsUsedColours(p.header, *p.kind);
        p.palette = HeaderPalette(p.header, *p.kind, needsUsed ? UsedColours(file, p) : 0);
        return;
    }
    if (p.trailerAt != kNoTrailer) {
        p.palette = TrailerPalette(std::span<const uint8_t, kPcxPaletteSize>(
            file.subspan(p.trailerAt + 1, kPcxPaletteSize)));
        return;
    }
    p.palette = PaletteWithoutTrailer(p.header, HighestIndex(file, p));
}

bool IsScreenSize(int x, int y) {
    return std::any_of(std::begin(kScreenSizes), std::end(kScreenSizes),
                       [&](const ScreenSize& s) { return s.x == x && s.y == y; });
}

// The resolution fields hold a resolution only when they are not what writers commonly store
// there instead: the picture's own size (netpbm and this tool without a resolution to keep),
// the screen size fields of the header, or a display adapter's screen size (the toolkit).
void FindResolution(std::span<const uint8_t> file, PcxPicture& p) {
    const int x = p.header.HDpi.Unsigned(), y = p.header.VDpi.Unsigned();
    if (x == 0 || y == 0 || (x == p.width && y == p.height) || IsScreenSize(x, y) ||
        (x == Le16At(file, kPcxHScreenSizeOffset) && y == Le16At(file, kPcxVScreenSizeOffset))) {
        return;
    }
    p.dpiX = x;
    p.dpiY = y;
}

// Pixels from the left of a row whose bytes lie within the first `covered` bytes of its
// decoded line: a pixel is whole once its byte in the last plane is there.
int KnownInRow(const PcxPicture& p, uint64_t covered) {
    const uint64_t before = uint64_t(p.kind->planes - 1) * uint64_t(p.bytesPerLine);
    if (covered <= before) {
        return 0;
    }
    const uint64_t pixels = (covered - before) * kBitsPerByte / uint64_t(p.kind->bits);
    return static_cast<int>(std::min<uint64_t>(pixels, uint64_t(p.width)));
}

}  // namespace

uint64_t PcxPicture::KnownPixels() const {
    const uint64_t rows = covered / RowBytes();
    const uint64_t partial = rows < uint64_t(height) ? KnownInRow(*this, covered % RowBytes()) : 0;
    return std::min(rows, uint64_t(height)) * uint64_t(width) + partial;
}

bool ReadPcx(std::span<const uint8_t> file, PcxPicture& picture, std::string* error,
             PcxExtent extent) {
    picture = PcxPicture{};
    if (!CheckSignature(file, error)) {
        return false;
    }
    std::memcpy(picture.header.Bytes(), file.data(), kPcxHeaderSize);
    if (!CheckEncoding(picture.header, picture, error) ||
        !CheckKind(picture.header, picture, error) ||
        !CheckGeometry(picture.header, picture, error)) {
        return false;
    }
    picture.dataLimit = file.size();
    const bool trailed = picture.kind->colours == kMaxPaletteEntries;
    if (extent == PcxExtent::Assumed && (!trailed || EndTrailer(file) != kNoTrailer) &&
        CanBeComplete(picture, (trailed ? EndTrailer(file) : file.size()) - picture.dataBegin)) {
        // Complete data end before the trailer at the file's end, or where FindTrailer would
        // find one right after them: ConfirmPcx tells the two apart once it knows their end.
        picture.assumed = true;
        picture.trailerAt = trailed ? EndTrailer(file) : kNoTrailer;
        picture.dataLimit = trailed ? picture.trailerAt : file.size();
        picture.dataEnd = picture.dataLimit;
        picture.covered = picture.positions;
    } else {
        MeasureData(file, picture);
        if (trailed) {
            picture.trailerAt = FindTrailer(file, picture);
            if (picture.trailerAt != kNoTrailer) {
                picture.dataLimit = picture.trailerAt;
                if (picture.dataEnd > picture.dataLimit) {
                    MeasureData(file,
                                picture);  // the data ran into the trailer: they end before it
                }
            }
        }
    }
    ChoosePalette(file, picture);
    FindResolution(file, picture);
    return true;
}

// Data that are complete within the assumed limit are measured the same whatever lies past
// them, so their end is the one the measuring pass finds, and FindTrailer's choice follows from
// it: the trailer right after the data when one starts there, else the one at the file's end,
// which is the one assumed. Anything else is decided by measuring after all.
bool ConfirmPcx(std::span<const uint8_t> file, PcxPicture& picture, rle::StreamExtent decoded) {
    if (!picture.assumed) {
        return true;
    }
    const std::size_t end = picture.dataBegin + decoded.bytes;
    const bool trailerMoves =
        picture.trailerAt != kNoTrailer && end != picture.trailerAt && MarkerAt(file, end);
    if (decoded.positions == picture.positions && !trailerMoves) {
        picture.assumed = false;
        picture.dataEnd = end;
        return true;
    }
    ReadPcx(file, picture, nullptr);  // the header was checked already: this only measures
    return false;
}

std::string MissingText(const PcxPicture& picture) {
    const uint64_t known = picture.KnownPixels();
    const uint64_t rowBytes = picture.RowBytes();
    const uint64_t row =
        std::min<uint64_t>(picture.covered / rowBytes, uint64_t(picture.height - 1));
    const uint64_t wholeRows = known / uint64_t(picture.width);
    const uint64_t partial = known % uint64_t(picture.width);
    std::string there = Plural(wholeRows, "whole row", "whole rows");
    if (partial != 0) {
        there += " and " + std::to_string(partial) + " of the " + std::to_string(picture.width) +
                 " pixels of row " + std::to_string(wholeRows + 1);
    }
    return "the picture data end in row " + std::to_string(row + 1) + " of " +
           std::to_string(picture.height) + ": " + there +
           (partial == 0 && wholeRows == 1 ? " is" : " are") + " there, " +
           Plural(picture.Pixels() - known, "pixel is", "pixels are") + " missing";
}

std::span<const uint8_t> PcxData(std::span<const uint8_t> file, const PcxPicture& picture) {
    return file.subspan(picture.dataBegin, picture.dataLimit - picture.dataBegin);
}

PcxRowReader::PcxRowReader(std::span<const uint8_t> file, const PcxPicture& picture)
    : picture_(picture),
      begin_(file.data() + picture.dataBegin),
      source_(PcxData(file, picture)),
      line_(picture.RowBytes()),
      // Only the picture's own pixels: the plane conversion stops at the end of the row, however
      // much padding its segments carry.
      pixels_(std::size_t(picture.width) * BytesPerPixel(picture.kind->format)) {}

const uint8_t* PcxRowReader::Next() {
    known_ = DecodeLine(line_);
    return LinePixels(picture_, line_.data(), pixels_.data());
}

int PcxRowReader::DecodeLine(std::span<uint8_t> line) {
    std::size_t got;
    if (picture_.compressed) {
        got = rle::DecodeStreamLine(source_, line, carry_);
    } else {
        got = std::min(source_.Remaining(), line.size());
        std::memcpy(line.data(), source_.cur, got);
        std::memset(line.data() + got, 0, line.size() - got);
        source_.cur += got;
    }
    covered_ += got;
    return KnownInRow(picture_, got);
}

rle::StreamExtent PcxRowReader::Extent() const {
    return {static_cast<std::size_t>(source_.cur - begin_), covered_};
}

void PcxRowReader::StartAt(int row, const rle::StreamPoint& from) {
    const uint64_t at = uint64_t(row) * picture_.RowBytes();
    const std::size_t size = static_cast<std::size_t>(source_.end - begin_);
    carry_ = {};
    if (!picture_.compressed) {
        const auto skip = static_cast<std::size_t>(std::min<uint64_t>(at, size));
        source_.cur = begin_ + skip;
        covered_ = skip;
        return;
    }
    source_.cur = begin_ + std::min(from.byte, size);
    covered_ = from.position + rle::SkipPositions(source_, at - from.position, carry_);
}

const uint8_t* PcxRowReader::LinePixels(const PcxPicture& picture, const uint8_t* line,
                                        uint8_t* pixels) {
    const PcxKind& k = *picture.kind;
    const int width = picture.width;
    const std::size_t bpl = std::size_t(picture.bytesPerLine);
    switch (k.arrangement) {
        case PcxArrangement::Chunky: {
            if (k.bits == 8) {
                return line;  // the line is the row
            }
            planes::ChunkyToPixels(line, k.bits, std::span<uint8_t>(pixels, std::size_t(width)));
            return pixels;
        }
        case PcxArrangement::BitPlanes:
            planes::PlanarToPacked(std::span<const uint8_t>(line, picture.RowBytes()),
                                   picture.bytesPerLine,
                                   std::span<uint8_t>(pixels, std::size_t(width)));
            return pixels;
        case PcxArrangement::Channels: {
            const int channels = k.planes;
            for (int c = 0; c < channels; ++c) {
                const uint8_t* plane = line + std::size_t(c) * bpl;
                for (int x = 0; x < width; ++x) {
                    pixels[std::size_t(x) * channels + c] = plane[x];
                }
            }
            return pixels;
        }
    }
    return pixels;
}

void RowToRgba(const uint8_t* row, PixelFormat format, const Palette& palette, int width, int known,
               uint8_t* rgba) {
    constexpr uint8_t kOpaque = 0xFF;
    for (int x = 0; x < width; ++x, rgba += kRgbaBytes) {
        if (x >= known) {
            std::memset(rgba, 0, kRgbaBytes);
            continue;
        }
        switch (format) {
            case PixelFormat::Indexed:
                std::memcpy(rgba, palette.Entry(row[x]), kRgbBytes);
                rgba[3] = kOpaque;
                break;
            case PixelFormat::Rgb:
                std::memcpy(rgba, row + std::size_t(x) * kRgbBytes, kRgbBytes);
                rgba[3] = kOpaque;
                break;
            case PixelFormat::Rgba:
                std::memcpy(rgba, row + std::size_t(x) * kRgbaBytes, kRgbaBytes);
                break;
        }
    }
}

bool DecodePcx(std::span<const uint8_t> file, Image& image, bool salvage, std::string* error) {
    PcxPicture p;
    if (!ReadPcx(file, p, error)) {
        return false;
    }
    const bool damaged = !p.Complete();
    if (damaged && !salvage) {
        return Fail(error, MissingText(p));
    }
    image = Image{};
    image.format = damaged ? PixelFormat::Rgba : p.kind->format;
    image.width = p.width;
    image.height = p.height;
    image.palette = p.palette;
    image.dpiX = p.dpiX;
    image.dpiY = p.dpiY;
    image.pixels.resize(image.RowBytes() * std::size_t(p.height));
    PcxRowReader rows(file, p);
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* row = rows.Next();
        uint8_t* out = image.pixels.data() + std::size_t(y) * image.RowBytes();
        if (damaged) {
            RowToRgba(row, p.kind->format, p.palette, p.width, rows.KnownPixels(), out);
        } else {
            std::memcpy(out, row, image.RowBytes());
        }
    }
    return true;
}

}  // namespace pcxkit
