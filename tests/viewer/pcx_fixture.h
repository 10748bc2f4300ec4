// Small PCX files for the viewer's tests, made with the shared builder: pictures from their lines
// of colour indices, whose header fields and data a case then changes.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/pcx_builder.h"

namespace lookit_test {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

using pcxkit::test::PcxBuilder;

// The red, green, blue components of the colours, as a file holds them.
template <std::size_t N>
std::vector<uint8_t> Components(const std::array<Rgb, N>& colours) {
    std::vector<uint8_t> out;
    for (const Rgb& c : colours) {
        out.insert(out.end(), {c.r, c.g, c.b});
    }
    return out;
}

// A 256-colour picture from its lines of colour indices (all the same length), each line padded
// to an even length, with its palette in the trailer.
inline PcxBuilder Picture256(const std::vector<std::vector<uint8_t>>& lines,
                             const std::array<Rgb, 256>& palette) {
    const int width = static_cast<int>(lines.at(0).size());
    return PcxBuilder()
        .Size(width, static_cast<int>(lines.size()))
        .BytesPerLine(width + (width & 1))
        .Pixels(lines)
        .Trailer(Components(palette));
}

// A 16-colour picture in four bit planes from its lines of colour indices 0..15.
inline PcxBuilder Picture16(const std::vector<std::vector<uint8_t>>& lines,
                            const std::array<Rgb, 16>& colors) {
    const int width = static_cast<int>(lines.at(0).size());
    const int bytesPerLine = PcxBuilder::BytesFor(width, 1);
    return PcxBuilder()
        .BitsPerPixel(1)
        .NPlanes(4)
        .Size(width, static_cast<int>(lines.size()))
        .BytesPerLine(bytesPerLine + (bytesPerLine & 1))
        .ColorMap(Components(colors))
        .Pixels(lines);
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A fresh directory for one test's files, apart from other test processes running at once.
inline std::filesystem::path FreshDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("lookit_test_" + name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Distinct colours for the 256 entries, with a few chosen ones a test looks for.
inline std::array<Rgb, 256> TestPalette() {
    std::array<Rgb, 256> p{};
    for (int i = 0; i < 256; ++i) {
        p[i] = Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                   static_cast<uint8_t>((i * 37) & 0xFF)};
    }
    return p;
}

inline std::array<Rgb, 16> TestColors16() {
    std::array<Rgb, 16> c{};
    for (int i = 0; i < 16; ++i) {
        c[i] = Rgb{static_cast<uint8_t>(i * 16 + 3), static_cast<uint8_t>(200 - i * 11),
                   static_cast<uint8_t>((i * 91) & 0xFF)};
    }
    return c;
}

}  // namespace lookit_test
