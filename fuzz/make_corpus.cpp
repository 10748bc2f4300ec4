// Writes the fuzzers' seed pictures: small valid files of every kind the toolkit reads, and the
// edge cases its decoder must survive. Usage: make_corpus DIRECTORY
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codec/rle.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, int v) {
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

Bytes Header(int bitsPerPixel, int planes, int xMax, int yMax, int bytesPerLine) {
    Bytes h(128, 0);
    h[0] = 10;
    h[1] = 5;
    h[2] = 1;
    h[3] = static_cast<uint8_t>(bitsPerPixel);
    Put16(h, 8, xMax);
    Put16(h, 10, yMax);
    Put16(h, 12, 320);
    Put16(h, 14, 200);
    for (int i = 0; i < 48; ++i) {
        h[16 + i] = static_cast<uint8_t>(i * 5);
    }
    h[65] = static_cast<uint8_t>(planes);
    Put16(h, 66, bytesPerLine);
    Put16(h, 68, 1);
    return h;
}

// A picture of the given kind with a simple pattern, encoded by the project's codec.
Bytes Picture(int bitsPerPixel, int planes, int width, int height, bool trailer) {
    const int bytesPerLine = bitsPerPixel == 8 ? width : (width + 7) / 8;
    Bytes file = Header(bitsPerPixel, planes, width - 1, height - 1, bytesPerLine);
    for (int y = 0; y < height; ++y) {
        for (int p = 0; p < planes; ++p) {
            Bytes segment(static_cast<size_t>(bytesPerLine));
            for (int i = 0; i < bytesPerLine; ++i) {
                segment[i] = static_cast<uint8_t>((i / 3 + y * 7 + p * 50) * 37);
            }
            pcxkit::rle::EncodeSegment(segment, file);
        }
    }
    if (trailer) {
        file.push_back(12);
        for (int i = 0; i < 768; ++i) {
            file.push_back(static_cast<uint8_t>(i));
        }
    }
    return file;
}

void Write(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);

    Write(dir, "packed-4x2.pcx", Picture(8, 1, 4, 2, true));
    Write(dir, "packed-33x5.pcx", Picture(8, 1, 33, 5, true));
    Write(dir, "packed-no-trailer.pcx", Picture(8, 1, 17, 3, false));
    Write(dir, "planar4-9x3.pcx", Picture(1, 4, 9, 3, false));
    Write(dir, "planar4-64x4.pcx", Picture(1, 4, 64, 4, false));
    Write(dir, "planar3-12x2.pcx", Picture(1, 3, 12, 2, false));
    Write(dir, "planar-with-trailer.pcx", Picture(1, 4, 16, 2, true));

    Bytes truncated = Picture(8, 1, 40, 10, true);
    truncated.resize(128 + 50);
    Write(dir, "truncated.pcx", truncated);

    Bytes counts = Header(8, 1, 15, 3, 16);
    counts.insert(counts.end(), 64, 0xC0);  // empty runs only
    Write(dir, "zero-counts.pcx", counts);

    Bytes spill = Header(8, 1, 3, 2, 4);
    for (uint8_t b : {0xC9, 0x11, 0xC2, 0x22, 0x33, 0xC1, 0xC5}) {
        spill.push_back(b);  // runs past lines
    }
    Write(dir, "spilling-runs.pcx", spill);

    Write(dir, "huge-xmax.pcx", Header(8, 1, 32767, 3, 32767));
    Write(dir, "huge-ymax.pcx", Header(1, 4, 15, 32767, 2));
    Write(dir, "bpl-zero.pcx", Header(8, 1, 15, 3, 0));
    Write(dir, "bpl-ffff.pcx", Header(1, 4, 15, 3, 0xFFFF));
    Write(dir, "negative-width.pcx", Header(8, 1, -5, 3, 8));
    const Bytes full = Header(1, 4, 7, 7, 1);
    Write(dir, "header-only.pcx", Bytes(full.begin(), full.begin() + 70));
    Write(dir, "bad-format.pcx", Header(8, 3, 7, 7, 8));
    Write(dir, "mono-16x2.pcx", Picture(1, 1, 16, 2, false));
    Write(dir, "two-bit-8x2.pcx", Header(2, 1, 7, 1, 2));
    // Wider than one 64 KB bank at 640 pixels a row: the banked screens cross a window in row 102.
    Write(dir, "packed-700x2.pcx", Picture(8, 1, 700, 2, true));
    Write(dir, "planar4-800x2.pcx", Picture(1, 4, 800, 2, false));
    Bytes placed = Picture(8, 1, 8, 2, true);
    Put16(placed, 4, 100);  // a window that does not start at the origin
    Put16(placed, 6, 50);
    Put16(placed, 8, 107);
    Put16(placed, 10, 51);
    Write(dir, "packed-offset-window.pcx", placed);
    return 0;
}
