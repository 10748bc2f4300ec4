// The placement and box records: what they store.
#include "toolkit/pcx/geometry.h"
#include "tests/toolkit/pcx/heap_fixture.h"

namespace pcxkit::heaptest {
namespace {

class GeometryTest : public HeapTest {};

// The distinct values 10, 20, 99 and 49 would show arguments stored in the wrong order, and -5
// checks that a coordinate keeps its sign. Both records are freed when the body ends, before
// HeapTest compares the heap.
TEST_F(GeometryTest, PlacementStoresDestinationThenSource) {
    Owner<TPlacement> p = Make<TPlacement>(int16_t{10}, int16_t{20}, int16_t{0}, int16_t{0},
                                           int16_t{99}, int16_t{49});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->DestX, 10);
    EXPECT_EQ(p->DestY, 20);
    EXPECT_EQ(p->X1, 0);
    EXPECT_EQ(p->Y1, 0);
    EXPECT_EQ(p->X2, 99);
    EXPECT_EQ(p->Y2, 49);
    Owner<TBox> box = Make<TBox>(int16_t{-5}, int16_t{1}, int16_t{2}, int16_t{3});
    EXPECT_EQ(box->X1, -5);
}

}  // namespace
}  // namespace pcxkit::heaptest
