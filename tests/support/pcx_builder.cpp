/*
 * Builds PCX files in memory for tests and takes existing ones apart. Setters store into one
 * header record and hand the builder back for chaining, while Pixels and Lines encode at once,
 * reading the record's line length, depth and plane count as they stand at that moment. So the
 * geometry and the choice of runs have to be set before the picture is given. File() joins the
 * record, filler, data and optional trailer, applies the cut last and leaves the builder
 * unchanged.
 */
#include "tests/support/pcx_builder.h"

#include <algorithm>
#include <cstring>

#include "codec/rle.h"

namespace pcxkit::test {

namespace {

// A literal that looks like a count byte would be read as a run length, so it goes out behind a
// count of one: 0xC5 becomes 0xC1 0xC5, while 0x41 stays a single byte.
void AppendPlain(std::span<const uint8_t> raw, Bytes& out) {
    for (uint8_t b : raw) {
        if (rle::IsCountByte(b)) {
            out.push_back(rle::kCountFlag + 1);
        }
        out.push_back(b);
    }
}

}  // namespace

Bytes EncodePlain(const Bytes& raw) {
    Bytes out;
    AppendPlain(raw, out);
    return out;
}

PcxBuilder::PcxBuilder() {
    header_.Manufacturer = kPcxManufacturer;
    header_.Version = kPcxVersion;
    header_.Encoding = kPcxEncodingRle;
    header_.BitsPerPixel = 8;
    header_.NPlanes = 1;
    header_.BytesPerLine = 1;
    header_.PaletteInfo = kPcxPaletteInfo;
}

PcxBuilder PcxBuilder::From(std::span<const uint8_t> file) {
    PcxBuilder b;
    b.header_ = HeaderOf(file);
    // A file that ends inside the filler leaves the remaining filler bytes 0, so a 100-byte file
    // comes back from File() as 128 bytes.
    for (std::size_t i = kPcxHeaderSize; i < kPcxFileHeaderSize && i < file.size(); ++i) {
        b.filler_[i - kPcxHeaderSize] = file[i];
    }
    // The test also keeps the start iterator from passing the end of a shorter file. A trailer
    // lands in data_ with trailer_ still false, so calling Trailer afterwards appends a second
    // one.
    if (file.size() > kPcxFileHeaderSize) {
        b.data_.assign(file.begin() + kPcxFileHeaderSize, file.end());
    }
    return b;
}

namespace {

// Keeps the low 8 bits, so 256 is stored as 0 and -1 as 255.
uint8_t Byte(int value) { return static_cast<uint8_t>(value); }
int16_t Word(int value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

}  // namespace

PcxBuilder& PcxBuilder::Manufacturer(int value) {
    header_.Manufacturer = Byte(value);
    return *this;
}
PcxBuilder& PcxBuilder::Version(int value) {
    header_.Version = Byte(value);
    return *this;
}
PcxBuilder& PcxBuilder::Encoding(int value) {
    header_.Encoding = Byte(value);
    return *this;
}
PcxBuilder& PcxBuilder::BitsPerPixel(int value) {
    header_.BitsPerPixel = Byte(value);
    return *this;
}
PcxBuilder& PcxBuilder::XMin(int value) {
    header_.XMin = Word(value);
    return *this;
}
PcxBuilder& PcxBuilder::YMin(int value) {
    header_.YMin = Word(value);
    return *this;
}
PcxBuilder& PcxBuilder::XMax(int value) {
    header_.XMax = Word(value);
    return *this;
}
PcxBuilder& PcxBuilder::YMax(int value) {
    header_.YMax = Word(value);
    return *this;
}
PcxBuilder& PcxBuilder::HDpi(int value) {
    header_.HDpi = Word(value);
    return *this;
}
PcxBuilder& PcxBuilder::VDpi(int value) {
    header_.VDpi = Word(value);
    return *this;
}
// The map is cleared first, so a short list leaves no entries from an earlier call behind.
PcxBuilder& PcxBuilder::ColorMap(std::span<const uint8_t> rgb) {
    std::memset(header_.ColorMap, 0, kPcxColorMapSize);
    std::copy_n(rgb.begin(), std::min(rgb.size(), kPcxColorMapSize), header_.ColorMap);
    return *this;
}
PcxBuilder& PcxBuilder::Reserved(int value) {
    header_.Reserved = Byte(value);
    return *this;
}
PcxBuilder& PcxBuilder::NPlanes(int value) {
    header_.NPlanes = Byte(value);
    return *this;
}
PcxBuilder& PcxBuilder::BytesPerLine(int value) {
    header_.BytesPerLine = Word(value);
    return *this;
}
PcxBuilder& PcxBuilder::PaletteInfo(int value) {
    header_.PaletteInfo = Word(value);
    return *this;
}

PcxBuilder& PcxBuilder::Window(int xMin, int yMin, int xMax, int yMax) {
    return XMin(xMin).YMin(yMin).XMax(xMax).YMax(yMax);
}

// Rounds up to whole bytes: 9 pixels at 1 bit take (9 + 7) / 8 = 2 bytes. The result is for one
// plane and is not made even.
int PcxBuilder::BytesFor(int width, int bitsPerPixel) { return (width * bitsPerPixel + 7) / 8; }

PcxBuilder& PcxBuilder::Size(int width, int height) {
    return Window(0, 0, width - 1, height - 1).BytesPerLine(BytesFor(width, header_.BitsPerPixel));
}

PcxBuilder& PcxBuilder::Encode(Runs runs) {
    runs_ = runs;
    return *this;
}

// Appends one line to data_, cut at BytesPerLine so that no run crosses from one plane into the
// next. A line of 8 bytes with BytesPerLine 2 gives four segments; a last piece that is shorter is
// encoded as it is.
void PcxBuilder::Encoded(const Bytes& line) {
    // A header without a line length still gets its line, as one segment.
    const std::size_t segment =
        header_.BytesPerLine.Unsigned() ? header_.BytesPerLine.Unsigned() : line.size();
    // An empty line can make the step 0, but the loop then ends before its first pass.
    for (std::size_t at = 0; at < line.size(); at += segment) {
        const std::span<const uint8_t> part =
            std::span(line).subspan(at, std::min(segment, line.size() - at));
        if (runs_ == Runs::Single) {
            AppendPlain(part, data_);
        } else {
            rle::EncodeSegment(part, data_);
        }
    }
}

PcxBuilder& PcxBuilder::Lines(const std::vector<Bytes>& lines) {
    data_.clear();
    for (const Bytes& line : lines) {
        Encoded(line);
    }
    return *this;
}

PcxBuilder& PcxBuilder::Pixels(const std::vector<Bytes>& rows) {
    // Pixels of more than 8 bits are not colour indices: they would need a way of their own.
    const int bits =
        header_.BitsPerPixel >= 1 && header_.BitsPerPixel <= 8 ? header_.BitsPerPixel : 8;
    const int planes = header_.NPlanes;
    const std::size_t segment = header_.BytesPerLine.Unsigned();
    // Whole pixels in a byte: at 3 bits this is 2, and the lowest two bits of each byte stay 0.
    const std::size_t perByte = static_cast<std::size_t>(8 / bits);
    const unsigned mask = (1u << bits) - 1;
    std::vector<Bytes> lines;
    for (const Bytes& row : rows) {
        Bytes line(segment * static_cast<std::size_t>(planes), 0);
        for (int k = 0; k < planes; ++k) {
            uint8_t* plane = line.data() + segment * static_cast<std::size_t>(k);
            if (k * bits >= 8) {
                break;  // an index has no bits left for this plane
            }
            // Stops at the end of the row or of the segment, whichever comes first; what is not
            // reached keeps the 0 the line was filled with.
            for (std::size_t x = 0; x < row.size() && x / perByte < segment; ++x) {
                const unsigned value = (row[x] >> (k * bits)) & mask;
                // The first pixel takes the top bits. With 1 bit and four planes, index 5 at x = 1
                // has shift 6, so 0x40 is set in planes 0 and 2. OR is enough because the line
                // starts at 0 and pixels do not overlap.
                const int shift = 8 - bits * static_cast<int>(x % perByte + 1);
                plane[x / perByte] |= static_cast<uint8_t>(value << shift);
            }
        }
        lines.push_back(std::move(line));
    }
    return Lines(lines);
}

PcxBuilder& PcxBuilder::Data(Bytes encoded) {
    data_ = std::move(encoded);
    return *this;
}

PcxBuilder& PcxBuilder::Trailer(std::span<const uint8_t> palette) {
    trailer_ = true;
    // File() writes palette_ whole, so it gets its full size here even when fewer components are
    // given.
    palette_.assign(kPcxPaletteSize, 0);
    std::copy_n(palette.begin(), std::min(palette.size(), kPcxPaletteSize), palette_.begin());
    return *this;
}

PcxBuilder& PcxBuilder::NoTrailer() {
    trailer_ = false;
    return *this;
}

PcxBuilder& PcxBuilder::CutAfter(std::size_t n) {
    cut_ = n;
    return *this;
}

Bytes PcxBuilder::File() const {
    Bytes file(header_.Bytes(), header_.Bytes() + kPcxHeaderSize);
    file.insert(file.end(), filler_.begin(), filler_.end());
    file.insert(file.end(), data_.begin(), data_.end());
    if (trailer_) {
        file.push_back(kPcxPaletteMarker);
        file.insert(file.end(), palette_.begin(), palette_.end());
    }
    // Without this test resize would lengthen a short file with zeros; the initial cut_ of
    // SIZE_MAX means no cut.
    if (file.size() > cut_) {
        file.resize(cut_);
    }
    return file;
}

TPcxHeader HeaderOf(std::span<const uint8_t> file) {
    TPcxHeader header{};
    std::memcpy(header.Bytes(), file.data(), std::min(file.size(), kPcxHeaderSize));
    return header;
}

}  // namespace pcxkit::test
