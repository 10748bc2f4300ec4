/*
 * Drives dos::File, Erase, FExpand and HostPath against real files in the scratch directory,
 * checking both the DOS error code and what the host holds afterwards. Names find existing files
 * whatever their case, while a new file keeps the spelling it was given. A failed call leaves its
 * code for dos::IOResult, which hands it over once and clears it, so a test must read it before
 * the next step whose result it wants to judge.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/dos/dos_fixture.h"

namespace {

using FileTest = dostest::ScratchDir;

TEST_F(FileTest, ResetFindsAnExistingFileWhateverTheCase) {
    WriteHostFile("Color256.pcx", "abcdef");
    dos::File f;
    f.Assign("COLOR256.PCX");
    f.Reset();
    ASSERT_EQ(dos::IOResult(), 0);
    char buf[4] = {};
    uint32_t got = 0;
    f.BlockRead(buf, 4, &got);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_EQ(f.FilePos(), 4);
    EXPECT_EQ(f.FileSize(), 6);
    EXPECT_FALSE(f.Eof());
    // Two of the six bytes are left, so a request for four returns 2 and stops at the end.
    f.BlockRead(buf, 4, &got);
    EXPECT_EQ(got, 2u);
    EXPECT_TRUE(f.Eof());
    f.Seek(1);
    f.BlockRead(buf, 1, &got);
    EXPECT_EQ(buf[0], 'b');
    f.Close();
    EXPECT_FALSE(f.IsOpen());
}

TEST_F(FileTest, OpeningFailuresGiveDosCodes) {
    struct Case {
        const char* name;
        int16_t code;
    };
    // A missing file in a directory that exists gives 2; a missing directory on the way to it
    // gives 3.
    const Case cases[] = {
        {"MISSING.PCX", 2},
        {"NODIR\\MISSING.PCX", 3},
    };
    for (const Case& c : cases) {
        dos::File f;
        f.Assign(c.name);
        f.Reset();
        EXPECT_EQ(dos::IOResult(), c.code) << c.name;
        EXPECT_FALSE(f.IsOpen()) << c.name;
        EXPECT_EQ(dos::IOResult(), 0) << "reading IOResult clears it";
    }
    std::filesystem::create_directory("ADIR");
    dos::File dir;
    // The lower-case name must still find ADIR: 5 says that something is there which cannot be
    // opened as a file, where 2 would say nothing was found.
    dir.Assign("adir");
    dir.Reset();
    EXPECT_EQ(dos::IOResult(), 5);
    dos::File notOpen;
    notOpen.Close();
    EXPECT_EQ(dos::IOResult(), 103);
}

TEST_F(FileTest, RewriteReplacesTheFileDosSeesAndSpellsNewNamesAsGiven) {
    WriteHostFile("old.pcx", "a long old content");
    dos::File f;
    f.Assign("OLD.PCX");
    f.Rewrite();
    ASSERT_EQ(dos::IOResult(), 0);
    f.BlockWrite("new", 3);
    f.Close();
    EXPECT_EQ(ReadHostFile("old.pcx"), "new");
    // On a host that ignores case both spellings reach the one file, which is fine; only a second,
    // separate file is a failure.
    EXPECT_FALSE(std::filesystem::exists("OLD.PCX") &&
                 !std::filesystem::equivalent("OLD.PCX", "old.pcx"));

    dos::File g;
    g.Assign("TestVesa.Pcx");
    g.Rewrite();
    ASSERT_EQ(dos::IOResult(), 0);
    g.Close();
    EXPECT_TRUE(std::filesystem::exists("TestVesa.Pcx"));
}

TEST_F(FileTest, RewriteRefusesASymbolicLinkAndLeavesItsTargetAlone) {
    WriteHostFile("target", "precious");
    std::filesystem::create_symlink(dir_ / "target", "LINK.PCX");
    dos::File f;
    f.Assign("LINK.PCX");
    // Opening with truncation would follow the link and empty the target, so the refusal has to
    // come before the open takes effect.
    f.Rewrite();
    EXPECT_EQ(dos::IOResult(), 5);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(ReadHostFile("target"), "precious");
}

TEST_F(FileTest, EraseDeletesCaseBlindAndReportsAMissingFile) {
    WriteHostFile("gone.$$$", "x");
    dos::Erase("GONE.$$$");
    EXPECT_EQ(dos::IOResult(), 0);
    EXPECT_FALSE(std::filesystem::exists("gone.$$$"));
    dos::Erase("GONE.$$$");
    EXPECT_EQ(dos::IOResult(), 2);
}

TEST_F(FileTest, AShortReadWithoutACountIsAReadError) {
    WriteHostFile("short.bin", "ab");
    dos::File f;
    f.Assign("short.bin");
    f.Reset();
    ASSERT_EQ(dos::IOResult(), 0);
    char buf[8];
    // With no count to report the two bytes that did arrive, the shortfall itself becomes the
    // error.
    f.BlockRead(buf, 8);
    EXPECT_EQ(dos::IOResult(), 100);
}

TEST_F(FileTest, FExpandAddsDriveAndDirectoryAndHostPathMapsBack) {
    // The current directory is the root of drive C:, however deep it lies on the host.
    const std::string cwd = std::filesystem::current_path().string();
    struct Case {
        const char* name;
        std::string expanded;
    };
    // Each ".." removes the part before it, so .\a\..\b.pcx loses "a" and becomes C:\B.PCX. At the
    // root there is nothing left to remove and it is dropped, as in ..\..\z.pcx.
    const Case cases[] = {
        {"color256.pcx", "C:\\COLOR256.PCX"}, {".\\a\\..\\b.pcx", "C:\\B.PCX"},
        {"pics\\x.pcx", "C:\\PICS\\X.PCX"},   {"C:\\tmp\\x.pcx", "C:\\TMP\\X.PCX"},
        {"\\..\\y.pcx", "C:\\Y.PCX"},         {"..\\..\\z.pcx", "C:\\Z.PCX"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos::FExpand(c.name), c.expanded) << c.name;
    }
    WriteHostFile("Mixed.Pcx", "m");
    // FExpand has put the name in capitals, so the host's spelling can only come from looking in
    // the directory. Where nothing matches, as below, the name is kept as given.
    EXPECT_EQ(dos::HostPath(dos::FExpand("mixed.pcx")), cwd + "/Mixed.Pcx");
    EXPECT_EQ(dos::HostPath("NEW.PCX"), cwd + "/NEW.PCX");
    EXPECT_EQ(dos::HostPath("C:\\SUB\\A.PCX"), cwd + "/SUB/A.PCX");
}

}  // namespace
