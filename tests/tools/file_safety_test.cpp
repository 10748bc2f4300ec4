// What the tool must never do to the files around it, whatever the command line: write over one
// of its own inputs, leave a temporary file or a half-written output when it is stopped, lose
// an old output's owner, access list or attributes, or take memory without bound for a hostile
// input. Every case runs the built tool as a child in a folder of the test's own, and checks
// the inputs and earlier outputs byte for byte afterwards.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "codec/dcx.h"
#include "tests/support/file_attributes.h"
#include "tests/support/pcx_builder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A 256-colour picture of width x height pixels of colour `colour`, with a gray palette.
Bytes Picture(int width, int height, uint8_t colour = 0) {
    Bytes palette(768);
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<uint8_t>(i / 3);
    }
    std::vector<Bytes> rows(static_cast<size_t>(height), Bytes(static_cast<size_t>(width), colour));
    return pcxkit::test::PcxBuilder().Size(width, height).Pixels(rows).Trailer(palette).File();
}

Bytes Dcx(const std::vector<Bytes>& pages) {
    std::vector<size_t> sizes;
    for (const Bytes& page : pages) {
        sizes.push_back(page.size());
    }
    Bytes file = pcxkit::DcxHeader(sizes);
    for (const Bytes& page : pages) {
        file.insert(file.end(), page.begin(), page.end());
    }
    return file;
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct Outcome {
    int status = -1;  // the exit status, or -1 when the tool did not exit
    int signal = 0;   // the signal that ended it, 0 when it exited
    std::string err;
    long peakKb = 0;  // the most memory the tool held at once
};

class FileSafety : public testing::Test {
protected:
    void SetUp() override {
        // The process number too: the same test of another build may run at the same time.
        dir_ = fs::path(testing::TempDir()) /
               ("pcx_safety_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (mounted_) {
            ::umount2(dir_.c_str(), MNT_DETACH);
        }
        fs::remove_all(dir_);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(Path(name), std::ios::binary);
        out << bytes;
        out.close();
        ASSERT_TRUE(out.good()) << name << ": " << std::strerror(errno);
    }
    void Write(const std::string& name, const Bytes& bytes) const { Write(name, Text(bytes)); }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Every file below the folder and its content, to compare before and after a command.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            const std::string name = fs::relative(e.path(), dir_).string();
            if (fs::is_symlink(e.symlink_status())) {
                all[name] = "-> " + fs::read_symlink(e.path()).string();
            } else if (fs::is_regular_file(e.symlink_status())) {
                all[name] = Read(name);
            } else {
                all[name] = "(folder)";
            }
        }
        return all;
    }

    std::vector<std::string> Temporaries() const {
        std::vector<std::string> left;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            if (e.path().filename().string().rfind(".pcx", 0) == 0) {
                left.push_back(e.path().string());
            }
        }
        return left;
    }

    // Starts the tool in the folder with these arguments, as the user `uid` (of group 100) when
    // given; its standard error goes to a file.
    pid_t Start(const std::vector<std::string>& args, int uid = -1) const {
        const std::string errPath = Path("stderr");
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (uid >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kGroup) != 0 ||
                             ::setuid(static_cast<uid_t>(uid)) != 0)) {
                ::_exit(126);
            }
            if (::chdir(dir_.c_str()) != 0) {
                ::_exit(127);
            }
            std::FILE* err = std::freopen(errPath.c_str(), "w", stderr);
            (void)err;
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(PCX_TOOL_PATH));
            for (const std::string& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(PCX_TOOL_PATH, argv.data());
            ::_exit(127);
        }
        return pid;
    }

    Outcome Finish(pid_t pid) {
        Outcome r;
        int raw = 0;
        struct rusage usage {};
        if (::wait4(pid, &raw, 0, &usage) != pid) {
            return r;
        }
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
        r.peakKb = usage.ru_maxrss;
        std::ifstream in(Path("stderr"));
        r.err = std::string(std::istreambuf_iterator<char>(in), {});
        fs::remove(Path("stderr"));
        return r;
    }

    Outcome Pcx(const std::vector<std::string>& args, int uid = -1) {
        return Finish(Start(args, uid));
    }

    static constexpr gid_t kGroup = 100;

    fs::path dir_;
    bool mounted_ = false;
};

// Outputs that are, by another name, one of the inputs: refused in one line naming both, and
// nothing of that conversion written; in a batch the other inputs go on.
TEST_F(FileSafety, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& dir);
        std::vector<std::string> args;
        const char* error;              // the one line
        std::vector<std::string> made;  // files the command may have added
    };
    const auto png = [](const fs::path& d) {
        fs::create_directory(d / "src");
        std::ofstream(d / "src/x.ppm", std::ios::binary) << "P6\n2 1\n255\n\1\2\3\4\5\6";
    };
    const Case cases[] = {
        {"frompng into its own input",
         png,
         {"frompng", "src/x.ppm", "src/x.ppm"},
         "pcx: src/x.ppm: it is the input src/x.ppm itself; nothing is written, so as not to "
         "destroy it\n",
         {}},
        {"topng into a hard link to the input",
         [](const fs::path& d) {
             std::ofstream(d / "a.pcx", std::ios::binary) << Text(Picture(3, 2));
             fs::create_hard_link(d / "a.pcx", d / "b.png");
         },
         {"topng", "a.pcx", "b.png"},
         "pcx: b.png: it is the input a.pcx itself; nothing is written, so as not to destroy it\n",
         {}},
        {"the first page of a DCX file a hard link to it",
         [](const fs::path& d) {
             std::ofstream(d / "in.dcx", std::ios::binary)
                 << Text(Dcx({Picture(2, 2, 1), Picture(2, 2, 2), Picture(2, 2, 3)}));
             fs::create_hard_link(d / "in.dcx", d / "p-1.png");
         },
         {"topng", "--all-pages", "in.dcx", "p.png"},
         "pcx: p-1.png: it is the input in.dcx itself; nothing is written, so as not to destroy "
         "it\n",
         {}},
        {"the second page of a DCX file a symbolic link to it",
         [](const fs::path& d) {
             std::ofstream(d / "in.dcx", std::ios::binary)
                 << Text(Dcx({Picture(2, 2, 1), Picture(2, 2, 2), Picture(2, 2, 3)}));
             fs::create_symlink("in.dcx", d / "p-2.pnm");
         },
         {"topnm", "--all-pages", "in.dcx", "p.pnm"},
         "pcx: p-2.pnm: it is the input in.dcx itself; nothing is written, so as not to destroy "
         "it\n",
         {}},
        {"a DCX file made over one of its pages",
         [](const fs::path& d) {
             std::ofstream(d / "a.ppm", std::ios::binary) << "P6\n1 1\n255\n\1\2\3";
             std::ofstream(d / "b.ppm", std::ios::binary) << "P6\n1 1\n255\n\4\5\6";
             fs::create_symlink("b.ppm", d / "out.dcx");
         },
         {"frompng", "--dcx", "out.dcx", "a.ppm", "b.ppm"},
         "pcx: out.dcx: it is the input b.ppm itself; nothing is written, so as not to destroy "
         "it\n",
         {}},
        {"a batch whose output for one input is another input",
         [](const fs::path& d) {
             std::ofstream(d / "a.pcx", std::ios::binary) << Text(Picture(2, 1, 7));
             std::ofstream(d / "b.pcx", std::ios::binary) << Text(Picture(2, 1, 9));
             fs::create_directory(d / "out");
             fs::create_hard_link(d / "b.pcx", d / "out/a.pgm");
         },
         {"topnm", "-o", "out", "a.pcx", "b.pcx"},
         "pcx: out/a.pgm: it is the input b.pcx itself; nothing is written, so as not to destroy "
         "it\n",
         {"out/b.pgm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.make(dir_);
        const auto before = Snapshot();
        const Outcome r = Pcx(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.error);
        auto after = Snapshot();
        for (const std::string& made : c.made) {
            EXPECT_EQ(after.erase(made), 1u) << made << " was not converted";
        }
        EXPECT_EQ(after, before);
    }
}

// A picture of noise in a palette of colours, so that topnm writes a PPM three times its pixels.
Bytes Noise(int width, int height) {
    Bytes palette(768);
    uint32_t seed = 2463534242u;
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return static_cast<uint8_t>(seed);
    };
    for (uint8_t& b : palette) {
        b = next();
    }
    std::vector<Bytes> rows(static_cast<size_t>(height), Bytes(static_cast<size_t>(width)));
    for (Bytes& row : rows) {
        for (uint8_t& b : row) {
            b = next();
        }
    }
    return pcxkit::test::PcxBuilder().Size(width, height).Pixels(rows).Trailer(palette).File();
}

// Signals that stop the tool at moments spread over a whole conversion: each output is then the
// old file or the new one, whole, under every name; nothing temporary is left; and the tool
// ended by the signal it was sent.
TEST_F(FileSafety, AStopAtAnyMomentLeavesTheOldOutputOrTheNewOneAndNoTemporary) {
    Write("in.pcx", Noise(1280, 1280));
    Write("in2.pcx", Noise(1024, 1024));
    fs::create_directory(Path("out"));
    // What each output is when the tool is let finish.
    ASSERT_EQ(Pcx({"topnm", "in.pcx", "new.ppm"}).status, 0);
    const std::string fresh = Read("new.ppm");
    ASSERT_EQ(Pcx({"topnm", "-o", "out", "in.pcx", "in2.pcx"}).status, 0);
    const std::string fresh2 = Read("out/in2.ppm");
    const std::string old = "the old picture";
    struct Kind {
        const char* what;
        std::vector<std::string> args;
        bool twoNames;  // the output has a second name, so it is copied into in place
    };
    const Kind kinds[] = {
        {"a replaced file", {"topnm", "in.pcx", "out.ppm"}, false},
        {"a file of two names", {"topnm", "in.pcx", "out.ppm"}, true},
        {"a batch", {"topnm", "-o", "out", "in.pcx", "in2.pcx"}, false},
    };
    constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    constexpr int kMoments = 24;
    for (const Kind& kind : kinds) {
        // The moments are spread over how long the command takes here.
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(Pcx(kind.args).status, 0);
        const auto whole = std::chrono::steady_clock::now() - started;
        for (int moment = 0; moment < kMoments; ++moment) {
            const int signal = kSignals[moment % 3];
            SCOPED_TRACE(std::string(kind.what) + ", moment " + std::to_string(moment) + ", " +
                         strsignal(signal));
            Write("out.ppm", old);
            Write("out/in.ppm", old);
            Write("out/in2.ppm", old);
            fs::remove(Path("twin.ppm"));
            if (kind.twoNames) {
                fs::create_hard_link(Path("out.ppm"), Path("twin.ppm"));
            }
            const pid_t pid = Start(kind.args);
            std::this_thread::sleep_for(whole * moment / kMoments);
            ::kill(pid, signal);
            const Outcome r = Finish(pid);
            const bool stopped = r.signal == signal;
            EXPECT_TRUE(stopped || r.status == 0) << r.status << " " << r.signal << " " << r.err;
            EXPECT_EQ(Temporaries(), std::vector<std::string>{});
            const auto oldOrNew = [&](const std::string& name, const std::string& made) {
                const std::string now = Read(name);
                EXPECT_TRUE(now == old || now == made)
                    << name << " is " << now.size() << " bytes of neither";
                if (!stopped) {
                    EXPECT_EQ(now, made) << name;
                }
            };
            if (kind.args[1] == "-o") {
                oldOrNew("out/in.ppm", fresh);
                oldOrNew("out/in2.ppm", fresh2);
            } else {
                oldOrNew("out.ppm", fresh);
                if (kind.twoNames) {
                    EXPECT_EQ(Read("twin.ppm"), Read("out.ppm")) << "the names part";
                }
            }
        }
    }
}

// A replaced output keeps its owner, group, mode, access list and user attributes; one whose
// owner the tool may not give a new file is written into in place, which keeps them too.
TEST_F(FileSafety, AReplacedOutputKeepsItsOwnerModeAccessListAndAttributes) {
    std::string why;
    if (!pcxkit::test::MountAttributeFileSystem(dir_.string(), &why)) {
        GTEST_SKIP() << why;
    }
    mounted_ = true;
    using namespace pcxkit::test;
    // The owning group may not read it, a named group may: widened to plain mode bits, the
    // owning group could read it.
    const std::string narrow = AclValue(
        {{kAclUserObj, 6}, {kAclGroupObj, 0}, {kAclGroup, 4, 50}, {kAclMask, 4}, {kAclOther, 0}});
    const std::string inherited = AclValue(
        {{kAclUserObj, 7}, {kAclGroupObj, 5}, {kAclGroup, 7, 50}, {kAclMask, 7}, {kAclOther, 5}});
    const std::string sharedWith1234 = SharedWithUser(1234);
    struct Case {
        const char* what;
        const char* out;
        uid_t owner;
        gid_t group;
        mode_t mode;
        std::string acl;  // empty: none
        int runAs;        // -1: root
        bool inPlace;     // the same inode afterwards
    };
    const Case cases[] = {
        {"an access list and attributes of another owner", "out.png", 1234, 100, 0640, narrow, -1,
         false},
        {"a file of another user in a shared folder", "out.png", 4321, 4321, 0666, "", 1234, true},
        {"a file of another user that a named user may write", "out.png", 4321, 4321, 0660,
         sharedWith1234, 1234, true},
        {"no access list in a folder that gives one to new files", "sub/out.png", 0, 0, 0644, "",
         -1, false},
    };
    Write("in.pcx", Picture(3, 2, 5));
    fs::permissions(dir_, fs::perms(0777));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Path("sub"));
        fs::create_directory(Path("sub"));
        fs::permissions(Path("sub"), fs::perms(0777));
        const std::string out = Path(c.out);
        Write(c.out, "the old picture");
        ASSERT_EQ(::chown(out.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(out.c_str(), c.mode), 0);
        ASSERT_TRUE(SetAttribute(out, "user.comment", "scanned in 1991"));
        if (!c.acl.empty()) {
            ASSERT_TRUE(SetAttribute(out, kAccessAcl, c.acl));
        }
        ASSERT_TRUE(SetAttribute(Path("sub"), kDefaultAcl, inherited));
        struct stat before {};
        ASSERT_EQ(::stat(out.c_str(), &before), 0);
        const std::string kept = Keeps(out);
        const Outcome r = Pcx({"topng", "in.pcx", c.out}, c.runAs);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Read(c.out).substr(1, 3), "PNG");
        EXPECT_EQ(Keeps(out), kept);
        struct stat after {};
        ASSERT_EQ(::stat(out.c_str(), &after), 0);
        if (c.inPlace) {
            EXPECT_EQ(after.st_ino, before.st_ino) << "written into in place";
        }
        EXPECT_EQ(Temporaries(), std::vector<std::string>{});
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// Inputs of unknown size, each read up to the input limit, in a batch on every core: together
// they never hold much more than one limit's worth of memory.
TEST_F(FileSafety, ABatchOfEndlessInputsHoldsNoMoreThanTheLimitAtOnce) {
    fs::create_directory(Path("out"));
    std::vector<std::string> args = {"topnm", "-o", "out"};
    for (const char* name : {"a", "b", "c", "d"}) {
        fs::create_symlink("/dev/zero", Path(name));
        args.push_back(name);
    }
    const Outcome r = Pcx(args);
    EXPECT_EQ(r.status, 1);
    for (const char* name : {"a", "b", "c", "d"}) {
        EXPECT_NE(r.err.find("pcx: " + std::string(name) +
                             ": the input is larger than 1 GB, more than pcx reads\n"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_LT(r.peakKb, 1536L * 1024) << "KB at the peak";
    EXPECT_TRUE(fs::is_empty(Path("out")));
}
#endif

// Files that claim far more than they hold: refused before any work by the pixel limit, the
// share of the picture that --salvage needs, and a DCX page table that lists one page again and
// again; the old output stays and nothing temporary is left.
TEST_F(FileSafety, APictureClaimingFarMoreThanItHoldsIsRefusedBeforeAnyWork) {
    // A header claiming 32767 x 32767 pixels and a few bytes of data.
    const Bytes header =
        pcxkit::test::PcxBuilder().Size(32767, 32767).Data(Bytes(15, 0x07)).NoTrailer().File();
    Write("claim.pcx", header);
    Write("small.pcx", Picture(3, 2, 4));
    Bytes repeated = pcxkit::DcxHeader(std::vector<size_t>{Picture(2, 2).size()});
    for (size_t page = 1; page < pcxkit::kDcxMaxPages; ++page) {
        std::copy(repeated.begin() + 4, repeated.begin() + 8, repeated.begin() + 4 + 4 * page);
    }
    const Bytes page = Picture(2, 2);
    repeated.insert(repeated.end(), page.begin(), page.end());
    Write("repeated.dcx", repeated);
    const std::string limit = "--max-pixels=2000000000";
    struct Case {
        std::vector<std::string> args;
        const char* error;  // empty: converted
    };
    const Case cases[] = {
        {{"topnm", "claim.pcx", "out"},
         "pcx: claim.pcx: it is 32767 x 32767 pixels, more than the 67108864 that topnm reads by "
         "default; --max-pixels N raises the limit\n"},
        {{"topng", "--salvage", "claim.pcx", "out"},
         "pcx: claim.pcx: it is 32767 x 32767 pixels, more than the 67108864 that topng reads by "
         "default; --max-pixels N raises the limit\n"},
        {{"topng", "--salvage", limit, "claim.pcx", "out"},
         "pcx: claim.pcx: the picture data end in row 1 of 32767: 0 whole rows and 15 of the "
         "32767 pixels of row 1 are there, 1073676274 pixels are missing; that is less than one "
         "pixel in 1000 of the picture, too little for --salvage to convert\n"},
        {{"topng", "--max-pixels", "5", "small.pcx", "out"},
         "pcx: small.pcx: it is 3 x 2 pixels, more than the 5 that topng was allowed; "
         "--max-pixels N raises the limit\n"},
        {{"topng", "--max-pixels", "6", "small.pcx", "out"}, ""},
        {{"topnm", "--all-pages", "repeated.dcx", "out"},
         "pcx: repeated.dcx: its pages 1 and 2 start at the same place; a DCX file lists each "
         "page once\n"},
        {{"topnm", "--page", "1023", "repeated.dcx", "out"}, ""},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) {
            line += a + " ";
        }
        SCOPED_TRACE(line);
        Write("out", "the old picture");
        const auto before = Snapshot();
        const Outcome r = Pcx(c.args);
        EXPECT_EQ(Temporaries(), std::vector<std::string>{});
        if (*c.error) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, c.error);
            EXPECT_EQ(Snapshot(), before);
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(Read("out"), "the old picture");
        }
    }
}

}  // namespace
