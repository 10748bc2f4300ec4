// Small PCX files for the viewer's tests, written by the test itself: a header with the fields
// a case needs, encoded data given byte for byte or encoded from plain lines, and an optional
// 256-colour trailer.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lookit_test {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// The header fields, encoded picture data and palette trailer of a PCX file a test writes.
struct PcxFields {
    uint8_t manufacturer = 10;
    uint8_t version = 5;
    uint8_t encoding = 1;
    uint8_t bitsPerPixel = 8;
    uint8_t planes = 1;
    int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int16_t bytesPerLine = 0;
    int16_t paletteInfo = 1;
    std::array<Rgb, 16> colorMap{};
    std::vector<uint8_t> data;  // the encoded picture, as it follows the header
    bool trailer = false;
    std::array<Rgb, 256> palette{};
};

inline void PutWord(std::vector<uint8_t>& out, size_t at, int16_t v) {
    out[at] = static_cast<uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}

// Run-length encodes one segment the way the format's writers do.
inline void EncodeSegment(const std::vector<uint8_t>& seg, std::vector<uint8_t>& out) {
    size_t i = 0;
    while (i < seg.size()) {
        uint8_t v = seg[i];
        size_t n = 1;
        while (i + n < seg.size() && seg[i + n] == v && n < 63) {
            ++n;
        }
        if (n == 1 && v < 0xC0) {
            out.push_back(v);
        } else {
            out.push_back(static_cast<uint8_t>(0xC0 + n));
            out.push_back(v);
        }
        i += n;
    }
}

inline std::vector<uint8_t> PcxBytes(const PcxFields& s) {
    std::vector<uint8_t> out(128, 0);
    out[0] = s.manufacturer;
    out[1] = s.version;
    out[2] = s.encoding;
    out[3] = s.bitsPerPixel;
    PutWord(out, 4, s.xMin);
    PutWord(out, 6, s.yMin);
    PutWord(out, 8, s.xMax);
    PutWord(out, 10, s.yMax);
    for (int i = 0; i < 16; ++i) {
        out[16 + 3 * i] = s.colorMap[i].r;
        out[17 + 3 * i] = s.colorMap[i].g;
        out[18 + 3 * i] = s.colorMap[i].b;
    }
    out[65] = s.planes;
    PutWord(out, 66, s.bytesPerLine);
    PutWord(out, 68, s.paletteInfo);
    out.insert(out.end(), s.data.begin(), s.data.end());
    if (s.trailer) {
        out.push_back(12);
        for (const Rgb& c : s.palette) {
            out.push_back(c.r);
            out.push_back(c.g);
            out.push_back(c.b);
        }
    }
    return out;
}

// A 256-colour picture from its lines of colour indices (all the same length).
inline PcxFields Picture256(const std::vector<std::vector<uint8_t>>& lines,
                            const std::array<Rgb, 256>& palette) {
    PcxFields s;
    s.bitsPerPixel = 8;
    s.planes = 1;
    s.xMax = static_cast<int16_t>(lines.at(0).size() - 1);
    s.yMax = static_cast<int16_t>(lines.size() - 1);
    s.bytesPerLine = static_cast<int16_t>(lines[0].size() + (lines[0].size() & 1));
    for (const auto& line : lines) {
        std::vector<uint8_t> seg = line;
        seg.resize(static_cast<size_t>(s.bytesPerLine), 0);
        EncodeSegment(seg, s.data);
    }
    s.trailer = true;
    s.palette = palette;
    return s;
}

// A 16-colour picture in four bit planes from its lines of colour indices 0..15.
inline PcxFields Picture16(const std::vector<std::vector<uint8_t>>& lines,
                           const std::array<Rgb, 16>& colors) {
    PcxFields s;
    s.bitsPerPixel = 1;
    s.planes = 4;
    const size_t width = lines.at(0).size();
    s.xMax = static_cast<int16_t>(width - 1);
    s.yMax = static_cast<int16_t>(lines.size() - 1);
    size_t bpl = (width + 7) / 8;
    bpl += bpl & 1;
    s.bytesPerLine = static_cast<int16_t>(bpl);
    s.colorMap = colors;
    for (const auto& line : lines) {
        for (int plane = 0; plane < 4; ++plane) {
            std::vector<uint8_t> seg(bpl, 0);
            for (size_t x = 0; x < width; ++x) {
                if ((line[x] >> plane) & 1) {
                    seg[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                }
            }
            EncodeSegment(seg, s.data);
        }
    }
    return s;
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
