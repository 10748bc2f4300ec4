// How little encoded data can hold a whole picture: the bound that decides whether topnm claims
// the disk space of its output before writing it.
#include <gtest/gtest.h>

#include "tools/pcx/picture.h"

namespace {

struct HoldCase {
    int planes;
    int bytesPerLine;
    int height;
    size_t dataBytes;
    bool holds;
};

TEST(PictureData, CanHoldAllRowsOnlyWhenLongEnoughForTheDensestEncoding) {
    const HoldCase cases[] = {
        {1, 1, 1, 1, true},  // one literal
        {1, 1, 1, 0, false},
        {1, 63, 2, 4, true},  // one full run a row
        {1, 63, 2, 3, false},
        {1, 64, 1, 3, true},  // a full run and a literal
        {1, 64, 1, 2, false},
        {4, 80, 480, 480 * 11, true},  // 320 plane bytes a row: at least 640 / 63 bytes, so 11
        {4, 80, 480, 480 * 11 - 1, false},
        {1, 32767, 32767, 8000, false},  // a tiny file that says it holds a huge picture
    };
    for (const HoldCase& c : cases) {
        pcxtool::Picture p;
        p.planes = c.planes;
        p.bytesPerLine = c.bytesPerLine;
        p.height = c.height;
        p.dataBegin = 128;
        p.dataEnd = 128 + c.dataBytes;
        EXPECT_EQ(p.DataCanHoldAllRows(), c.holds)
            << c.planes << " planes of " << c.bytesPerLine << " bytes, " << c.height << " rows, "
            << c.dataBytes << " data bytes";
    }
}

}  // namespace
