/*
 * Drives the headless presenter with key scripts and checks the events, screenshots and exit
 * statuses that come out. CountingScreen supplies the render callback and paints its call number
 * into a pixel, so a PNG read back tells which render made it. The usual cycle is WaitForInput,
 * which takes a shot if a directory was given and queues one step, then Drain, which empties the
 * queue so that the next wait counts. Cases that end the process run in a death test's child. The
 * last fixture names a video driver that does not exist, to tell an unset display from a window
 * that was asked for.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/host/presenter.h"

namespace {

namespace fs = std::filesystem;

// A screen whose only pixel tells which render produced it.
struct CountingScreen {
    int renders = 0;
    host::RenderFn Fn() {
        // The lambda holds a pointer to this object, so the screen must outlive the function it
        // hands out.
        return [this](host::Frame& f) {
            ++renders;
            f.Resize(4, 2);
            f.Row(0)[0] = static_cast<uint8_t>(renders);
        };
    }
};

std::vector<host::InputEvent> Drain(host::Presenter& p) {
    std::vector<host::InputEvent> got;
    host::InputEvent e;
    // The queue has to be emptied fully: a wait with events still queued returns without a picture
    // or a new step.
    while (p.PollEvent(e)) {
        got.push_back(e);
    }
    return got;
}

int FirstPixel(const fs::path& path) {
    host::Frame f;
    std::string error;
    EXPECT_TRUE(host::ReadPng(path.string(), f, &error)) << error;
    // -1 lies outside the range of a byte, so an empty frame can never match an expected render
    // number.
    return f.rgb.empty() ? -1 : f.rgb[0];
}

class HeadlessPresenter : public testing::Test {
protected:
    void SetUp() override {
        // The path depends on nothing but the temporary directory and the test name, so tests run
        // side by side stay apart, and a death test's child works in the same directory as its
        // parent.
        dir_ = fs::path(testing::TempDir()) /
               ("host_shots_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Pictures left by an interrupted run would otherwise satisfy the exists checks.
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(HeadlessPresenter, EachWaitShootsThenDeliversTheNextStep) {
    auto script = host::ParseKeyScript("a \"xy\"", nullptr);
    ASSERT_TRUE(script);
    // Neither level exists yet, so the presenter has to create the parents too.
    fs::path shots = dir_ / "nested" / "shots";
    auto p = host::CreateHeadlessPresenter(*script, true, shots.string());
    CountingScreen screen;
    EXPECT_TRUE(p->Headless());
    EXPECT_FALSE(p->QuitRequested());

    host::InputEvent e;
    // Script steps are not queued on creation; the first wait brings the first one.
    EXPECT_FALSE(p->PollEvent(e));
    p->Refresh(screen.Fn());
    EXPECT_EQ(screen.renders, 0);  // headless never renders unless it takes a picture

    p->WaitForInput(screen.Fn());
    EXPECT_TRUE(fs::exists(shots / "001.png"));
    auto first = Drain(*p);
    // One press is a KeyDown and a KeyUp, so 'a' gives two events and the text "xy" gives four,
    // with its KeyDowns at 0 and 2.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].ch, 'a');

    p->WaitForInput(screen.Fn());
    // A wait while input is still queued is already answered: no picture, no step.
    p->WaitForInput(screen.Fn());
    EXPECT_FALSE(fs::exists(shots / "003.png"));
    auto second = Drain(*p);
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second[0].ch, 'x');
    EXPECT_EQ(second[2].ch, 'y');

    // The end picture is the third render. Had the wait with queued input rendered as well,
    // exit.png would show 4.
    p->ProgramEnded(screen.Fn());
    EXPECT_EQ(FirstPixel(shots / "001.png"), 1);
    EXPECT_EQ(FirstPixel(shots / "002.png"), 2);
    EXPECT_EQ(FirstPixel(shots / "exit.png"), 3);
    // Counting the entries also catches stray files under names not checked above.
    EXPECT_EQ(std::distance(fs::directory_iterator(shots), fs::directory_iterator()), 3);
}

TEST_F(HeadlessPresenter, WithoutAScriptEveryWaitIsAnEnterPress) {
    // The flag tells "no script" from an empty script: with false each wait gives Enter, with true
    // an empty script is already used up at the first wait.
    auto p = host::CreateHeadlessPresenter({}, false, "");
    CountingScreen screen;
    for (int i = 0; i < 3; ++i) {
        p->WaitForInput(screen.Fn());
        auto got = Drain(*p);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].type, host::InputEvent::Type::KeyDown);
        EXPECT_EQ(got[0].key, host::Key::Enter);
        EXPECT_EQ(got[1].type, host::InputEvent::Type::KeyUp);
    }
    p->ProgramEnded(screen.Fn());
    EXPECT_EQ(screen.renders, 0);  // no shots directory: nothing to picture
}

TEST_F(HeadlessPresenter, UsedUpScriptStopsWithStatus3AfterTheLastShot) {
    // This style starts the test program afresh for the child, which runs the test again from
    // SetUp up to the EXPECT_EXIT statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fs::path shots = dir_;
    // The first wait takes 001.png and queues Enter. After the drain, the second wait takes
    // 002.png, finds no step left and exits, so ProgramEnded is never reached and exit.png is not
    // written.
    EXPECT_EXIT(
        {
            auto p = host::CreateHeadlessPresenter(*host::ParseKeyScript("enter", nullptr), true,
                                                   shots.string());
            CountingScreen screen;
            p->WaitForInput(screen.Fn());
            Drain(*p);
            p->WaitForInput(screen.Fn());
        },
        testing::ExitedWithCode(3), "^key script exhausted\n$");
    // The child exits inside the wait and never gets to TearDown, so its pictures are still there
    // for the parent.
    EXPECT_TRUE(fs::exists(shots / "001.png"));
    EXPECT_TRUE(fs::exists(shots / "002.png"));
    EXPECT_FALSE(fs::exists(shots / "exit.png"));
}

TEST_F(HeadlessPresenter, EmptyScriptStopsAtTheFirstWait) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An empty directory string means no pictures, so the null render function is not called.
    EXPECT_EXIT(
        {
            auto p = host::CreateHeadlessPresenter({}, true, "");
            p->WaitForInput(nullptr);
        },
        testing::ExitedWithCode(3), "key script exhausted");
}

TEST_F(HeadlessPresenter, UnwritableShotsDirectoryStopsWithAMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fs::create_directories(dir_);
    // A plain file in the place of a parent directory makes creation fail whatever rights the user
    // running the test has.
    fs::path blocker = dir_ / "file";
    {
        std::FILE* f = std::fopen(blocker.c_str(), "w");
        ASSERT_TRUE(f);
        std::fclose(f);
    }
    // Creation and the first wait both stand inside the statement, so it does not matter which of
    // them stops the program. Status 2 sets this apart from the 3 of a used-up script.
    EXPECT_EXIT(
        {
            auto p = host::CreateHeadlessPresenter({}, false, (blocker / "shots").string());
            CountingScreen screen;
            p->WaitForInput(screen.Fn());
        },
        testing::ExitedWithCode(2), "Cannot create the screenshot directory");
}

TEST(Presenter, HeadlessSettingsGiveAHeadlessPresenterWithTheScript) {
    host::Settings s;
    s.display = host::Display::Headless;
    s.keys = "esc";
    auto p = host::CreatePresenter(s, "test");
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->Headless());
    p->WaitForInput(nullptr);
    host::InputEvent e;
    ASSERT_TRUE(p->PollEvent(e));
    EXPECT_EQ(e.key, host::Key::Esc);
}

TEST(Presenter, FastTimeFollowsTheSpeedOrTheDisplay) {
    host::Settings s;
    // With the speed left unset the second argument decides; Real and Fast override it in either
    // direction.
    EXPECT_TRUE(host::FastTime(s, true));
    EXPECT_FALSE(host::FastTime(s, false));
    s.speed = host::Speed::Real;
    EXPECT_FALSE(host::FastTime(s, true));
    s.speed = host::Speed::Fast;
    EXPECT_TRUE(host::FastTime(s, false));
}

TEST(Presenter, MonotonicTimeAdvancesAcrossASleep) {
    uint64_t before = host::MonotonicMicros();
    host::SleepMicros(2000);
    // A sleep may overrun by any amount on a busy machine, so only the lower bound is checked.
    EXPECT_GE(host::MonotonicMicros() - before, 2000u);
}

}  // namespace

namespace {

// With no video driver that can start, an asked-for window is an error and an unasked one
// quietly becomes headless.
class NoDisplay : public testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("SDL_VIDEODRIVER");
        // The value is copied because setenv may invalidate the pointer from getenv. The optional
        // keeps an unset variable apart from one set to an empty string, so TearDown can restore
        // either.
        saved_ = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    }
    void TearDown() override {
        if (saved_) {
            setenv("SDL_VIDEODRIVER", saved_->c_str(), 1);
        } else {
            unsetenv("SDL_VIDEODRIVER");
        }
    }
    std::optional<std::string> saved_;
};

TEST_F(NoDisplay, UnsetDisplayFallsBackToHeadlessSilently) {
    host::Settings s;
    // Capturing starts before the presenter is made, so a complaint from the failed window attempt
    // would be seen.
    testing::internal::CaptureStderr();
    auto p = host::CreatePresenter(s, "test");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->Headless());
}

TEST_F(NoDisplay, AskedForWindowStopsWithStatus2) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    host::Settings s;
    s.display = host::Display::Window;
    EXPECT_EXIT(host::CreatePresenter(s, "test"), testing::ExitedWithCode(2),
                "^PCXKIT_DISPLAY: a window was asked for but cannot be opened: ");
}

}  // namespace
