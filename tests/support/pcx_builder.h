// PCX files for tests and for the fuzzers' seed corpus, filled by the names of the header record
// of the format core, so no test writes a header byte by its offset:
//
//   PcxBuilder().BitsPerPixel(1).NPlanes(4).Size(9, 3).ColorMap(colours).Pixels(rows).File()
//
// Every setter changes exactly the fields it names; Size sets the window from 0,0 and the
// BytesPerLine its width needs at the BitsPerPixel set so far. Nothing is checked: a
// test makes a hostile header as easily as a good one. Data are encoded when they are given,
// with the header as it stands then; changing the header afterwards leaves the data as they
// are, which is how a test makes a header that lies about its data.
//
// New kinds of picture need a new way of turning pixels into lines and nothing else: the file
// is the header, the data and the trailer, and a container of pages (DCX) is made from the
// File() of each page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/pcx_header.h"

namespace pcxkit::test {

using Bytes = std::vector<uint8_t>;

// Each byte as itself, or as a run of one when it looks like a count byte: the plainest valid
// encoding, independent of the codec.
Bytes EncodePlain(const Bytes& raw);

// How the builder encodes the lines it is given.
enum class Runs {
    Longest,  // runs as the format's writers make them (up to 63, never past a plane segment)
    Single,   // EncodePlain: a run never covers more than one byte
};

class PcxBuilder {
public:
    // Manufacturer 10, version 5, run-length encoded, PaletteInfo 1: a 1 x 1 picture in 256
    // colours, with no data and no palette trailer.
    PcxBuilder();
    // A file as it is, to change by name: its header, the bytes after the record up to 128, and
    // everything after them as data (a palette trailer included).
    static PcxBuilder From(std::span<const uint8_t> file);

    // The header's fields, by the record's names. Word fields take any int; its low 16 bits go
    // into the file, so 0xFFFF and -1 are the same word.
    PcxBuilder& Manufacturer(int value);
    PcxBuilder& Version(int value);
    PcxBuilder& Encoding(int value);
    PcxBuilder& BitsPerPixel(int value);
    PcxBuilder& XMin(int value);
    PcxBuilder& YMin(int value);
    PcxBuilder& XMax(int value);
    PcxBuilder& YMax(int value);
    PcxBuilder& HDpi(int value);
    PcxBuilder& VDpi(int value);
    PcxBuilder& ColorMap(std::span<const uint8_t> rgb);  // up to 48 bytes; the rest stay 0
    PcxBuilder& Reserved(int value);
    PcxBuilder& NPlanes(int value);
    PcxBuilder& BytesPerLine(int value);
    PcxBuilder& PaletteInfo(int value);

    // XMin, YMin, XMax and YMax at once.
    PcxBuilder& Window(int xMin, int yMin, int xMax, int yMax);
    // The window 0,0 to width - 1, height - 1, and the fewest bytes per line that hold width
    // pixels at the BitsPerPixel set so far.
    PcxBuilder& Size(int width, int height);
    static int BytesFor(int width, int bitsPerPixel);

    // The record itself, for any other edit; the file's header is these 70 bytes and 58 zeros.
    TPcxHeader& Header() { return header_; }
    const TPcxHeader& Header() const { return header_; }

    // How the lines given next are encoded (Runs::Longest unless said otherwise).
    PcxBuilder& Encode(Runs runs);

    // The picture data. Each of these replaces the data given before.
    //
    // Colour indices, a row of pixels a line: packed into NPlanes segments of BytesPerLine bytes
    // (plane k takes bits k * BitsPerPixel and up of each index, pixels from the most
    // significant bits of a byte), then encoded a segment at a time. A row shorter than the line
    // is padded with colour 0, a longer one cut.
    PcxBuilder& Pixels(const std::vector<Bytes>& rows);
    // Lines as they are before encoding: the NPlanes segments of BytesPerLine bytes of each row
    // one after another, encoded a segment at a time.
    PcxBuilder& Lines(const std::vector<Bytes>& lines);
    // Data exactly as they follow the header: a hand-made or broken stream.
    PcxBuilder& Data(Bytes encoded);

    // The 256-colour trailer: its marker and 768 components (fewer given are padded with 0).
    PcxBuilder& Trailer(std::span<const uint8_t> palette);
    PcxBuilder& NoTrailer();

    // The file ends after its first n bytes (inside the header, the data or the trailer).
    PcxBuilder& CutAfter(std::size_t n);

    const Bytes& EncodedData() const { return data_; }
    Bytes File() const;

private:
    void Encoded(const Bytes& line);

    TPcxHeader header_{};
    Bytes filler_ = Bytes(kPcxHeaderFillerSize, 0);
    Runs runs_ = Runs::Longest;
    Bytes data_;
    bool trailer_ = false;
    Bytes palette_;
    std::size_t cut_ = SIZE_MAX;
};

// The header of a file, to read back by name what a writer wrote: the first 70 bytes, or as
// many as there are (the rest read as zeros).
TPcxHeader HeaderOf(std::span<const uint8_t> file);

}  // namespace pcxkit::test
