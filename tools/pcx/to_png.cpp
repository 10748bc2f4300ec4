// pcx topng: the picture as an indexed PNG in the file's own palette (4-bit for 16 colours).
#include "tools/pcx/commands.h"
#include "tools/pcx/convert.h"
#include "tools/pcx/png_io.h"

namespace pcxtool {
namespace {

constexpr int kDepth16 = 4;
constexpr int kDepth256 = 8;

class PngSink final : public RowSink {
public:
    explicit PngSink(PngWriter& png) : png_(png) {}
    bool Row(const uint8_t* row) override { return png_.WriteRow(row); }
    bool Finish() override { return png_.Finish(); }
    std::string Error() const override { return png_.Error(); }

private:
    PngWriter& png_;
};

}  // namespace

int RunToPng(const std::string& in, const std::string& out) {
    Picture p;
    if (!LoadPicture(in, p)) {
        return kExitBadFile;
    }
    Output output;
    if (!OpenOutput(out, output)) {
        return kExitBadFile;
    }
    PngWriter png;
    std::vector<uint8_t> palette(p.palette.begin(), p.palette.begin() + p.paletteEntries * 3);
    if (!png.Begin(output.File(), p.width, p.height,
                   p.kind == Kind::Planar16 ? kDepth16 : kDepth256, palette)) {
        return WriteFailed(out, output, png.Error());
    }
    PngSink sink(png);
    return ConvertRows(in, p, out, output, sink);
}

}  // namespace pcxtool
