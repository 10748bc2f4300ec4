// KERNEL: files over the host file system and the emulated global heap.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/win/dos_names.h"
#include "platform/win/windows.h"

namespace {

using namespace win;

// Exercises the emulated global heap against its limit and its live block count, then opens, reads
// and seeks real files in a temporary folder, and maps host paths to names on drive C:. The heap
// limit and the drive root outlast a single test, so tests that change them put them back in their
// last lines. Heap tests count from the use they find at the start, not from an empty heap.
TEST(GlobalMemory, RequestsOverTheLimitFailWithZero) {
    DWORD limit = GlobalMemoryLimit();
    SetGlobalMemoryLimit(1 << 20);
    // Read before the first allocation; each block that fits is freed within its own round, so the
    // figure holds for all rows. The last row guards against wrapping: with 100 bytes in use, a
    // 32-bit sum of use and 0xFFFFFFFF would come to 99 and seem to fit.
    DWORD used = GlobalMemoryInUse();
    struct Case {
        DWORD bytes;
        bool fits;
    } cases[] = {{0, false},
                 {1, true},
                 {(1u << 20) - used, true},
                 {(1u << 20) - used + 1, false},
                 {0xFFFFFFFFu, false}};
    for (const Case& c : cases) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, c.bytes);
        EXPECT_EQ(h != 0, c.fits) << c.bytes;
        if (h) {
            EXPECT_EQ(GlobalFree(h), 0);
        }
    }
    SetGlobalMemoryLimit(limit);
}

TEST(GlobalMemory, LimitLoweredBelowWhatIsInUseRefusesEverything) {
    DWORD limit = GlobalMemoryLimit();
    HGLOBAL held = GlobalAlloc(GHND, 5000);
    ASSERT_NE(held, 0);
    // The 5000 bytes held keep this subtraction above zero. With use 1000 over the limit, an
    // unsigned limit minus use would wrap to 4294966296, so the free space has to be reported as 0
    // instead.
    SetGlobalMemoryLimit(GlobalMemoryInUse() - 1000);
    EXPECT_EQ(GlobalAlloc(GHND, 1), 0);
    EXPECT_EQ(GlobalCompact(0), 0u);
    GlobalFree(held);
    SetGlobalMemoryLimit(limit);
}

TEST(GlobalMemory, ZeroInitialisedBlocksLockAndFree) {
    int blocks = LiveGlobalBlocks();
    HGLOBAL h = GlobalAlloc(GHND, 100000);  // more than 64 KB, as a picture block may be
    ASSERT_NE(h, 0);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0);
    // The last byte lies past offset 65535, so zeroing only the first 64 KB could miss it.
    EXPECT_EQ(p[99999], 0);
    EXPECT_EQ(GlobalSize(h), 100000u);
    EXPECT_GE(GlobalCompact(100000), 100000u);
    GlobalUnlock(h);
    EXPECT_EQ(LiveGlobalBlocks(), blocks + 1);
    EXPECT_EQ(GlobalFree(h), 0);
    // GlobalFree answers 0 for success and hands the handle back for failure.
    EXPECT_EQ(GlobalFree(h), h);  // a second free is refused
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(LiveGlobalBlocks(), blocks);
}

// Each test gets a fresh folder named after the process id, so runs side by side do not share
// files. In COVER.PCX each digit equals its own offset, so the bytes read show where the file
// position was.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("pcxkit_win_kernel_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "Pictures");
        std::ofstream(dir / "Pictures" / "COVER.PCX", std::ios::binary) << "0123456789";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(Files, NamesAreFoundWithoutRegardToCase) {
    HFILE f = _lopen((dir.string() + "/pictures/cover.pcx").c_str(), OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    char buf[16] = {};
    EXPECT_EQ(_lread(f, buf, 4), 4);
    EXPECT_STREQ(buf, "0123");
    // Ten bytes less three is offset 7, which leaves three to read; the read after that returns 0,
    // since the end of the file is not an error.
    EXPECT_EQ(_llseek(f, -3, SEEK_FROM_END), 7);
    EXPECT_EQ(_lread(f, buf, 16), 3);
    EXPECT_EQ(_lread(f, buf, 16), 0);
    EXPECT_EQ(_llseek(f, -769, SEEK_FROM_END), HFILE_ERROR);  // before the start
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(_lclose(f), HFILE_ERROR);
}

TEST_F(Files, MissingFilesAndDirectoriesDoNotOpen) {
    EXPECT_EQ(_lopen((dir.string() + "/nothing.pcx").c_str(), OF_READ), HFILE_ERROR);
    // Apart from case this matches the folder Pictures, so the refusal comes from its being a
    // directory.
    EXPECT_EQ(_lopen((dir.string() + "/pictures").c_str(), OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lopen("", OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lread(999, nullptr, 1), HFILE_ERROR);
}

TEST_F(Files, DriveRootedAtAFolderNamesItsFilesByDosPaths) {
    std::filesystem::create_directories(dir / "Root" / "Sub");
    std::filesystem::create_directories(dir / "RootTwin");
    std::ofstream(dir / "Root" / "Sub" / "A Long Name.pcx") << "x";
    std::ofstream(dir / "Root" / "top.pcx") << "top";
    SetDriveRoot((dir / "Root").string());
    struct Case {
        std::filesystem::path host;
        std::string dos;  // empty: not on drive C:
    };
    const Case cases[] = {
        {dir / "Root" / "top.pcx", "C:\\top.pcx"},
        {dir / "Root" / "Sub" / "A Long Name.pcx", "C:\\Sub\\A Long Name.pcx"},
        {dir / "Root" / "Sub" / ".." / "top.pcx", "C:\\top.pcx"},
        {dir / "Root" / "missing.pcx", "C:\\missing.pcx"},  // not there yet, but on the drive
        {dir / "Root", ""},                                 // the root itself names no file
        {dir / "RootTwin" / "top.pcx", ""},  // a folder whose name only starts like the root's
        {dir / "Pictures" / "COVER.PCX", ""},
        {dir / "Root" / ".." / "Pictures" / "COVER.PCX", ""},
    };
    // Dots must be resolved before the root is compared: Root/../Pictures begins with the root's
    // text yet leaves it, while Root/Sub/../top.pcx stays inside.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.string());
        EXPECT_EQ(DosPathOfHost(c.host.string()), c.dos);
    }
    // DOS names now look from the new root, whatever the working directory.
    HFILE f = _lopen("C:\\TOP.PCX", OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    // The fourth byte stays zero and ends the string for the comparison.
    char buf[4] = {};
    EXPECT_EQ(_lread(f, buf, 3), 3);
    EXPECT_STREQ(buf, "top");
    _lclose(f);
    // Put back, drive C: is the working directory again, where no such file lies.
    SetDriveRoot("");
    EXPECT_EQ(_lopen("C:\\TOP.PCX", OF_READ), HFILE_ERROR);
}

}  // namespace
