// A file the tool is reading can be truncated by someone else at any moment. The input is read
// into memory, so what was read stays as it was read and the process never meets a bus error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/pcx_builder.h"
#include "tools/pcx/commands.h"
#include "tools/pcx/convert.h"
#include "tools/pcx/files.h"
#include "tools/pcx/picture.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kPage = 4096;

class InputBytesTest : public testing::Test {
protected:
    void SetUp() override {
        path_ = (fs::path(testing::TempDir()) /
                 ("input_bytes_" +
                  std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid())))
                    .string();
    }
    void TearDown() override { fs::remove(path_); }

    void WriteFile(size_t size, uint8_t value) const {
        std::vector<char> bytes(size, static_cast<char>(value));
        std::ofstream(path_, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string path_;
};

TEST_F(InputBytesTest, AFileCutShortAfterItWasReadKeepsWhatWasRead) {
    WriteFile(8 * kPage, 0x5A);
    pcxtool::InputBytes bytes;
    std::string error;
    ASSERT_TRUE(pcxtool::ReadInput(path_, bytes, &error)) << error;
    ASSERT_EQ(bytes.size(), 8 * kPage);
    ASSERT_EQ(::truncate(path_.c_str(), static_cast<off_t>(kPage)), 0);
    EXPECT_EQ(bytes[6 * kPage], 0x5A);  // a page the truncation took from the file
    EXPECT_EQ(bytes[bytes.size() - 1], 0x5A);
    pcxtool::InputBytes moved = std::move(bytes);
    EXPECT_TRUE(bytes.empty());
    ASSERT_EQ(moved.size(), 8 * kPage);
    EXPECT_EQ(moved[7 * kPage], 0x5A);
}

TEST_F(InputBytesTest, ManyInputsAtOnceAreAllRead) {
    WriteFile(3 * kPage, 0x77);
    std::vector<pcxtool::InputBytes> inputs(20);
    for (auto& input : inputs) {
        std::string error;
        ASSERT_TRUE(pcxtool::ReadInput(path_, input, &error)) << error;
    }
    for (const auto& input : inputs) {
        ASSERT_EQ(input.size(), 3 * kPage);
        EXPECT_EQ(input[input.size() - 1], 0x77);
    }
}

TEST_F(InputBytesTest, APictureCutShortWhileConvertedIsConvertedAsItWasRead) {
    // A 256-colour picture of 1 x 6 pixels padded to three pages, its palette trailer at the
    // end; the file is cut to one page once the picture is in memory.
    std::vector<uint8_t> data(6, 0x07);
    data.resize(3 * kPage - pcxkit::kPcxFileHeaderSize - pcxkit::kPcxTrailerSize, 0);
    const std::vector<uint8_t> file = pcxkit::test::PcxBuilder()
                                          .Size(1, 6)
                                          .PaletteInfo(0)
                                          .Data(data)
                                          .Trailer(std::vector<uint8_t>(768, 0))
                                          .File();
    ASSERT_EQ(file.size(), 3 * kPage);
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));

    pcxtool::PcxInput input;
    std::string error;
    ASSERT_TRUE(pcxtool::LoadPcxInput(path_, input, &error)) << error;
    ASSERT_EQ(::truncate(path_.c_str(), static_cast<off_t>(kPage)), 0);
    EXPECT_EQ(input.bytes[input.bytes.size() - 1], 0);  // the palette's last entry, still there
    const std::string out = path_ + ".pgm";
    const pcxtool::Options options;
    EXPECT_EQ(pcxtool::ConvertLoaded(
                  path_, input, options, [&] { return pcxtool::MakePnmSink(options); },
                  [&](size_t, size_t, const char*) { return out; }),
              pcxtool::kExitOk);
    std::ifstream made(out, std::ios::binary);
    const std::string pgm(std::istreambuf_iterator<char>(made), {});
    EXPECT_EQ(pgm, "P5\n1 6\n255\n" + std::string(6, '\0'));
    fs::remove(out);
}

}  // namespace
