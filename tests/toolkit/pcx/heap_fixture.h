// The tests of the line and geometry records start on a known DOS heap and, every object made
// in a test being disposed by its end, find it whole again.
#pragma once

#include <gtest/gtest.h>

#include "platform/dos/dos.h"

namespace pcxkit::heaptest {

constexpr int32_t kHeap = 50000;

class HeapTest : public ::testing::Test {
protected:
    void SetUp() override { dos::ResetHeap(kHeap); }
    void TearDown() override { EXPECT_EQ(dos::MemAvail(), kHeap); }
};

}  // namespace pcxkit::heaptest
