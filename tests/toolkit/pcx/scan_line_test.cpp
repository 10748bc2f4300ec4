// A scan line: zero-filled, bounds-checked, and refused without room.
#include "toolkit/pcx/scan_line.h"
#include "tests/toolkit/pcx/heap_fixture.h"

namespace pcxkit::heaptest {
namespace {

class ScanLineTest : public HeapTest {};

TEST_F(ScanLineTest, IsZeroFilledAndBoundsChecked) {
    Owner<TScanLine> line = Make<TScanLine>(int16_t{5});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->Size, 5);
    // The range covers the five valid indexes and the neighbour on either side, where Get answers
    // 0.
    for (int16_t i = -1; i <= 5; ++i) {
        EXPECT_EQ(line->Get(i), 0) << i;
    }
    // Put ignores an index outside 0..Size-1, up to both ends of int16_t.
    for (int16_t i : {int16_t{-1}, int16_t{5}, int16_t{32767}, int16_t{-32768}}) {
        line->Put(i, 0x55);
    }
    // Index 4 is the last valid one for Size 5.
    line->Put(4, 0x99);
    EXPECT_EQ(line->Get(4), 0x99);
    EXPECT_EQ(line->DataPtr()[4], 0x99);
    EXPECT_EQ(line->Get(5), 0);
    EXPECT_EQ(line->NextLine, nullptr);
    EXPECT_EQ(line->PrevLine, nullptr);
}

TEST_F(ScanLineTest, FailsWithoutRoomOrWithANegativeSize) {
    EXPECT_FALSE(Make<TScanLine>(int16_t{-1}));
    dos::ResetHeap(100);
    EXPECT_FALSE(Make<TScanLine>(int16_t{200}));
    // The failed construction must give back whatever it took, so all 100 bytes are free again.
    EXPECT_EQ(dos::MemAvail(), 100);
    dos::ResetHeap(kHeap);
}

}  // namespace
}  // namespace pcxkit::heaptest
