/*
 * Turns the bytes of a netpbm file into a pcxkit image. ReadPnmImage reads the header through a
 * Scanner, which keeps the position in the bytes, and records in a Layout how the samples are
 * stored. It checks sides, pixel count and sample maximum before ReadSamples allocates anything
 * for the pixels. ReadSamples then goes on from where the Scanner stopped, brings the samples to
 * one byte each and builds an indexed, RGB or RGBA image. Every failure goes through Fail, which
 * gives the reason.
 */
#include "tools/pcx/pnm_io.h"

#include <algorithm>
#include <cstring>

#include "tools/pcx/png_reader.h"

namespace pcxtool {
namespace {

constexpr int kMaxSide = 32767;
constexpr unsigned kMaxMaxval = 65535;

// Reads tokens from the header and from plain sample data. The position may end up one past the
// end, since EndHeader and SkipLine step without a check, so every read compares it with the size
// first.
class Scanner {
public:
    explicit Scanner(std::span<const uint8_t> bytes) : b_(bytes) {}

    // The next number, skipping white space and comments.
    bool Number(unsigned& value) {
        SkipSpace();
        if (at_ >= b_.size() || b_[at_] < '0' || b_[at_] > '9') {
            return false;
        }
        uint64_t v = 0;
        while (at_ < b_.size() && b_[at_] >= '0' && b_[at_] <= '9') {
            v = v * 10 + (b_[at_++] - '0');
            // Checked after each digit, so v never exceeds 32 bits before the next multiplication
            // and cannot wrap: 4294967295 is accepted, 4294967296 is refused. On failure value
            // keeps what it had.
            if (v > 0xFFFFFFFFu) {
                return false;
            }
        }
        value = static_cast<unsigned>(v);
        return true;
    }
    // A plain PBM's bits may touch each other.
    bool Bit(unsigned& value) {
        SkipSpace();
        if (at_ >= b_.size() || (b_[at_] != '0' && b_[at_] != '1')) {
            return false;
        }
        // Takes a single digit, so "101" gives three samples where Number would read one hundred
        // and one.
        value = b_[at_++] - '0';
        return true;
    }
    std::string Word() {
        SkipSpace();
        std::string w;
        while (at_ < b_.size() && !IsSpace(b_[at_])) {
            w += static_cast<char>(b_[at_++]);
        }
        return w;
    }
    // The single white space byte after a raw header.
    void EndHeader() { ++at_; }
    void SkipLine() {
        while (at_ < b_.size() && b_[at_] != '\n') {
            ++at_;
        }
        ++at_;
    }
    size_t At() const { return at_; }

private:
    static bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    // A comment runs up to its newline, which the next pass of the loop skips as white space. Must
    // not be used once raw samples begin, as they may hold these same byte values.
    void SkipSpace() {
        while (at_ < b_.size() && (IsSpace(b_[at_]) || b_[at_] == '#')) {
            if (b_[at_] == '#') {
                while (at_ < b_.size() && b_[at_] != '\n') {
                    ++at_;
                }
            } else {
                ++at_;
            }
        }
    }

    std::span<const uint8_t> b_;
    size_t at_ = 0;
};

// Always returns false, so that a caller can set the reason and return in one statement; error may
// be null.
bool Fail(std::string* error, const std::string& why) {
    if (error) {
        *error = why;
    }
    return false;
}

// Maps 0..maxval to 0..255, rounded to nearest: with maxval 3, a 2 gives (510 + 1) / 3 = 170.
// Needs maxval of at least 1 and v no larger than maxval, or the result would not fit a byte.
uint8_t Scale(unsigned v, unsigned maxval) {
    return static_cast<uint8_t>((uint64_t{v} * 255 + maxval / 2) / maxval);
}

// Entry i is the gray i, i, i, so scaled gray samples serve as colour indices unchanged.
void GrayPalette(pcxkit::Image& image) {
    image.palette.source = pcxkit::PaletteSource::Header;
    image.palette.entries = pcxkit::kMaxPaletteEntries;
    for (int i = 0; i < pcxkit::kMaxPaletteEntries; ++i) {
        std::memset(&image.palette.rgb[static_cast<size_t>(i) * 3], i, 3);
    }
}

// Black and white as PBM has them: index 0 black, 1 white; a PBM bit of 1 is black.
void BlackWhitePalette(pcxkit::Image& image) {
    image.palette.source = pcxkit::PaletteSource::Header;
    image.palette.entries = 2;
    std::memset(image.palette.rgb.data(), 0, 3);
    std::memset(image.palette.rgb.data() + 3, 0xFF, 3);
}

struct Layout {
    int depth = 0;  // samples a pixel
    unsigned maxval = 0;
    bool bits = false;  // PBM
    bool plain = false;
    bool alpha = false;
};

// Expects sizes and maxval already checked by ReadPnmImage. All three ways of storing samples fill
// values with one byte a sample; the image is built from that afterwards.
bool ReadSamples(std::span<const uint8_t> bytes, Scanner& s, const Layout& l, pcxkit::Image& image,
                 std::string* error) {
    const size_t w = static_cast<size_t>(image.width), h = static_cast<size_t>(image.height);
    const size_t samples = w * h * static_cast<size_t>(l.depth);
    // The scanner can stand one past the end when the file stops right after its header; a bare
    // subtraction would wrap to a huge size.
    const size_t available = s.At() < bytes.size() ? bytes.size() - s.At() : 0;
    std::vector<uint8_t> values(samples);
    if (l.bits && !l.plain) {
        // Raw PBM rows are padded to whole bytes: a width of 10 takes 2 bytes, and the last 6 bits
        // are ignored.
        const size_t rowBytes = (w + 7) / 8;
        if (available < rowBytes * h) {
            return Fail(error, "the PBM data end early");
        }
        for (size_t y = 0; y < h; ++y) {
            for (size_t x = 0; x < w; ++x) {
                // The leftmost pixel is the top bit: x = 10 is in byte 1 of its row, shifted down
                // by 5.
                values[y * w + x] = (bytes[s.At() + y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
            }
        }
    } else if (l.plain) {
        for (size_t i = 0; i < samples; ++i) {
            unsigned v = 0;
            if (!(l.bits ? s.Bit(v) : s.Number(v)) || v > l.maxval) {
                return Fail(error, "the picture's numbers end early or exceed its maximum");
            }
            values[i] = l.bits ? static_cast<uint8_t>(v) : Scale(v, l.maxval);
        }
    } else {
        // A maximum above 255 makes every raw sample two bytes, high byte first: 1 then 44 is 300.
        const size_t width = l.maxval > 255 ? 2 : 1;
        if (available < samples * width) {
            return Fail(error, "the picture data end early");
        }
        const uint8_t* p = bytes.data() + s.At();
        for (size_t i = 0; i < samples; ++i) {
            const unsigned v = width == 2 ? (p[2 * i] << 8 | p[2 * i + 1]) : p[i];
            if (v > l.maxval) {
                return Fail(error, "a sample exceeds the picture's maximum");
            }
            values[i] = Scale(v, l.maxval);
        }
    }
    if (l.bits) {
        BlackWhitePalette(image);
        image.format = pcxkit::PixelFormat::Indexed;
        // Both PBM branches leave the file's own bits in values; they are flipped here to match
        // the palette's order.
        for (uint8_t& v : values) {
            v = v ? 0 : 1;
        }
        image.pixels = std::move(values);
        return true;
    }
    if (l.depth == 1) {
        GrayPalette(image);
        image.format = pcxkit::PixelFormat::Indexed;
        image.pixels = std::move(values);
        return true;
    }
    image.format = l.alpha ? pcxkit::PixelFormat::Rgba : pcxkit::PixelFormat::Rgb;
    const size_t out = static_cast<size_t>(pcxkit::BytesPerPixel(image.format));
    image.pixels.resize(w * h * out);
    for (size_t i = 0; i < w * h; ++i) {
        const uint8_t* in = &values[i * static_cast<size_t>(l.depth)];
        uint8_t* o = &image.pixels[i * out];
        // Gray 40 with alpha 200 becomes 40, 40, 40, 200. Depths 3 and 4 already have the order of
        // the output and are copied.
        if (l.depth <= 2) {  // gray with alpha
            o[0] = o[1] = o[2] = in[0];
            o[3] = in[1];
        } else {
            std::memcpy(o, in, out);
        }
    }
    return true;
}

struct TupleType {
    const char* name;
    int depth;
};
constexpr TupleType kTupleTypes[] = {
    {"BLACKANDWHITE", 1},       {"GRAYSCALE", 1},       {"RGB", 3},
    {"BLACKANDWHITE_ALPHA", 2}, {"GRAYSCALE_ALPHA", 2}, {"RGB_ALPHA", 4},
};

// Fields may come in any order, and a repeated one replaces the earlier. At the end of the data
// Word returns an empty key, which fails as damaged, so the loop always ends.
bool ReadPamHeader(Scanner& s, pcxkit::Image& image, Layout& l, std::string* error) {
    unsigned width = 0, height = 0;
    std::string tuple;
    while (true) {
        const std::string key = s.Word();
        if (key == "ENDHDR") {
            s.EndHeader();
            break;
        }
        unsigned v = 0;
        if (key == "WIDTH" && s.Number(v)) {
            width = v;
        } else if (key == "HEIGHT" && s.Number(v)) {
            height = v;
        } else if (key == "DEPTH" && s.Number(v)) {
            l.depth = static_cast<int>(v);
        } else if (key == "MAXVAL" && s.Number(v)) {
            l.maxval = v;
        } else if (key == "TUPLTYPE") {
            tuple = s.Word();
            s.SkipLine();
        } else {
            return Fail(error, "the PAM header is damaged near '" + key + "'");
        }
    }
    // Also catches a missing DEPTH, still 0, and one too large for int, which the cast made
    // negative.
    if (l.depth < 1 || l.depth > 4) {
        return Fail(
            error, "a PAM of depth " + std::to_string(l.depth) + " is none frompng reads (1 to 4)");
    }
    // A tuple type says what the samples mean; read as gray or colour, the samples of any other
    // (CMYK, say) would make another picture. Without one, the depth alone tells.
    if (!tuple.empty()) {
        const auto known = std::find_if(std::begin(kTupleTypes), std::end(kTupleTypes),
                                        [&](const TupleType& t) { return tuple == t.name; });
        if (known == std::end(kTupleTypes)) {
            return Fail(error, "its tuple type " + tuple +
                                   " is none frompng reads (BLACKANDWHITE, GRAYSCALE or RGB, "
                                   "each also with _ALPHA)");
        }
        // Without this, an RGB picture claiming a depth of 4 would have its fourth sample taken
        // for alpha.
        if (known->depth != l.depth) {
            return Fail(error, "its tuple type " + tuple + " has " + std::to_string(known->depth) +
                                   " samples a pixel, not the " + std::to_string(l.depth) +
                                   " its DEPTH says");
        }
    }
    l.alpha = l.depth == 2 || l.depth == 4;
    // Capped one past the limit, so that a huge width cannot turn negative or wrap in the cast and
    // still fails the caller's size check.
    image.width = static_cast<int>(std::min<unsigned>(width, kMaxSide + 1u));
    image.height = static_cast<int>(std::min<unsigned>(height, kMaxSide + 1u));
    return true;
}

}  // namespace

bool LooksLikePnm(std::span<const uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7';
}

bool ReadPnmImage(std::span<const uint8_t> bytes, pcxkit::Image& image, std::string* error,
                  uint64_t maxPixels) {
    if (!LooksLikePnm(bytes)) {
        return Fail(error, "not a netpbm picture");
    }
    image = pcxkit::Image{};
    const char type = static_cast<char>(bytes[1]);
    Scanner s(bytes);
    s.Word();
    Layout l;
    if (type == '7') {
        if (!ReadPamHeader(s, image, l, error)) {
            return false;
        }
    } else {
        unsigned width = 0, height = 0;
        l.bits = type == '1' || type == '4';
        l.plain = type <= '3';
        l.depth = (type == '3' || type == '6') ? 3 : 1;
        // PBM headers carry no maximum; 1 passes the range check below and bounds the plain bits.
        l.maxval = 1;
        if (!s.Number(width) || !s.Number(height) || (!l.bits && !s.Number(l.maxval))) {
            return Fail(error, "the netpbm header is damaged");
        }
        // Raw samples start exactly one byte after the last number, and may themselves look like
        // white space. Plain ones need no such step, as reading them skips white space.
        if (!l.plain) {
            s.EndHeader();
        }
        image.width = static_cast<int>(std::min<unsigned>(width, kMaxSide + 1u));
        image.height = static_cast<int>(std::min<unsigned>(height, kMaxSide + 1u));
    }
    if (image.width < 1 || image.height < 1 || image.width > kMaxSide || image.height > kMaxSide) {
        return Fail(error, "its size is outside 1 to 32767 pixels a side");
    }
    if (uint64_t(image.width) * uint64_t(image.height) > maxPixels) {
        return Fail(error, TooManyPixels(static_cast<uint64_t>(image.width),
                                         static_cast<uint64_t>(image.height), maxPixels));
    }
    // Scale divides by this, so 0 must stop here, as must a PAM without MAXVAL.
    if (l.maxval < 1 || l.maxval > kMaxMaxval) {
        return Fail(error, "its maximum sample value is outside 1 to 65535");
    }
    // Refuse sizes the data cannot hold before taking memory for them (a plain sample takes at
    // least one byte, a raw one at least one bit).
    const uint64_t samples = uint64_t(image.width) * uint64_t(image.height) * uint64_t(l.depth);
    // Only a coarse bound: 30000 samples pass with 3750 bytes. ReadSamples makes the exact check.
    if (samples / 8 > bytes.size()) {
        return Fail(error, "the picture data end early");
    }
    return ReadSamples(bytes, s, l, image, error);
}

}  // namespace pcxtool
