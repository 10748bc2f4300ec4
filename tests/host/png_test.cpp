/*
 * Sends small pictures through WritePng and ReadPng in the temporary directory and checks the
 * pixels and the error texts. Picture4x2 supplies a source whose pixels all differ, and
 * WriteWithLibpng makes other colour types with libpng itself, so that the reader is tested apart
 * from the project's writer. The failure tests cut a good file short at several lengths, use paths
 * in a missing directory and try to write a frame without pixels. Both functions report failure by
 * returning false and putting a sentence into the error string.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/host/presenter.h"

namespace {

namespace fs = std::filesystem;

fs::path TempFile(const char* name) { return fs::path(testing::TempDir()) / name; }

host::Frame Picture4x2() {
    host::Frame f;
    f.Resize(4, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = f.Row(y) + x * 3;
            // The three channels follow different formulas, so swapped rows, columns or channels
            // would show: the pixel at x 3, y 1 is 181, 135, 203. No value passes 255, so the
            // casts lose nothing.
            p[0] = static_cast<uint8_t>(x * 60 + y);
            p[1] = static_cast<uint8_t>(255 - x * 40);
            p[2] = static_cast<uint8_t>(y * 200 + x);
        }
    }
    return f;
}

TEST(Png, RoundTripKeepsEveryPixel) {
    fs::path path = TempFile("host_png_roundtrip.png");
    host::Frame out = Picture4x2();
    std::string error;
    ASSERT_TRUE(host::WritePng(path.string(), out, &error)) << error;
    // A finished write must not leave its .part file beside the picture.
    EXPECT_FALSE(fs::exists(path.string() + ".part"));
    host::Frame in;
    ASSERT_TRUE(host::ReadPng(path.string(), in, &error)) << error;
    // The size is checked apart from the pixels, since a flat 2x4 buffer would be just as long as
    // a 4x2 one.
    EXPECT_EQ(in.width, 4);
    EXPECT_EQ(in.height, 2);
    EXPECT_EQ(in.rgb, out.rgb);
    fs::remove(path);
}

// A palette, gray and RGBA file, written with libpng directly, all read back as RGB.
void WriteWithLibpng(const fs::path& path, int colorType, int depth,
                     const std::vector<uint8_t>& rows, int width, int height) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // ASSERT macros return from the function they stand in, so the helper has to return void, and
    // a failure here ends the helper but not the test that called it.
    ASSERT_TRUE(f);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, depth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette must be set before png_write_info, which writes it out. With two entries, the
    // rows may hold the indexes 0 and 1 only.
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color pal[2] = {{10, 20, 30}, {200, 100, 50}};
        png_set_PLTE(png, info, pal, 2);
    }
    png_write_info(png, info);
    // Bytes per row come from the data, so rows must divide evenly by height: 8 bytes over one
    // RGBA row give 8, 2 bytes over two 1-bit rows give 1.
    size_t stride = rows.size() / height;
    for (int y = 0; y < height; ++y) {
        png_write_row(png, const_cast<uint8_t*>(rows.data() + y * stride));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

TEST(Png, OtherColourTypesAreExpandedToRgb) {
    fs::path path = TempFile("host_png_kinds.png");
    std::string error;
    host::Frame in;

    WriteWithLibpng(path, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 1, 0}, 2, 2);
    ASSERT_TRUE(host::ReadPng(path.string(), in, &error)) << error;
    // Indexes 0, 1, 1, 0 come back as the palette colours themselves.
    EXPECT_EQ(in.rgb, (std::vector<uint8_t>{10, 20, 30, 200, 100, 50, 200, 100, 50, 10, 20, 30}));

    WriteWithLibpng(path, PNG_COLOR_TYPE_GRAY, 8, {0, 77, 128, 255}, 2, 2);
    ASSERT_TRUE(host::ReadPng(path.string(), in, &error)) << error;
    // Each gray value is repeated in all three channels.
    EXPECT_EQ(in.rgb, (std::vector<uint8_t>{0, 0, 0, 77, 77, 77, 128, 128, 128, 255, 255, 255}));

    // One byte per row of a 1-bit gray picture: 1000 0000 then 0100 0000.
    WriteWithLibpng(path, PNG_COLOR_TYPE_GRAY, 1, {0x80, 0x40}, 2, 2);
    ASSERT_TRUE(host::ReadPng(path.string(), in, &error)) << error;
    EXPECT_EQ(in.rgb, (std::vector<uint8_t>{255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255}));

    WriteWithLibpng(path, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 0, 4, 5, 6, 255}, 2, 1);
    ASSERT_TRUE(host::ReadPng(path.string(), in, &error)) << error;
    // Alpha is dropped, not blended: the fully transparent first pixel keeps its 1, 2, 3.
    EXPECT_EQ(in.rgb, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    fs::remove(path);
}

TEST(Png, DamagedFilesGiveASentence) {
    fs::path good = TempFile("host_png_good.png");
    fs::path bad = TempFile("host_png_bad.png");
    std::string error;
    ASSERT_TRUE(host::WritePng(good.string(), Picture4x2(), &error)) << error;
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    host::Frame frame;
    // The cuts give an empty file, a part of the 8-byte signature, a header chunk broken off in
    // its data, half a file, and one that lacks the 12-byte end chunk and the last byte before it.
    for (size_t keep : {size_t{0}, size_t{5}, size_t{20}, bytes.size() / 2, bytes.size() - 13}) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read.
        std::ofstream(bad, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(keep));
        // Without this, the message of the previous round could satisfy the checks below.
        error.clear();
        EXPECT_FALSE(host::ReadPng(bad.string(), frame, &error)) << "kept " << keep;
        EXPECT_NE(error.find(bad.string()), std::string::npos) << error;
        EXPECT_EQ(error.back(), '.') << error;
    }
    // Here the file cannot be opened at all, which must read differently from a damaged one.
    EXPECT_FALSE(host::ReadPng((fs::path(testing::TempDir()) / "no_such_dir" / "x.png").string(),
                               frame, &error));
    EXPECT_NE(error.find("Cannot open"), std::string::npos) << error;
    fs::remove(good);
    fs::remove(bad);
}

TEST(Png, WriteFailuresLeaveNoFile) {
    std::string error;
    // A frame that was never resized has no pixels; the write must refuse it and leave neither the
    // picture nor a .part file.
    host::Frame empty;
    fs::path path = TempFile("host_png_empty.png");
    EXPECT_FALSE(host::WritePng(path.string(), empty, &error));
    EXPECT_NE(error.find("no pixels"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(path.string() + ".part"));
    EXPECT_FALSE(host::WritePng((fs::path(testing::TempDir()) / "no_such_dir" / "x.png").string(),
                                Picture4x2(), &error));
    EXPECT_NE(error.find("Cannot create"), std::string::npos) << error;
}

}  // namespace
