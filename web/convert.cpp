// The converter page's engine: the toolkit's codec behind a few exported functions. PCX files of
// every kind, alone or as the pages of a DCX file, are decoded to RGBA for the page's canvas;
// RGBA from a PNG the browser decoded is written as PCX of the smallest kind that holds it
// exactly, as `pcx frompng` writes it. PNG itself is the page's business.
//
// One conversion at a time: its result stays here until the page has copied it out.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "codec/dcx.h"
#include "codec/pcx_decoder.h"
#include "codec/pcx_encoder.h"
#include "codec/pcx_kinds.h"

namespace {

// The toolkit keeps coordinates as signed 16-bit numbers.
constexpr int kMaxSide = 32767;
constexpr uint8_t kOpaque = 255;

struct Result {
    std::string error;
    std::string kind;  // the short name of the PCX kind read or written
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;  // RGBA pixels from a decode, a PCX file from an encode
    std::string note;            // what a salvaged decode left out, as the pcx tool says it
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

std::span<const uint8_t> Input(const uint8_t* data, int size) {
    return {data, static_cast<std::size_t>(size)};
}

// The part of the file that is page `page` (from 0): the whole file unless it is a DCX file.
bool PageOf(std::span<const uint8_t> file, int page, std::span<const uint8_t>& bytes,
            std::string* error) {
    if (!pcxkit::IsDcx(file)) {
        if (page != 0) {
            *error = "it is a single picture, not a DCX file of pages";
            return false;
        }
        bytes = file;
        return true;
    }
    std::vector<pcxkit::DcxPage> pages;
    if (!pcxkit::ReadDcxPages(file, pages, error)) {
        return false;
    }
    if (page < 0 || static_cast<std::size_t>(page) >= pages.size()) {
        *error = "it has " + std::to_string(pages.size()) + " pages, not a page " +
                 std::to_string(page + 1);
        return false;
    }
    bytes = file.subspan(pages[static_cast<std::size_t>(page)].offset,
                         pages[static_cast<std::size_t>(page)].size);
    return true;
}

// Every pixel as red, green, blue, alpha: indices through the palette, true colour opaque.
std::vector<uint8_t> ToRgba(const pcxkit::Image& image) {
    const std::size_t count = std::size_t(image.width) * std::size_t(image.height);
    if (image.format == pcxkit::PixelFormat::Rgba) {
        return image.pixels;
    }
    std::vector<uint8_t> rgba(count * pcxkit::kRgbaBytes);
    const uint8_t* in = image.pixels.data();
    uint8_t* out = rgba.data();
    const bool indexed = image.format == pcxkit::PixelFormat::Indexed;
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(out, indexed ? image.palette.Entry(*in) : in, pcxkit::kRgbBytes);
        in += indexed ? 1 : pcxkit::kRgbBytes;
        out[pcxkit::kRgbBytes] = kOpaque;
        out += pcxkit::kRgbaBytes;
    }
    return rgba;
}

}  // namespace

extern "C" {

// How many pictures the file holds: the pages of a DCX file, else 1. Returns 0 with the reason
// in pcxconv_error() when it is a DCX file whose table is bad.
EMSCRIPTEN_KEEPALIVE int pcxconv_pages(const uint8_t* data, int size) {
    if (!data || size < 0) {
        return Fail("no file was given");
    }
    const std::span<const uint8_t> file = Input(data, size);
    if (!pcxkit::IsDcx(file)) {
        return 1;
    }
    std::vector<pcxkit::DcxPage> pages;
    std::string error;
    if (!pcxkit::ReadDcxPages(file, pages, &error)) {
        return Fail(error);
    }
    return static_cast<int>(pages.size());
}

// 1 when the file is a DCX file (its pictures are pages, even when it holds only one), else 0.
EMSCRIPTEN_KEEPALIVE int pcxconv_is_dcx(const uint8_t* data, int size) {
    return data && size >= 0 && pcxkit::IsDcx(Input(data, size)) ? 1 : 0;
}

// Decodes page `page` (from 0) of a DCX file, or a PCX file as page 0, into RGBA pixels. A
// picture whose data end early is refused, or with `salvage` decoded as far as it goes with the
// rest transparent, what is missing then in pcxconv_note(). Returns 1, or 0 with the reason in
// pcxconv_error().
EMSCRIPTEN_KEEPALIVE int pcxconv_decode(const uint8_t* data, int size, int page, int salvage) {
    if (!data || size < 0) {
        return Fail("no file was given");
    }
    std::span<const uint8_t> bytes;
    std::string error;
    if (!PageOf(Input(data, size), page, bytes, &error)) {
        return Fail(error);
    }
    pcxkit::PcxPicture header;
    if (!pcxkit::ReadPcx(bytes, header, &error)) {
        return Fail(error);
    }
    pcxkit::Image image;
    if (!pcxkit::DecodePcx(bytes, image, salvage != 0, &error)) {
        return Fail(error);
    }
    Result result;
    result.kind = pcxkit::KindName(*header.kind);
    result.width = image.width;
    result.height = image.height;
    result.bytes = ToRgba(image);
    if (!header.Complete()) {
        result.note =
            "salvaged: " + pcxkit::MissingText(header) + "; the missing pixels are transparent";
    }
    TheResult() = std::move(result);
    return 1;
}

// Encodes RGBA pixels as a PCX file of the smallest kind that holds them exactly: monochrome,
// 16 colours, 256 colours, 24-bit, or 32-bit when any pixel is not opaque.
// Returns 1, or 0 with the reason in pcxconv_error().
EMSCRIPTEN_KEEPALIVE int pcxconv_encode(const uint8_t* rgba, int width, int height) {
    if (!rgba || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return Fail("a PCX picture is 1 to 32767 pixels wide and high");
    }
    pcxkit::Image image;
    image.format = pcxkit::PixelFormat::Rgba;
    image.width = width;
    image.height = height;
    image.pixels.assign(rgba, rgba + image.RowBytes() * std::size_t(height));
    const pcxkit::Image reduced = pcxkit::Reduced(image);
    image = pcxkit::Image{};  // the RGBA copy is no longer needed
    const pcxkit::PcxKind& kind = pcxkit::SmallestExactKind(reduced);
    pcxkit::Image fitted;
    std::string error;
    if (!pcxkit::FitToKind(reduced, kind, fitted, &error)) {
        return Fail(error);
    }
    Result result;
    result.kind = pcxkit::KindName(kind);
    result.width = width;
    result.height = height;
    result.bytes = pcxkit::EncodePcx(fitted, kind, true);
    TheResult() = std::move(result);
    return 1;
}

EMSCRIPTEN_KEEPALIVE const char* pcxconv_error() { return TheResult().error.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* pcxconv_note() { return TheResult().note.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* pcxconv_kind() { return TheResult().kind.c_str(); }
EMSCRIPTEN_KEEPALIVE int pcxconv_width() { return TheResult().width; }
EMSCRIPTEN_KEEPALIVE int pcxconv_height() { return TheResult().height; }
EMSCRIPTEN_KEEPALIVE const uint8_t* pcxconv_bytes() { return TheResult().bytes.data(); }
EMSCRIPTEN_KEEPALIVE int pcxconv_size() { return static_cast<int>(TheResult().bytes.size()); }

}  // extern "C"

int main() { return 0; }
