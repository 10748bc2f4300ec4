// The converter page's PNG reading and writing, natively: a written PNG reads back as the
// picture it was made of, interlaced or not, and no PNG however cut or damaged makes the reader
// step outside its buffers (the sanitizer builds run these).
#include "web/png_form.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using pcxkit::PixelFormat;

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    out.resize(size);
    return out;
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& data, size_t most) {
    std::vector<uint8_t> out(most + 64);
    z_stream z{};
    inflateInit(&z);
    z.next_in = const_cast<uint8_t*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    inflate(&z, Z_FINISH);  // a broken stream gives what it has, as the page's stream would
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBe32(out, static_cast<uint32_t>(data.size()));
    const size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBe32(out, static_cast<uint32_t>(crc32(0, &out[at], static_cast<uInt>(data.size() + 4))));
}

// The PNG the page makes of rows in `shape`: the writer's head, its filtered rows deflated.
std::vector<uint8_t> Written(const pcxweb::PngShape& shape, const std::vector<uint8_t>& pixels) {
    pcxweb::PngWriting writing(shape);
    std::vector<uint8_t> png = writing.Head();
    std::vector<uint8_t> filtered;
    const size_t row = size_t(shape.width) * size_t(pcxkit::BytesPerPixel(shape.format));
    for (int y = 0; y < shape.height; ++y) {
        writing.Row(pixels.data() + size_t(y) * row, filtered);
    }
    Chunk(png, "IDAT", Deflate(filtered));
    Chunk(png, "IEND", {});
    return png;
}

// Reads a PNG as the page does, the inflated data fed in pieces of `piece` bytes. False with
// the reason when it is refused.
bool Read(const std::vector<uint8_t>& png, pcxkit::Image& image, std::string& error,
          size_t piece = 7) {
    pcxweb::PngReading reading;
    if (!reading.Open(png, &error)) {
        return false;
    }
    const std::vector<uint8_t> raw = Inflate(reading.Compressed(), size_t{1} << 22);
    for (size_t at = 0; at < raw.size() && !reading.Done(); at += piece) {
        const size_t n = std::min(piece, raw.size() - at);
        if (!reading.Feed({raw.data() + at, n}, &error)) {
            return false;
        }
    }
    return reading.Finish(image, &error);
}

std::vector<uint8_t> Pattern(size_t size, int modulo) {
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i) {
        out[i] = static_cast<uint8_t>((i * 37 + i / 5) % size_t(modulo));
    }
    return out;
}

TEST(PngForm, WhatIsWrittenReadsBackInEveryForm) {
    struct Case {
        const char* name;
        PixelFormat format;
        int entries;  // palette entries of an indexed picture
    };
    const Case cases[] = {
        {"two colours at 1 bit", PixelFormat::Indexed, 2},
        {"four at 2 bits", PixelFormat::Indexed, 4},
        {"sixteen at 4 bits", PixelFormat::Indexed, 16},
        {"256 at 8 bits", PixelFormat::Indexed, 256},
        {"true colour", PixelFormat::Rgb, 0},
        {"with alpha", PixelFormat::Rgba, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pcxweb::PngShape shape;
        shape.width = 13;
        shape.height = 5;
        shape.format = c.format;
        shape.palette.entries = c.entries;
        for (int i = 0; i < c.entries * 3; ++i) {
            shape.palette.rgb[size_t(i)] = static_cast<uint8_t>(i * 7);
        }
        shape.dpiX = 300;
        shape.dpiY = 150;
        const size_t bytes = 13 * 5 * size_t(pcxkit::BytesPerPixel(c.format));
        const std::vector<uint8_t> pixels = Pattern(bytes, c.entries ? c.entries : 256);
        pcxkit::Image image;
        std::string error;
        ASSERT_TRUE(Read(Written(shape, pixels), image, error)) << error;
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.pixels, pixels);
        EXPECT_EQ(image.dpiX, 300);
        EXPECT_EQ(image.dpiY, 150);
        if (c.entries) {
            EXPECT_EQ(image.palette.entries, c.entries);
        }
    }
}

// A gray picture of 8 x 8 with Adam7, the seven passes' rows filtered with None, built by hand.
std::vector<uint8_t> InterlacedGray(int width, int height) {
    static const int kStart[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static const int kStep[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    std::vector<uint8_t> raw;
    for (int p = 0; p < 7; ++p) {
        for (int y = kStart[p][1]; y < height; y += kStep[p][1]) {
            if (kStart[p][0] >= width) {
                continue;
            }
            raw.push_back(0);
            for (int x = kStart[p][0]; x < width; x += kStep[p][0]) {
                raw.push_back(static_cast<uint8_t>(y * width + x));
            }
        }
    }
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, static_cast<uint32_t>(width));
    PutBe32(ihdr, static_cast<uint32_t>(height));
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 1});
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", Deflate(raw));
    Chunk(png, "IEND", {});
    return png;
}

TEST(PngForm, InterlacedRowsLandWhereTheyBelong) {
    for (const auto& [w, h] :
         {std::pair{8, 8}, std::pair{3, 2}, std::pair{1, 1}, std::pair{11, 9}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        pcxkit::Image image;
        std::string error;
        ASSERT_TRUE(Read(InterlacedGray(w, h), image, error)) << error;
        ASSERT_EQ(image.format, PixelFormat::Indexed);  // gray, as a ramp
        for (int i = 0; i < w * h; ++i) {
            ASSERT_EQ(image.pixels[size_t(i)], static_cast<uint8_t>(i)) << "pixel " << i;
        }
    }
}

// Every prefix of a PNG, and every byte of it changed, is read or refused with a reason; the
// sanitizers see that no read or write leaves the buffers.
TEST(PngForm, CutOrDamagedPngsAreRefusedNeverOverrun) {
    pcxweb::PngShape shape;
    shape.width = 9;
    shape.height = 4;
    shape.format = PixelFormat::Indexed;
    shape.palette.entries = 16;
    const std::vector<uint8_t> good = Written(shape, Pattern(36, 16));
    const std::vector<uint8_t> interlaced = InterlacedGray(7, 5);
    for (const std::vector<uint8_t>* png : {&good, &interlaced}) {
        for (size_t cut = 0; cut < png->size(); ++cut) {
            const std::vector<uint8_t> part(png->begin(), png->begin() + long(cut));
            pcxkit::Image image;
            std::string error;
            if (!Read(part, image, error, 3)) {
                EXPECT_FALSE(error.empty()) << "cut at " << cut;
            }
        }
        for (size_t at = 0; at < png->size(); ++at) {
            for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
                std::vector<uint8_t> bad = *png;
                bad[at] ^= flip;
                pcxkit::Image image;
                std::string error;
                if (!Read(bad, image, error, 5)) {
                    EXPECT_FALSE(error.empty()) << "byte " << at << " changed";
                }
            }
        }
    }
}

TEST(PngForm, ATooLargePictureIsRefusedWithASentence) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, 9000);
    PutBe32(ihdr, 9000);
    ihdr.insert(ihdr.end(), {1, 0, 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", Deflate(std::vector<uint8_t>(9000 * 1126, 0)));
    pcxweb::PngReading reading;
    std::string error;
    EXPECT_FALSE(reading.Open(png, &error));
    EXPECT_EQ(error, pcxweb::TooManyPixels(9000, 9000));
    EXPECT_NE(error.find("9000 x 9000 pixels, more than the 67108864"), std::string::npos);
}

}  // namespace
