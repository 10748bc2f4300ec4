// A small program drawn through each setup unit, run as the DOS programs run, headless: the
// screenshot taken at its key wait shows the bars, frames and texts where the program put them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/graph/graph.h"
#include "platform/host/input.h"
#include "platform/host/presenter.h"
#include "platform/host/settings.h"
#include "platform/pc/pc.h"
#include "toolkit/setup/setup_bgi256.h"
#include "toolkit/setup/setup_egavga.h"

namespace {

using namespace pcxkit;

// One setup unit on one adapter, with the picture size the shot must have. A mode of 0 keeps the
// mode that the setup itself entered.
struct ShotCase {
    std::string name;
    host::Adapter adapter;
    bool egaVga;
    int16_t mode;  // BGI256 mode to switch to after setup
    int width, height;
};

// GoogleTest appends this to the test's name, so the names may hold just letters, digits and
// underscores.
std::string Name(const ::testing::TestParamInfo<ShotCase>& info) { return info.param.name; }
// Lets GoogleTest print a failing parameter by its name instead of as raw bytes.
void PrintTo(const ShotCase& c, std::ostream* os) { *os << c.name; }

// Each case gets its own machine, library state and directory. The scripted key ends the program's
// wait, and the presenter puts the shot into the directory, where the test body reads it back.
class ScreenshotTest : public ::testing::TestWithParam<ShotCase> {
protected:
    void SetUp() override {
        // The case name and the process id keep test processes that run side by side out of each
        // other's directories.
        dir_ = std::filesystem::temp_directory_path() /
               ("pcxkit_setup_shots_" + GetParam().name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        host::Settings settings;
        settings.display = host::Display::Headless;
        settings.adapter = GetParam().adapter;
        settings.shotsDir = dir_.string();
        host::OverrideSettings(settings);
        graph::ResetLibrary();
        dos::ResetHeap(settings.heap);
        pc::MachineConfig config;
        config.adapter = GetParam().adapter;
        config.fastTime = true;
        pc::InstallMachine(std::make_unique<pc::Machine>(config));
        std::string error;
        // The script holds a single Enter, the key the program's loop waits for.
        auto script = host::ParseKeyScript("enter", &error);
        ASSERT_TRUE(script.has_value()) << error;
        pc::TheMachine().AttachPresenter(
            host::CreateHeadlessPresenter(*script, true, dir_.string()));
        // Registers the small font, so it comes after the library has been reset.
        bgi256::StartUp();
        // ColorBase is global and a successful InitBgi256 leaves it at 240, which the next case
        // would otherwise inherit.
        ColorBase = 0;
    }
    void TearDown() override {
        graph::ResetLibrary();
        pc::InstallMachine(nullptr);
        std::filesystem::remove_all(dir_);
    }

    std::filesystem::path dir_;
};

// Port 3C8h selects the DAC entry, and three writes to 3C9h then fill its red, green and blue in
// that order, each from 0 to 63.
void SetDac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    auto& m = pc::TheMachine();
    m.Out(0x3C8, index);
    m.Out(0x3C9, r);
    m.Out(0x3C9, g);
    m.Out(0x3C9, b);
}

// A frame holds three bytes a pixel. The coordinates are not checked, so callers must stay inside
// the frame.
bool Is(const host::Frame& frame, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    const uint8_t* p = frame.Row(y) + 3 * x;
    return p[0] == r && p[1] == g && p[2] == b;
}

TEST_P(ScreenshotTest, ShotShowsWhatTheProgramDrew) {
    const auto& c = GetParam();
    const int code = dos::RunProgram([&] {
        const bool ready = c.egaVga ? InitEgaVga() : InitBgi256();
        // A failed ASSERT leaves the lambda and not the test, so the checks after RunProgram still
        // run.
        ASSERT_TRUE(ready);
        if (c.mode != 0) {
            graph::SetGraphMode(c.mode);
        }
        // After InitBgi256 ColorBase is 240, so white is entry 255; after InitEgaVga it is 0 and
        // white is entry 15.
        const uint8_t white = static_cast<uint8_t>(ColorBase + 15);
        const uint8_t red = static_cast<uint8_t>(ColorBase + 4);
        SetDac(white, 63, 63, 63);
        SetDac(red, 63, 0, 0);
        SetDac(0, 0, 0, 0);
        graph::SetFillStyle(graph::SolidFill, red);
        graph::Bar(20, 90, 299, 120);
        graph::SetColor(white);
        graph::Rectangle(-10, 130, 40, 150);  // its left edge lies off the screen
        graph::SetTextStyle(graph::SmallFont, graph::HorizDir, 4);
        graph::OutTextXY(10, 15, "PCX file: COLOR256.PCX not found.");
        graph::SetTextStyle(graph::DefaultFont, graph::HorizDir, 1);
        graph::OutTextXY(10, 40, "VESA mode");
        // The program stays here with its picture complete until the scripted key arrives.
        while (!dos::KeyPressed()) {
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(pc::TheMachine().VideoMode(), 0x03);  // the exit procedure closed graphics

    host::Frame shot;
    std::string error;
    ASSERT_TRUE(host::ReadPng((dir_ / "001.png").string(), shot, &error)) << error;
    // The sizes are asserted because the pixel checks below index straight into the frame.
    ASSERT_EQ(shot.width, c.width);
    ASSERT_EQ(shot.height, c.height);
    // The bar, corners included, and black around it.
    EXPECT_TRUE(Is(shot, 20, 90, 255, 0, 0));
    // Bar includes its end coordinates. A DAC value of 63 appears as 255 in the shot, the full
    // 8-bit range.
    EXPECT_TRUE(Is(shot, 299, 120, 255, 0, 0));
    EXPECT_TRUE(Is(shot, 19, 90, 0, 0, 0));
    EXPECT_TRUE(Is(shot, 300, 120, 0, 0, 0));
    EXPECT_TRUE(Is(shot, 20, 121, 0, 0, 0));
    // The frame: one pixel wide, clipped on the left.
    EXPECT_TRUE(Is(shot, 0, 130, 255, 255, 255));
    EXPECT_TRUE(Is(shot, 40, 140, 255, 255, 255));
    EXPECT_TRUE(Is(shot, 39, 140, 0, 0, 0));
    // The left edge at -10 is dropped and not moved to column 0, so this pixel between the top and
    // bottom lines is black.
    EXPECT_TRUE(Is(shot, 0, 140, 0, 0, 0));
    EXPECT_TRUE(Is(shot, 0, 150, 255, 255, 255));
    // The texts start where asked: the small font's "P" stem at x 10 from y 15; the default
    // font's line within its 8 x 8 cells from (10, 40).
    EXPECT_TRUE(Is(shot, 10, 15, 255, 255, 255));
    // The stem reaches from row 15 to row 23, and column 9 beside it is black.
    EXPECT_TRUE(Is(shot, 10, 23, 255, 255, 255));
    EXPECT_TRUE(Is(shot, 9, 15, 0, 0, 0));
    int lit = 0;
    // The nine characters fill columns 10 to 81 and rows 40 to 47. The scan goes a little further
    // on each side, so a text drawn a pixel off is noticed.
    for (int y = 38; y < 50; ++y) {
        for (int x = 8; x < 90; ++x) {
            if (Is(shot, x, y, 255, 255, 255)) {
                ++lit;
                EXPECT_TRUE(x >= 10 && x < 10 + 9 * 8 && y >= 40 && y < 48) << x << ", " << y;
            }
        }
    }
    // Without a lower limit a missing text would pass, since the loop checks lit pixels alone.
    EXPECT_GT(lit, 20);
}

// The drawing ends at column 299 and row 150, so the same coordinates fit all three sizes, down to
// 320 x 200.
INSTANTIATE_TEST_SUITE_P(
    Setups, ScreenshotTest,
    ::testing::Values(ShotCase{"Bgi256Mode13h", host::Adapter::Vga, false, 0, 320, 200},
                      ShotCase{"EgaVgaMode12h", host::Adapter::Vga, true, 0, 640, 480},
                      ShotCase{"Bgi256Vbe105h", host::Adapter::Vesa, false, 4, 1024, 768}),
    Name);

}  // namespace
