// The converter page's engine: the toolkit's codec behind a few exported functions. A PCX file,
// or one page of a DCX file at a time, becomes a PNG as `pcx topng` writes it (indexed in the
// picture's palette, true colour, or with alpha); a PNG becomes a PCX file of the smallest kind
// that holds it exactly, byte for byte as `pcx frompng` writes it. The page does the deflating
// and inflating with the browser's own streams: the engine hands it the filtered rows in pieces
// and takes the inflated image data back in pieces, so a large page never waits whole in memory
// twice and the page keeps answering between the pieces.
//
// One conversion at a time: its result stays here until the page has copied it out, and a
// conversion's state lives until its end call or the next begin.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "codec/dcx.h"
#include "codec/pcx_decoder.h"
#include "codec/pcx_encoder.h"
#include "codec/pcx_kinds.h"
#include "web/png_form.h"

namespace {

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

// A page on its way to a PNG: its rows decoded and filtered a piece at a time.
struct ToPngJob {
    pcxkit::PcxPicture picture;
    bool damaged = false;
    std::unique_ptr<pcxweb::PngWriting> writing;
    std::unique_ptr<pcxkit::PcxRowReader> rows;
    std::vector<uint8_t> rgba;  // a salvaged row, with what is missing transparent
    int row = 0;
};

std::unique_ptr<ToPngJob>& ToPng() {
    static std::unique_ptr<ToPngJob> job;
    return job;
}

std::unique_ptr<pcxweb::PngReading>& FromPng() {
    static std::unique_ptr<pcxweb::PngReading> reading;
    return reading;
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

// --- PCX to PNG ------------------------------------------------------------------------------

// Starts page `page` (from 0) of a DCX file, or a PCX file as page 0, as a PNG: the result is
// the PNG's signature and its chunks before the image data, then pcxconv_topng_rows gives the
// filtered rows for the page to compress into IDAT chunks. The file must stay where it is until
// pcxconv_topng_end. A picture whose data end early is refused, or with `salvage` converted as
// far as it goes with the rest transparent, what is missing then in pcxconv_note().
// Returns 1, or 0 with the reason in pcxconv_error().
EMSCRIPTEN_KEEPALIVE int pcxconv_topng_begin(const uint8_t* data, int size, int page, int salvage) {
    ToPng().reset();
    if (!data || size < 0) {
        return Fail("no file was given");
    }
    std::span<const uint8_t> bytes;
    std::string error;
    if (!PageOf(Input(data, size), page, bytes, &error)) {
        return Fail(error);
    }
    auto job = std::make_unique<ToPngJob>();
    pcxkit::PcxPicture& p = job->picture;
    if (!pcxkit::ReadPcx(bytes, p, &error)) {
        return Fail(error);
    }
    job->damaged = !p.Complete();
    if (job->damaged && salvage == 0) {
        return Fail(pcxkit::MissingText(p));
    }
    // Held to the tool's limit for a picture in memory: the rows are made one piece at a time,
    // but the page that shows the PNG decodes it whole.
    if (p.Pixels() > pcxweb::kMaxPixels) {
        return Fail(pcxweb::TooManyPixels(uint64_t(p.width), uint64_t(p.height)));
    }
    pcxweb::PngShape shape;
    shape.width = p.width;
    shape.height = p.height;
    shape.format = job->damaged ? pcxkit::PixelFormat::Rgba : p.kind->format;
    shape.palette = p.palette;
    shape.dpiX = p.dpiX;
    shape.dpiY = p.dpiY;
    job->writing = std::make_unique<pcxweb::PngWriting>(shape);
    job->rows = std::make_unique<pcxkit::PcxRowReader>(bytes, job->picture);
    if (job->damaged) {
        job->rgba.resize(size_t(p.width) * pcxkit::kRgbaBytes);
    }
    Result result;
    result.kind = pcxkit::KindName(*p.kind);
    result.width = p.width;
    result.height = p.height;
    result.bytes = job->writing->Head();
    if (job->damaged) {
        result.note =
            "salvaged: " + pcxkit::MissingText(p) + "; the missing pixels are transparent";
    }
    TheResult() = std::move(result);
    ToPng() = std::move(job);
    return 1;
}

// The next filtered rows, about `wanted` bytes of them (a row at least), as the result; returns
// their size, 0 once every row was given.
EMSCRIPTEN_KEEPALIVE int pcxconv_topng_rows(int wanted) {
    ToPngJob* job = ToPng().get();
    std::vector<uint8_t>& out = TheResult().bytes;
    out.clear();
    if (!job) {
        return 0;
    }
    const pcxkit::PcxPicture& p = job->picture;
    const size_t room =
        std::max<size_t>(size_t(std::max(wanted, 1)), job->writing->FilteredRowBytes());
    while (job->row < p.height && out.size() + job->writing->FilteredRowBytes() <= room) {
        const uint8_t* row = job->rows->Next();
        if (job->damaged) {
            pcxkit::RowToRgba(row, p.kind->format, p.palette, p.width, job->rows->KnownPixels(),
                              job->rgba.data());
            row = job->rgba.data();
        }
        job->writing->Row(row, out);
        ++job->row;
    }
    return static_cast<int>(out.size());
}

// Releases the page's conversion.
EMSCRIPTEN_KEEPALIVE void pcxconv_topng_end() {
    ToPng().reset();
    TheResult().bytes = {};
}

// --- PNG to PCX ------------------------------------------------------------------------------

// Starts reading a PNG: the result is its compressed image data, which the page inflates and
// gives back through pcxconv_frompng_feed. The file need not stay. Returns 1, or 0 with the
// reason in pcxconv_error().
EMSCRIPTEN_KEEPALIVE int pcxconv_frompng_begin(const uint8_t* data, int size) {
    FromPng().reset();
    if (!data || size < 0) {
        return Fail("no file was given");
    }
    auto reading = std::make_unique<pcxweb::PngReading>();
    std::string error;
    if (!reading->Open(Input(data, size), &error)) {
        return Fail(error);
    }
    Result result;
    result.bytes = reading->Compressed();
    TheResult() = std::move(result);
    FromPng() = std::move(reading);
    return 1;
}

// Takes the next inflated bytes of the image data. Returns 2 once every row is in (the rest of
// the stream is not needed), 1 while more are wanted, 0 with the reason in pcxconv_error().
EMSCRIPTEN_KEEPALIVE int pcxconv_frompng_feed(const uint8_t* data, int size) {
    pcxweb::PngReading* reading = FromPng().get();
    if (!reading || !data || size < 0) {
        return Fail("no PNG is being read");
    }
    std::string error;
    if (!reading->Feed(Input(data, size), &error)) {
        FromPng().reset();
        return Fail(error);
    }
    return reading->Done() ? 2 : 1;
}

// Makes the PCX file of the PNG read, of the smallest kind that holds it exactly, as the
// result, and releases the reading. Returns 1, or 0 with the reason in pcxconv_error().
EMSCRIPTEN_KEEPALIVE int pcxconv_frompng_end() {
    std::unique_ptr<pcxweb::PngReading> reading = std::move(FromPng());
    if (!reading) {
        return Fail("no PNG is being read");
    }
    pcxkit::Image image;
    std::string error;
    if (!reading->Finish(image, &error)) {
        return Fail(error);
    }
    reading.reset();
    pcxkit::Image reduced = pcxkit::Reduced(std::move(image));
    const pcxkit::PcxKind& kind = pcxkit::SmallestExactKind(reduced);
    pcxkit::Image fitted;
    if (!pcxkit::FitToKind(std::move(reduced), kind, fitted, &error)) {
        return Fail(error);
    }
    Result result;
    result.kind = pcxkit::KindName(kind);
    result.width = fitted.width;
    result.height = fitted.height;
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
