// The run time reads ahead of a program's small reads; none of that may show: positions, sizes,
// the end of the file, reads after writes and errors are what they would be without it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/dos/dos_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using FileBufferTest = dostest::ScratchDir;

// Longer than the read-ahead, so reads cross from one filling of it to the next.
constexpr uint32_t kLong = 200000;

Bytes Pattern(uint32_t size, uint32_t seed = 7) {
    Bytes bytes(size);
    for (uint32_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>((i * seed + i / 251) % 256);
    }
    return bytes;
}

void WriteBytes(const std::string& name, const Bytes& bytes) {
    dos::File f;
    f.Assign(name);
    f.Rewrite();
    ASSERT_EQ(dos::IOResult(), 0);
    f.BlockWrite(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_EQ(dos::IOResult(), 0);
}

TEST_F(FileBufferTest, ReadsOfAnySizeAndSeeksSeeTheFileAsItIs) {
    const Bytes file = Pattern(kLong);
    WriteBytes("BIG.BIN", file);
    dos::File f;
    f.Assign("BIG.BIN");
    f.Reset();
    ASSERT_EQ(dos::IOResult(), 0);
    // (seek first or -1 to read on, bytes to read)
    struct Step {
        int32_t seek;
        uint32_t count;
    };
    const Step steps[] = {{-1, 70},    {-1, 1},     {128, 1024}, {-1, 1024},  {-1, 65536},
                          {-1, 3},     {131000, 1}, {-1, 1024},  {-1, 60000}, {5, 100000},
                          {199990, 4}, {-1, 6},     {0, 1024}};
    for (const Step& s : steps) {
        if (s.seek >= 0) {
            f.Seek(s.seek);
        }
        const int32_t at = f.FilePos();
        Bytes got(s.count);
        uint32_t n = 0;
        f.BlockRead(got.data(), s.count, &n);
        ASSERT_EQ(n, s.count) << "at " << at;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), file.begin() + at)) << "at " << at;
        EXPECT_EQ(f.FilePos(), at + static_cast<int32_t>(s.count));
        EXPECT_EQ(f.FileSize(), static_cast<int32_t>(kLong));
        EXPECT_EQ(f.Eof(), f.FilePos() == static_cast<int32_t>(kLong)) << "at " << f.FilePos();
    }
    EXPECT_EQ(dos::IOResult(), 0);
}

TEST_F(FileBufferTest, ReadingPastTheEndGivesWhatIsThereAndThenAnError) {
    WriteBytes("BIG.BIN", Pattern(kLong));
    dos::File f;
    f.Assign("BIG.BIN");
    f.Reset();
    Bytes got(1024);
    f.Seek(kLong - 10);
    uint32_t n = 99;
    f.BlockRead(got.data(), 1024, &n);
    EXPECT_EQ(n, 10u);
    EXPECT_TRUE(f.Eof());
    EXPECT_EQ(f.FilePos(), static_cast<int32_t>(kLong));
    EXPECT_EQ(dos::IOResult(), 0) << "a short read with a count is no error";
    f.BlockRead(got.data(), 1, &n);
    EXPECT_EQ(n, 0u);
    f.Seek(kLong - 1);
    f.BlockRead(got.data(), 2);
    EXPECT_EQ(dos::IOResult(), 100) << "a short read without a count is one";
    f.Seek(-1);
    EXPECT_EQ(dos::IOResult(), 100);
    f.Close();
    f.BlockRead(got.data(), 1, &n);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(dos::IOResult(), 103);
}

// The swap file's life: created, closed, reopened, written line by line, reopened and read back.
TEST_F(FileBufferTest, LinesWrittenAndReadBackThroughTheSameFileComeBackWhole) {
    constexpr uint32_t kLine = 1000;
    constexpr uint32_t kLines = 150;  // more than the read-ahead holds
    const Bytes lines = Pattern(kLine * kLines, 13);
    dos::File f;
    f.Assign("12ZEB.$$$");
    f.Rewrite();
    f.Close();
    f.Reset();
    ASSERT_EQ(dos::IOResult(), 0);
    for (uint32_t i = 0; i < kLines; ++i) {
        f.BlockWrite(lines.data() + i * kLine, kLine);
        ASSERT_EQ(f.FilePos(), static_cast<int32_t>((i + 1) * kLine));
        ASSERT_EQ(f.FileSize(), static_cast<int32_t>((i + 1) * kLine));
        ASSERT_TRUE(f.Eof());
        // What a program writes is in the host file at once.
        struct stat st {};
        ASSERT_EQ(stat("12ZEB.$$$", &st), 0);
        ASSERT_EQ(st.st_size, static_cast<off_t>((i + 1) * kLine));
    }
    f.Reset();
    Bytes back;
    Bytes line(kLine);
    while (!f.Eof()) {
        uint32_t n = 0;
        f.BlockRead(line.data(), kLine, &n);
        ASSERT_EQ(n, kLine);
        back.insert(back.end(), line.begin(), line.end());
    }
    EXPECT_EQ(back, lines);
    EXPECT_EQ(dos::IOResult(), 0);
}

TEST_F(FileBufferTest, AReadAfterAWriteSeesTheWrittenBytesWhicheverFileWroteThem) {
    WriteBytes("DATA.BIN", Pattern(kLong));
    dos::File reader, writer;
    reader.Assign("DATA.BIN");
    reader.Reset();
    writer.Assign("data.bin");
    writer.Reset();
    ASSERT_EQ(dos::IOResult(), 0);
    uint8_t b[4] = {};
    reader.BlockRead(b, 4);  // the bytes after these are now read ahead

    // The same file writes behind its own read position, then reads on over what it wrote.
    reader.BlockWrite("abcd", 4);
    reader.Seek(4);
    reader.BlockRead(b, 4);
    EXPECT_EQ(std::string(b, b + 4), "abcd");

    // Another File of the program writes where the first one reads next.
    writer.Seek(8);
    writer.BlockWrite("WXYZ", 4);
    reader.BlockRead(b, 4);
    EXPECT_EQ(std::string(b, b + 4), "WXYZ");
    EXPECT_EQ(dos::IOResult(), 0);

    // Growing the file is seen too, at its end.
    writer.Seek(kLong);
    writer.BlockWrite("!", 1);
    EXPECT_EQ(reader.FileSize(), static_cast<int32_t>(kLong + 1));
    reader.Seek(kLong);
    EXPECT_FALSE(reader.Eof());
    reader.BlockRead(b, 1);
    EXPECT_EQ(b[0], '!');
    EXPECT_TRUE(reader.Eof());
}

TEST_F(FileBufferTest, EveryWriteIsInTheHostFileWhenTheFileIsClosedOrGone) {
    const Bytes bytes = Pattern(5000, 3);
    {
        dos::File f;
        f.Assign("OUT.PCX");
        f.Rewrite();
        for (uint32_t at = 0; at < bytes.size(); at += 100) {
            f.BlockWrite(bytes.data() + at, 100);
        }
        f.Seek(0);
        f.BlockWrite("\x0A", 1);  // the header written last, as a writer may
    }
    Bytes want = bytes;
    want[0] = 0x0A;
    const std::string host = ReadHostFile("OUT.PCX");
    EXPECT_EQ(Bytes(host.begin(), host.end()), want);
}

}  // namespace
