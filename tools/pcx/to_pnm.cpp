// pcx topnm: binary PPM in the picture's own palette, or PGM when that palette is all gray.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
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
// block has this much slack after it.
constexpr size_t kStoreSlack = 1;
constexpr size_t kGroup = 8;  // pixels expanded together

class PnmSink final : public RowSink {
public:
    PnmSink(const Picture& p, Output& output)
        : p_(p),
          output_(output),
          gray_(p.Gray()),
          rowBytes_(static_cast<size_t>(p.width) * (gray_ ? 1 : kRgb)) {
        BuildTables();
        // Whole rows to a block, at least one however wide the picture is, and no more rows than
        // the picture has.
        const size_t fit =
            rowBytes_ + kStoreSlack > kBlockBytes ? 1 : kBlockBytes / (rowBytes_ + kStoreSlack);
        const size_t rows = std::min(fit, static_cast<size_t>(p.height));
        block_.resize(rows * rowBytes_ + kStoreSlack);
    }

    bool WriteHeader() {
        char header[64];
        int size = std::snprintf(header, sizeof header, "%s\n%d %d\n255\n", gray_ ? "P5" : "P6",
                                 p_.width, p_.height);
        const uint64_t total = static_cast<uint64_t>(size) +
                               static_cast<uint64_t>(rowBytes_) * static_cast<uint64_t>(p_.height);
        // Data too short for the picture fail before the end, and must not claim the space of
        // a picture a tiny file only says it has.
        return (!p_.DataCanHoldAllRows() || Written(output_.ClaimSpace(total))) &&
               Written(output_.Write(header, static_cast<size_t>(size)));
    }

    bool Row(const uint8_t* row) override {
        if (used_ + rowBytes_ + kStoreSlack > block_.size() && !Flush()) {
            return false;
        }
        uint8_t* o = block_.data() + used_;
        const size_t width = static_cast<size_t>(p_.width);
        if (gray_) {
            for (size_t x = 0; x < width; ++x) {
                o[x] = gray_table_[row[x]];
            }
        } else {
            ExpandRgb(row, width, o);
        }
        used_ += rowBytes_;
        return true;
    }

    bool Finish() override { return Flush(); }

    std::string Error() const override { return "writing failed: " + reason_; }

private:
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
            const uint8_t* e = &p_.palette[i * kRgb];
            uint8_t rgb[sizeof(uint32_t)] = {e[0], e[1], e[2], 0};
            std::memcpy(&rgb_table_[i], rgb, sizeof rgb);
            gray_table_[i] = e[0];
        }
    }

    bool Flush() {
        const bool ok = Written(output_.WriteDirect(block_.data(), used_));
        used_ = 0;
        return ok;
    }

    bool Written(bool ok) {
        if (!ok) {
            reason_ = std::strerror(errno);
        }
        return ok;
    }

    const Picture& p_;
    Output& output_;
    bool gray_;
    size_t rowBytes_;
    uint32_t rgb_table_[kEntries]{};
    uint8_t gray_table_[kEntries]{};
    std::vector<uint8_t> block_;
    size_t used_ = 0;
    std::string reason_;
};

}  // namespace

int RunToPnm(const std::string& in, const std::string& out) {
    Picture p;
    if (!LoadPicture(in, p)) {
        return kExitBadFile;
    }
    Output output;
    if (!OpenOutput(out, output)) {
        return kExitBadFile;
    }
    PnmSink sink(p, output);
    if (!sink.WriteHeader()) {
        return WriteFailed(out, output, sink.Error());
    }
    return ConvertRows(in, p, out, output, sink);
}

}  // namespace pcxtool
