#include "common/png_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

namespace png = pcxkit::png;

std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(rng());
    }
    return bytes;
}

// Rows whose bytes are both random and smooth, so that every filter wins somewhere.
std::vector<uint8_t> Smooth(std::mt19937& rng, size_t n, size_t bpp) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<uint8_t>((i >= bpp ? bytes[i - bpp] : 0) + rng() % 7);
    }
    return bytes;
}

TEST(PngFormat, PaethPredictorTakesTheNearestAndTheFirstOnATie) {
    struct Case {
        int a, b, c, expected;
    };
    // p = a + b - c; the distances are pa = |p - a|, pb = |p - b|, pc = |p - c|.
    const Case cases[] = {
        {10, 20, 10, 20},    // p 20: b exactly
        {20, 10, 10, 20},    // p 20: a exactly
        {100, 50, 75, 75},   // p 75: c exactly
        {5, 1, 4, 1},        // p 2: pa 3, pb 1, pc 2
        {8, 6, 10, 6},       // p 4: pa 4, pb 2, pc 6
        {0, 15, 10, 0},      // p 5: pa 5 = pc 5 < pb 10: a before c
        {0, 15, 5, 15},      // p 10: pb 5 = pc 5 < pa 10: b before c
        {255, 255, 0, 255},  // p 510, beyond the byte: a
        {0, 255, 255, 0},    // p 0: a
        {255, 0, 255, 0},    // p 0: b
    };
    for (const Case& c : cases) {
        EXPECT_EQ(png::PaethPredictor(c.a, c.b, c.c), c.expected)
            << "a " << c.a << " b " << c.b << " c " << c.c;
    }
}

// Every filter, made sixteen bytes at a time with a scalar tail, is undone by the byte-wise
// Unfilter, for every common width of a pixel and rows shorter than a pixel, than a vector, and
// with tails of every length.
TEST(PngFormat, EveryFilterIsUndoneExactly) {
    std::mt19937 rng(1);
    for (size_t bpp : {1, 2, 3, 4, 6, 8}) {
        for (size_t n : {1, 2, 3, 5, 15, 16, 17, 18, 31, 32, 33, 47, 100, 1000}) {
            for (int kind = 0; kind < 2; ++kind) {
                const std::vector<uint8_t> up =
                    kind == 0 ? RandomBytes(rng, n) : Smooth(rng, n, bpp);
                const std::vector<uint8_t> cur =
                    kind == 0 ? RandomBytes(rng, n) : Smooth(rng, n, bpp);
                for (int f = png::kNone; f <= png::kPaeth; ++f) {
                    std::vector<uint8_t> row(n + 1);
                    row[0] = static_cast<uint8_t>(f);
                    png::ApplyFilter(f, cur.data(), up.data(), n, bpp, row.data() + 1);
                    ASSERT_TRUE(png::Unfilter(row.data(), up.data(), n, bpp));
                    EXPECT_EQ(std::vector<uint8_t>(row.begin() + 1, row.end()), cur)
                        << "filter " << f << " bpp " << bpp << " n " << n;
                }
            }
        }
    }
}

TEST(PngFormat, TheVectorPaethIsTheScalarOne) {
    // Every a, b and c on a grid with the byte's edges, in the vector body of a row.
    const int values[] = {0, 1, 2, 63, 64, 127, 128, 129, 191, 254, 255};
    std::vector<uint8_t> cur, up;
    for (int a : values) {
        for (int b : values) {
            for (int c : values) {
                // bpp 1: cur[i - 1] is a, up[i] is b, up[i - 1] is c; the byte itself is 0.
                cur.insert(cur.end(), {static_cast<uint8_t>(a), 0});
                up.insert(up.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(b)});
            }
        }
    }
    std::vector<uint8_t> out(cur.size());
    png::ApplyFilter(png::kPaeth, cur.data(), up.data(), cur.size(), 1, out.data());
    for (size_t i = 1; i < cur.size(); ++i) {
        const auto expected =
            static_cast<uint8_t>(cur[i] - png::PaethPredictor(cur[i - 1], up[i], up[i - 1]));
        ASSERT_EQ(out[i], expected) << "at " << i;
    }
}

uint64_t Magnitudes(const std::vector<uint8_t>& bytes) {
    uint64_t sum = 0;
    for (uint8_t v : bytes) {
        sum += v < 128 ? v : 256 - v;
    }
    return sum;
}

// The costs are the sums of what each filter leaves, also where the sixteen-bit lanes must be
// emptied many times over (a row of 128s costs the most a byte can).
TEST(PngFormat, FilterCostsAreTheMagnitudesEachFilterLeaves) {
    std::mt19937 rng(2);
    for (size_t bpp : {1, 3, 4}) {
        for (size_t n : {size_t{2}, size_t{40}, size_t{4096 * 3 + 7}}) {
            for (int kind = 0; kind < 3; ++kind) {
                std::vector<uint8_t> cur = kind == 0 ? RandomBytes(rng, n) : Smooth(rng, n, bpp);
                std::vector<uint8_t> up = kind == 0 ? RandomBytes(rng, n) : Smooth(rng, n, bpp);
                if (kind == 2) {
                    cur.assign(n, 128);
                    up.assign(n, 0);
                }
                const auto sums = png::FilterCosts(cur.data(), up.data(), n, bpp);
                for (int f = png::kNone; f <= png::kPaeth; ++f) {
                    std::vector<uint8_t> out(n);
                    png::ApplyFilter(f, cur.data(), up.data(), n, bpp, out.data());
                    EXPECT_EQ(sums[size_t(f)], Magnitudes(out))
                        << "filter " << f << " bpp " << bpp << " n " << n << " kind " << kind;
                }
            }
        }
    }
}

TEST(PngFormat, TrueColourRowsTakeTheFirstCheapestFilter) {
    const png::RowFilter form{8, 1, true};
    const std::vector<uint8_t> zeros(8, 0);
    std::vector<uint8_t> to(9);
    // A flat first row: Sub and Paeth both leave one byte; Sub comes first.
    const std::vector<uint8_t> flat(8, 90);
    png::FilterRow(form, flat.data(), zeros.data(), true, to.data());
    EXPECT_EQ(to[0], png::kSub);
    EXPECT_EQ(std::vector<uint8_t>(to.begin() + 1, to.end()),
              (std::vector<uint8_t>{90, 0, 0, 0, 0, 0, 0, 0}));
    // Nothing to leave at all: every filter ties at none.
    png::FilterRow(form, zeros.data(), zeros.data(), false, to.data());
    EXPECT_EQ(to[0], png::kNone);
    // The row above repeated: Up alone leaves nothing.
    const std::vector<uint8_t> ramp = {3, 50, 7, 200, 9, 120, 1, 77};
    png::FilterRow(form, ramp.data(), ramp.data(), false, to.data());
    EXPECT_EQ(to[0], png::kUp);
    EXPECT_EQ(std::vector<uint8_t>(to.begin() + 1, to.end()), zeros);
}

TEST(PngFormat, IndexedRowsTakeUpOnlyUnderAMostlyEqualRow) {
    const png::RowFilter form{8, 1, false};
    const std::vector<uint8_t> up = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        int differing;
        bool first;
        int filter;
    };
    // Up needs three quarters of the bytes equal to those above, and a row above.
    const Case cases[] = {{0, false, png::kUp},
                          {2, false, png::kUp},
                          {3, false, png::kNone},
                          {0, true, png::kNone},
                          {8, false, png::kNone}};
    for (const Case& c : cases) {
        std::vector<uint8_t> cur = up;
        for (int i = 0; i < c.differing; ++i) {
            cur[size_t(i)] = static_cast<uint8_t>(cur[size_t(i)] + 100);
        }
        std::vector<uint8_t> to(9);
        png::FilterRow(form, cur.data(), up.data(), c.first, to.data());
        EXPECT_EQ(to[0], c.filter) << c.differing << " differing, first " << c.first;
        ASSERT_TRUE(png::Unfilter(to.data(), up.data(), 8, 1));
        EXPECT_EQ(std::vector<uint8_t>(to.begin() + 1, to.end()), cur);
    }
}

TEST(PngFormat, UnfilterRefusesFiltersPngDoesNotHave) {
    const std::vector<uint8_t> up(4, 9);
    for (int filter : {5, 6, 128, 255}) {
        std::vector<uint8_t> row = {static_cast<uint8_t>(filter), 1, 2, 3, 4};
        EXPECT_FALSE(png::Unfilter(row.data(), up.data(), 4, 1)) << filter;
    }
}

TEST(PngFormat, ChunksAreFramedWithLengthTypeAndCrc) {
    // The end chunk every PNG closes with, byte for byte.
    uint8_t end[12] = {};
    EXPECT_EQ(png::FrameChunk(end, "IEND", 0), 12u);
    const uint8_t expected[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_EQ(std::vector<uint8_t>(end, end + 12), std::vector<uint8_t>(expected, expected + 12));

    // A caller's own CRC is given the type and the data, and its value is stored.
    std::vector<uint8_t> chunk(3 + png::kChunkFraming);
    chunk[8] = 'a';
    chunk[9] = 'b';
    chunk[10] = 'c';
    std::string seen;
    const size_t size = png::FrameChunk(chunk.data(), "tEXt", 3, [&](const uint8_t* p, size_t n) {
        seen.assign(reinterpret_cast<const char*>(p), n);
        return png::Crc32(p, n);
    });
    EXPECT_EQ(size, 15u);
    EXPECT_EQ(seen, "tEXtabc");
    EXPECT_EQ(png::Be32(chunk.data()), 3u);
    EXPECT_EQ(png::Be32(chunk.data() + 11), png::Crc32(chunk.data() + 4, 7));
    // The CRC-32 of the usual check string.
    const std::string check = "123456789";
    EXPECT_EQ(png::Crc32(reinterpret_cast<const uint8_t*>(check.data()), check.size()),
              0xCBF43926u);
}

TEST(PngFormat, HeaderAndResolutionChunksHoldTheirFields) {
    uint8_t ihdr[13];
    png::WriteHeader(ihdr, 0x01020304, 70000, 4, 3);
    const uint8_t expected[13] = {1, 2, 3, 4, 0, 1, 0x11, 0x70, 4, 3, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(ihdr, ihdr + 13), std::vector<uint8_t>(expected, expected + 13));
    uint8_t phys[9];
    png::WriteResolution(phys, 300, 72);
    EXPECT_EQ(png::Be32(phys), 11811u);     // 11811.02 dots a metre
    EXPECT_EQ(png::Be32(phys + 4), 2835u);  // 2834.65, rounded up
    EXPECT_EQ(phys[8], 1);
}

TEST(PngFormat, IndexDepthIsTheFewestBitsThatNameEveryEntry) {
    const int cases[][2] = {{0, 1},  {1, 1},  {2, 1},   {3, 2},   {4, 2},  {5, 4},
                            {16, 4}, {17, 8}, {200, 8}, {256, 8}, {257, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(png::IndexDepth(c[0]), c[1]) << c[0] << " entries";
    }
}

TEST(PngFormat, IndicesArePackedLeftmostHighAndMaskedToTheirDepth) {
    std::mt19937 rng(3);
    for (int depth : {1, 2, 4}) {
        for (size_t width : {1, 2, 3, 7, 8, 9, 33}) {
            const std::vector<uint8_t> row = RandomBytes(rng, width);  // high bits set too
            const size_t bytes = (width * size_t(depth) + 7) / 8;
            std::vector<uint8_t> out(bytes + 1, 0xEE);  // one byte past: never written
            png::PackIndices(row.data(), width, depth, out.data());
            EXPECT_EQ(out[bytes], 0xEE) << "depth " << depth << " width " << width;
            for (size_t x = 0; x < bytes * 8 / size_t(depth); ++x) {
                const size_t bit = x * size_t(depth);
                const int got = out[bit / 8] >> (8 - depth - int(bit % 8)) & ((1 << depth) - 1);
                const int want = x < width ? row[x] & ((1 << depth) - 1) : 0;
                ASSERT_EQ(got, want) << "depth " << depth << " width " << width << " x " << x;
            }
        }
    }
}

}  // namespace
