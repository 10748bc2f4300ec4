// The DOS programs as a user runs them: each headless in its own process, in a scratch directory
// holding the sample pictures, answering its key waits from a script and leaving a screenshot at
// every wait. The tests look at what a user would see: files, screens, exit statuses.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/host/presenter.h"
#include "tests/support/pcx_builder.h"

namespace fs = std::filesystem;

namespace {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
constexpr Rgb kWhite{255, 255, 255};

class ProgramsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("pcxkit-programs-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!::testing::Test::HasFailure()) {
            fs::remove_all(dir_);
        }
    }

    void CopySample(const std::string& name) {
        fs::copy_file(fs::path(PCXKIT_DEMO_DIR) / name, dir_ / name,
                      fs::copy_options::overwrite_existing);
    }

    // Runs the program in the scratch directory with the settings given; returns its exit status.
    int Run(const std::string& program, const std::map<std::string, std::string>& env = {},
            const std::string& shots = "shots") {
        std::string command =
            "cd '" + dir_.string() + "' && env PCXKIT_DISPLAY=headless PCXKIT_SHOTS=" + shots;
        for (const auto& [key, value] : env) {
            command += " " + key + "='" + value + "'";
        }
        command +=
            " '" + std::string(PCXKIT_BIN_DIR) + "/" + program + "' > stdout.txt 2> stderr.txt";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> Shots(const std::string& shots = "shots") const {
        std::vector<std::string> names;
        if (!fs::exists(dir_ / shots)) {
            return names;
        }
        for (const auto& entry : fs::directory_iterator(dir_ / shots)) {
            names.push_back(entry.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    host::Frame Shot(const std::string& name, const std::string& shots = "shots") const {
        host::Frame frame;
        std::string error;
        EXPECT_TRUE(host::ReadPng((dir_ / shots / name).string(), frame, &error)) << error;
        return frame;
    }

    std::vector<uint8_t> FileBytes(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::string Text(const std::string& name) const {
        std::ifstream in(dir_ / name);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    bool SwapFileLeft() const {
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().filename().string().find("ZEB.$$$") != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    fs::path dir_;
};

Rgb Pixel(const host::Frame& frame, int x, int y) {
    const uint8_t* p = frame.Row(y) + x * 3;
    return {p[0], p[1], p[2]};
}

int CountColour(const host::Frame& frame, int x1, int y1, int x2, int y2, Rgb colour) {
    int n = 0;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            n += Pixel(frame, x, y) == colour;
        }
    }
    return n;
}

// Rows y1..y2, columns x1..x2 of both frames hold the same pixels.
bool SameArea(const host::Frame& a, const host::Frame& b, int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            if (!(Pixel(a, x, y) == Pixel(b, x, y))) {
                return false;
            }
        }
    }
    return true;
}

uint16_t Word(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// --- The copy-and-show pairs ---------------------------------------------------------------------

TEST_F(ProgramsTest, VesaCopyWritesTheShownScreenAndVesaShowShowsItAgain) {
    CopySample("COLOR256.PCX");
    ASSERT_EQ(Run("vesacopy", {{"PCXKIT_KEYS", "enter"}}), 0) << Text("stderr.txt");
    ASSERT_EQ(Shots(), (std::vector<std::string>{"001.png", "exit.png"}));
    const host::Frame copy = Shot("001.png");
    ASSERT_EQ(copy.width, 1024);
    ASSERT_EQ(copy.height, 768);
    // The prompt in white on top of the picture, the rest of the screen beyond the picture black.
    EXPECT_GT(CountColour(copy, 10, 260, 200, 276, kWhite), 20);
    EXPECT_EQ(CountColour(copy, 640, 0, 1023, 767, Rgb{0, 0, 0}), 384 * 768);
    EXPECT_EQ(Shot("exit.png").width, 640) << "back in text mode at the end";

    const std::vector<uint8_t> file = FileBytes("TESTVESA.PCX");
    ASSERT_GT(file.size(), 128u + 769u);
    EXPECT_EQ(file[0], 10);
    EXPECT_EQ(file[3], 8);
    EXPECT_EQ(file[65], 1);
    EXPECT_EQ(Word(file, 8), 639);
    EXPECT_EQ(Word(file, 10), 479);
    EXPECT_EQ(Word(file, 12), 1024);
    EXPECT_EQ(Word(file, 14), 768);
    EXPECT_EQ(Word(file, 66), 640);
    EXPECT_EQ(file[file.size() - 769], 12) << "palette trailer";

    fs::rename(dir_ / "shots", dir_ / "copy-shots");
    ASSERT_EQ(Run("vesashow", {{"PCXKIT_KEYS", "enter"}}), 0) << Text("stderr.txt");
    const host::Frame show = Shot("001.png");
    // The same picture at the same place, down to the lines the copy wrote after its shot.
    EXPECT_TRUE(SameArea(copy, show, 0, 0, 1023, 279));
    EXPECT_GT(CountColour(show, 10, 280, 300, 312, kWhite), 20) << "the captured 'Writing' lines";
    EXPECT_FALSE(SwapFileLeft());
}

TEST_F(ProgramsTest, VgaCopyWritesNoTextAndVgaShowShowsTheSameScreen) {
    CopySample("COLOR256.PCX");
    ASSERT_EQ(Run("vgacopy", {{"PCXKIT_KEYS", "enter"}}), 0) << Text("stderr.txt");
    const std::string out = Text("stdout.txt");
    EXPECT_NE(out.find("Display PCX file in VGA mode 13h."), std::string::npos);
    EXPECT_NE(out.find("press any key to proceed..."), std::string::npos);
    ASSERT_EQ(Shots(), (std::vector<std::string>{"001.png", "exit.png"}));
    EXPECT_EQ(Shot("001.png").width, 640) << "the notice waits in text mode";

    const std::vector<uint8_t> file = FileBytes("TEST256.PCX");
    ASSERT_GT(file.size(), 128u + 769u);
    EXPECT_EQ(Word(file, 8), 319) << "clipped to the 320 x 200 screen";
    EXPECT_EQ(Word(file, 10), 199);
    EXPECT_EQ(Word(file, 66), 320);

    fs::remove_all(dir_ / "shots");
    ASSERT_EQ(Run("vgashow", {{"PCXKIT_KEYS", "enter"}}), 0) << Text("stderr.txt");
    const host::Frame show = Shot("001.png");
    ASSERT_EQ(show.width, 320);
    ASSERT_EQ(show.height, 200);
    // Rewriting what VGASHOW shows must give the very file it read: write it again with VGACOPY.
    fs::rename(dir_ / "TEST256.PCX", dir_ / "COLOR256.PCX");
    fs::rename(dir_ / "shots", dir_ / "first");
    ASSERT_EQ(Run("vgacopy", {{"PCXKIT_KEYS", "enter"}}), 0);
    ASSERT_EQ(Run("vgashow", {{"PCXKIT_KEYS", "enter"}}, "again"), 0);
    EXPECT_TRUE(SameArea(show, Shot("001.png", "again"), 0, 0, 319, 199));
}

TEST_F(ProgramsTest, EgaCopyWritesFourPlanesAndEgaShowShowsThem) {
    CopySample("COLOR16.PCX");
    ASSERT_EQ(Run("egacopy", {{"PCXKIT_KEYS", "enter"}}), 0) << Text("stderr.txt");
    const host::Frame copy = Shot("001.png");
    ASSERT_EQ(copy.width, 640);
    ASSERT_EQ(copy.height, 480);
    EXPECT_GT(CountColour(copy, 10, 260, 200, 276, kWhite), 20);

    const std::vector<uint8_t> file = FileBytes("TEST16.PCX");
    ASSERT_GT(file.size(), 128u);
    EXPECT_EQ(file[3], 1);
    EXPECT_EQ(file[65], 4);
    EXPECT_EQ(Word(file, 66), 80);
    EXPECT_EQ(Word(file, 8), 639);

    fs::rename(dir_ / "shots", dir_ / "copy-shots");
    ASSERT_EQ(Run("egashow", {{"PCXKIT_KEYS", "enter"}}), 0) << Text("stderr.txt");
    // The same picture at the same place, above the prompt (the copy wrote it smaller).
    EXPECT_TRUE(SameArea(Shot("001.png", "copy-shots"), Shot("001.png"), 0, 0, 639, 259));
}

// --- Missing and hostile pictures ----------------------------------------------------------------

TEST_F(ProgramsTest, CopyProgramsSayWhenThePictureIsMissingAndWait) {
    struct Case {
        const char* program;
        int width;
    };
    for (const Case c : {Case{"vesacopy", 1024}, Case{"vgacopy", 320}, Case{"egacopy", 640}}) {
        SCOPED_TRACE(c.program);
        fs::remove_all(dir_ / "shots");
        ASSERT_EQ(Run(c.program), 0) << Text("stderr.txt");
        const std::vector<std::string> shots = Shots();
        ASSERT_FALSE(shots.empty());
        // The last wait before the end shows the message at (10, 15).
        const host::Frame frame = Shot(shots[shots.size() - 2]);
        EXPECT_EQ(frame.width, c.width);
        int lit = 0;
        for (int y = 15; y < 35; ++y) {
            for (int x = 10; x < 200; ++x) {
                lit += !(Pixel(frame, x, y) == Rgb{0, 0, 0});
            }
        }
        EXPECT_GT(lit, 20) << "the not-found line";
    }
}

TEST_F(ProgramsTest, ShowProgramsEndWithoutAWordWhenThePictureIsMissing) {
    for (const char* program : {"vesashow", "vgashow", "egashow"}) {
        SCOPED_TRACE(program);
        fs::remove_all(dir_ / "shots");
        ASSERT_EQ(Run(program), 0);
        EXPECT_EQ(Shots(), (std::vector<std::string>{"exit.png"})) << "no wait";
        EXPECT_EQ(Text("stdout.txt"), "");
    }
}

TEST_F(ProgramsTest, TruncatedAndHostilePicturesEndCleanly) {
    std::vector<uint8_t> sample;
    {
        std::ifstream in(fs::path(PCXKIT_DEMO_DIR) / "COLOR256.PCX", std::ios::binary);
        sample.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(sample.size(), 2000u);
    std::vector<std::vector<uint8_t>> files;
    files.emplace_back(sample.begin(), sample.begin() + 1000);  // cut in the middle of the data
    files.emplace_back(sample.begin(), sample.begin() + 60);    // not even a whole header
    using pcxkit::test::PcxBuilder;
    files.push_back(PcxBuilder::From(sample).XMax(32767).YMax(32767).BytesPerLine(65535).File());
    files.push_back(PcxBuilder::From(sample)
                        .Data(std::vector<uint8_t>(5000 - pcxkit::kPcxFileHeaderSize, 0xC0))
                        .File());  // nothing but empty runs

    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        std::ofstream(dir_ / "COLOR256.PCX", std::ios::binary)
            .write(reinterpret_cast<const char*>(files[i].data()),
                   static_cast<std::streamsize>(files[i].size()));
        for (const char* program : {"vesacopy", "vgacopy"}) {
            SCOPED_TRACE(program);
            EXPECT_EQ(Run(program, {{"PCXKIT_HEAP", "200000"}}), 0) << Text("stderr.txt");
            EXPECT_FALSE(SwapFileLeft());
        }
    }
}

// A picture whose data end early is loaded, shown and (by a copy program) saved as the loader
// makes it, every missing row black; back in text mode the program names the file and the row
// its data end in.
TEST_F(ProgramsTest, DamagedPicturesAreShownAndSavedAndTheProgramSaysSo) {
    using pcxkit::test::PcxBuilder;
    // 64 x 48 pictures whose bytes never repeat next to each other and lie below the count
    // bytes, so every encoded row is as long as the line: 64 bytes, or four planes of 8.
    std::vector<std::vector<uint8_t>> lines256, lines16;
    for (int y = 0; y < 48; ++y) {
        std::vector<uint8_t> row(64), planes(32);
        for (int x = 0; x < 64; ++x) {
            row[x] = static_cast<uint8_t>((x * 7 + y) % 150);
        }
        for (int x = 0; x < 32; ++x) {
            planes[x] = static_cast<uint8_t>((x * 5 + y) % 150);
        }
        lines256.push_back(row);
        lines16.push_back(planes);
    }
    const size_t header = pcxkit::kPcxFileHeaderSize;
    const auto picture256 = [&](size_t cut) {
        return PcxBuilder().Size(64, 48).Lines(lines256).CutAfter(header + cut).File();
    };
    const auto picture16 = [&](size_t cut) {
        return PcxBuilder()
            .BitsPerPixel(1)
            .NPlanes(4)
            .Size(64, 48)
            .Lines(lines16)
            .CutAfter(header + cut)
            .File();
    };
    struct Case {
        const char* program;
        const char* input;
        const char* output;  // nullptr for a show program
        std::vector<uint8_t> file;
        const char* says;
    };
    const Case cases[] = {
        {"vgacopy", "COLOR256.PCX", "TEST256.PCX", picture256(30 * 64),
         "COLOR256.PCX is damaged: its picture data end in row 30 of 48."},
        {"vesacopy", "COLOR256.PCX", "TESTVESA.PCX", picture256(30 * 64 + 1),
         "COLOR256.PCX is damaged: its picture data end in row 31 of 48."},
        {"egacopy", "COLOR16.PCX", "TEST16.PCX", picture16(47 * 32 + 31),
         "COLOR16.PCX is damaged: its picture data end in row 48 of 48."},
        {"vgacopy", "COLOR256.PCX", "TEST256.PCX", picture256(0),
         "COLOR256.PCX is damaged: it holds no picture data."},
        {"vgashow", "TEST256.PCX", nullptr, picture256(10 * 64),
         "TEST256.PCX is damaged: its picture data end in row 10 of 48."},
        {"vesashow", "TESTVESA.PCX", nullptr, picture256(47 * 64),
         "TESTVESA.PCX is damaged: its picture data end in row 47 of 48."},
        {"egashow", "TEST16.PCX", nullptr, picture16(5 * 32 + 3),
         "TEST16.PCX is damaged: its picture data end in row 6 of 48."},
    };
    const std::string earlier = "an earlier picture";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + ": " + c.says);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ / c.input, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.file.data()),
                   static_cast<std::streamsize>(c.file.size()));
        if (c.output) {
            std::ofstream(dir_ / c.output, std::ios::binary) << earlier;
        }
        ASSERT_EQ(Run(c.program, {{"PCXKIT_KEYS", "enter"}}), 0) << Text("stderr.txt");
        const std::string out = Text("stdout.txt");
        const size_t at = out.find(std::string(c.says) + "\n");
        EXPECT_NE(at, std::string::npos) << out;
        EXPECT_EQ(out.find(" is damaged", at + std::strlen(c.says)), std::string::npos)
            << "one line: " << out;
        EXPECT_EQ(out.find("was not written"), std::string::npos) << out;
        EXPECT_EQ(Shot("exit.png").width, 640) << "said in text mode";
        if (c.output) {
            // The screen was saved, as these programs do: the loader's rows, black where the
            // data were missing.
            const std::vector<uint8_t> saved = FileBytes(c.output);
            ASSERT_GT(saved.size(), 128u);
            EXPECT_EQ(saved[0], 10);
        }
        EXPECT_FALSE(SwapFileLeft());
    }
    // A whole picture draws no such line.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    CopySample("COLOR256.PCX");
    ASSERT_EQ(Run("vgacopy", {{"PCXKIT_KEYS", "enter"}}), 0);
    ASSERT_EQ(Run("vgashow", {{"PCXKIT_KEYS", "enter"}}, "show"), 0);
    EXPECT_EQ(Text("stdout.txt"), "");
}

TEST_F(ProgramsTest, ASmallHeapDecodesThroughTheSwapFileToTheSameResult) {
    CopySample("COLOR256.PCX");
    ASSERT_EQ(Run("vesacopy", {{"PCXKIT_KEYS", "enter"}}), 0);
    const std::vector<uint8_t> inMemory = FileBytes("TESTVESA.PCX");
    fs::remove(dir_ / "TESTVESA.PCX");
    ASSERT_EQ(Run("vesacopy", {{"PCXKIT_KEYS", "enter"}, {"PCXKIT_HEAP", "100000"}}), 0)
        << Text("stderr.txt");
    EXPECT_EQ(FileBytes("TESTVESA.PCX"), inMemory);
    EXPECT_FALSE(SwapFileLeft());
}

TEST_F(ProgramsTest, ALoadWithNoRoomAnywhereLeavesTheOutputAsItWasAndSaysSo) {
    CopySample("COLOR256.PCX");
    const std::string before = "a good picture from an earlier run";
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "an earlier TESTVESA.PCX" : "no TESTVESA.PCX yet");
        if (existing) {
            std::ofstream(dir_ / "TESTVESA.PCX", std::ios::binary) << before;
        }
        ASSERT_EQ(Run("vesacopy", {{"PCXKIT_KEYS", "enter"},
                                   {"PCXKIT_HEAP", "100000"},
                                   {"PCXKIT_DISK_FREE", "1000"}}),
                  0);
        EXPECT_EQ(fs::exists(dir_ / "TESTVESA.PCX"), existing);
        if (existing) {
            EXPECT_EQ(Text("TESTVESA.PCX"), before);
        }
        EXPECT_NE(
            Text("stdout.txt")
                .find("TESTVESA.PCX was not written: there is no room for COLOR256.PCX in memory "
                      "or on the disk."),
            std::string::npos)
            << Text("stdout.txt");
        EXPECT_FALSE(SwapFileLeft());
    }
}

// The names a program may leave only by mistake: swap files and the writer's temporary files.
static bool TemporaryLeft(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename();
        if (name.ends_with(".$$$")) {
            return true;
        }
    }
    return false;
}

// A disk that is really full while a copy program runs: a small tmpfs mounted over the scratch
// directory (as root), filled to its last few kilobytes. The earlier output stays as it was, and
// the program says, back in text mode, that it did not write it.
TEST_F(ProgramsTest, OnAFullDiskTheEarlierOutputStaysAndTheProgramSaysSo) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "no small file system can be mounted; run as root to test this";
    }
    struct Case {
        const char* program;
        const char* input;
        const char* output;
        std::map<std::string, std::string> env;
        const char* says;
    };
    const Case cases[] = {
        {"vgacopy",
         "COLOR256.PCX",
         "TEST256.PCX",
         {},
         "TEST256.PCX was not written: the disk is full or cannot be written."},
        {"egacopy",
         "COLOR16.PCX",
         "TEST16.PCX",
         {{"PCXKIT_KEYS", "enter"}},
         "TEST16.PCX was not written: the disk is full or cannot be written."},
        {"vesacopy",
         "COLOR256.PCX",
         "TESTVESA.PCX",
         {{"PCXKIT_KEYS", "enter"}},
         "TESTVESA.PCX was not written: the disk is full or cannot be written."},
        // A small heap sends the picture to the swap file, whose writes then fail: the disk is
        // said to have room, so only the writes themselves find out.
        {"vgacopy",
         "COLOR256.PCX",
         "TEST256.PCX",
         {{"PCXKIT_HEAP", "100000"}, {"PCXKIT_DISK_FREE", "100000000"}},
         "TEST256.PCX was not written: the swap file for COLOR256.PCX could not be written to "
         "the disk."},
    };
    const fs::path shots = dir_.string() + "-shots";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.says);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ASSERT_EQ(::mount("pcxtest", dir_.c_str(), "tmpfs", 0, "size=1m"), 0)
            << std::strerror(errno);
        CopySample(c.input);
        const std::string earlier(5000, 'E');
        std::ofstream(dir_ / c.output, std::ios::binary) << earlier;
        struct statvfs fsinfo {};
        ASSERT_EQ(::statvfs(dir_.c_str(), &fsinfo), 0);
        const uint64_t free = uint64_t{fsinfo.f_bavail} * fsinfo.f_frsize;
        // Room for a little more than the console texts, none for a picture.
        std::ofstream(dir_ / "filler", std::ios::binary) << std::string(free - 16384, 'F');
        const int status = Run(c.program, c.env, shots.string());
        const std::string out = Text("stdout.txt");
        const std::string kept = Text(c.output);
        const bool left = TemporaryLeft(dir_);
        ::umount2(dir_.c_str(), MNT_DETACH);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(kept, earlier);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_FALSE(left);
        fs::remove_all(shots);
    }
}

// Two copy programs started together in one directory, both decoding through swap files in the
// same seconds and both writing the same output: each works on files of its own, and the output
// is the picture.
TEST_F(ProgramsTest, TwoProgramsInOneDirectoryBothProduceTheRightFile) {
    CopySample("COLOR256.PCX");
    ASSERT_EQ(Run("vesacopy", {{"PCXKIT_KEYS", "enter"}}), 0);
    const std::vector<uint8_t> want = FileBytes("TESTVESA.PCX");
    fs::remove(dir_ / "TESTVESA.PCX");
    std::string one = "cd '" + dir_.string() +
                      "' && env PCXKIT_DISPLAY=headless PCXKIT_KEYS=enter PCXKIT_HEAP=100000 '" +
                      std::string(PCXKIT_BIN_DIR) + "/vesacopy' > /dev/null 2>&1";
    const std::string both = "( " + one + " ) & ( " + one + " ) & wait";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(std::system(both.c_str()), 0);
        EXPECT_EQ(FileBytes("TESTVESA.PCX"), want);
        EXPECT_FALSE(TemporaryLeft(dir_));
    }
}

TEST_F(ProgramsTest, CopyProgramsEndNormallyWhenTheOutputCannotBeCreated) {
    struct Case {
        const char* program;
        const char* input;
        const char* output;
        size_t waits;
    };
    for (const Case c : {Case{"vesacopy", "COLOR256.PCX", "TESTVESA.PCX", 1},
                         Case{"vgacopy", "COLOR256.PCX", "TEST256.PCX", 1},
                         Case{"egacopy", "COLOR16.PCX", "TEST16.PCX", 1}}) {
        SCOPED_TRACE(c.program);
        fs::remove_all(dir_ / "shots");
        CopySample(c.input);
        fs::create_directory(dir_ / c.output);  // a name the program cannot create a file under
        ASSERT_EQ(Run(c.program, {{"PCXKIT_KEYS", "enter"}}), 0) << Text("stderr.txt");
        EXPECT_EQ(Shots().size(), c.waits + 1) << "the usual waits, then the end";
        EXPECT_EQ(Shot("exit.png").width, 640) << "back in text mode";
        EXPECT_TRUE(fs::is_directory(dir_ / c.output)) << "what stood under the name is left alone";
    }
}

// --- VESAINFO and PALDEMO ------------------------------------------------------------------------

TEST_F(ProgramsTest, VesaInfoCentresTheCoverFramedAndShowsEachStage) {
    CopySample("COLOR256.PCX");
    CopySample("THECOVER.PCX");
    ASSERT_EQ(Run("vesainfo", {{"PCXKIT_KEYS", "enter enter enter"}}), 0) << Text("stderr.txt");
    ASSERT_EQ(Shots(), (std::vector<std::string>{"001.png", "002.png", "003.png", "exit.png"}));
    const host::Frame first = Shot("001.png");
    ASSERT_EQ(first.width, 1024);
    // 1024 x 768: the 320 x 200 cover at X = 511 - 159, Y = 383 - 99, framed one pixel outside.
    const int x = 352, y = 284;
    EXPECT_EQ(Pixel(first, x - 1, y - 1), kWhite);
    EXPECT_EQ(Pixel(first, x + 320, y + 200), kWhite);
    EXPECT_EQ(Pixel(first, x + 100, y - 1), kWhite);
    EXPECT_GT(CountColour(first, 10, 10, 250, 18, kWhite), 30) << "the mode line";
    // Every pixel of the gray cover is gray.
    for (int py = y; py < y + 200; py += 7) {
        for (int px = x; px < x + 320; px += 7) {
            const Rgb p = Pixel(first, px, py);
            ASSERT_TRUE(p.r == p.g && p.g == p.b) << px << "," << py;
        }
    }
    // After summing to gray every pixel of the colour picture is gray too.
    const host::Frame last = Shot("003.png");
    for (int py = y + 50; py < 768; py += 5) {
        for (int px = x + 50; px < 1024; px += 5) {
            const Rgb p = Pixel(last, px, py);
            ASSERT_TRUE(p.r == p.g && p.g == p.b) << px << "," << py;
        }
    }
}

TEST_F(ProgramsTest, VesaInfoFallsBackToMode13hWithoutVbe) {
    CopySample("COLOR256.PCX");
    ASSERT_EQ(Run("vesainfo", {{"PCXKIT_ADAPTER", "vga"}, {"PCXKIT_KEYS", "enter enter"}}), 0)
        << Text("stderr.txt");
    EXPECT_NE(Text("stdout.txt").find("VESA Bios Extensions not detected."), std::string::npos);
    ASSERT_EQ(Shots(), (std::vector<std::string>{"001.png", "002.png", "exit.png"}));
    EXPECT_EQ(Shot("001.png").width, 640);
    EXPECT_EQ(Shot("002.png").width, 320);
}

TEST_F(ProgramsTest, WithoutAnEgaClassAdapterVesaInfoAndPalDemoEndAtOnce) {
    for (const char* program : {"vesainfo", "paldemo"}) {
        SCOPED_TRACE(program);
        fs::remove_all(dir_ / "shots");
        EXPECT_EQ(Run(program, {{"PCXKIT_ADAPTER", "none"}}), 0);
        EXPECT_EQ(Shots(), (std::vector<std::string>{"exit.png"}));
    }
}

TEST_F(ProgramsTest, VesaCopyAndShowEndSilentlyWithoutVbe) {
    CopySample("COLOR256.PCX");
    for (const char* program : {"vesacopy", "vesashow"}) {
        SCOPED_TRACE(program);
        fs::remove_all(dir_ / "shots");
        EXPECT_EQ(Run(program, {{"PCXKIT_ADAPTER", "vga"}}), 0);
        EXPECT_EQ(Shots(), (std::vector<std::string>{"exit.png"}));
    }
    EXPECT_FALSE(fs::exists(dir_ / "TESTVESA.PCX"));
}

// A VBE BIOS that lists only a 16-colour mode gives a screen object but no 256-colour VESA mode
// of the driver: the driver's highest mode is 0, which has no VESA mode number to hand on.
TEST_F(ProgramsTest, VesaProgramsEndQuietlyWhenTheDriverHasNoVesaMode) {
    CopySample("COLOR256.PCX");
    CopySample("THECOVER.PCX");
    for (const char* program : {"vesacopy", "vesashow", "vesainfo", "paldemo"}) {
        SCOPED_TRACE(program);
        fs::remove_all(dir_ / "shots");
        EXPECT_EQ(Run(program, {{"PCXKIT_VESA_MODES", "102"}}), 0) << Text("stderr.txt");
        EXPECT_EQ(Shots(), (std::vector<std::string>{"exit.png"}));
        EXPECT_EQ(Shot("exit.png").width, 640) << "back in text mode";
    }
    EXPECT_FALSE(fs::exists(dir_ / "TESTVESA.PCX"));
}

TEST_F(ProgramsTest, PalDemoDrawsTheGridAndWalksTheStages) {
    ASSERT_EQ(Run("paldemo", {{"PCXKIT_ADAPTER", "vga"}}), 0) << Text("stderr.txt");
    const std::vector<std::string> shots = Shots();
    ASSERT_EQ(shots.size(), 41u) << "40 key waits and the exit";
    const host::Frame grid = Shot("001.png");
    ASSERT_EQ(grid.width, 320);
    // 320 x 200: cells 7 x 7 at a pitch of 11, outlined in colour 8; cell 15 (row 0, column 15)
    // is white in the default palette, cell 0 black.
    EXPECT_EQ(Pixel(grid, 15 * 11 + 3, 3), kWhite);
    EXPECT_EQ(Pixel(grid, 3, 3), (Rgb{0, 0, 0}));
    EXPECT_EQ(Pixel(grid, 0, 0), Pixel(grid, 6, 6)) << "the frame colour at the corners";
    EXPECT_FALSE(Pixel(grid, 0, 0) == Pixel(grid, 3, 3));
    EXPECT_GT(CountColour(grid, 0, 176, 319, 184, kWhite), 50) << "the status line";
    // A grid cell's colour on a shot: the cell of register 16 r + c.
    auto cell = [](const host::Frame& frame, int r, int c) {
        return Pixel(frame, c * 11 + 3, r * 11 + 3);
    };
    auto gray = [](Rgb p) { return p.r == p.g && p.g == p.b; };
    // Stage 2, second key (shot 3): grid row 1 shows the 16 standard colours, row 0 has its own
    // colours back.
    const host::Frame cycling = Shot("003.png");
    EXPECT_EQ(cell(cycling, 1, 9), (Rgb{0, 0, 255}));
    EXPECT_EQ(cell(cycling, 1, 12), (Rgb{255, 40, 40}));
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(cell(cycling, 0, c), cell(grid, 0, c)) << "column " << c;
    }
    // Stage 4, first key (shot 19): row 0 is back from the snapshot, row 2 still gray.
    const host::Frame resetting = Shot("019.png");
    EXPECT_EQ(cell(resetting, 0, 9), cell(grid, 0, 9));
    EXPECT_FALSE(gray(cell(grid, 2, 9)));
    EXPECT_TRUE(gray(cell(resetting, 2, 9)));
    // Stage 6, last key (shot 38): rows 1 to 3 show the three scales, the others stay gray.
    const host::Frame blocks = Shot("038.png");
    EXPECT_EQ(cell(blocks, 1, 7), (Rgb{255, 0, 0}));
    EXPECT_EQ(cell(blocks, 1, 15), (Rgb{255, 255, 0}));
    EXPECT_EQ(cell(blocks, 2, 15), (Rgb{0, 255, 255}));
    EXPECT_EQ(cell(blocks, 3, 0), (Rgb{0, 0, 28}));
    for (int r : {0, 4, 9, 15}) {
        EXPECT_TRUE(gray(cell(blocks, r, 10))) << "row " << r;
    }
    // Stage 7 (shot 39, after 1 + 16 + 1 + 16 + 1 + 3 waits): registers 0..63 a gray ramp,
    // 64..127 red, 128..191 green, 192..254 blue.
    const host::Frame ramps = Shot("039.png");
    const Rgb red = Pixel(ramps, 15 * 11 + 3, 7 * 11 + 3);  // register 127
    EXPECT_GT(red.r, 200);
    EXPECT_EQ(red.g, 0);
    EXPECT_EQ(red.b, 0);
    // Stage 8 restores the snapshot of stage 1: the grid looks as it did at the first wait.
    EXPECT_TRUE(SameArea(grid, Shot("040.png"), 0, 0, 171, 171));
}

}  // namespace
