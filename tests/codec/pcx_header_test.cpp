/*
 * Checks in both directions that the header struct's memory matches the file layout: fields set by
 * name must show up at fixed byte offsets, and raw bytes copied in must read back as the right
 * field values.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "codec/pcx_header.h"

namespace {

using namespace pcxkit;

TEST(PcxHeader, FieldsLieLittleEndianAtTheirFileOffsets) {
    TPcxHeader h;
    std::memset(&h, 0, sizeof h);
    h.Manufacturer = kPcxManufacturer;
    h.Version = kPcxVersion;
    h.Encoding = kPcxEncodingRle;
    h.BitsPerPixel = 8;
    h.XMax = 639;
    h.YMax = 479;
    h.HDpi = 640;
    h.VDpi = -2;
    // The map starts at offset 16, so its index 47 is byte 63.
    h.ColorMap[47] = 0xFC;
    h.NPlanes = 1;
    h.BytesPerLine = 640;
    h.PaletteInfo = 1;

    const uint8_t* b = h.Bytes();
    struct Case {
        std::size_t offset;
        uint8_t value;
    };
    // Low byte first: 639 is 0x027F, giving 0x7F at 8 and 0x02 at 9.
    const Case cases[] = {{0, 10},    {1, 5},     {2, 1},     {3, 8},     {8, 0x7F},  {9, 0x02},
                          {10, 0xDF}, {11, 0x01}, {12, 0x80}, {13, 0x02}, {14, 0xFE}, {15, 0xFF},
                          {63, 0xFC}, {65, 1},    {66, 0x80}, {67, 0x02}, {68, 1},    {69, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(b[c.offset], c.value) << "offset " << c.offset;
    }
    EXPECT_EQ(h.XMax, 639);
    EXPECT_EQ(h.VDpi, -2);
    EXPECT_EQ(h.VDpi.Unsigned(), 0xFFFE);
}

TEST(PcxHeader, ReadsFieldsFromFileBytes) {
    uint8_t file[kPcxHeaderSize] = {};
    file[4] = 0x10;  // XMin = 0x0310
    file[5] = 0x03;
    file[8] = 0xFF;  // XMax = -1
    file[9] = 0xFF;
    TPcxHeader h;
    // Reads sizeof h bytes, so the struct must be no larger than kPcxHeaderSize.
    std::memcpy(&h, file, sizeof h);
    EXPECT_EQ(h.XMin, 0x0310);
    EXPECT_EQ(h.XMax, -1);
}

}  // namespace
