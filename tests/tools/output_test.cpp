// Where the tool's output goes and what is left when it cannot be written: every kind of thing
// an output path can name, made by the test in its own directory, and writes that fail at any
// point, made to fail in the output layer or on a file system that is really full.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/pcx/files.h"
#include "tools/pcx/png_writer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A 256-colour PCX of width x height pixels, all colour 0, with a gray palette.
Bytes BlankPicture(int width, int height) {
    // The 128-byte header starts as zeros, so the fields not set below, such as the left and top
    // edges, are 0.
    Bytes f(128, 0);
    // PCX stores its 16-bit numbers with the low byte first.
    auto put16 = [&f](size_t at, int v) {
        f[at] = static_cast<uint8_t>(v & 0xFF);
        f[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    // In order: the PCX signature byte, version 5, run-length encoding, 8 bits to a sample, and
    // one plane.
    f[0] = 10, f[1] = 5, f[2] = 1, f[3] = 8, f[65] = 1;
    // The header holds the last column and row, not the size, hence the minus one.
    put16(8, width - 1);
    put16(10, height - 1);
    put16(66, width);
    put16(68, 1);
    for (int y = 0; y < height; ++y) {
        // A run holds at most 63 pixels, as its count shares a byte with the two top marker bits.
        // A row of 640 takes ten runs of 63 and one of 10, so 22 bytes. No run crosses into the
        // next row.
        for (int left = width; left > 0; left -= 63) {
            f.push_back(static_cast<uint8_t>(0xC0 + std::min(left, 63)));
            f.push_back(0);
        }
    }
    // The byte 12 announces the 256-colour palette that ends the file.
    f.push_back(12);
    for (int i = 0; i < 768; ++i) {
        // i / 3 gives each entry three equal bytes, so entry n is gray n and colour 0 is black.
        f.push_back(static_cast<uint8_t>(i / 3));
    }
    return f;
}

// Inside single quotes the shell takes everything literally except the quote itself, which is
// written by closing, adding an escaped quote and opening again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

struct Outcome {
    // Stays -1 when the shell did not exit by itself, for instance when a signal ended it.
    int status = -1;
    std::string out;
    std::string err;
};

class ToolOutput : public testing::Test {
protected:
    void SetUp() override {
        // The process number too: the same test of another build may run at the same time.
        dir_ = fs::path(testing::TempDir()) /
               ("pcx_output_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "work");
        work_ = dir_ / "work";
        in_ = Path("in.pcx");
        Write(in_, BlankPicture(4, 2));
    }
    void TearDown() override {
        pcxtool::FailOutputWritesAfter(-1, 0);
        if (mounted_) {
            ::umount2(work_.c_str(), MNT_DETACH);
        }
        fs::remove_all(dir_);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string WorkPath(const std::string& name) const { return (work_ / name).string(); }

    // Static, like the other Write and Read, so that the captureless lambdas in the case tables
    // can call them.
    static void Write(const std::string& path, const Bytes& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // A file that does not exist reads as an empty string.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The names in the work directory, so a test sees anything temporary left there.
    std::vector<std::string> WorkEntries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(work_)) {
            names.push_back(e.path().filename());
        }
        // The directory is listed in no fixed order; sorting lets tests compare with a written-out
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs a shell command line with the tool's path as $PCX, in the work directory.
    Outcome Shell(const std::string& line) const {
        // The braces put the whole line under the redirections, pipes and all. The captured
        // streams go to dir_, so they never show up in WorkEntries.
        const std::string cmd = "cd " + Quote(work_.string()) + " && PCX=" + Quote(PCX_TOOL_PATH) +
                                " && { " + line + "; } > " + Quote(Path("stdout")) + " 2> " +
                                Quote(Path("stderr"));
        Outcome r;
        const int raw = std::system(cmd.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = Read(Path("stdout"));
        r.err = Read(Path("stderr"));
        return r;
    }

    // The topnm result of in.pcx, 4 x 2 pixels of gray 0.
    static std::string Ppm() { return "P5\n4 2\n255\n" + std::string(8, '\0'); }

    // Mounting needs root; on false the caller skips its test. The new file system covers work_,
    // so files for the test must be written there after this call.
    bool MountSmallFileSystem(size_t bytes) {
        if (::geteuid() != 0) {
            return false;
        }
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = ::mount("pcxtest", work_.c_str(), "tmpfs", 0, options.c_str()) == 0;
        return mounted_;
    }

    fs::path dir_;
    fs::path work_;
    std::string in_;
    bool mounted_ = false;
};

// Each kind of existing output: what the tool does to it, and that nothing temporary stays.
TEST_F(ToolOutput, EachKindOfOutputIsReplacedWrittenThroughOrRefused) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& work);
        // Null stands for the name of 255 bytes, which the loop builds.
        const char* out;  // the name given to the tool, in the work directory
        int status;
        const char* error;  // after "pcx: <out>: "
        void (*check)(const fs::path& work);
    };
    const Case cases[] = {
        {"a new file", [](const fs::path&) {}, "new.pgm", 0, "",
         [](const fs::path& w) { EXPECT_EQ(Read(w / "new.pgm"), Ppm()); }},
        {"a file of mode 0600",
         [](const fs::path& w) {
             Write(w / "old.pgm", std::string("old"));
             // The new content must not widen the permissions of the file it replaces.
             fs::permissions(w / "old.pgm", fs::perms(0600));
         },
         "old.pgm", 0, "",
         [](const fs::path& w) {
             EXPECT_EQ(Read(w / "old.pgm"), Ppm());
             EXPECT_EQ(fs::status(w / "old.pgm").permissions(), fs::perms(0600));
         }},
        {"a file with two hard links",
         [](const fs::path& w) {
             Write(w / "a.pgm", std::string("old"));
             // Renaming a new file over a.pgm would leave b.pgm with the old content and each name
             // with a link count of 1, so the content has to be written into the existing file.
             fs::create_hard_link(w / "a.pgm", w / "b.pgm");
         },
         "a.pgm", 0, "",
         [](const fs::path& w) {
             EXPECT_EQ(Read(w / "b.pgm"), Ppm()) << "the other name shows the new content";
             EXPECT_EQ(fs::hard_link_count(w / "a.pgm"), 2u);
         }},
        {"a symbolic link to a file",
         [](const fs::path& w) {
             Write(w / "target.pgm", std::string("old"));
             fs::permissions(w / "target.pgm", fs::perms(0640));
             // The target is relative to the directory of the link.
             fs::create_symlink("target.pgm", w / "link.pgm");
         },
         "link.pgm", 0, "",
         [](const fs::path& w) {
             EXPECT_TRUE(fs::is_symlink(w / "link.pgm")) << "the link stays";
             EXPECT_EQ(Read(w / "target.pgm"), Ppm());
             EXPECT_EQ(fs::status(w / "target.pgm").permissions(), fs::perms(0640));
         }},
        {"a dangling symbolic link",
         [](const fs::path& w) { fs::create_symlink("made.pgm", w / "link.pgm"); }, "link.pgm", 0,
         "",
         [](const fs::path& w) {
             EXPECT_TRUE(fs::is_symlink(w / "link.pgm"));
             EXPECT_EQ(Read(w / "made.pgm"), Ppm());
         }},
        {"a read-only file",
         [](const fs::path& w) {
             Write(w / "ro.pgm", std::string("keep"));
             // Replacing a file by a rename needs write permission for the directory only, so the
             // refusal has to come from the mode of the file itself.
             fs::permissions(w / "ro.pgm", fs::perms(0444));
         },
         "ro.pgm", 1, "it cannot be written: Permission denied",
         [](const fs::path& w) { EXPECT_EQ(Read(w / "ro.pgm"), "keep"); }},
        {"a directory", [](const fs::path& w) { fs::create_directory(w / "dir"); }, "dir", 1,
         "it cannot be written: Is a directory",
         [](const fs::path& w) { EXPECT_TRUE(fs::is_empty(w / "dir")); }},
        {"a name in a missing directory", [](const fs::path&) {}, "missing/out.pgm", 1,
         "it cannot be created: No such file or directory",
         [](const fs::path& w) { EXPECT_FALSE(fs::exists(w / "missing")); }},
        {"a name of 255 bytes", [](const fs::path&) {}, nullptr, 0, "",
         [](const fs::path& w) { EXPECT_EQ(Read(w / (std::string(251, 'n') + ".pgm")), Ppm()); }},
        {"a FIFO with a reader",
         [](const fs::path& w) { ASSERT_EQ(::mkfifo((w / "fifo").c_str(), 0600), 0); }, "fifo", 0,
         "",
         [](const fs::path& w) {
             EXPECT_TRUE(fs::is_fifo(w / "fifo")) << "never replaced";
             EXPECT_EQ(Read(w / "got"), Ppm()) << "the reader received the picture";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from an empty directory, so a leftover can only be its own.
        fs::remove_all(work_);
        fs::create_directory(work_);
        c.make(work_);
        const std::string out = c.out ? c.out : std::string(251, 'n') + ".pgm";
        std::string line = "$PCX topnm " + Quote(in_) + " " + Quote(out);
        if (fs::is_fifo(work_ / out)) {
            // Opening a FIFO for writing waits for a reader, so cat starts first, in the
            // background. The final wait lets it finish before the check reads `got`; if the tool
            // fails, wait is skipped and the tool's status is the result.
            line = "{ cat fifo > got & } && " + line + " && wait";
        }
        const std::vector<std::string> before = WorkEntries();
        const Outcome r = Shell(line);
        EXPECT_EQ(r.status, c.status) << r.err;
        // The message names the output just as it was given on the command line, and success
        // prints nothing.
        EXPECT_EQ(r.err, c.status == 0 ? "" : "pcx: " + out + ": " + c.error + "\n");
        c.check(work_);
        for (const std::string& name : WorkEntries()) {
            // rfind from position 0 matches only a prefix, so ordinary names such as old.pgm pass.
            EXPECT_NE(name.rfind(".pcx", 0), 0u) << name << " is left behind";
        }
    }
}

TEST_F(ToolOutput, ACopyOfTheNullDeviceStaysADevice) {
    const fs::path node = work_ / "mynull";
    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    // The copy has the device numbers of /dev/null, so a tool that replaced its output would
    // destroy this node and not the system's own.
    if (::mknod(node.c_str(), S_IFCHR | 0666, null.st_rdev) != 0) {
        GTEST_SKIP() << "no device node can be made here (" << std::strerror(errno)
                     << "); run as root to test this";
    }
    const Outcome r = Shell("$PCX topnm " + Quote(in_) + " mynull");
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat after {};
    // lstat looks at the name itself, so a symbolic link to a device would not pass for one.
    ASSERT_EQ(::lstat(node.c_str(), &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode)) << "the device was replaced by a file";
    EXPECT_EQ(after.st_rdev, null.st_rdev);
    EXPECT_EQ(WorkEntries(), std::vector<std::string>{"mynull"});
}

TEST_F(ToolOutput, ALinkToStandardOutputWritesToStandardOutput) {
    // /proc/self is resolved by the process that opens it, so the link leads to the tool's own
    // standard output, which Shell sends to a file.
    fs::create_symlink("/proc/self/fd/1", work_ / "out");
    const Outcome r = Shell("$PCX topnm " + Quote(in_) + " out");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Ppm());
    EXPECT_TRUE(fs::is_symlink(work_ / "out"));
}

// Standard output that cannot take what a command writes there: status 1 and one line.
TEST_F(ToolOutput, StandardOutputThatCannotBeWrittenFailsTheCommand) {
    struct Case {
        const char* line;
        const char* reason;
    };
    // Copied into strings because strerror may reuse its buffer for the second call. Writes to
    // /dev/full fail with ENOSPC, and writes to a descriptor closed by >&- fail with EBADF.
    const std::string full = std::strerror(ENOSPC), closed = std::strerror(EBADF);
    const Case cases[] = {
        {"$PCX info in.pcx > /dev/full", full.c_str()},
        {"$PCX info in.pcx >&-", closed.c_str()},
        {"$PCX --help > /dev/full", full.c_str()},
        {"$PCX topnm in.pcx - > /dev/full", full.c_str()},
        {"$PCX topnm in.pcx - >&-", closed.c_str()},
    };
    // The command lines name in.pcx relative to work_, while the fixture's input lies one
    // directory up.
    Write(WorkPath("in.pcx"), BlankPicture(4, 2));
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "this system has no /dev/full";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The redirections inside apply to the tool alone; the shell's own output is the test's.
        const Outcome r = Shell(std::string("( ") + c.line + " )");
        EXPECT_EQ(r.status, 1);
        const std::string said = r.err;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(std::string("standard output: ")), std::string::npos) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    }
}

// The output layer told to fail after so many bytes: the old file is byte for byte what it was,
// and nothing temporary is left, for a replaced file and for one with two names alike.
TEST_F(ToolOutput, AWriteThatFailsAtAnyPointKeepsTheOldFile) {
    const std::string old = "the old content";
    const Bytes data(100000, 7);
    for (const bool linked : {false, true}) {
        // The points of failure are the very first byte, the second byte, a place inside the large
        // write, and the last of the 100000 bytes.
        for (const int64_t room : {int64_t{0}, int64_t{1}, int64_t{65536}, int64_t{99999}}) {
            SCOPED_TRACE((linked ? "two names, room " : "one name, room ") + std::to_string(room));
            fs::remove_all(work_);
            fs::create_directory(work_);
            Write(WorkPath("out"), old);
            if (linked) {
                fs::create_hard_link(work_ / "out", work_ / "twin");
            }
            pcxtool::Output output;
            std::string error;
            // Opened before the failure is armed. The setting acts within this process, which is
            // why the test drives Output directly and does not start the tool.
            ASSERT_TRUE(output.Open(WorkPath("out"), &error)) << error;
            pcxtool::FailOutputWritesAfter(room, ENOSPC);
            // The first 1000 bytes go through Write and the other 99000 through WriteDirect, so
            // both ways of writing meet the failure, depending on the room.
            bool ok = output.Write(data.data(), 1000) &&
                      output.WriteDirect(data.data() + 1000, data.size() - 1000);
            // Commit stands first so that it runs even after a failed write: it is the call that
            // hands over the error text.
            ok = output.Commit(&error) && ok;
            pcxtool::FailOutputWritesAfter(-1, 0);
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
            EXPECT_EQ(Read(WorkPath("out")), old);
            const std::vector<std::string> left =
                linked ? std::vector<std::string>{"out", "twin"} : std::vector<std::string>{"out"};
            EXPECT_EQ(WorkEntries(), left);
        }
    }
}

// A file system that is really full: tmpfs, mounted by the test when it runs as root.
TEST_F(ToolOutput, AFullFileSystemKeepsTheOldFileAndSaysSo) {
    // 256 KB is less than the 640 * 480 = 307200 bytes of pixels topnm has to write, so the disk
    // fills part-way.
    if (!MountSmallFileSystem(256 * 1024)) {
        GTEST_SKIP() << "no small file system could be mounted; run as root to test this";
    }
    // The input stays outside the small file system; its long runs compress it to about 11 KB.
    Write(Path("big.pcx"), BlankPicture(640, 480));  // 307 KB of pixels
    Write(WorkPath("out.pgm"), std::string("the old picture"));
    const Outcome r = Shell("$PCX topnm " + Quote(Path("big.pcx")) + " out.pgm");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pcx: out.pgm: writing failed: " + std::string(std::strerror(ENOSPC)) + "\n");
    EXPECT_EQ(Read(WorkPath("out.pgm")), "the old picture");
    EXPECT_EQ(WorkEntries(), std::vector<std::string>{"out.pgm"});
}

// An indexed PNG of width x height pixels, its first rows noise so that the file is long enough
// for the picture it describes.
void WritePng(const std::string& path, int width, int height) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> palette(768);
    pcxtool::PngWriter png;
    ASSERT_TRUE(png.Begin(f, width, height, pcxtool::PngFormat{}, palette)) << png.Error();
    std::vector<uint8_t> row(static_cast<size_t>(width));
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        if (y < 16) {
            for (uint8_t& b : row) {
                // Unsigned arithmetic wraps, which this generator relies on. The top byte is taken
                // because the low bits repeat after a short period.
                noise = noise * 1103515245u + 12345u;
                b = static_cast<uint8_t>(noise >> 24);
            }
        } else if (y == 16) {
            // Cleared once; the later rows reuse the same zeros and compress to almost nothing.
            // The 16 noise rows of the large picture alone hold 131088 bytes that hardly shrink.
            std::fill(row.begin(), row.end(), 0);
        }
        // A failed ASSERT returns from this helper only, which is also why it has to return void.
        ASSERT_TRUE(png.WriteRow(row.data())) << png.Error();
    }
    ASSERT_TRUE(png.Finish()) << png.Error();
    std::fclose(f);
}

TEST_F(ToolOutput, APngOfMorePixelsThanTheLimitIsRefusedAtOnce) {
    WritePng(Path("small.png"), 16, 16);
    WritePng(Path("large.png"), 8193, 8193);  // just over 8192 x 8192
    // A netpbm header alone names the size: the limit holds before its samples are looked at.
    Write(Path("large.pgm"), std::string("P5\n8193 8193\n255\n"));
    Write(WorkPath("out.pcx"), std::string("kept"));
    struct Case {
        const char* png;
        const char* options;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {"large.png", "", 1,
         "it is 8193 x 8193 pixels, more than the 67108864 that frompng reads by default; "
         "--max-pixels N raises the limit"},
        {"small.png", "--max-pixels 255", 1,
         "it is 16 x 16 pixels, more than the 255 that frompng was allowed; --max-pixels N "
         "raises the limit"},
        {"large.pgm", "", 1,
         "it is 8193 x 8193 pixels, more than the 67108864 that frompng reads by default; "
         "--max-pixels N raises the limit"},
        {"small.png", "--max-pixels=256", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.png) + " " + c.options);
        const Outcome r =
            Shell("$PCX frompng " + std::string(c.options) + " " + Quote(Path(c.png)) + " out.pcx");
        EXPECT_EQ(r.status, c.status);
        if (c.status != 0) {
            EXPECT_EQ(r.err, "pcx: " + Path(c.png) + ": " + c.error + "\n");
            EXPECT_EQ(Read(WorkPath("out.pcx")), "kept");
        } else {
            EXPECT_EQ(r.err, "");
            EXPECT_GT(Read(WorkPath("out.pcx")).size(), 128u);
        }
        EXPECT_EQ(WorkEntries(), std::vector<std::string>{"out.pcx"});
    }
    const Outcome wrong = Shell("$PCX info --max-pixels 5 " + Quote(in_));
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err, "pcx: info takes no option --max-pixels; see 'pcx --help'\n");
}

#if !defined(__SANITIZE_ADDRESS__)
// A pipe of more than the input limit is refused without ever holding much more than the limit:
// under an address-space limit of 1.25 GB it fails as too large, never for want of memory.
TEST_F(ToolOutput, APipeLargerThanTheLimitIsRefusedWithinTheLimit) {
    const Outcome r = Shell("head -c 1100000000 /dev/zero | ( ulimit -v 1310720; $PCX topnm - x )");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pcx: standard input: the input is larger than 1 GB, more than pcx reads\n");
    EXPECT_FALSE(fs::exists(work_ / "x"));
}
#endif

}  // namespace
