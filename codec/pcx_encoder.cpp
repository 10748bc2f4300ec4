/*
 * Turns a picture into the bytes of a PCX file and decides which kind of PCX can hold it without
 * loss. A picture is first reduced to an indexed one where its colours allow, then a kind is
 * chosen or named, the picture is fitted to it, and the encoder writes the header, the rows and
 * the trailer in that order. The encoder does not check its input again: row length, transparency
 * and colour count are settled by the fitting step, which reports failure as false plus a text. To
 * learn whether a palette survives in the header, the fitting code builds a throwaway encoder and
 * reads its header back.
 */
#include "codec/pcx_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "codec/planes.h"

namespace pcxkit {
namespace {

constexpr int kMonoEntries = 2;
constexpr int kPlanarEntries = 16;
constexpr uint8_t kOpaque = 0xFF;
constexpr int kMaxCoordinate = 32767;

struct NamedKind {
    const char* name;
    int bits;
    int planes;
};
// Searched by name in KindByName and by bits and planes in KindName, so a row added here works in
// both directions.
constexpr NamedKind kKindNames[] = {
    {"mono", 1, 1}, {"16", 1, 4}, {"256", 8, 1}, {"rgb", 8, 3}, {"rgba", 8, 4},
};

// Looks at three bytes only, so the alpha of a four-byte pixel is ignored. The top byte of the
// result stays 0, which is what keeps a colour from being mistaken for kEmpty.
uint32_t PackRgb(const uint8_t* rgb) {
    return uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | uint32_t{rgb[2]};
}

void UnpackRgb(uint32_t c, uint8_t* rgb) {
    rgb[0] = static_cast<uint8_t>(c >> 16);
    rgb[1] = static_cast<uint8_t>(c >> 8);
    rgb[2] = static_cast<uint8_t>(c);
}

// The result is false whatever is passed, so a caller can report and give up in one return
// statement. A null error simply loses the text.
bool Fail(std::string* error, const std::string& why) {
    if (error) {
        *error = why;
    }
    return false;
}

const uint8_t* PixelRgb(const Image& image, const uint8_t* pixel) {
    return image.format == PixelFormat::Indexed ? image.palette.Entry(*pixel) : pixel;
}

bool HasTransparency(const Image& image) {
    if (image.format != PixelFormat::Rgba) {
        return false;
    }
    // Index 3 is the alpha of the first pixel, and stepping by whole pixels stays on alpha bytes.
    for (std::size_t i = 3; i < image.pixels.size(); i += kRgbaBytes) {
        if (image.pixels[i] != kOpaque) {
            return true;
        }
    }
    return false;
}

// Scans every pixel byte, so it is meaningful for indexed pictures only. An empty picture gives 0,
// which callers treat as one colour in use.
int HighestIndex(const Image& image) {
    return image.pixels.empty() ? 0 : *std::max_element(image.pixels.begin(), image.pixels.end());
}

// The picture numbered by its colours, or false when it has more than 256. A photograph shows
// that within its first pixels, which are numbered aside before the whole is made room for.
bool Compacted(const Image& image, Image& out) {
    const int step = BytesPerPixel(image.format);
    const std::size_t count = image.pixels.size() / step;
    ColourNumbering numbering;
    // Numbers n pixels starting at pixel `from`. Both calls below share one ColourNumbering, so a
    // colour met in the first stretch keeps its number in the second. Indexed pixels are looked up
    // one by one and numbered by colour, so two palette entries of equal colour become one.
    const auto number = [&](std::size_t from, std::size_t n, uint8_t* indices) {
        if (image.format != PixelFormat::Indexed) {
            return numbering.Number(&image.pixels[from * step], step, n, indices);
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (!numbering.Number(image.palette.Entry(image.pixels[from + i]), kRgbBytes, 1,
                                  indices + i)) {
                return false;
            }
        }
        return true;
    };
    // 65536 pixels: a picture of 100000 has that many numbered into `first` and the other 34464
    // straight into out. If the colours run out in the first stretch, out has not been touched.
    constexpr std::size_t kFirstPixels = std::size_t{1} << 16;
    std::vector<uint8_t> first(std::min(count, kFirstPixels));
    if (!number(0, first.size(), first.data())) {
        return false;
    }
    out = Image{};
    out.format = PixelFormat::Indexed;
    out.width = image.width;
    out.height = image.height;
    out.dpiX = image.dpiX;
    out.dpiY = image.dpiY;
    out.pixels.resize(count);
    std::copy(first.begin(), first.end(), out.pixels.begin());
    // A failure here leaves out sized and partly numbered, so callers must not use it after false.
    if (!number(first.size(), count - first.size(), out.pixels.data() + first.size())) {
        return false;
    }
    // Has to wait until every pixel is numbered, because Finish may swap indices 0 and 1
    // throughout.
    out.palette = numbering.Finish(out.pixels);
    return true;
}

// The picture with every pixel as red, green, blue (and alpha).
Image Expanded(const Image& image, PixelFormat format) {
    // The copy brings over the size and resolution; the format, palette and pixels are then
    // replaced.
    Image out = image;
    out.format = format;
    out.palette = Palette{};
    const int from = BytesPerPixel(image.format), to = BytesPerPixel(format);
    // Two RGB pixels, 6 bytes, become 6 / 3 * 4 = 8 bytes of RGBA. Filling with kOpaque first
    // means alpha is written below only when the source has its own. Going from RGBA to RGB drops
    // alpha, so callers rule out transparency beforehand.
    out.pixels.assign(image.pixels.size() / from * to, kOpaque);
    for (std::size_t i = 0, o = 0; i < image.pixels.size(); i += from, o += to) {
        std::memcpy(&out.pixels[o], PixelRgb(image, &image.pixels[i]), kRgbBytes);
        if (from == kRgbaBytes && to == kRgbaBytes) {
            out.pixels[o + 3] = image.pixels[i + 3];
        }
    }
    return out;
}

std::string KindText(const PcxKind& kind) {
    return "a PCX of kind " + KindName(kind) + " (" + kind.name + ")";
}

std::string ColourLimit(const PcxKind& kind) {
    return KindText(kind) + " holds at most " + std::to_string(kind.colours);
}

std::string NoTransparency(const PcxKind& kind) {
    return "the picture has transparent pixels, which " + KindText(kind) +
           " cannot hold (kind rgba can)";
}

// Whether a reader shows the picture's colours from the header this kind writes: an empty
// palette (all black) reads as the standard colours, a monochrome one of one colour as black
// and white, and so on, so such pictures need a larger kind.
bool HeaderReadsBack(const Palette& palette, int highest, const PcxKind& kind) {
    if (kind.colours == kMaxPaletteEntries) {
        return true;  // the trailer holds every colour as it is
    }
    // The header's palette does not depend on the picture's size.
    const PcxEncoder encoder(kind, 1, 1, palette, true);
    // A highest index of 3 gives 4 used entries and the mask 0xF. The shift is capped at 16,
    // giving 0xFFFF, so that the mask fits its 16-bit type.
    const int used = highest + 1;
    // Every index up to the highest: a reader looks at the indices the pixels use, some of
    // these, and entries that are apart in the whole set are apart in any part of it.
    const Palette read = HeaderPalette(encoder.Header(), kind,
                                       static_cast<uint16_t>((1u << std::min(used, 16)) - 1));
    // Entries past the highest index are left out of the comparison: no pixel shows them, so they
    // may read back differently.
    return std::equal(palette.rgb.begin(), palette.rgb.begin() + used * kRgbBytes,
                      read.rgb.begin());
}

bool HeaderReadsBack(const Image& indexed, const PcxKind& kind) {
    return HeaderReadsBack(indexed.palette, HighestIndex(indexed), kind);
}

std::string HeaderMisread(const PcxKind& kind) {
    return KindText(kind) +
           " would not show these colours: readers take its header palette for the adapter's "
           "own colours (kind 256 holds them)";
}

// The limit is on bytes, not pixels: 65536 pixels take 65536 bytes at 8 bits and are refused, but
// 8192 bytes at 1 bit, which fit.
bool RowFits(const PcxKind& kind, int width, std::string* error) {
    // A read picture may be up to 65536 pixels wide, which a line of 8-bit samples cannot hold.
    const uint64_t bpl = KindBytesPerLine(kind, width);
    if (bpl > uint64_t{kPcxMaxBytesPerLine}) {
        return Fail(error, "a row of " + std::to_string(width) + " pixels takes " +
                               std::to_string(bpl) + " bytes a plane in " + KindText(kind) +
                               ", more than the 32767 a PCX line holds");
    }
    return true;
}

// Both overloads of Reduced and of FitToKind: a picture that stays as it is is copied from a
// const one and moved from one the caller gives up.
template <typename Picture>
Image ReducedFrom(Picture&& image) {
    // An indexed picture passes through unchanged, with its palette order and any repeated
    // entries. A transparent one does too, since an indexed picture has no place for alpha.
    if (image.format == PixelFormat::Indexed || HasTransparency(image)) {
        return std::forward<Picture>(image);
    }
    Image compacted;
    if (!Compacted(image, compacted)) {
        // Compacted may have sized the pixel buffer before failing; it is released before another
        // copy of the picture is made.
        compacted = Image{};
        if (image.format == PixelFormat::Rgb) {
            return std::forward<Picture>(image);
        }
        // Opaque RGBA with too many colours loses its alpha channel here, which lets
        // SmallestExactKind pick 24-bit instead of 32-bit.
        return Expanded(image, PixelFormat::Rgb);
    }
    return compacted;
}

// Checks run from cheap to costly, and an indexed picture is renumbered only if its indices are
// too high for the kind. `reduced` is forwarded just before returning, because it may be moved
// from at that point.
template <typename Picture>
bool FitTo(Picture&& reduced, const PcxKind& kind, Image& fitted, std::string* error) {
    if (!RowFits(kind, reduced.width, error)) {
        return false;
    }
    if (kind.format != PixelFormat::Indexed) {
        if (kind.format == PixelFormat::Rgb && HasTransparency(reduced)) {
            return Fail(error, NoTransparency(kind));
        }
        if (reduced.format == kind.format) {
            fitted = std::forward<Picture>(reduced);
        } else {
            fitted = Expanded(reduced, kind.format);
        }
        return true;
    }
    if (HasTransparency(reduced)) {
        return Fail(error, NoTransparency(kind));
    }
    // Relies on Reduced having run: an opaque picture still in true colour is taken to have more
    // than 256 colours without counting them.
    if (reduced.format != PixelFormat::Indexed) {
        return Fail(error, "the picture has more than 256 colours; " + ColourLimit(kind));
    }
    switch (FitIndexed(reduced.palette, HighestIndex(reduced), reduced.width, kind, error)) {
        case IndexedFit::Refused:
            return false;
        case IndexedFit::AsIs:
            fitted = std::forward<Picture>(reduced);
            return true;
        case IndexedFit::Compacted:
            break;
    }
    // The indices reach past the kind's colours: the colours themselves may still fit.
    Image compacted;
    // Pixels using only entries 3 and 200 do not fit a 16-colour kind by index, but renumbered
    // they become 0 and 1 and do.
    Compacted(reduced, compacted);  // an indexed picture has at most 256 colours
    if (compacted.palette.entries > kind.colours) {
        return Fail(error, "the picture has " + std::to_string(compacted.palette.entries) +
                               " colours; " + ColourLimit(kind));
    }
    fitted = std::move(compacted);
    // The palette has a new order and perhaps fewer entries, so it needs its own read-back test.
    // `fitted` has been overwritten by now, even when this returns false.
    if (!HeaderReadsBack(fitted, kind)) {
        return Fail(error, HeaderMisread(kind));
    }
    return true;
}

}  // namespace

// Table names go first, so "16" and "256" are matched before the BITSxPLANES form is looked for.
// Text of neither form gives null.
const PcxKind* KindByName(const std::string& name) {
    for (const NamedKind& n : kKindNames) {
        if (name == n.name) {
            return FindPcxKind(n.bits, n.planes);
        }
    }
    const std::size_t x = name.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == name.size() ||
        name.find_first_not_of("0123456789x") != std::string::npos || x + 3 < name.size() ||
        x > 2) {
        return nullptr;
    }
    return FindPcxKind(std::stoi(name.substr(0, x)), std::stoi(name.substr(x + 1)));
}

std::string KindName(const PcxKind& kind) {
    for (const NamedKind& n : kKindNames) {
        if (n.bits == kind.bits && n.planes == kind.planes) {
            return n.name;
        }
    }
    return std::to_string(kind.bits) + "x" + std::to_string(kind.planes);
}

// values_ takes its size from keys_, so keys_ must stay declared before it in the class. The table
// has 1024 slots for at most 256 colours.
ColourNumbering::ColourNumbering() : keys_(size_t{1} << kSlotBits, kEmpty), values_(keys_.size()) {
    colours_.reserve(kMaxPaletteEntries);
}

// The table and the last colour carry over between calls, which lets a picture be fed in pieces of
// any length. last_ starts as kEmpty, so the first pixel cannot match it and goes through the
// table.
bool ColourNumbering::Number(const uint8_t* pixels, int step, size_t count, uint8_t* indices) {
    const size_t mask = keys_.size() - 1;
    for (size_t i = 0; i < count; ++i, pixels += step) {
        const uint32_t c = PackRgb(pixels);
        // Pictures of few colours come in runs: the colour before is the likeliest.
        if (c == last_) {
            indices[i] = lastIndex_;
            continue;
        }
        // Open addressing over a table never more than a quarter full.
        size_t slot = (c * 2654435761u) >> (32 - kSlotBits);
        // The start slot is the top 10 bits of the wrapped 32-bit product. Probing moves on one
        // slot at a time and wraps from 1023 to 0 through the mask; it ends because empty slots
        // remain.
        while (keys_[slot] != c && keys_[slot] != kEmpty) {
            slot = (slot + 1) & mask;
        }
        if (keys_[slot] == kEmpty) {
            // Tested before inserting, so the 257th distinct colour stops the numbering and the
            // largest number handed out is 255, which fits a byte.
            if (colours_.size() == kMaxPaletteEntries) {
                return false;
            }
            keys_[slot] = c;
            values_[slot] = static_cast<uint8_t>(colours_.size());
            colours_.push_back(c);
        }
        last_ = c;
        lastIndex_ = values_[slot];
        indices[i] = lastIndex_;
    }
    return true;
}

Palette ColourNumbering::Finish(std::span<uint8_t> indices) {
    constexpr uint32_t kBlack = 0, kWhite = 0xFFFFFF;
    const bool blackWhite = std::all_of(colours_.begin(), colours_.end(),
                                        [](uint32_t c) { return c == kBlack || c == kWhite; });
    // Black then white is already right. White alone turns from 0 to 1, and white then black swaps
    // the two. Black alone keeps index 0 and just gains white as second entry, as does an empty
    // picture, since all_of is true of nothing.
    if (blackWhite && !(colours_.size() == 2 && colours_[0] == kBlack)) {
        // Black is 0 and white 1 however they came: only white, or white first.
        const bool whiteFirst = !colours_.empty() && colours_[0] == kWhite;
        if (whiteFirst) {
            for (uint8_t& i : indices) {
                i = static_cast<uint8_t>(i ^ 1);
            }
        }
        // The lookup table keeps the old numbers, so no more pixels may be numbered after this.
        colours_ = {kBlack, kWhite};
    }
    Palette palette;
    palette.source = PaletteSource::Header;
    palette.entries = static_cast<int>(colours_.size());
    for (std::size_t i = 0; i < colours_.size(); ++i) {
        UnpackRgb(colours_[i], &palette.rgb[i * kRgbBytes]);
    }
    return palette;
}

Image Reduced(const Image& image) { return ReducedFrom(image); }

Image Reduced(Image&& image) { return ReducedFrom(std::move(image)); }

// Decides true-colour pictures by format alone: an RGBA picture gets 32-bit even when it is
// opaque, so it should have passed through Reduced first.
const PcxKind& SmallestExactKind(const Image& reduced) {
    const auto kind = [](int bits, int planes) -> const PcxKind& {
        return *FindPcxKind(bits, planes);
    };
    if (reduced.format == PixelFormat::Rgba) {
        return kind(8, 4);
    }
    if (reduced.format == PixelFormat::Rgb) {
        return kind(8, 3);
    }
    return SmallestExactKind(reduced.palette, HighestIndex(reduced));
}

const PcxKind& SmallestExactKind(const Palette& palette, int highest) {
    // The pointer is dereferenced untested, so the pairs asked for here must remain among the
    // known kinds.
    const auto kind = [](int bits, int planes) -> const PcxKind& {
        return *FindPcxKind(bits, planes);
    };
    // Cutting the copy to two entries keeps later ones from counting. With the highest index below
    // 2, no pixel uses them.
    Palette firstTwo = palette;
    firstTwo.entries = kMonoEntries;
    if (highest < kMonoEntries && firstTwo.BlackThenWhite()) {
        return kind(1, 1);
    }
    // Index 15 can still go into four planes, index 16 cannot. Colours that the header would not
    // give back also go to 256 colours, where the trailer holds them.
    return highest < kPlanarEntries && HeaderReadsBack(palette, highest, kind(1, 4)) ? kind(1, 4)
                                                                                     : kind(8, 1);
}

uint64_t KindBytesPerLine(const PcxKind& kind, int width) {
    // Rounds up to whole bytes: 9 pixels of 1 bit take (9 + 7) / 8 = 2. The result is not padded
    // to an even count. Widening before the multiplication keeps large widths from overflowing.
    return (uint64_t(width) * uint64_t(kind.bits) + kBitsPerByte - 1) / kBitsPerByte;
}

bool FitToKind(const Image& reduced, const PcxKind& kind, Image& fitted, std::string* error) {
    return FitTo(reduced, kind, fitted, error);
}

bool FitToKind(Image&& reduced, const PcxKind& kind, Image& fitted, std::string* error) {
    return FitTo(std::move(reduced), kind, fitted, error);
}

IndexedFit FitIndexed(const Palette& palette, int highest, int width, const PcxKind& kind,
                      std::string* error) {
    if (!RowFits(kind, width, error)) {
        return IndexedFit::Refused;
    }
    // Only a verdict: nothing is renumbered and *error is not set. Coming before the read-back
    // test, it also ensures that test sees no index beyond the kind's colours.
    if (highest >= kind.colours) {
        return IndexedFit::Compacted;
    }
    if (!HeaderReadsBack(palette, highest, kind)) {
        Fail(error, HeaderMisread(kind));
        return IndexedFit::Refused;
    }
    return IndexedFit::AsIs;
}

// Keeps a reference to the kind, which must outlive the encoder, but its own copy of the palette.
// header_ starts zeroed, so Reserved and unused colour entries are written as 0.
PcxEncoder::PcxEncoder(const PcxKind& kind, int width, int height, const Palette& palette,
                       bool compressed, int dpiX, int dpiY)
    : kind_(kind), width_(width), compressed_(compressed), palette_(palette) {
    TPcxHeader& h = header_;
    h.Manufacturer = kPcxManufacturer;
    h.Version = kPcxVersion;
    h.Encoding = compressed ? kPcxEncodingRle : kPcxEncodingNone;
    h.BitsPerPixel = static_cast<uint8_t>(kind.bits);
    // The window starts at 0,0 unless a side is longer than the coordinates reach from there;
    // such a side (up to 65536, as a read picture may have) starts below 0.
    const int left = std::min(0, kMaxCoordinate - (width - 1));
    // A height of 100 gives top 0 and YMax 99. A height of 65536 gives 32767 - 65535 = -32768 and
    // YMax 32767, the full signed range.
    const int top = std::min(0, kMaxCoordinate - (height - 1));
    h.XMin = static_cast<int16_t>(left);
    h.YMin = static_cast<int16_t>(top);
    h.XMax = static_cast<int16_t>(left + width - 1);
    h.YMax = static_cast<int16_t>(top + height - 1);
    h.HDpi = static_cast<int16_t>(dpiX > 0 ? dpiX : width);
    h.VDpi = static_cast<int16_t>(dpiY > 0 ? dpiY : height);
    if (kind.format == PixelFormat::Indexed) {
        // The header has room for 16 entries, so a 256-colour picture puts its first 16 here as
        // well as in the trailer. The other two limits keep out entries the palette or the kind
        // does not have.
        const int entries = std::min({palette.entries, kPlanarEntries, kind.colours});
        std::copy(palette.rgb.begin(), palette.rgb.begin() + entries * kRgbBytes, h.ColorMap);
    }
    h.NPlanes = static_cast<uint8_t>(kind.planes);
    const int bpl = static_cast<int>(KindBytesPerLine(kind, width));
    // Fits the signed field because RowFits has already refused longer lines.
    h.BytesPerLine = static_cast<int16_t>(bpl);
    h.PaletteInfo = static_cast<int16_t>(kPcxPaletteInfo);
    // Room for one row with its planes back to back. Its size also serves as the row length where
    // the buffer itself is bypassed.
    line_.resize(std::size_t(bpl) * std::size_t(kind.planes));
}

void PcxEncoder::AppendHeader(std::vector<uint8_t>& out) const {
    out.insert(out.end(), header_.Bytes(), header_.Bytes() + kPcxHeaderSize);
    // 58 zero bytes bring the header to 128, where the image data start.
    out.resize(out.size() + kPcxHeaderFillerSize, 0);
}

// Fills line_ from one row of pixels, overwriting the row before.
void PcxEncoder::PackRow(const uint8_t* pixels) {
    const std::size_t bpl = header_.BytesPerLine.Unsigned();
    const auto width = static_cast<std::size_t>(width_);
    switch (kind_.arrangement) {
        case PcxArrangement::Chunky: {
            // Pixels are ORed in below, so bits of the previous row would otherwise show through.
            std::fill(line_.begin(), line_.end(), 0);
            const int perByte = kBitsPerByte / kind_.bits;
            for (int x = 0; x < width_; ++x) {
                // The leftmost pixel takes the highest bits. At 2 bits, pixel 5 goes to byte 1
                // with shift 8 - 2 * 2 = 4, so value 3 becomes 0x30. Values must be below 2 to the
                // power of bits, or they spill into the neighbour.
                const int shift = kBitsPerByte - kind_.bits * (x % perByte + 1);
                line_[std::size_t(x / perByte)] |= static_cast<uint8_t>(pixels[x] << shift);
            }
            return;
        }
        case PcxArrangement::BitPlanes:
            planes::PixelsToPlanes(std::span<const uint8_t>(pixels, width), kind_.planes, bpl,
                                   line_.data());
            return;
        case PcxArrangement::Channels:
            for (int c = 0; c < kind_.planes; ++c) {
                for (std::size_t x = 0; x < width; ++x) {
                    // Splits interleaved samples into planes: R0 G0 B0 R1 G1 B1 becomes R0 R1, G0
                    // G1, B0 B1, each plane starting at a multiple of bpl.
                    line_[std::size_t(c) * bpl + x] = pixels[x * kind_.planes + c];
                }
            }
            return;
    }
}

// Callers size their buffer by this, so it must cover the sum of the per-plane rooms that
// EncodeRow hands to the run-length coder.
std::size_t PcxEncoder::MaxRowBytes() const {
    return compressed_ ? rle::MaxEncodedSize(line_.size()) : line_.size();
}

std::size_t PcxEncoder::EncodeRow(const uint8_t* pixels, uint8_t* out) {
    // A row of one byte a pixel is its own line: it is encoded where it lies.
    const uint8_t* line = pixels;
    if (kind_.bits != kBitsPerByte || kind_.planes != 1) {
        PackRow(pixels);
        line = line_.data();
    }
    if (!compressed_) {
        std::memcpy(out, line, line_.size());
        return line_.size();
    }
    const std::size_t bpl = header_.BytesPerLine.Unsigned();
    std::size_t written = 0;
    // Planes are coded separately, and `written` moves on by the real length, so the segments
    // follow one another without gaps.
    for (int k = 0; k < kind_.planes; ++k) {
        written += rle::EncodeSegment(std::span<const uint8_t>(line + std::size_t(k) * bpl, bpl),
                                      std::span<uint8_t>(out + written, rle::MaxEncodedSize(bpl)));
    }
    return written;
}

// Grows out to the worst case, encodes in place, then cuts it to the bytes written. `pixels` must
// not point into out, since the first resize may move its storage.
void PcxEncoder::AppendRow(const uint8_t* pixels, std::vector<uint8_t>& out) {
    const std::size_t start = out.size();
    out.resize(start + MaxRowBytes());
    out.resize(start + EncodeRow(pixels, out.data() + start));
}

void PcxEncoder::AppendTrailer(std::vector<uint8_t>& out) const {
    if (kind_.colours != kMaxPaletteEntries) {
        return;
    }
    out.push_back(kPcxPaletteMarker);
    const std::size_t bytes = std::size_t(palette_.entries) * kRgbBytes;
    out.insert(out.end(), palette_.rgb.begin(), palette_.rgb.begin() + bytes);
    // Pads to the full 768 bytes: 10 entries fill 30 and leave 738 zeros. The trailer has the same
    // length whatever the palette holds.
    out.resize(out.size() + kPcxPaletteSize - bytes, 0);
}

// Expects a picture that FitToKind accepted for this same kind, as nothing is checked here. Rows
// go out from top to bottom, and the trailer must come after the last.
std::vector<uint8_t> EncodePcx(const Image& fitted, const PcxKind& kind, bool compressed) {
    PcxEncoder encoder(kind, fitted.width, fitted.height, fitted.palette, compressed, fitted.dpiX,
                       fitted.dpiY);
    std::vector<uint8_t> out;
    encoder.AppendHeader(out);
    for (int y = 0; y < fitted.height; ++y) {
        encoder.AppendRow(fitted.Row(y), out);
    }
    encoder.AppendTrailer(out);
    return out;
}

}  // namespace pcxkit
