// pcx topnm: PBM for black and white, PGM for a gray palette, PPM for colour and PAM for colour
// with alpha, or the one --format names when it holds the picture.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "tools/pcx/commands.h"
#include "tools/pcx/convert.h"

namespace pcxtool {
namespace {

constexpr size_t kRgb = 3;
constexpr size_t kEntries = 256;
// Output is gathered into blocks this large and written with one system call each: the write
// itself, not the colour lookup, is most of what topnm costs. Fewer, larger writes cost less
// until the block and the kernel's copy of it no longer share the core's second-level cache;
// 128 KB measured fastest against 64 KB, 256 KB and 1 MB.
constexpr size_t kBlockBytes = size_t{128} << 10;
// The colour expansion stores four bytes for each three-byte pixel, so a row's space in the
// block has slack after it.
static_assert(kEncodeSlack >= sizeof(uint32_t) - kRgb);
constexpr size_t kGroup = 8;  // pixels expanded together

enum class Pnm { Pbm, Pgm, Ppm, Pam };

struct PnmName {
    const char* name;
    Pnm kind;
};
constexpr PnmName kPnmNames[] = {
    {"pbm", Pnm::Pbm}, {"pgm", Pnm::Pgm}, {"ppm", Pnm::Ppm}, {"pam", Pnm::Pam}};

bool IsBlackOrWhite(const uint8_t* e) {
    return (e[0] == 0 && e[1] == 0 && e[2] == 0) || (e[0] == 0xFF && e[1] == 0xFF && e[2] == 0xFF);
}

class PnmSink final : public RowSink {
public:
    explicit PnmSink(const Options& options) : asked_(options.pnmFormat) {}

    bool Plan(const pcxkit::PcxPicture& p, pcxkit::PixelFormat format,
              std::string* error) override {
        width_ = p.width;
        height_ = p.height;
        format_ = format;
        palette_ = p.palette;
        const bool indexed = format == pcxkit::PixelFormat::Indexed;
        const bool blackWhite = indexed && palette_.entries == 2 &&
                                IsBlackOrWhite(palette_.Entry(0)) &&
                                IsBlackOrWhite(palette_.Entry(1));
        const bool gray = indexed && palette_.AllGray();
        const Pnm fits = blackWhite                            ? Pnm::Pbm
                         : gray                                ? Pnm::Pgm
                         : format == pcxkit::PixelFormat::Rgba ? Pnm::Pam
                                                               : Pnm::Ppm;
        kind_ = fits;
        for (const PnmName& n : kPnmNames) {
            if (asked_ == n.name) {
                kind_ = n.kind;
            }
        }
        if (!Holds(fits, blackWhite, error)) {
            return false;
        }
        channels_ = kind_ == Pnm::Pam   ? (gray ? 1 : std::max(pcxkit::BytesPerPixel(format), 3))
                    : kind_ == Pnm::Ppm ? 3
                                        : 1;
        gray_ = kind_ == Pnm::Pgm || (kind_ == Pnm::Pam && channels_ == 1);
        rowBytes_ = kind_ == Pnm::Pbm ? (static_cast<size_t>(width_) + 7) / 8
                                      : static_cast<size_t>(width_) * channels_;
        BuildTables();
        const size_t fit =
            rowBytes_ + kEncodeSlack > kBlockBytes ? 1 : kBlockBytes / (rowBytes_ + kEncodeSlack);
        block_.resize(std::min(fit, static_cast<size_t>(height_)) * rowBytes_ + kEncodeSlack);
        return true;
    }

    std::vector<const char*> Extensions() const override {
        std::vector<const char*> all;
        for (const PnmName& n : kPnmNames) {
            all.push_back(n.name);
        }
        return all;
    }

    const char* Extension() const override {
        for (const PnmName& n : kPnmNames) {
            if (n.kind == kind_) {
                return n.name;
            }
        }
        return "pnm";
    }

    // The header goes past the stream's buffer, as the rows do, so rows written at their place
    // find nothing left in it.
    bool Begin(Output& output) override {
        output_ = &output;
        const std::string header = Header();
        headerBytes_ = header.size();
        const uint64_t total = header.size() + static_cast<uint64_t>(rowBytes_) * height_;
        return Written(output.ClaimSpace(total)) &&
               Written(output.WriteDirect(header.data(), header.size()));
    }

    bool Row(const uint8_t* row) override {
        if (used_ + rowBytes_ + kEncodeSlack > block_.size() && !Flush()) {
            return false;
        }
        Encode(row, block_.data() + used_);
        used_ += rowBytes_;
        return true;
    }

    // Rows go to their place in a file written under a temporary name, from several threads:
    // that lets them copy into the page cache side by side. A pipe takes them in order.
    size_t EncodedRowBytes() const override { return output_->WritesAside() ? rowBytes_ : 0; }

    void Encode(const uint8_t* row, uint8_t* o) const override {
        const size_t width = static_cast<size_t>(width_);
        if (kind_ == Pnm::Pbm) {
            PackBits(row, width, o);
        } else if (format_ == pcxkit::PixelFormat::Indexed) {
            if (gray_) {
                for (size_t x = 0; x < width; ++x) {
                    o[x] = gray_table_[row[x]];
                }
            } else {
                ExpandRgb(row, width, o);
            }
        } else {
            std::memcpy(o, row, rowBytes_);  // colours as they are, in the same channels
        }
    }

    uint64_t EncodedRowsAt() const override { return headerBytes_; }

    bool PutAt(const uint8_t* data, size_t size, uint64_t offset) override {
        if (output_->WriteAt(data, size, offset)) {
            return true;
        }
        const int error = errno;
        std::lock_guard lock(reasonMutex_);
        if (reason_.empty()) {
            reason_ = std::strerror(error);
        }
        return false;
    }

    bool Finish() override { return Flush(); }

    std::string Error() const override { return "writing failed: " + reason_; }

private:
    // Whether the format asked for holds the picture exactly.
    bool Holds(Pnm fits, bool blackWhite, std::string* error) const {
        const bool known = std::any_of(std::begin(kPnmNames), std::end(kPnmNames),
                                       [&](const PnmName& n) { return asked_ == n.name; });
        if (!asked_.empty() && !known) {
            *error = "--format " + asked_ + " is none of pbm, pgm, ppm, pam";
            return false;
        }
        const bool alpha = format_ == pcxkit::PixelFormat::Rgba;
        const char* why = nullptr;
        if (kind_ == Pnm::Pbm && !blackWhite) {
            why = "its colours are not only black and white, which is all a PBM holds";
        } else if (kind_ == Pnm::Pgm && fits != Pnm::Pbm && fits != Pnm::Pgm) {
            why = "its colours are not all gray, which is all a PGM holds";
        } else if (kind_ != Pnm::Pam && alpha) {
            why = "it has transparency (alpha), which only a PAM holds";
        }
        if (why) {
            *error = why;
            return false;
        }
        return true;
    }

    std::string Header() const {
        char text[160];
        if (kind_ == Pnm::Pam) {
            const char* tuple = channels_ == 1 ? "GRAYSCALE" : channels_ == 3 ? "RGB" : "RGB_ALPHA";
            std::snprintf(text, sizeof text,
                          "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n",
                          width_, height_, channels_, tuple);
        } else if (kind_ == Pnm::Pbm) {
            std::snprintf(text, sizeof text, "P4\n%d %d\n", width_, height_);
        } else {
            std::snprintf(text, sizeof text, "%s\n%d %d\n255\n", kind_ == Pnm::Pgm ? "P5" : "P6",
                          width_, height_);
        }
        return text;
    }

    // A PBM bit is 1 for black.
    // Eight pixels a byte, put together in a register.
    void PackBits(const uint8_t* row, size_t width, uint8_t* o) const {
        const size_t whole = width / 8;
        for (size_t i = 0; i < whole; ++i, row += 8) {
            unsigned bits = 0;
            for (int j = 0; j < 8; ++j) {
                bits = bits << 1 | black_table_[row[j]];
            }
            o[i] = static_cast<uint8_t>(bits);
        }
        if (whole < rowBytes_) {
            unsigned bits = 0;
            for (size_t j = 0; j < width % 8; ++j) {
                bits |= unsigned{black_table_[row[j]]} << (7 - j);
            }
            o[whole] = static_cast<uint8_t>(bits);
        }
    }

    // Eight pixels are 24 bytes, put together in registers and stored as three words rather
    // than with a store a pixel.
    void ExpandRgb(const uint8_t* row, size_t width, uint8_t* o) const {
        size_t x = 0;
        if constexpr (std::endian::native == std::endian::little) {
            const uint32_t* t = rgb_table_;
            for (; x + kGroup <= width; x += kGroup, o += kGroup * kRgb) {
                const uint64_t a = t[row[x]], b = t[row[x + 1]], c = t[row[x + 2]],
                               d = t[row[x + 3]];
                const uint64_t e = t[row[x + 4]], f = t[row[x + 5]], g = t[row[x + 6]],
                               h = t[row[x + 7]];
                // Three separate stores: gathered in an array first, the compiler copies the
                // array with a wide load that has to wait for the narrower stores before it.
                const uint64_t first = a | b << 24 | c << 48;
                const uint64_t second = c >> 16 | d << 8 | e << 32 | f << 56;
                const uint64_t third = f >> 8 | g << 16 | h << 40;
                std::memcpy(o, &first, sizeof first);
                std::memcpy(o + sizeof first, &second, sizeof second);
                std::memcpy(o + 2 * sizeof first, &third, sizeof third);
            }
        }
        for (; x < width; ++x, o += kRgb) {
            std::memcpy(o, &rgb_table_[row[x]], sizeof(uint32_t));
        }
    }

    // Every index a byte can hold gets its colour, also past the palette's own entries (those
    // read as the zeros the palette is padded with), so the row loops need no bounds test.
    void BuildTables() {
        for (size_t i = 0; i < kEntries; ++i) {
            const uint8_t* e = &palette_.rgb[i * kRgb];
            uint8_t rgb[sizeof(uint32_t)] = {e[0], e[1], e[2], 0};
            std::memcpy(&rgb_table_[i], rgb, sizeof rgb);
            gray_table_[i] = e[0];
            black_table_[i] = e[0] == 0 ? 1 : 0;
        }
    }

    bool Flush() {
        const bool ok = Written(output_->WriteDirect(block_.data(), used_));
        used_ = 0;
        return ok;
    }

    bool Written(bool ok) {
        if (!ok) {
            reason_ = std::strerror(errno);
        }
        return ok;
    }

    std::string asked_;
    Output* output_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    pcxkit::PixelFormat format_ = pcxkit::PixelFormat::Indexed;
    pcxkit::Palette palette_;
    Pnm kind_ = Pnm::Ppm;
    bool gray_ = false;
    int channels_ = kRgb;
    size_t rowBytes_ = 0;
    uint32_t rgb_table_[kEntries]{};
    uint8_t gray_table_[kEntries]{};
    uint8_t black_table_[kEntries]{};
    std::vector<uint8_t> block_;
    size_t used_ = 0;
    uint64_t headerBytes_ = 0;
    std::mutex reasonMutex_;  // rows may be written on several threads
    std::string reason_;
};

}  // namespace

std::unique_ptr<RowSink> MakePnmSink(const Options& options) {
    return std::make_unique<PnmSink>(options);
}

int RunToPnm(const std::string& in, const std::string& out, const Options& options) {
    return ConvertInput(
        in, options, [&] { return MakePnmSink(options); },
        [&](size_t page, size_t pages, const char*) {
            return options.allPages ? NumberedName(out, page, pages) : out;
        });
}

}  // namespace pcxtool
