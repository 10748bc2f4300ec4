// Writes the fuzzers' seed pictures: small valid files of every kind the toolkit reads, and the
// edge cases its decoder must survive. Usage: make_corpus DIRECTORY
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/pcx_builder.h"

namespace {

using pcxkit::test::Bytes;
using pcxkit::test::PcxBuilder;

// A header of the given kind as the toolkit's writer fills it for a 320 x 200 screen.
PcxBuilder Kind(int bitsPerPixel, int planes) {
    Bytes colorMap(48);
    for (int i = 0; i < 48; ++i) {
        colorMap[i] = static_cast<uint8_t>(i * 5);
    }
    return PcxBuilder()
        .BitsPerPixel(bitsPerPixel)
        .NPlanes(planes)
        .HDpi(320)
        .VDpi(200)
        .ColorMap(colorMap);
}

PcxBuilder Header(int bitsPerPixel, int planes, int xMax, int yMax, int bytesPerLine) {
    return Kind(bitsPerPixel, planes).Window(0, 0, xMax, yMax).BytesPerLine(bytesPerLine);
}

// A picture of the given kind with a simple pattern, encoded by the project's codec.
PcxBuilder Picture(int bitsPerPixel, int planes, int width, int height, bool trailer) {
    PcxBuilder picture = Kind(bitsPerPixel, planes).Size(width, height);
    const int bytesPerLine = picture.Header().BytesPerLine;
    std::vector<Bytes> lines;
    for (int y = 0; y < height; ++y) {
        Bytes line;
        for (int p = 0; p < planes; ++p) {
            for (int i = 0; i < bytesPerLine; ++i) {
                line.push_back(static_cast<uint8_t>((i / 3 + y * 7 + p * 50) * 37));
            }
        }
        lines.push_back(line);
    }
    picture.Lines(lines);
    if (trailer) {
        Bytes palette(768);
        for (int i = 0; i < 768; ++i) {
            palette[i] = static_cast<uint8_t>(i);
        }
        picture.Trailer(palette);
    }
    return picture;
}

void Write(const std::filesystem::path& dir, const std::string& name, const PcxBuilder& file) {
    const Bytes bytes = file.File();
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A small PNG for frompng: `depth`-bit samples of the colour type, made from a pattern.
void WritePng(const std::filesystem::path& dir, const std::string& name, int width, int height,
              int colourType, int depth, int entries, int levels) {
    std::FILE* f = std::fopen((dir / name).c_str(), "wb");
    if (!f) {
        return;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, depth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    for (int i = 0; i < entries; ++i) {
        const auto c = static_cast<uint8_t>(i * 255 / std::max(entries - 1, 1));
        colours.push_back({c, static_cast<uint8_t>(255 - c), static_cast<uint8_t>(c / 2)});
    }
    if (entries > 0) {
        png_set_PLTE(png, info, colours.data(), entries);
    }
    png_write_info(png, info);
    const int channels = png_get_channels(png, info);
    const size_t rowBytes = (size_t(width) * channels * depth + 7) / 8;
    Bytes row(rowBytes);
    for (int y = 0; y < height; ++y) {
        for (size_t i = 0; i < rowBytes; ++i) {
            // Samples packed below 8 bits stay under `levels` when it is a power of two.
            row[i] = static_cast<uint8_t>((i / 3 + size_t(y) * 5) % size_t(levels) *
                                          (depth < 8 ? 0x11 : 1));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// A copy of the PNG `from` with a chunk after its header that claims 2 GB and holds a few bytes:
// the file ends long before the chunk would.
void WriteChunkBomb(const std::filesystem::path& dir, const std::string& name,
                    const std::string& from, const char* type) {
    std::ifstream in(dir / from, std::ios::binary);
    Bytes png{std::istreambuf_iterator<char>(in), {}};
    constexpr size_t kAfterHeader = 8 + 25;
    if (png.size() < kAfterHeader) {
        return;
    }
    Bytes chunk = {0x7F, 0xFF, 0xFF, 0xFF};
    chunk.insert(chunk.end(), type, type + 4);
    const Bytes data = {'k', 'e', 'y', 0, 0, 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    chunk.insert(chunk.end(), data.begin(), data.end());
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    for (const int shift : {24, 16, 8, 0}) {
        chunk.push_back(static_cast<uint8_t>(crc >> shift));
    }
    png.insert(png.begin() + kAfterHeader, chunk.begin(), chunk.end());
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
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
    Write(dir, "truncated.pcx", Picture(8, 1, 40, 10, true).CutAfter(128 + 50));
    Write(dir, "zero-counts.pcx", Header(8, 1, 15, 3, 16).Data(Bytes(64, 0xC0)));  // empty runs
    Write(dir, "spilling-runs.pcx",
          Header(8, 1, 3, 2, 4).Data({0xC9, 0x11, 0xC2, 0x22, 0x33, 0xC1, 0xC5}));  // past lines
    Write(dir, "huge-xmax.pcx", Header(8, 1, 32767, 3, 32767));
    Write(dir, "huge-ymax.pcx", Header(1, 4, 15, 32767, 2));
    Write(dir, "bpl-zero.pcx", Header(8, 1, 15, 3, 0));
    Write(dir, "bpl-ffff.pcx", Header(1, 4, 15, 3, 0xFFFF));
    Write(dir, "negative-width.pcx", Header(8, 1, -5, 3, 8));
    Write(dir, "header-only.pcx", Header(1, 4, 7, 7, 1).CutAfter(70));
    Write(dir, "bad-format.pcx", Header(8, 3, 7, 7, 8));
    Write(dir, "mono-16x2.pcx", Picture(1, 1, 16, 2, false));
    Write(dir, "two-bit-8x2.pcx", Header(2, 1, 7, 1, 2));
    // Wider than one 64 KB bank at 640 pixels a row: the banked screens cross a window in row 102.
    Write(dir, "packed-700x2.pcx", Picture(8, 1, 700, 2, true));
    Write(dir, "planar4-800x2.pcx", Picture(1, 4, 800, 2, false));
    // A window that does not start at the origin.
    Write(dir, "packed-offset-window.pcx", Picture(8, 1, 8, 2, true).Window(100, 50, 107, 51));
    // Pictures for frompng: indexed ones it streams (of every depth, and one whose palette is
    // mostly unused, which it reads again whole), gray and true colour ones it holds.
    WritePng(dir, "indexed-256.png", 37, 9, PNG_COLOR_TYPE_PALETTE, 8, 256, 256);
    WritePng(dir, "indexed-256-few-used.png", 37, 9, PNG_COLOR_TYPE_PALETTE, 8, 256, 12);
    WritePng(dir, "indexed-4bit.png", 21, 5, PNG_COLOR_TYPE_PALETTE, 4, 16, 16);
    WritePng(dir, "indexed-1bit.png", 19, 4, PNG_COLOR_TYPE_PALETTE, 1, 2, 2);
    WritePng(dir, "gray-16bit.png", 9, 3, PNG_COLOR_TYPE_GRAY, 16, 0, 256);
    WritePng(dir, "rgb.png", 8, 4, PNG_COLOR_TYPE_RGB, 8, 0, 4);
    WritePng(dir, "rgba.png", 8, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, 0, 256);
    // Chunks whose length claims far more than the file holds, of each kind the reader skips.
    for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT", "iCCP", "eXIf"}) {
        WriteChunkBomb(dir, std::string("bomb-") + type + ".png", "indexed-4bit.png", type);
    }
    return 0;
}
