/*
 * Checks the screen size TVgaScreen derives from the BIOS state, its DAC calls, and the palette
 * snapshot it restores from. Init reads the state and saves the whole DAC, and after that a mode
 * set elsewhere is noticed only when the state is read again. Tests of Init, the state or the
 * snapshot create the screen with Make, while others use a bare object, either filling BiosState
 * by hand or calling only methods that go straight to the DAC.
 */
#include "toolkit/video/vga_screen.h"

#include "video_fixture.h"

namespace pcxkit::testing {
namespace {

using VgaScreenTest = VideoTest;

TEST(VgaScreenSize, ComesFromColumnsAndScanLineCode) {
    struct Case {
        uint16_t columns;
        uint8_t scanLineCode;
        int16_t maxX;
        int16_t maxY;
    };
    // MaxX is columns * 8 - 1 in 16 bits: 40 columns give 319, while 2000h * 8 wraps to 0 and
    // gives -1. Codes 0 to 3 stand for 200, 350, 400 and 480 rows.
    const Case cases[] = {
        {40, 0, 319, 199},
        {80, 1, 639, 349},
        {80, 2, 639, 399},
        {80, 3, 639, 479},
        // No other code is defined: the fewest rows keep transfers on any screen.
        {80, 4, 639, 199},
        {80, 0xFF, 639, 199},
        // Word arithmetic wraps as the adapter's does.
        {0, 0, -1, 199},
        {0x2000, 0, -1, 199},
    };
    for (const Case& c : cases) {
        TVgaScreen screen;
        // The state block stores the column count as a word with its low byte first.
        screen.BiosState[kStateColumns] = static_cast<uint8_t>(c.columns & 0xFF);
        screen.BiosState[kStateColumns + 1] = static_cast<uint8_t>(c.columns >> 8);
        screen.BiosState[kStateScanLines] = c.scanLineCode;
        EXPECT_EQ(screen.MaxX(), c.maxX) << c.columns << " columns";
        EXPECT_EQ(screen.MaxY(), c.maxY) << "code " << int(c.scanLineCode);
    }
}

TEST_F(VgaScreenTest, InitAndModeChangedFollowTheBiosMode) {
    SetBiosMode(0x03);
    auto screen = Make<TVgaScreen>();
    ASSERT_TRUE(screen);
    EXPECT_EQ(VgaStatus, vgaOk);
    EXPECT_EQ(screen->VideoMode(), 0x03);
    EXPECT_EQ(screen->Columns(), 80);

    // The mode changes without the screen being told, so its stored state is now out of date until
    // ModeChanged reads it again.
    SetBiosMode(0x13);
    EXPECT_EQ(screen->VideoMode(), 0x03) << "the state is only read on request";
    ASSERT_TRUE(screen->ModeChanged());
    EXPECT_EQ(screen->VideoMode(), 0x13);
    EXPECT_EQ(screen->Columns(), 40);
    EXPECT_EQ(screen->MaxX(), 319);
    EXPECT_EQ(screen->MaxY(), 199);

    SetBiosMode(0x12);
    ASSERT_TRUE(screen->ModeChanged());
    EXPECT_EQ(screen->MaxX(), 639);
    EXPECT_EQ(screen->MaxY(), 479);
}

TEST_F(VgaScreenTest, InitTakesTheSnapshotOfTheWholeDac) {
    LoadPatternIntoDac();
    const auto before = Dac();
    auto screen = Make<TVgaScreen>();
    ASSERT_TRUE(screen);
    EXPECT_EQ(std::vector<uint8_t>(screen->SavedPalette, screen->SavedPalette + 768), before);
}

// The call counts as answered when AL has all bits of 1Bh set: 1Ah lacks bit 0 and fails, FFh
// contains them all and passes.
TEST_F(VgaScreenTest, InitDependsOnTheStateCallSignature) {
    struct Case {
        int al;
        bool made;
    };
    // Only the bits of 1Bh are looked at.
    const Case cases[] = {{0x00, false}, {0x1A, false}, {0x1B, true}, {0xFF, true}};
    for (const Case& c : cases) {
        stateCallAl = c.al;
        // Preset so that the code left by the previous round cannot pass for the result of this
        // one.
        VgaStatus = -1;
        const int32_t freeBefore = dos::MemAvail();
        {
            // The screen dies with this inner scope, so the heap check after it covers the
            // destructor as well as a failed Init.
            auto screen = Make<TVgaScreen>();
            EXPECT_EQ(screen != nullptr, c.made) << "AL = " << c.al;
            EXPECT_EQ(VgaStatus, c.made ? vgaOk : vgaStateFailed) << "AL = " << c.al;
        }
        EXPECT_EQ(dos::MemAvail(), freeBefore) << "AL = " << c.al;
    }
}

// A failed read must not leave a half-changed state: the machine is in mode 12h by then, but the
// screen still reports mode 13h and the size that belongs to it.
TEST_F(VgaScreenTest, AFailedStateReadKeepsTheOldState) {
    SetBiosMode(0x13);
    auto screen = Make<TVgaScreen>();
    ASSERT_TRUE(screen);
    SetBiosMode(0x12);
    stateCallAl = 0;
    EXPECT_FALSE(screen->ReadState());
    EXPECT_EQ(VgaStatus, vgaStateFailed);
    EXPECT_EQ(screen->VideoMode(), 0x13);
    EXPECT_EQ(screen->MaxX(), 319);
}

TEST_F(VgaScreenTest, AnEgaWithoutTheStateCallGivesNoScreen) {
    pc::MachineConfig config;
    config.adapter = host::Adapter::Ega;
    Install(config);
    EXPECT_EQ(Make<TVgaScreen>(), nullptr);
    EXPECT_EQ(VgaStatus, vgaStateFailed);
}

TEST_F(VgaScreenTest, VgaScreenStartupClearsTheStatus) {
    VgaStatus = vgaStateFailed;
    VgaScreenStartup();
    EXPECT_EQ(VgaStatus, vgaOk);
}

TEST_F(VgaScreenTest, SetDacColorPassesTheComponentsInDhChCl) {
    TVgaScreen screen;
    // The last register with the largest value a 6-bit component can hold.
    screen.SetDacColor(255, 63, 63, 63);
    EXPECT_EQ(Entries(Dac(), 255, 1), (std::vector<uint8_t>{63, 63, 63}));
    ClearLog();
    screen.SetDacColor(7, 0x101, 0x22, 0x33);
    const auto calls = CallsWithAx(0x1010);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].in.bx, 7);
    EXPECT_EQ(calls[0].in.dh(), 0x01) << "only the low byte of a component reaches the BIOS";
    EXPECT_EQ(calls[0].in.ch(), 0x22);
    EXPECT_EQ(calls[0].in.cl(), 0x33);
}

TEST_F(VgaScreenTest, ColorBlocksGoToAndComeFromTheNamedRegisters) {
    TVgaScreen screen;
    // Sixteen registers of three components each take 48 bytes, starting at DAC register 48.
    screen.SetColorBlock(48, 16, BlueMagentaScale);
    const auto dac = Dac();
    EXPECT_EQ(Entries(dac, 48, 16), std::vector<uint8_t>(BlueMagentaScale, BlueMagentaScale + 48));

    uint8_t back[48] = {};
    screen.ReadColorBlock(48, 16, back);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 48), Entries(dac, 48, 16));

    screen.SetDefault16Palette();
    EXPECT_EQ(Entries(Dac(), 0, 16), std::vector<uint8_t>(Default16Palette, Default16Palette + 48));
}

TEST_F(VgaScreenTest, SumToGrayCutsTheCountAtTheEndOfTheDac) {
    struct Case {
        int16_t first;
        int16_t count;
        uint16_t cx;
    };
    // 200 + 100 passes the 256 registers, so CX becomes 256 - 200 = 56. A run that ends exactly at
    // 256 keeps its count.
    const Case cases[] = {{200, 100, 56},
                          {0, 256, 256},
                          {10, 5, 5},
                          {255, 1, 1},
                          // Added in full width: a huge count is still cut, not wrapped.
                          {200, 32767, 56}};
    TVgaScreen screen;
    for (const Case& c : cases) {
        ClearLog();
        screen.SumToGray(c.first, c.count);
        const auto calls = CallsWithAx(0x101B);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].in.bx, static_cast<uint16_t>(c.first));
        EXPECT_EQ(calls[0].in.cx, c.cx) << c.first << " + " << c.count;
    }
}

TEST_F(VgaScreenTest, SumToGrayTurnsTheRunGray) {
    LoadPatternIntoDac();
    const auto before = Dac();
    TVgaScreen screen;
    screen.SumToGray(200, 100);
    const auto after = Dac();
    for (int r = 0; r < 256; ++r) {
        if (r < 200) {
            EXPECT_EQ(Entries(after, r, 1), Entries(before, r, 1)) << "register " << r;
        } else {
            // A register is gray when its three components are equal, so the check does not depend
            // on how the sum is weighted.
            EXPECT_EQ(after[r * 3], after[r * 3 + 1]) << "register " << r;
            EXPECT_EQ(after[r * 3], after[r * 3 + 2]) << "register " << r;
        }
    }
}

TEST_F(VgaScreenTest, RestorePaletteBringsBackOnlyTheRunInsideTheDac) {
    struct Case {
        int16_t first;
        int16_t count;
        int restoredFirst;
        int restoredCount;
    };
    // A negative start restores nothing at all, even where the run would reach register 0, as with
    // -1 and 10. A run that passes the end is shortened instead: 250 and 16 leave 6 registers.
    const Case cases[] = {
        {-1, 10, 0, 0}, {256, 1, 0, 0},   {250, 16, 250, 6},    {0, 0, 0, 0},      {5, -3, 0, 0},
        {10, 3, 10, 3}, {0, 256, 0, 256}, {255, 32767, 255, 1}, {-32768, 5, 0, 0},
    };
    LoadPatternIntoDac();
    auto screen = Make<TVgaScreen>();
    ASSERT_TRUE(screen);
    const auto saved = Dac();
    for (const Case& c : cases) {
        uint8_t white[768];
        // No colour of the loaded pattern is full white, so a register that was restored can be
        // told from one that was not.
        std::memset(white, 63, sizeof white);
        screen->SetColorBlock(0, 256, white);
        // Cleared after the white block is loaded, so the count of 1012h calls below covers
        // RestorePalette alone.
        ClearLog();
        screen->RestorePalette(c.first, c.count);
        const auto dac = Dac();
        for (int r = 0; r < 256; ++r) {
            const bool restored = r >= c.restoredFirst && r < c.restoredFirst + c.restoredCount;
            EXPECT_EQ(Entries(dac, r, 1),
                      (restored ? Entries(saved, r, 1) : std::vector<uint8_t>{63, 63, 63}))
                << "RestorePalette(" << c.first << ", " << c.count << ") register " << r;
        }
        // An empty run must not reach the BIOS at all, while any other run goes out as a single
        // block.
        EXPECT_EQ(CallsWithAx(0x1012).size(), c.restoredCount > 0 ? 1u : 0u);
    }
}

TEST_F(VgaScreenTest, RestorePaletteReturnsToTheLatestSnapshot) {
    auto screen = Make<TVgaScreen>();
    ASSERT_TRUE(screen);
    screen->SetColorBlock(16, 16, RedYellowScale);
    // Replaces the snapshot Init took, so the restore below brings back the red and yellow scale
    // and not the colours from startup.
    screen->SaveDefaultPalette();
    screen->SetColorBlock(16, 16, GreenCyanScale);
    screen->RestorePalette(16, 16);
    EXPECT_EQ(Entries(Dac(), 16, 16), std::vector<uint8_t>(RedYellowScale, RedYellowScale + 48));
}

// The graphics registers of an EGA cannot be read back, so a bit mask that returns what was
// written marks a VGA.
TEST_F(VgaScreenTest, IsVgaNeedsAReadableBitMask) {
    struct Case {
        host::Adapter adapter;
        bool vga;
    };
    const Case cases[] = {
        {host::Adapter::Ega, false}, {host::Adapter::Vga, true}, {host::Adapter::Vesa, true}};
    for (const Case& c : cases) {
        pc::MachineConfig config;
        config.adapter = c.adapter;
        Install(config);
        EXPECT_EQ(IsVga(), c.vga);
        // The probe has to leave the mask at FFh on every adapter here, or later planar writes
        // would change only some of the bits.
        EXPECT_EQ(Machine().GraphicsReg(8), 0xFF);
    }
}

}  // namespace
}  // namespace pcxkit::testing
