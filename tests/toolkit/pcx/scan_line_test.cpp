// A scan line: zero-filled, bounds-checked, and refused without room.
#include <gtest/gtest.h>

#include "platform/dos/dos.h"
#include "toolkit/pcx/scan_line.h"

namespace {

using namespace pcxkit;

constexpr int32_t kHeap = 50000;

// Every line made in a test is disposed by its end, so the heap is whole again.
class ScanLineTest : public ::testing::Test {
protected:
    void SetUp() override { dos::ResetHeap(kHeap); }
    void TearDown() override { EXPECT_EQ(dos::MemAvail(), kHeap); }
};

TEST_F(ScanLineTest, IsZeroFilledAndBoundsChecked) {
    Owner<TScanLine> line = Make<TScanLine>(int16_t{5});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->Size, 5);
    for (int16_t i = -1; i <= 5; ++i) {
        EXPECT_EQ(line->Get(i), 0) << i;
    }
    for (int16_t i : {int16_t{-1}, int16_t{5}, int16_t{32767}, int16_t{-32768}}) {
        line->Put(i, 0x55);
    }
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
    EXPECT_EQ(dos::MemAvail(), 100);
    dos::ResetHeap(kHeap);
}

}  // namespace
