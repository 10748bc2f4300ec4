// The tool's PNG writer, read back by libpng: pictures small enough for one stream and large
// enough to be compressed in parts on several cores, indexed at every depth and true colour, with
// content that deflate codes in each kind of block, so the parts are joined at every kind of seam.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/pcx/png_reader.h"
#include "tools/pcx/png_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Mixed: flat stretches, repeated rows and noise. Bands: noise and flat stretches in bands long
// enough that deflate starts new blocks within a part. Flat: one colour, a few bits a part.
// Noise: nothing to compress, which deflate stores.
enum class Content { Mixed, Bands, Flat, Noise };

using enum pcxtool::PngColour;

struct Case {
    const char* name;
    pcxtool::PngColour colour;
    int bitDepth;
    int width;
    int height;
    int dpi;
    Content content = Content::Mixed;
};

int Channels(pcxtool::PngColour colour) {
    return colour == pcxtool::PngColour::Rgb ? 3 : colour == pcxtool::PngColour::Rgba ? 4 : 1;
}

Bytes Pixels(const Case& c) {
    const int channels = Channels(c.colour);
    const int entries = 1 << c.bitDepth;
    Bytes pixels(static_cast<size_t>(c.width) * c.height * channels);
    uint32_t noise = 99;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width * channels; ++x) {
            noise = noise * 1103515245u + 12345u;
            int v = static_cast<int>(noise >> 20);
            if (c.content == Content::Flat) {
                v = 5;
            } else if ((c.content == Content::Mixed && (y / 7) % 3 == 0) ||
                       (c.content == Content::Bands && (y / 40) % 2 == 0)) {
                v = x / 13 + y / 7;
            }
            pixels[static_cast<size_t>(y) * c.width * channels + x] =
                static_cast<uint8_t>(c.colour == Indexed ? v % entries : v);
        }
    }
    return pixels;
}

TEST(PngWriter, WhatItWritesReadsBackToTheSamePixels) {
    const Case cases[] = {
        {"small_indexed", Indexed, 8, 40, 30, 0},
        {"parts_indexed", Indexed, 8, 1500, 1200, 300},
        {"parts_4bit", Indexed, 4, 2001, 1100, 0},
        {"one_bit", Indexed, 1, 333, 77, 0},
        {"two_bit", Indexed, 2, 9, 5, 0},
        {"parts_rgb", Rgb, 8, 700, 500, 96},
        {"rgba", Rgba, 8, 65, 33, 0},
        {"parts_bands", Indexed, 8, 1000, 1500, 0, Content::Bands},
        {"parts_flat", Indexed, 8, 3000, 900, 0, Content::Flat},
        {"parts_noise", Indexed, 8, 1024, 700, 0, Content::Noise},
        {"parts_flat_rgb", Rgb, 8, 1000, 800, 72, Content::Flat},
        {"parts_noise_1bit", Indexed, 1, 4099, 600, 0, Content::Noise},
    };
    const std::string path = (std::filesystem::path(testing::TempDir()) /
                              ("png_writer_test_" + std::to_string(::getpid()) + ".png"))
                                 .string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes pixels = Pixels(c);
        Bytes palette;
        if (c.colour == Indexed) {
            for (int i = 0; i < (1 << c.bitDepth) * 3; ++i) {
                palette.push_back(static_cast<uint8_t>(i * 7));
            }
        }
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        {
            pcxtool::PngWriter png;
            pcxtool::PngFormat format;
            format.colour = c.colour;
            format.bitDepth = c.bitDepth;
            format.dpiX = format.dpiY = c.dpi;
            ASSERT_TRUE(png.Begin(f, c.width, c.height, format, palette)) << png.Error();
            const size_t row = static_cast<size_t>(c.width) * Channels(c.colour);
            for (int y = 0; y < c.height; ++y) {
                ASSERT_TRUE(png.WriteRow(pixels.data() + row * y)) << png.Error();
            }
            ASSERT_TRUE(png.Finish()) << png.Error();
        }
        std::fclose(f);
        std::ifstream in(path, std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(in)), {});
        pcxkit::Image image;
        std::string error;
        ASSERT_TRUE(pcxtool::ReadPngImage(file, image, &error)) << error;
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.pixels, pixels);
        EXPECT_EQ(image.dpiX, c.dpi);
        if (c.colour == Indexed) {
            EXPECT_EQ(image.palette.entries, 1 << c.bitDepth);
        }
    }
    std::filesystem::remove(path);
}

}  // namespace
