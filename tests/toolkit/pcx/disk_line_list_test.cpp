// The line list kept in a swap file: the file's name, the rows it holds, and what becomes of a
// file or link already under that name.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/dos/dos.h"
#include "platform/pc/pc.h"
#include "toolkit/pcx/disk_line_list.h"

namespace {

using namespace pcxkit;
namespace fs = std::filesystem;

// The heap each list test starts with, and what TearDown expects to be available again.
constexpr int32_t kHeap = 100000;

// The name holds neither the hour nor the hundredths, and the numbers are not padded: minute 5 and
// second 7 give 57, minute 32 and second 9 give 329. Different times can therefore share a name,
// as 1:11 and 11:01 both give 111.
TEST(SwapFileName, IsMinuteSecondAndSuffixWithoutLeadingZeros) {
    struct Case {
        dos::Time time;
        const char* name;
    };
    const Case cases[] = {{{10, 5, 7, 0}, "57ZEB.$$$"},
                          {{14, 32, 9, 50}, "329ZEB.$$$"},
                          {{9, 0, 0, 0}, "00ZEB.$$$"},
                          {{0, 59, 59, 99}, "5959ZEB.$$$"}};
    for (const Case& c : cases) {
        EXPECT_EQ(SwapFileName(c.time), c.name);
    }
}

// Gives each test an empty folder as its current directory, because the swap file is looked for
// there by its bare name. The clock starts at minute 5, second 7, so the expected names begin at
// 57ZEB.$$$. Lists and lines are locals of the test bodies and are gone before TearDown compares
// the heap.
class DiskListTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc::InstallMachine(std::make_unique<pc::Machine>(pc::MachineConfig{}));
        previous_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "swapXXXXXX").string();
        // mkdtemp writes the final name over the six X characters, so it needs a writable string,
        // and dir_ can be taken from it only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::current_path(dir_);
        dos::ResetHeap(kHeap);
        dos::SetTime({10, 5, 7, 0});
    }
    void TearDown() override {
        EXPECT_EQ(dos::MemAvail(), kHeap);
        // The process leaves the folder before it is removed, so the next test does not start in a
        // directory that no longer exists.
        fs::current_path(previous_);
        fs::remove_all(dir_);
        pc::InstallMachine(nullptr);
    }
    // The name the list made: the clock may have moved on by a second since SetTime.
    static fs::path SwapName() {
        // Returns the first match in an unspecified directory order, so the answer is definite
        // only while a single file has such a name.
        for (const auto& entry : fs::directory_iterator(".")) {
            if (entry.path().filename().string().ends_with("ZEB.$$$")) {
                return entry.path().filename();
            }
        }
        return {};
    }

    fs::path previous_;
    fs::path dir_;
};

// The inner block ends the list's life before the last check looks for its file.
TEST_F(DiskListTest, WalksTheRowsFromTheFileAndDeletesItOnDone) {
    {
        Owner<TDiskLineList> list = Make<TDiskLineList>(int16_t{3});
        ASSERT_TRUE(list);
        const fs::path name = SwapName();
        EXPECT_TRUE(name == "57ZEB.$$$" || name == "58ZEB.$$$") << name;
        Owner<TScanLine> row = Make<TScanLine>(int16_t{3});
        for (uint8_t tag : {'A', 'B', 'C'}) {
            for (int16_t i = 0; i < 3; ++i) {
                row->Put(i, tag);
            }
            list->Add(row);
            ASSERT_TRUE(row) << "the caller keeps its line";
            EXPECT_EQ(row->Get(0), tag);
        }
        // The second pass shows that First goes back to the start of the file.
        for (int pass = 0; pass < 2; ++pass) {
            TScanLine* line = list->First();
            ASSERT_EQ(line, list->Head);
            EXPECT_EQ(line->Get(0), 'A');
            // Next reads the following row into the same line and returns that line, so the bytes
            // of the row before are gone after the call. A caller that needs them has to copy them
            // first.
            EXPECT_EQ(list->Next(line), line);
            EXPECT_EQ(line->Get(2), 'B');
            EXPECT_EQ(list->Next(line), line);
            EXPECT_EQ(line->Get(1), 'C');
            EXPECT_EQ(list->Next(line), nullptr);
        }
        EXPECT_EQ(list->Tail, nullptr);
        EXPECT_EQ(list->Current, nullptr);
    }
    EXPECT_TRUE(SwapName().empty()) << "Done deletes the swap file";
}

// 480 rows of 640 bytes are 307200, so the file holds the row bytes with nothing before or between
// them. The size is taken while the list is alive, which means the rows must have reached the file
// by then.
TEST_F(DiskListTest, APictureOf480RowsOf640BytesFillsExactly307200Bytes) {
    fs::path name;
    {
        Owner<TDiskLineList> list = Make<TDiskLineList>(int16_t{640});
        ASSERT_TRUE(list);
        Owner<TScanLine> row = Make<TScanLine>(int16_t{640});
        for (int y = 0; y < 480; ++y) {
            row->Put(static_cast<int16_t>(y), static_cast<uint8_t>(y));
            list->Add(row);
        }
        name = SwapName();
        EXPECT_EQ(fs::file_size(name), 307200u);
    }
    EXPECT_FALSE(fs::exists(name));
}

TEST_F(DiskListTest, ReplacesAnOldFileOfTheSameName) {
    std::ofstream("57ZEB.$$$") << "stale rows";
    Owner<TDiskLineList> list = Make<TDiskLineList>(int16_t{2});
    ASSERT_TRUE(list);
    if (SwapName() == "57ZEB.$$$") {
        EXPECT_EQ(fs::file_size("57ZEB.$$$"), 0u);
    }
}

// Three things have to hold: the list still finds a name to use, the link's target keeps its text,
// and the links themselves are there after the list is gone.
TEST_F(DiskListTest, ASymbolicLinkUnderTheSwapNameIsNotFollowed) {
    std::ofstream("victim") << "keep me";
    // Plant a link under every name the clock can give in the next seconds.
    for (const char* n : {"57ZEB.$$$", "58ZEB.$$$", "59ZEB.$$$"}) {
        fs::create_symlink(dir_ / "victim", n);
    }
    {
        Owner<TDiskLineList> list = Make<TDiskLineList>(int16_t{8});
        ASSERT_TRUE(list) << "a later name of the pattern is free";
        EXPECT_NE(list->SwapFile.Name().find("ZEB.$$$"), std::string::npos);
        auto row = Make<TScanLine>(int16_t{8});
        list->Add(row);
    }
    std::ifstream in("victim");
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "keep me");
    for (const char* n : {"57ZEB.$$$", "58ZEB.$$$", "59ZEB.$$$"}) {
        EXPECT_TRUE(fs::is_symlink(n)) << "the list deletes only its own file";
    }
}

// With no row in the file First still returns the line, its bytes untouched, and the end shows
// only at Next. A caller cannot tell an empty list from a null First.
TEST_F(DiskListTest, FirstOnAnEmptyFileKeepsTheTransferLinesBytes) {
    Owner<TDiskLineList> list = Make<TDiskLineList>(int16_t{2});
    ASSERT_TRUE(list);
    list->Head->Put(0, 0x42);
    TScanLine* line = list->First();
    EXPECT_EQ(line->Get(0), 0x42);
    EXPECT_EQ(list->Next(line), nullptr);
}

TEST_F(DiskListTest, TwoListsInTheSameSecondEachKeepTheirOwnLines) {
    std::ofstream("57ZEB.$$$") << "a user's own file";
    {
        Owner<TDiskLineList> a = Make<TDiskLineList>(int16_t{4});
        Owner<TDiskLineList> b = Make<TDiskLineList>(int16_t{4});
        ASSERT_TRUE(a);
        ASSERT_TRUE(b);
        EXPECT_NE(a->SwapFile.Name(), b->SwapFile.Name());
        // One line serves both lists and is refilled between the calls, so each Add must store the
        // bytes before it returns. The values 1 to 3 and 100 to 102 do not overlap, so a row that
        // went to the wrong file would show.
        for (uint8_t row = 0; row < 3; ++row) {
            auto line = Make<TScanLine>(int16_t{4});
            std::fill_n(line->Data, 4, uint8_t(row + 1));
            a->Add(line);
            std::fill_n(line->Data, 4, uint8_t(row + 100));
            b->Add(line);
        }
        for (auto* list : {a.get(), b.get()}) {
            const uint8_t base = list == a.get() ? 1 : 100;
            int rows = 0;
            for (TScanLine* line = list->First(); line != nullptr; line = list->Next(line)) {
                EXPECT_EQ(line->Get(3), base + rows);
                ++rows;
            }
            EXPECT_EQ(rows, 3);
            EXPECT_FALSE(list->Failed());
        }
    }
    std::ifstream in("57ZEB.$$$");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a user's own file");
    // The one entry left is the user's file, since both lists are gone by now.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 1)
        << "each list deleted its own file";
}

// Three lines of 4 bytes make 12. Room for 6 bytes stores the first line whole, yet the walk
// yields nothing, because a failed write already makes First return null. A file cut to 6 bytes
// still gives its first row and stops at the second; cut to 2 bytes it gives none.
TEST_F(DiskListTest, LinesThatCannotBeStoredOrReadBackMakeTheListFail) {
    struct Case {
        const char* what;
        int64_t room;    // bytes the disk takes
        int truncateTo;  // the swap file cut to this length after the lines were added; -1 not
        int rowsWalked;
    };
    const Case cases[] = {{"all stored", -1, -1, 3},
                          {"the disk fills in the second line", 6, -1, 0},
                          {"the file is cut inside the second line", -1, 6, 1},
                          {"the file is cut inside the first line", -1, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Owner<TDiskLineList> list = Make<TDiskLineList>(int16_t{4});
        ASSERT_TRUE(list);
        // Set after the list is made, so the limit counts from the first line added.
        dos::FailWritesAfter(c.room);
        auto line = Make<TScanLine>(int16_t{4});
        for (int row = 0; row < 3; ++row) {
            list->Add(line);
        }
        dos::FailWritesAfter(-1);
        if (c.truncateTo >= 0) {
            // Each pass disposes its list at the end, so there is one swap file to find here.
            fs::resize_file(SwapName(), static_cast<uintmax_t>(c.truncateTo));
        }
        int rows = 0;
        for (TScanLine* l = list->First(); l != nullptr; l = list->Next(l)) {
            ++rows;
        }
        EXPECT_EQ(rows, c.rowsWalked);
        // Asked after the walk, since a file that was cut short is noticed only when its rows are
        // read.
        EXPECT_EQ(list->Failed(), c.rowsWalked != 3);
    }
}

}  // namespace
