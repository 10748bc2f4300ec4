// pcx topnm: binary PPM in the picture's own palette, or PGM when that palette is all gray.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/pcx/commands.h"
#include "tools/pcx/convert.h"

namespace pcxtool {
namespace {

constexpr size_t kRgb = 3;

class PnmSink final : public RowSink {
public:
    PnmSink(const Picture& p, Output& output)
        : p_(p), output_(output), gray_(p.Gray()), line_(static_cast<size_t>(p.width) * (gray_ ? 1 : kRgb)) {}

    bool WriteHeader() {
        char header[64];
        int size = std::snprintf(header, sizeof header, "%s\n%d %d\n255\n", gray_ ? "P5" : "P6",
                                 p_.width, p_.height);
        return Written(output_.Write(header, static_cast<size_t>(size)));
    }

    bool Row(const uint8_t* row) override {
        uint8_t* o = line_.data();
        if (gray_) {
            for (int x = 0; x < p_.width; ++x) *o++ = p_.palette[row[x] * kRgb];
        } else {
            for (int x = 0; x < p_.width; ++x) {
                const uint8_t* e = &p_.palette[row[x] * kRgb];
                o[0] = e[0];
                o[1] = e[1];
                o[2] = e[2];
                o += kRgb;
            }
        }
        return Written(output_.Write(line_.data(), line_.size()));
    }

    std::string Error() const override { return "writing failed: " + reason_; }

private:
    bool Written(bool ok) {
        if (!ok) reason_ = std::strerror(errno);
        return ok;
    }

    const Picture& p_;
    Output& output_;
    bool gray_;
    std::vector<uint8_t> line_;
    std::string reason_;
};

}  // namespace

int RunToPnm(const std::string& in, const std::string& out) {
    Picture p;
    if (!LoadPicture(in, p)) return kExitBadFile;
    Output output;
    if (!OpenOutput(out, output)) return kExitBadFile;
    PnmSink sink(p, output);
    if (!sink.WriteHeader()) return WriteFailed(out, output, sink.Error());
    return ConvertRows(in, p, out, output, sink);
}

}  // namespace pcxtool
