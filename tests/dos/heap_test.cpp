/*
 * Checks the bookkeeping of a heap whose free figure is set to 1000 bytes before each test.
 * GetMem, dos::Block and objects derived from dos::HeapObject all draw on that one figure, and a
 * request that does not fit yields null or an empty block and leaves it unchanged.
 */
#include <gtest/gtest.h>

#include "platform/dos/dos.h"

namespace {

class HeapTest : public ::testing::Test {
protected:
    void SetUp() override { dos::ResetHeap(1000); }
};

TEST_F(HeapTest, BlocksCountAgainstTheFreeFigureAndComeBack) {
    void* a = dos::GetMem(300);
    // A request for nothing still gives a pointer, and costs nothing.
    void* b = dos::GetMem(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(dos::MemAvail(), 700);
    dos::FreeMem(a, 300);
    dos::FreeMem(b, 0);
    EXPECT_EQ(dos::MemAvail(), 1000);
}

TEST_F(HeapTest, ARequestBeyondTheFreeFigureFailsCleanly) {
    EXPECT_EQ(dos::GetMem(1001), nullptr);
    EXPECT_EQ(dos::MemAvail(), 1000);
    void* all = dos::GetMem(1000);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(dos::MemAvail(), 0);
    EXPECT_EQ(dos::GetMem(1), nullptr);
    dos::FreeMem(all, 1000);
    EXPECT_EQ(dos::MemAvail(), 1000);
}

TEST_F(HeapTest, BlockOwnerGivesItsBlockBackOnceEvenWhenMoved) {
    {
        dos::Block block(400);
        ASSERT_TRUE(block);
        EXPECT_EQ(block.size(), 400u);
        EXPECT_EQ(dos::MemAvail(), 600);
        dos::Block moved = std::move(block);
        // The source must end up empty, or both destructors would give back the same 400 bytes.
        EXPECT_FALSE(block);
        EXPECT_EQ(dos::MemAvail(), 600);
    }
    EXPECT_EQ(dos::MemAvail(), 1000);
    dos::Block tooBig(2000);
    EXPECT_FALSE(tooBig);
    EXPECT_EQ(tooBig.size(), 0u);
}

struct Big : dos::HeapObject {
    char bytes[600];
};

TEST_F(HeapTest, HeapObjectsAreNullWhenTheyDoNotFit) {
    Big* first = new Big;
    ASSERT_NE(first, nullptr);
    // An upper bound, since the object may take more than its 600-byte array.
    EXPECT_LE(dos::MemAvail(), 400);
    Big* second = new Big;
    EXPECT_EQ(second, nullptr);
    delete first;
    EXPECT_EQ(dos::MemAvail(), 1000);
}

}  // namespace
