/*
 * Checks that FadeOut and FadeIn end on the right colours, stay inside their run of DAC registers,
 * take a fixed number of retraces and use the BIOS only for their first read. Where colours
 * matter, a test loads a pattern without a black register, fades a run, and compares copies of the
 * DAC from before and after.
 */
#include "toolkit/video/vga_screen.h"

#include "video_fixture.h"

namespace pcxkit::testing {
namespace {

using FadeTest = VideoTest;

TEST_F(FadeTest, FadingOutAndBackInRestoresEveryRegister) {
    LoadPatternIntoDac();
    auto screen = Make<TVgaScreen>();
    ASSERT_TRUE(screen);
    TPalette before = {};
    screen->ReadColorBlock(0, 256, before);

    FadeOut(0, 256);
    EXPECT_EQ(Dac(), std::vector<uint8_t>(768, 0));
    FadeIn(0, 256, before);
    EXPECT_EQ(Dac(), std::vector<uint8_t>(before, before + 768));
}

TEST_F(FadeTest, FadeOutTouchesOnlyItsRun) {
    LoadPatternIntoDac();
    const auto before = Dac();
    FadeOut(16, 16);
    const auto after = Dac();
    EXPECT_EQ(Entries(after, 0, 16), Entries(before, 0, 16));
    EXPECT_EQ(Entries(after, 16, 16), std::vector<uint8_t>(48, 0));
    EXPECT_EQ(Entries(after, 32, 224), Entries(before, 32, 224));
}

TEST_F(FadeTest, FadeInReachesTheTargetOfItsRunOnly) {
    LoadPatternIntoDac();
    const auto before = Dac();
    TPalette target;
    for (size_t i = 0; i < sizeof target; ++i) {
        target[i] = static_cast<uint8_t>(i % 64);
    }
    // The target describes the whole DAC and is indexed by register, not from the start of the
    // run: register 16 takes its colour from byte 16 * 3 = 48.
    FadeIn(16, 16, target);
    const auto after = Dac();
    EXPECT_EQ(Entries(after, 0, 16), Entries(before, 0, 16));
    EXPECT_EQ(Entries(after, 16, 16), std::vector<uint8_t>(target + 48, target + 96));
    EXPECT_EQ(Entries(after, 32, 224), Entries(before, 32, 224));
}

// The machine's clock moves one frame per retrace (70 a second), so the frames a fade spans
// count the retraces it waited for.
TEST_F(FadeTest, EachFadeTakesSixtyFourRetraces) {
    constexpr uint64_t kFrameMicros = 1000000 / 70;
    TPalette target = {};
    const uint64_t start = Machine().Micros();
    FadeOut(16, 16);
    const uint64_t middle = Machine().Micros();
    FadeIn(16, 16, target);
    const uint64_t end = Machine().Micros();
    // Dividing each time before subtracting counts the frame boundaries crossed, so it does not
    // matter where within a frame a fade starts or ends.
    EXPECT_EQ(middle / kFrameMicros - start / kFrameMicros, 64u);
    EXPECT_EQ(end / kFrameMicros - middle / kFrameMicros, 64u);
}

TEST_F(FadeTest, OnlyTheFirstReadGoesThroughTheBios) {
    FadeOut(0, 256);
    TPalette target = {};
    FadeIn(0, 256, target);
    const auto& log = Machine().CallLog();
    // One entry for each fade: its steps write the DAC without a BIOS call.
    ASSERT_EQ(log.size(), 2u);
    for (const pc::BiosCall& call : log) {
        EXPECT_EQ(call.in.ax, 0x1017);
        EXPECT_EQ(call.in.bx, 0);
        EXPECT_EQ(call.in.cx, 256);
    }
}

TEST_F(FadeTest, ARunPastTheDacIsCutToIt) {
    struct Case {
        int16_t first;
        int16_t count;
        int fadedFirst;
        int fadedCount;
    };
    // 250 + 16 passes 256, so 6 registers remain. A run of 10 from -5 keeps registers 0 to 4. 255
    // + 32767 would not fit in 16 bits, yet still leaves register 255.
    const Case cases[] = {
        {250, 16, 250, 6}, {-5, 10, 0, 5}, {0, -1, 0, 0}, {300, 4, 0, 0}, {255, 32767, 255, 1}};
    for (const Case& c : cases) {
        LoadPatternIntoDac();
        const auto before = Dac();
        FadeOut(c.first, c.count);
        const auto after = Dac();
        for (int r = 0; r < 256; ++r) {
            const bool faded = r >= c.fadedFirst && r < c.fadedFirst + c.fadedCount;
            EXPECT_EQ(Entries(after, r, 1),
                      (faded ? std::vector<uint8_t>{0, 0, 0} : Entries(before, r, 1)))
                << "FadeOut(" << c.first << ", " << c.count << ") register " << r;
        }
        TPalette target;
        // 40 differs from the black that FadeOut left, so a register FadeIn missed would show.
        std::memset(target, 40, sizeof target);
        FadeIn(c.first, c.count, target);
        const auto back = Dac();
        for (int r = c.fadedFirst; r < c.fadedFirst + c.fadedCount; ++r) {
            EXPECT_EQ(Entries(back, r, 1), (std::vector<uint8_t>{40, 40, 40}));
        }
    }
}

}  // namespace
}  // namespace pcxkit::testing
