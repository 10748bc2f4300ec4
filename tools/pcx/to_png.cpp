// pcx topng: indexed in the file's own palette (at the fewest bits a pixel its entries need), or
// true colour with alpha; a real resolution in the header becomes pHYs.
#include "common/png_format.h"
#include "tools/pcx/commands.h"
#include "tools/pcx/convert.h"
#include "tools/pcx/png_writer.h"

namespace pcxtool {
namespace {

// Feeds a picture's rows to a PngWriter. Plan turns the picture's size, resolution, pixel format
// and palette into the fields Begin hands to the writer, so Plan must come before Begin, and Begin
// before the first Row. EncodedRowBytes keeps its default of 0, so even a large picture's rows
// arrive through Row, in order.
class PngSink final : public RowSink {
public:
    // Each pixel format has a PNG colour type to go to, so this never refuses a picture and leaves
    // the error string untouched.
    bool Plan(const pcxkit::PcxPicture& p, pcxkit::PixelFormat format, std::string*) override {
        width_ = p.width;
        height_ = p.height;
        format_.dpiX = p.dpiX;
        format_.dpiY = p.dpiY;
        switch (format) {
            case pcxkit::PixelFormat::Indexed:
                format_.colour = PngColour::Indexed;
                format_.bitDepth = pcxkit::png::IndexDepth(p.palette.entries);
                // Copies just the entries in use, three bytes each: 16 entries give 48 bytes,
                // without the padding that follows them in rgb.
                palette_.assign(p.palette.rgb.begin(),
                                p.palette.rgb.begin() + p.palette.entries * pcxkit::kRgbBytes);
                break;
            case pcxkit::PixelFormat::Rgb:
                format_.colour = PngColour::Rgb;
                break;
            case pcxkit::PixelFormat::Rgba:
                format_.colour = PngColour::Rgba;
                break;
        }
        return true;
    }
    const char* Extension() const override { return "png"; }
    std::vector<const char*> Extensions() const override { return {"png"}; }
    bool Begin(Output& output) override {
        return png_.Begin(output.File(), width_, height_, format_, palette_);
    }
    bool Row(const uint8_t* row) override { return png_.WriteRow(row); }
    bool Finish() override { return png_.Finish(); }
    std::string Error() const override { return png_.Error(); }

private:
    PngWriter png_;
    PngFormat format_;
    std::vector<uint8_t> palette_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace

std::unique_ptr<RowSink> MakePngSink(const Options&) { return std::make_unique<PngSink>(); }

int RunToPng(const std::string& in, const std::string& out, const Options& options) {
    return ConvertInput(
        in, options, [&] { return MakePngSink(options); },
        [&](size_t page, size_t pages, const char*) {
            // The extension passed in goes unused: the name comes from out, numbered by page only
            // with allPages.
            return options.allPages ? NumberedName(out, page, pages) : out;
        });
}

}  // namespace pcxtool
