#include "codec/planes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using namespace pcxkit;

TEST(PlaneConversions, PlanarToPackedSumsPlaneBits) {
    // Two bytes per plane segment, three planes: the fourth reads as 0.
    const Bytes planar = {0x80, 0x01, 0x80, 0x00, 0xC0, 0x00};
    Bytes packed(16, 0xEE);
    planes::PlanarToPacked(planar, 2, packed);
    Bytes want(16, 0);
    want[0] = 1 | 2 | 4;
    want[1] = 4;
    want[15] = 1;
    EXPECT_EQ(packed, want);

    // Plane 3 alone gives 8; a destination shorter than the row takes what fits.
    const Bytes plane3 = {0, 0, 0, 0xFF};
    Bytes shortDst(5, 0);
    planes::PlanarToPacked(plane3, 1, shortDst);
    EXPECT_EQ(shortDst, Bytes(5, 8));
    Bytes fourPlanes(3, 0);
    planes::PlanarToPacked(Bytes{0, 0, 0, 0x80}, 1, fourPlanes);
    EXPECT_EQ(fourPlanes, (Bytes{8, 0, 0}));
}

TEST(PlaneConversions, PackedToPlanarKeepsTheHighNibbleAndDropsTheTail) {
    Bytes packed(10, 0);
    packed[0] = 0xA7;  // colour 0Ah: planes 1 and 3
    packed[7] = 0xF0;
    packed[8] = 0xFF;  // beyond 8 * segment: dropped
    Bytes planar(4, 0);
    planes::PackedToPlanar(packed, planar);
    EXPECT_EQ(planar, (Bytes{0x01, 0x81, 0x01, 0x81}));
}

// Each plane takes its bit of every pixel, the leftmost pixel in the top bit; the bits past the
// row and the bytes past them are cleared, whatever the buffer held.
TEST(PlaneConversions, PixelsToPlanesSplitsEachBitAndClearsThePadding) {
    const Bytes pixels = {0x0F, 0x01, 0x02, 0x04, 0x08, 0x00, 0x03, 0x05, 0x0A, 0x0E};
    Bytes split(4 * 3, 0xEE);  // 3 bytes a plane, one more than ten pixels need
    planes::PixelsToPlanes(pixels, 4, 3, split.data());
    EXPECT_EQ(split, (Bytes{0xC3, 0x00, 0x00,     // bit 0: pixels 0, 1, 6, 7
                            0xA2, 0xC0, 0x00,     // bit 1: pixels 0, 2, 6, 8, 9
                            0x91, 0x40, 0x00,     // bit 2: pixels 0, 3, 7, 9
                            0x88, 0xC0, 0x00}));  // bit 3: pixels 0, 4, 8, 9
    Bytes one(2, 0xEE);
    planes::PixelsToPlanes(Bytes{1, 0, 1}, 1, 2, one.data());
    EXPECT_EQ(one, (Bytes{0xA0, 0x00}));
}

TEST(PlaneConversions, PlanarRoundTripKeepsSixteenColours) {
    Bytes packed(16);
    for (int i = 0; i < 16; ++i) {
        packed[i] = static_cast<uint8_t>(i << 4);
    }
    Bytes planar(8, 0);
    planes::PackedToPlanar(packed, planar);
    Bytes back(16);
    planes::PlanarToPacked(planar, 2, back);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(back[i], i);
    }
}

struct ChunkyCase {
    int bits;
    Bytes chunky;
    Bytes pixels;
};

// The leftmost pixel is in the top bits of its byte; a pixel count that ends inside a byte takes
// only the pixels it asks for.
TEST(PlaneConversions, ChunkyToPixelsTakesTheTopBitsFirst) {
    const ChunkyCase cases[] = {
        {1, {0xA5, 0x80}, {1, 0, 1, 0, 0, 1, 0, 1, 1}},
        {2, {0x1B, 0xC0}, {0, 1, 2, 3, 3}},
        {4, {0x9F, 0x30}, {9, 15, 3}},
    };
    for (const ChunkyCase& c : cases) {
        Bytes got(c.pixels.size(), 0xEE);
        planes::ChunkyToPixels(c.chunky.data(), c.bits, got);
        EXPECT_EQ(got, c.pixels) << c.bits << " bits";
    }
}

}  // namespace
