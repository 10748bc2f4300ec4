// Pictures for the transfer tests, built as files the reader opens: a 256-colour picture from
// its pixels and palette, a 16-colour picture from its plane rows.
#pragma once

#include <random>

#include "tests/toolkit/pcx/reader_fixture.h"
#include "toolkit/pcx/pcx_reader.h"

namespace pcxkit::readertest {

// Pixel (x, y) of the test pictures: every row and column differs from its neighbours.
inline uint8_t PixelAt(int x, int y) { return static_cast<uint8_t>(x * 7 + y * 13 + (x >> 8)); }

inline Bytes PixelRow(int y, int width) {
    Bytes row(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        row[static_cast<size_t>(x)] = PixelAt(x, y);
    }
    return row;
}

inline Bytes RandomPalette(uint32_t seed, uint8_t limit = 64) {
    std::mt19937 gen(seed);
    Bytes p(768);
    for (auto& v : p) {
        v = static_cast<uint8_t>(gen() % limit);
    }
    return p;
}

// A 256-colour file of PixelAt pixels, with a trailer of `palette` (6-bit entries, written x 4).
inline void Write256File(const std::string& name, int width, int height, const Bytes& palette,
                         uint8_t version = 5) {
    std::vector<Bytes> rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(PixelRow(y, width));
    }
    Bytes filePalette(palette);
    for (auto& v : filePalette) {
        v = static_cast<uint8_t>(v << 2);
    }
    WriteHostFile(name, PcxBuilder()
                            .Version(version)
                            .Size(width, height)
                            .Encode(test::Runs::Single)
                            .Pixels(rows)
                            .Trailer(filePalette));
}

// Plane byte b of plane k in row y of the 16-colour test pictures.
inline uint8_t PlaneByteAt(int k, int b, int y) {
    return static_cast<uint8_t>((b * 3 + y * 5) ^ (k * 0x55));
}

inline void Write16File(const std::string& name, int width, int height, const Bytes& colorMap) {
    PcxBuilder file = PcxBuilder().BitsPerPixel(1).NPlanes(4).Size(width, height);
    const int bytesPerLine = file.Header().BytesPerLine;
    std::vector<Bytes> lines;
    for (int y = 0; y < height; ++y) {
        Bytes line;
        for (int k = 0; k < 4; ++k) {
            for (int b = 0; b < bytesPerLine; ++b) {
                line.push_back(PlaneByteAt(k, b, y));
            }
        }
        lines.push_back(line);
    }
    WriteHostFile(name, file.ColorMap(colorMap).Encode(test::Runs::Single).Lines(lines));
}

}  // namespace pcxkit::readertest
