// The line list: its walk, adding while walking, and disposing of its lines.
#include <vector>

#include "tests/toolkit/pcx/heap_fixture.h"
#include "toolkit/pcx/line_list.h"
#include "toolkit/pcx/scan_line.h"

namespace pcxkit::heaptest {
namespace {

// Builds lists of four-byte lines whose first byte is a tag, so the order of a walk can be read
// back from the tags. Line makes one tagged line in an Owner, and Add empties that Owner when it
// links the line in, which is why a test that needs the line later keeps its raw pointer first.
// The tests then move Current with Next and check that neither adding nor disposal depends on
// where Current stands.
class LineListTest : public HeapTest {
protected:
    static Owner<TScanLine> Line(uint8_t tag) {
        Owner<TScanLine> line = Make<TScanLine>(int16_t{4});
        line->Put(0, tag);
        return line;
    }
};

TEST_F(LineListTest, ListWalksInOrderAndMovesCurrent) {
    Owner<TLineList> list = Make<TLineList>(int16_t{4});
    ASSERT_TRUE(list);
    EXPECT_EQ(list->First(), nullptr);
    for (uint8_t tag : {1, 2, 3}) {
        Owner<TScanLine> line = Line(tag);
        TScanLine* raw = line.get();
        list->Add(line);
        EXPECT_EQ(line, nullptr) << "the list takes the line";
        EXPECT_EQ(list->Current, raw);
        EXPECT_EQ(list->Tail, raw);
    }
    TScanLine* a = list->First();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(list->Current, list->Tail) << "First leaves Current";
    TScanLine* b = list->Next(a);
    TScanLine* c = list->Next(b);
    EXPECT_EQ(a->Get(0), 1);
    EXPECT_EQ(b->Get(0), 2);
    EXPECT_EQ(c->Get(0), 3);
    EXPECT_EQ(list->Current, c);
    EXPECT_EQ(c->PrevLine, b);
    EXPECT_EQ(a->PrevLine, nullptr);
    EXPECT_EQ(list->First(), a);
    EXPECT_EQ(list->Current, c);
    EXPECT_EQ(list->Next(c), nullptr);
    EXPECT_EQ(list->Current, nullptr);
}

TEST_F(LineListTest, AddingToAWalkedListKeepsEveryLine) {
    Owner<TLineList> list = Make<TLineList>(int16_t{4});
    for (uint8_t tag : {1, 2, 3}) {
        Owner<TScanLine> line = Line(tag);
        list->Add(line);
    }
    list->Next(list->First());  // Current is now the second line
    Owner<TScanLine> d = Line(4);
    list->Add(d);
    std::vector<int> tags;
    for (TScanLine* l = list->First(); l != nullptr; l = list->Next(l)) {
        tags.push_back(l->Get(0));
    }
    EXPECT_EQ(tags, (std::vector<int>{1, 2, 3, 4}));
    // TearDown checks that all four lines were given back.
}

// Counts disposals, to show that the list disposes each line exactly once.
struct CountedLine : TScanLine {
    static int disposed;
    ~CountedLine() override { ++disposed; }
};
int CountedLine::disposed = 0;

TEST_F(LineListTest, DoneDisposesEachLineExactlyOnce) {
    for (int count : {0, 1, 3}) {
        CountedLine::disposed = 0;
        {
            Owner<TLineList> list = Make<TLineList>(int16_t{2});
            for (int i = 0; i < count; ++i) {
                // The list holds plain TScanLine owners, so the count rises only because the base
                // destructor is virtual and reaches ~CountedLine.
                Owner<TScanLine> line(Make<CountedLine>(int16_t{2}).release());
                list->Add(line);
            }
            // Moves Current off the tail before the list goes: to the second of three lines, or
            // past the end of a single one. With count 0, First gives null and Next has to accept
            // it.
            list->Next(list->First());
        }
        EXPECT_EQ(CountedLine::disposed, count);
        EXPECT_EQ(dos::MemAvail(), kHeap);
    }
}

}  // namespace
}  // namespace pcxkit::heaptest
