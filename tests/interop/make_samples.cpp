// Writes the pictures the tests of the Python module, the Pillow plugin and the gdk-pixbuf
// loader read: one of every kind the codec reads (at widths that leave part of a byte and part
// of a line over), a DCX file of pages of different kinds, and damaged files. A name starting
// with "good-" is a picture `pcx topng` converts; "bad-" is one it refuses.
//
// Usage: make_samples DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "codec/dcx.h"
#include "tests/support/pcx_builder.h"

using pcxkit::test::Bytes;
using pcxkit::test::PcxBuilder;

namespace {

// Indices that touch every colour of the kind, differently on each row.
std::vector<Bytes> Pattern(int width, int height, int colours, int seed = 0) {
    std::vector<Bytes> rows(static_cast<size_t>(height), Bytes(static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The remainder keeps every index below colours, which may be at most 256 to fit a
            // byte. The (x / 5) * y term shifts each group of five pixels by a different amount
            // per row: at x 6, y 2, seed 0 with 16 colours, 42 + 6 + 0 + 2 = 50 gives 2.
            rows[size_t(y)][size_t(x)] = uint8_t((x * 7 + y * 3 + seed + (x / 5) * y) % colours);
        }
    }
    return rows;
}

// Returns count colours of three bytes each. The sums wrap at 256: colour 3 with seed 90 is 201,
// 453 - 256 = 197, 216.
Bytes Colours(int count, int seed) {
    Bytes rgb;
    for (int i = 0; i < count; ++i) {
        rgb.push_back(uint8_t(i * 37 + seed));
        rgb.push_back(uint8_t(i * 91 + 2 * seed));
        rgb.push_back(uint8_t(255 - i * 13));
    }
    return rgb;
}

// Lines of a channel kind: each row's planes one after another.
std::vector<Bytes> ChannelLines(int width, int height, int planes) {
    std::vector<Bytes> lines;
    for (int y = 0; y < height; ++y) {
        Bytes line;
        for (int c = 0; c < planes; ++c) {
            for (int x = 0; x < width; ++x) {
                // The fourth plane gets an extra 100. Values wrap at 256: x 1, y 1, plane 3 gives
                // 29 + 17 + 213 + 100 = 359, stored as 103.
                line.push_back(uint8_t(x * 29 + y * 17 + c * 71 + (c == 3 ? 100 : 0)));
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// colours must not exceed 2 to the power bits * planes, or an index would not fit its pixel; 1 bit
// in 3 planes allows 8. The header's map is filled with 16 colours whatever the kind.
Bytes Indexed(int bits, int planes, int width, int height, int colours, int seed = 0) {
    PcxBuilder b;
    b.BitsPerPixel(bits).NPlanes(planes).Size(width, height).PaletteInfo(1);
    b.ColorMap(Colours(16, seed)).Pixels(Pattern(width, height, colours, seed));
    return b.File();
}

// A palette of 256 colours does not fit the header's map of 16, so it goes into the trailer behind
// the pixels.
Bytes Palette256(int width, int height, int seed) {
    return PcxBuilder()
        .Size(width, height)
        .Pixels(Pattern(width, height, 256, seed))
        .Trailer(Colours(256, seed))
        .File();
}

// Uses Lines rather than Pixels because ChannelLines has already laid the planes out one after
// another.
Bytes Channels(int planes, int width, int height) {
    PcxBuilder b;
    b.BitsPerPixel(8)
        .NPlanes(planes)
        .Size(width, height)
        .Lines(ChannelLines(width, height, planes));
    return b.File();
}

bool Write(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

// Builds every file in memory, then writes them in order and stops at the first failure. Returns 2
// for wrong arguments and 1 for a failed write. DIR has to exist, since opening a file does not
// create folders.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_samples DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<std::pair<std::string, Bytes>> files;
    // Kept in a variable because several damaged files below start from it. Thirteen pixels of one
    // bit fill one byte and five bits of the next.
    const Bytes mono = PcxBuilder().BitsPerPixel(1).Size(13, 5).Pixels(Pattern(13, 5, 2)).File();
    files.emplace_back("good-mono.pcx", mono);
    files.emplace_back("good-mono-colours.pcx", PcxBuilder()
                                                    .BitsPerPixel(1)
                                                    .Size(9, 4)
                                                    .ColorMap(Colours(2, 90))
                                                    .Pixels(Pattern(9, 4, 2, 1))
                                                    .File());
    files.emplace_back("good-cga.pcx", Indexed(2, 1, 11, 6, 4, 3));
    files.emplace_back("good-4x1.pcx", Indexed(4, 1, 7, 5, 16, 5));
    files.emplace_back("good-1x2.pcx", Indexed(1, 2, 10, 3, 4, 7));
    files.emplace_back("good-1x3.pcx", Indexed(1, 3, 12, 4, 8, 9));
    files.emplace_back("good-16.pcx", Indexed(1, 4, 17, 9, 16, 11));
    {
        PcxBuilder v3;
        v3.Version(3).BitsPerPixel(1).NPlanes(4).Size(8, 3).Pixels(Pattern(8, 3, 16));
        files.emplace_back("good-16-version3.pcx", v3.File());
    }
    files.emplace_back("good-256.pcx", Palette256(33, 21, 13));
    {
        PcxBuilder gray;
        gray.Size(16, 4).PaletteInfo(2).Pixels(Pattern(16, 4, 256));
        files.emplace_back("good-256-gray.pcx", gray.File());
    }
    // Large enough to be decoded and turned into colours in parts, on several threads.
    files.emplace_back("good-256-large.pcx", Palette256(1100, 1000, 17));
    files.emplace_back("good-rgb.pcx", Channels(3, 19, 7));
    files.emplace_back("good-rgba.pcx", Channels(4, 6, 5));
    {
        PcxBuilder dpi;
        dpi.Size(4, 4).HDpi(300).VDpi(150).Pixels(Pattern(4, 4, 256)).Trailer(Colours(256, 1));
        files.emplace_back("good-256-dpi.pcx", dpi.File());
    }
    {
        PcxBuilder plain;
        plain.Encoding(0).BitsPerPixel(8).NPlanes(3).Size(5, 3);
        // With encoding 0 the lines are stored as they are, so they are joined and handed over
        // through Data: 3 lines of 3 planes of 5 bytes, 45 in all.
        Bytes raw;
        for (const Bytes& line : ChannelLines(5, 3, 3)) {
            raw.insert(raw.end(), line.begin(), line.end());
        }
        plain.Data(raw);
        files.emplace_back("good-rgb-uncompressed.pcx", plain.File());
    }
    const std::vector<Bytes> pages{Palette256(8, 6, 21), Indexed(1, 4, 5, 5, 16, 2),
                                   Channels(3, 3, 9)};
    std::vector<size_t> sizes;
    Bytes dcx;
    for (const Bytes& p : pages) {
        sizes.push_back(p.size());
    }
    // The header is made from the sizes alone, so the pages must follow it in the same order and
    // without gaps for its page positions to be right.
    dcx = pcxkit::DcxHeader(sizes);
    for (const Bytes& p : pages) {
        dcx.insert(dcx.end(), p.begin(), p.end());
    }
    files.emplace_back("good-pages.dcx", dcx);

    files.emplace_back("bad-empty.pcx", Bytes{});
    files.emplace_back("bad-not-pcx.pcx", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0});
    // Forty bytes end inside the 128-byte header.
    files.emplace_back("bad-header-cut.pcx", Bytes(mono.begin(), mono.begin() + 40));
    // Neighbouring pixels of this pattern differ, so run-length packing saves nothing: 33 x 21 =
    // 693 pixels need at least 693 bytes, and the cut leaves 300 behind the header.
    files.emplace_back(
        "bad-data-cut.pcx",
        PcxBuilder::From(Palette256(33, 21, 4)).NoTrailer().CutAfter(128 + 300).File());
    // This and the next two change one property of a picture that converts, so each has a single
    // reason to be refused.
    files.emplace_back("bad-encoding.pcx", PcxBuilder::From(mono).Encoding(7).File());
    files.emplace_back("bad-kind.pcx", PcxBuilder::From(mono).BitsPerPixel(3).File());
    // The window's right edge, 2, lies before its left edge, 10.
    files.emplace_back("bad-window.pcx", PcxBuilder::From(mono).Window(10, 0, 2, 4).File());
    {
        Bytes table = dcx;
        // Page positions are 32-bit little-endian numbers after a four-byte mark. Setting the low
        // three bytes of the first makes it 0x00FFFFFF, about 16 million.
        table[4] = 0xFF;  // the first page starts past the file's end
        table[5] = 0xFF;
        table[6] = 0xFF;
        files.emplace_back("bad-pages.dcx", table);
    }
    for (const auto& [name, bytes] : files) {
        if (!Write(dir + "/" + name, bytes)) {
            std::fprintf(stderr, "make_samples: cannot write %s/%s\n", dir.c_str(), name.c_str());
            return 1;
        }
    }
    return 0;
}
