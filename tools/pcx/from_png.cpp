// pcx frompng: a PNG or netpbm picture as a PCX file of the smallest kind that holds it exactly
// (or the kind asked for), run-length encoded by the toolkit writer's rules or uncompressed; or
// several of them as the pages of one DCX file.
//
// An indexed PNG, the common case, is never held whole: its rows are decoded in batches and
// encoded on other cores as they come, and the file is written as it grows. The kind depends on
// the highest colour index of every pixel, so the rows are encoded in the kind the palette
// makes likely, and the bytes are held back only until the rows seen so far settle it (for
// most pictures the first row does). When the picture ends without settling it the other way,
// it is read again, whole. Every other picture is read whole and encoded from memory.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "codec/dcx.h"
#include "codec/pcx_encoder.h"
#include "tools/pcx/commands.h"
#include "tools/pcx/convert.h"
#include "tools/pcx/files.h"
#include "tools/pcx/png_reader.h"
#include "tools/pcx/pnm_io.h"
#include "tools/pcx/row_encoder.h"

namespace pcxtool {
namespace {

// The bytes held back while the kind is unsettled; past this the guess is dropped and the
// picture read whole, so memory stays bounded whatever the picture.
constexpr size_t kMaxHeldBytes = size_t{16} << 20;

constexpr uint8_t kOpaque = 0xFF;

constexpr char kSamplesCut[] =
    "its 16-bit samples are cut to 8 bits, so the PCX file does not hold the picture exactly";

// Where the bytes of one PCX file go: true while they arrive. errno tells why not.
using ByteSink = std::function<bool(const uint8_t* data, size_t size)>;

bool Put(const ByteSink& sink, const std::vector<uint8_t>& bytes) {
    return sink(bytes.data(), bytes.size());
}

enum class Made { Done, Failed, WriteFailed, ReadWhole };

// The bytes of a file whose kind is a guess until a batch of rows settles it: held back until
// then (at most kMaxHeldBytes, past which the guess is dropped and the picture read whole), and
// written as they come once it is settled.
class HeldUntilSettled {
public:
    HeldUntilSettled(const ByteSink& sink, std::vector<uint8_t> header)
        : sink_(sink), held_(std::move(header)) {}

    // Writes what is held; from now on every batch is written as it comes.
    void Settle() {
        if (!settled_) {
            settled_ = true;
            writeFailed_ = !Put(sink_, held_);
            held_ = {};
        }
    }
    // Takes a batch, which may settle the kind; false once no more are wanted.
    bool Take(const RowBatch& b, bool settles) {
        if (settles) {
            Settle();
        }
        if (settled_) {
            writeFailed_ = writeFailed_ || !sink_(b.encoded, b.encodedSize);
            return !writeFailed_;
        }
        if (held_.size() + b.encodedSize > kMaxHeldBytes) {
            dropped_ = true;
            return false;
        }
        held_.insert(held_.end(), b.encoded, b.encoded + b.encodedSize);
        return true;
    }
    bool Settled() const { return settled_; }
    bool Dropped() const { return dropped_; }
    bool WriteFailed() const { return writeFailed_; }

private:
    const ByteSink& sink_;
    std::vector<uint8_t> held_;
    bool settled_ = false, dropped_ = false, writeFailed_ = false;
};

// The header, the rows of a picture already fitted to the kind, and the trailer.
Made EncodeHeld(const pcxkit::Image& fitted, const pcxkit::PcxKind& kind, bool compressed,
                const ByteSink& sink) {
    const pcxkit::PcxEncoder encoder(kind, fitted.width, fitted.height, fitted.palette, compressed,
                                     fitted.dpiX, fitted.dpiY);
    std::vector<uint8_t> header, trailer;
    encoder.AppendHeader(header);
    encoder.AppendTrailer(trailer);
    if (!Put(sink, header)) {
        return Made::WriteFailed;
    }
    RowForm form;
    form.width = fitted.width;
    form.rowBytes = fitted.RowBytes();
    RowEncoder rows(encoder, fitted.height, form,
                    [&](const RowBatch& b) { return sink(b.encoded, b.encodedSize); });
    for (int y = 0; y < fitted.height; y += rows.BatchRows()) {
        RowBatch& batch = rows.Next();
        batch.rows = fitted.Row(y);
        batch.stride = fitted.RowBytes();
        rows.Submit(batch, y, std::min(rows.BatchRows(), fitted.height - y));
    }
    return rows.Finish() && Put(sink, trailer) ? Made::Done : Made::WriteFailed;
}

// The whole picture read, reduced, fitted and encoded.
Made MakeFromHeld(std::span<const uint8_t> bytes, const std::string& in, const Options& options,
                  const ByteSink& sink, bool& samplesCut) {
    pcxkit::Image image;
    std::string error;
    const bool read = LooksLikePnm(bytes)
                          ? ReadPnmImage(bytes, image, &error, options.maxPixels)
                          : ReadPngImage(bytes, image, &error, options.maxPixels, &samplesCut);
    if (!read) {
        ReportError(InputName(in), error);
        return Made::Failed;
    }
    pcxkit::Image reduced = pcxkit::Reduced(std::move(image));
    const pcxkit::PcxKind* kind = options.kind.empty() ? &pcxkit::SmallestExactKind(reduced)
                                                       : pcxkit::KindByName(options.kind);
    pcxkit::Image fitted;
    if (!pcxkit::FitToKind(std::move(reduced), *kind, fitted, &error)) {
        ReportError(InputName(in), error);
        return Made::Failed;
    }
    return EncodeHeld(fitted, *kind, !options.uncompressed, sink);
}

// The kind an indexed picture is encoded in before its highest index is known, and the highest
// index from which on that kind is certain.
struct Guess {
    const pcxkit::PcxKind* kind = nullptr;
    int settledFrom = 0;  // past the palette: never settled before the end
};

Guess GuessKind(const pcxkit::Palette& palette, const Options& options) {
    // Indices past the palette make the PNG bad, so the highest index can only be below this.
    const int limit = std::max(palette.entries, 1);
    Guess guess;
    if (!options.kind.empty()) {
        // The kind asked for holds the indices as they are unless they reach past its colours;
        // then they are renumbered, which needs every pixel.
        guess.kind = pcxkit::KindByName(options.kind);
        guess.settledFrom = guess.kind->colours >= limit ? 0 : limit;
        return guess;
    }
    guess.kind = &pcxkit::SmallestExactKind(palette, limit - 1);
    guess.settledFrom = limit - 1;
    while (guess.settledFrom > 0 &&
           &pcxkit::SmallestExactKind(palette, guess.settledFrom - 1) == guess.kind) {
        --guess.settledFrom;
    }
    return guess;
}

// The PNG's rows read batch by batch straight into the encoder's batches, until the encoder
// refuses more. On a damaged PNG the encoder is finished and the fault reported: false.
bool ReadRowsInto(PngReader& reader, RowEncoder& rows, int height, const std::string& in) {
    std::vector<uint8_t*> pointers(size_t(rows.BatchRows()));
    std::string error;
    for (int y = 0; y < height && !rows.Refused(); y += rows.BatchRows()) {
        RowBatch& batch = rows.Next();
        const int count = std::min(rows.BatchRows(), height - y);
        for (int i = 0; i < count; ++i) {
            pointers[size_t(i)] = batch.Row(i);
        }
        if (!reader.ReadRows(pointers.data(), count, &error)) {
            rows.Finish();
            ReportError(InputName(in), error);
            return false;
        }
        rows.Submit(batch, y, count);
    }
    return true;
}

// An indexed PNG decoded and encoded row batch by row batch. ReadWhole when the guessed kind
// turned out wrong, or the PNG is one that only gives its rows all at once.
Made StreamIndexedPng(std::span<const uint8_t> bytes, const std::string& in, const Options& options,
                      const ByteSink& sink, bool& samplesCut) {
    PngReader reader;
    std::string error;
    if (!reader.Open(bytes, options.maxPixels, &error, true)) {
        ReportError(InputName(in), error);
        return Made::Failed;
    }
    const pcxkit::Image& shape = reader.Shape();
    const bool asksIndexed = options.kind.empty() || pcxkit::KindByName(options.kind)->format ==
                                                         pcxkit::PixelFormat::Indexed;
    if (shape.format != pcxkit::PixelFormat::Indexed || reader.Interlaced() || !asksIndexed) {
        return Made::ReadWhole;
    }
    const Guess guess = GuessKind(shape.palette, options);
    const pcxkit::PcxEncoder encoder(*guess.kind, shape.width, shape.height, shape.palette,
                                     !options.uncompressed, shape.dpiX, shape.dpiY);
    std::vector<uint8_t> header;
    encoder.AppendHeader(header);
    HeldUntilSettled out(sink, std::move(header));
    int highest = 0, badRow = -1, badColour = 0;
    RowForm form;
    form.width = shape.width;
    form.indexed = true;
    form.chunkyBits = reader.ChunkyBits();
    form.rowBytes = form.chunkyBits == 0 ? shape.RowBytes()
                                         : (size_t(shape.width) * size_t(form.chunkyBits) + 7) / 8;
    if (reader.ChecksIndices()) {
        form.indexLimit = shape.palette.entries;
    }
    RowEncoder rows(encoder, shape.height, form, [&](const RowBatch& b) {
        highest = std::max(highest, b.highest);
        if (b.badRow >= 0 && badRow < 0) {
            badRow = b.badRow;
            badColour = b.badColour;
        }
        return out.Take(b, highest >= guess.settledFrom && badRow < 0);
    });
    if (!ReadRowsInto(reader, rows, shape.height, in)) {
        return Made::Failed;
    }
    rows.Finish();
    if (out.WriteFailed()) {
        return Made::WriteFailed;
    }
    if (out.Dropped()) {
        return Made::ReadWhole;
    }
    if (badRow >= 0) {
        ReportError(InputName(in), BadIndex(size_t(badRow), badColour, shape.palette.entries));
        return Made::Failed;
    }
    const pcxkit::PcxKind& kind =
        options.kind.empty() ? pcxkit::SmallestExactKind(shape.palette, highest) : *guess.kind;
    if (&kind != guess.kind) {
        return Made::ReadWhole;  // only an unsettled guess is wrong: nothing was written yet
    }
    switch (pcxkit::FitIndexed(shape.palette, highest, shape.width, kind, &error)) {
        case pcxkit::IndexedFit::Refused:
            ReportError(InputName(in), error);
            return Made::Failed;
        case pcxkit::IndexedFit::Compacted:
            return Made::ReadWhole;
        case pcxkit::IndexedFit::AsIs:
            break;
    }
    std::vector<uint8_t> trailer;
    encoder.AppendTrailer(trailer);
    out.Settle();
    if (out.WriteFailed() || !Put(sink, trailer)) {
        return Made::WriteFailed;
    }
    samplesCut = reader.SamplesCut();
    return Made::Done;
}

// A true-colour PNG written as it is: an opaque RGB one of more than 256 colours as a 24-bit PCX
// file, an RGBA one as a 32-bit file. Its rows are encoded on other cores as they are read, and
// the file written as it grows. An RGBA picture is of that kind only where some pixel is not
// opaque (else it is reduced as an RGB one), so unless that kind was asked for, the bytes are
// held back until a pixel shows it; ReadWhole when none does, or the bytes held grow too many.
Made StreamTrueColourPng(std::span<const uint8_t> bytes, const std::string& in,
                         const Options& options, const ByteSink& sink, bool& samplesCut) {
    PngReader reader;
    std::string error;
    if (!reader.Open(bytes, options.maxPixels, &error)) {
        ReportError(InputName(in), error);
        return Made::Failed;
    }
    const pcxkit::Image& shape = reader.Shape();
    const bool alpha = shape.format == pcxkit::PixelFormat::Rgba;
    // A PNG is at most 32767 pixels wide (Open refuses more), and so a line of these kinds holds
    // every row.
    const pcxkit::PcxKind& kind = *pcxkit::KindByName(alpha ? "rgba" : "rgb");
    const pcxkit::PcxEncoder encoder(kind, shape.width, shape.height, shape.palette,
                                     !options.uncompressed, shape.dpiX, shape.dpiY);
    std::vector<uint8_t> header, trailer;
    encoder.AppendHeader(header);
    encoder.AppendTrailer(trailer);
    HeldUntilSettled out(sink, std::move(header));
    if (!alpha || !options.kind.empty()) {
        out.Settle();
        if (out.WriteFailed()) {
            return Made::WriteFailed;
        }
    }
    const auto transparent = [](const RowBatch& b) {
        const size_t size = size_t(b.count) * b.stride;
        for (size_t i = pcxkit::kRgbBytes; i < size; i += pcxkit::kRgbaBytes) {
            if (b.rows[i] != kOpaque) {
                return true;
            }
        }
        return false;
    };
    RowForm form;
    form.width = shape.width;
    form.rowBytes = shape.RowBytes();
    RowEncoder rows(encoder, shape.height, form, [&](const RowBatch& b) {
        return out.Take(b, !out.Settled() && transparent(b));
    });
    if (!ReadRowsInto(reader, rows, shape.height, in)) {
        return Made::Failed;
    }
    rows.Finish();
    if (out.WriteFailed()) {
        return Made::WriteFailed;
    }
    if (out.Dropped() || !out.Settled()) {
        return Made::ReadWhole;  // nothing was written yet
    }
    if (!Put(sink, trailer)) {
        return Made::WriteFailed;
    }
    samplesCut = reader.SamplesCut();
    return Made::Done;
}

// An opaque true-colour PNG of at most 256 colours, numbered row batch by row batch as it is
// read: the picture is held once, as indices, never in true colour; an RGBA one goes to
// StreamTrueColourPng. ReadWhole when it turns out to have more colours (a photograph does
// within its first rows), when a true-colour kind is asked for, or when the PNG gives its rows
// only all at once.
Made StreamRgbPng(std::span<const uint8_t> bytes, const std::string& in, const Options& options,
                  const ByteSink& sink, bool& samplesCut) {
    PngReader reader;
    std::string error;
    if (!reader.Open(bytes, options.maxPixels, &error)) {
        ReportError(InputName(in), error);
        return Made::Failed;
    }
    const pcxkit::Image& shape = reader.Shape();
    if (shape.format == pcxkit::PixelFormat::Rgba && !reader.Interlaced() &&
        (options.kind.empty() || options.kind == "rgba")) {
        return StreamTrueColourPng(bytes, in, options, sink, samplesCut);
    }
    if (shape.format != pcxkit::PixelFormat::Rgb || reader.Interlaced()) {
        return Made::ReadWhole;
    }
    if (options.kind == "rgb") {
        // Of few colours or many, the picture is written as it is.
        return StreamTrueColourPng(bytes, in, options, sink, samplesCut);
    }
    if (pcxkit::KindByName(options.kind) != nullptr &&
        pcxkit::KindByName(options.kind)->format != pcxkit::PixelFormat::Indexed) {
        return Made::ReadWhole;
    }
    pcxkit::Image indexed = shape;
    indexed.format = pcxkit::PixelFormat::Indexed;
    // Taken as the rows come: a photograph shows its many colours within the first batch.
    indexed.pixels.reserve(size_t(shape.width) * size_t(shape.height));
    constexpr int kBatchRows = 16;
    const size_t rgbRow = shape.RowBytes();
    std::vector<uint8_t> rgb(rgbRow * kBatchRows);
    std::vector<uint8_t*> pointers(kBatchRows);
    for (int i = 0; i < kBatchRows; ++i) {
        pointers[size_t(i)] = rgb.data() + size_t(i) * rgbRow;
    }
    pcxkit::ColourNumbering numbering;
    for (int y = 0; y < shape.height; y += kBatchRows) {
        const int count = std::min(kBatchRows, shape.height - y);
        if (!reader.ReadRows(pointers.data(), count, &error)) {
            ReportError(InputName(in), error);
            return Made::Failed;
        }
        indexed.pixels.resize(size_t(y + count) * size_t(shape.width));
        if (!numbering.Number(rgb.data(), pcxkit::kRgbBytes, size_t(shape.width) * size_t(count),
                              indexed.pixels.data() + size_t(y) * size_t(shape.width))) {
            // More than 256 colours: a 24-bit picture, unless another kind was asked for.
            if (!options.kind.empty()) {
                return Made::ReadWhole;
            }
            indexed = pcxkit::Image{};
            return StreamTrueColourPng(bytes, in, options, sink, samplesCut);
        }
    }
    indexed.palette = numbering.Finish(indexed.pixels);
    samplesCut = reader.SamplesCut();
    const pcxkit::PcxKind* kind = options.kind.empty() ? &pcxkit::SmallestExactKind(indexed)
                                                       : pcxkit::KindByName(options.kind);
    pcxkit::Image fitted;
    if (!pcxkit::FitToKind(std::move(indexed), *kind, fitted, &error)) {
        ReportError(InputName(in), error);
        return Made::Failed;
    }
    return EncodeHeld(fitted, *kind, !options.uncompressed, sink);
}

// The PCX file of one input picture, into the sink; reports what goes wrong but a failed write.
Made MakePcx(const std::string& in, const Options& options, const ByteSink& sink) {
    InputBytes bytes;
    std::string error;
    if (!ReadInput(in, bytes, &error)) {
        ReportError(InputName(in), error);
        return Made::Failed;
    }
    const std::span<const uint8_t> all(bytes.data(), bytes.size());
    bool samplesCut = false;
    Made made =
        LooksLikePnm(all) ? Made::ReadWhole : StreamIndexedPng(all, in, options, sink, samplesCut);
    if (made == Made::ReadWhole && !LooksLikePnm(all)) {
        made = StreamRgbPng(all, in, options, sink, samplesCut);
    }
    if (made == Made::ReadWhole) {
        made = MakeFromHeld(all, in, options, sink, samplesCut);
    }
    if (made == Made::Done && samplesCut) {
        // Written all the same: 8 bits a sample is the most a PCX file holds.
        ReportNote(InputName(in), kSamplesCut);
    }
    return made;
}

int Committed(const std::string& out, Output& output) {
    std::string error;
    if (!output.Commit(&error)) {
        ReportError(OutputName(out), error);
        return kExitBadFile;
    }
    return kExitOk;
}

int Unwritten(const std::string& out, Output& output, int error) {
    return WriteFailed(out, output, std::string("writing failed: ") + std::strerror(error));
}

}  // namespace

int RunFromPng(const std::string& in, const std::string& out, const Options& options) {
    if (RefuseInputAsOutput(in, {out}, options)) {
        return kExitBadFile;
    }
    // The output is checked before the picture is read.
    Output output;
    if (!OpenOutput(out, output)) {
        return kExitBadFile;
    }
    // What goes straight through (standard output, a pipe) cannot be taken back when the
    // picture turns out bad part-way, so there the file is held until it is complete.
    const bool asItGrows = output.TakesBack();
    std::vector<uint8_t> held;
    int writeError = 0;
    const ByteSink sink = [&](const uint8_t* data, size_t size) {
        if (!asItGrows) {
            held.insert(held.end(), data, data + size);
            return true;
        }
        if (output.Write(data, size)) {
            return true;
        }
        writeError = errno;
        return false;
    };
    Made made = MakePcx(in, options, sink);
    if (made == Made::Done && !output.Write(held.data(), held.size())) {
        writeError = errno;
        made = Made::WriteFailed;
    }
    switch (made) {
        case Made::Done:
            return Committed(out, output);
        case Made::WriteFailed:
            return Unwritten(out, output, writeError);
        default:
            output.Abort();
            return kExitBadFile;
    }
}

int RunFromPngToDcx(const std::vector<std::string>& inputs, const std::string& out,
                    const Options& options) {
    if (inputs.size() > pcxkit::kDcxMaxPages) {
        ReportError(OutputName(out),
                    "a DCX file holds at most 1023 pages, not " + std::to_string(inputs.size()));
        return kExitBadFile;
    }
    Options all = options;
    all.inputs = IdentifyFiles(inputs);
    if (RefuseInputAsOutput(inputs.front(), {out}, all)) {
        return kExitBadFile;
    }
    Output output;
    if (!OpenOutput(out, output)) {
        return kExitBadFile;
    }
    // The header lists where every page starts, so the pages are held until all are made.
    std::vector<std::vector<uint8_t>> pages;
    std::vector<size_t> sizes;
    for (const std::string& in : inputs) {
        std::vector<uint8_t> page;
        const ByteSink sink = [&](const uint8_t* data, size_t size) {
            page.insert(page.end(), data, data + size);
            return true;
        };
        if (MakePcx(in, options, sink) != Made::Done) {
            output.Abort();
            return kExitBadFile;  // a DCX missing a page would be a lost picture
        }
        sizes.push_back(page.size());
        pages.push_back(std::move(page));
    }
    const std::vector<uint8_t> header = pcxkit::DcxHeader(sizes);
    if (!output.Write(header.data(), header.size())) {
        return Unwritten(out, output, errno);
    }
    for (const std::vector<uint8_t>& page : pages) {
        if (!output.Write(page.data(), page.size())) {
            return Unwritten(out, output, errno);
        }
    }
    return Committed(out, output);
}

}  // namespace pcxtool
