// A window's place kept between runs: where it is kept, what is read back, how it is written.
#include "platform/host/window_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// Stands in for the environment: a name missing from env gives nullptr. The returned pointers
// belong to env, which must live until WindowStatePath is done.
std::string PathFor(const std::string& title, const std::map<std::string, std::string>& env) {
    return host::WindowStatePath(title, [&env](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    });
}

TEST(WindowState, IsKeptPerProgramInTheStateFolder) {
    struct Case {
        const char* what;
        std::string title;
        std::map<std::string, std::string> env;
        std::string want;
    };
    // The title is put in lower case, and each character that could matter in a path becomes one
    // underscore: the six of "../../" give six underscores, then "etc", "_", "x", "_", "y". With
    // no usable folder the path is empty, which SaveWindowState refuses further down.
    const Case cases[] = {
        {"XDG_STATE_HOME",
         "VGASHOW",
         {{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}},
         "/s/pcxkit/vgashow.window"},
        {"HOME alone",
         "Lookit",
         {{"HOME", "/home/ann"}},
         "/home/ann/.local/state/pcxkit/lookit.window"},
        {"a relative XDG_STATE_HOME is ignored",
         "Lookit",
         {{"XDG_STATE_HOME", "state"}, {"HOME", "/h"}},
         "/h/.local/state/pcxkit/lookit.window"},
        {"no folder at all", "Lookit", {{"XDG_STATE_HOME", ""}}, ""},
        {"a title that could climb out",
         "../../etc/x y",
         {{"HOME", "/h"}},
         "/h/.local/state/pcxkit/______etc_x_y.window"},
        {"no title", "", {{"HOME", "/h"}}, "/h/.local/state/pcxkit/window.window"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathFor(c.title, c.env), c.want) << c.what;
    }
}

// Gives each test a folder of its own, named after the test and the process so that parallel runs
// do not meet. SetUp only clears it; the folder comes into being through Write or the first
// SaveWindowState.
class WindowStateFile : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(testing::TempDir()) /
               ("window_state_test_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(getpid()));
        fs::remove_all(dir_);
        path_ = (dir_ / "pcxkit" / "lookit.window").string();
    }
    void TearDown() override {
        chmod(dir_.c_str(), 0700);
        fs::remove_all(dir_);
    }
    void Write(const std::string& text) {
        fs::create_directories(fs::path(path_).parent_path());
        // Binary mode keeps line ends as written, which the "\r\n" case depends on. The stream
        // closes with the statement, so the text is complete before it is loaded.
        std::ofstream(path_, std::ios::binary) << text;
    }
    fs::path dir_;
    std::string path_;
};

TEST_F(WindowStateFile, WhatIsSavedIsReadBackAndReplacedWhole) {
    EXPECT_FALSE(host::LoadWindowState(path_)) << "nothing kept yet";
    ASSERT_TRUE(host::SaveWindowState(path_, {-20, 40, 1000, 750}));
    // This state has fewer digits than the first, so remains of the earlier text would show if the
    // file were not replaced whole.
    ASSERT_TRUE(host::SaveWindowState(path_, {10, 20, 640, 480}));
    const auto got = host::LoadWindowState(path_);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->x, 10);
    EXPECT_EQ(got->y, 20);
    EXPECT_EQ(got->w, 640);
    EXPECT_EQ(got->h, 480);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(path_).parent_path())) {
        EXPECT_EQ(entry.path().filename(), "lookit.window") << "a temporary was left";
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// The cases vary the line "10 20 640 480" and its end. Separators, signs, line end, sizes and
// number lengths are all strict: even a 10 padded with many zeros is refused.
TEST_F(WindowStateFile, AnythingElseInTheFileIsIgnored) {
    const char* contents[] = {
        "",
        "10 20 640\n",
        "10 20 640 480",  // no end of line: cut short
        "10 20 640 480\nmore\n",
        "a b c d\n",
        "10 20 0 480\n",
        "10 20 640 -480\n",
        "10 20 99999999999999999999 480\n",
        "10 20 640 480 7\n",
        "10  20 640 480\n",
        "+10 20 640 480\n",
        " 10 20 640 480\n",
        "10 20 640 480 \n",
        "10 20 640 480\r\n",
        "1000000 20 640 480\n",
        "00000000000000000000000000000000000000000000000000000000000000000010 20 640 480\n",
    };
    for (const char* text : contents) {
        Write(text);
        EXPECT_FALSE(host::LoadWindowState(path_)) << "'" << text << "'";
    }
}

TEST_F(WindowStateFile, AStateThatCannotBeWrittenLeavesTheEarlierOne) {
    ASSERT_TRUE(host::SaveWindowState(path_, {1, 2, 300, 200}));
    const fs::path folder = fs::path(path_).parent_path();
    chmod(folder.c_str(), 0500);
    // A user such as root can write despite mode 0500, and the save below would then succeed. The
    // mode is put back first because GTEST_SKIP leaves the test at once.
    if (access(folder.c_str(), W_OK) == 0) {
        chmod(folder.c_str(), 0700);
        GTEST_SKIP() << "running with rights that ignore permissions";
    }
    // Mode 0500 stops files being created or renamed in the folder, but does not by itself stop
    // writing to one already there. The refusal thus depends on the new state going through a new
    // file.
    EXPECT_FALSE(host::SaveWindowState(path_, {5, 5, 500, 500}));
    // Restored here because TearDown opens up only dir_, and remove_all cannot empty a folder
    // without write permission.
    chmod(folder.c_str(), 0700);
    const auto got = host::LoadWindowState(path_);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->w, 300);
    // A folder that is a file: nowhere to keep it, and no crash.
    EXPECT_FALSE(host::SaveWindowState((fs::path(path_) / "below.window").string(), {0, 0, 1, 1}));
    EXPECT_FALSE(host::SaveWindowState("", {0, 0, 1, 1}));
}

}  // namespace
