// A program's-eye run of the machine, headless: what it draws is what the screenshot shows.
#include <filesystem>
#include <numeric>
#include <string>

#include "pc_fixture.h"
#include "platform/host/input.h"

namespace pc::testing {
namespace {

// Empties the directory first, so a picture left by an earlier run cannot satisfy a check.
std::filesystem::path FreshDir(const std::string& name) {
    const auto dir = std::filesystem::path(PCXKIT_BINARY_DIR) / "test_pc_output" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(Headless, TheScreenshotAtAKeyWaitShowsTheColoursDrawn) {
    const auto dir = FreshDir("mode13_colours");
    std::string error;
    auto script = host::ParseKeyScript("enter", &error);
    ASSERT_TRUE(script) << error;
    Machine m(MachineConfig{});
    m.AttachPresenter(host::CreateHeadlessPresenter(*script, true, dir.string()));

    SetMode(m, 0x13);
    // 256 colours: column x of every row in colour x * 256 / 320, as a program fills the screen.
    std::vector<uint8_t> row(320);
    for (int x = 0; x < 320; ++x) {
        // 320 columns share 256 colours, so some neighbours are equal: x 0 and 1 both give 0, x 5
        // gives 4 and x 319 gives 255.
        row[x] = static_cast<uint8_t>(x * 256 / 320);
    }
    for (uint16_t y = 0; y < 200; ++y) {
        // The last row starts at 199 * 320 = 63680 and ends before 64000, so the whole screen fits
        // in one 64 KB segment.
        m.WriteBlock(kVideoSegment, y * 320, row.data(), 320);
    }
    ASSERT_TRUE(m.KeyPressed());
    // The scripted Enter arrives as scan code 1Ch in the high byte and character 0Dh in the low
    // byte. This key wait is also what produces 001.png.
    EXPECT_EQ(m.ReadKey(), 0x1C0D);

    host::Frame shot;
    ASSERT_TRUE(host::ReadPng((dir / "001.png").string(), shot, &error)) << error;
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 200);
    const uint8_t* dac = m.Dac();
    for (int y : {0, 123, 199}) {
        for (int x = 0; x < 320; ++x) {
            const uint8_t index = row[x];
            const uint8_t* px = shot.Row(y) + x * 3;
            for (int c = 0; c < 3; ++c) {
                const uint8_t v = dac[index * 3 + c];
                // DAC values have six bits. Repeating the top two bits at the bottom stretches
                // them to the full eight: 63 gives 252 | 3 = 255, and 42 gives 168 | 2 = 170.
                ASSERT_EQ(px[c], (v << 2) | (v >> 4)) << "x " << x << " y " << y;
            }
        }
    }
    m.ProgramEnded();
    EXPECT_TRUE(std::filesystem::exists(dir / "exit.png"));
}

TEST(Headless, AVesaRowAcrossABankBoundaryLandsWhereItShould) {
    Machine m(MachineConfig{});
    SetVbeMode(m, 0x101);
    // Row 102 of 640 x 480 starts at 65280: 256 bytes at FF00h in bank 0, 384 at 0 in bank 1.
    std::vector<uint8_t> row(640);
    std::iota(row.begin(), row.end(), 0);  // pixel x in colour x mod 256
    SetBank(m, 0, 0);
    m.WriteBlock(kVideoSegment, 0xFF00, row.data(), 256);
    // The same segment now shows the next 64 KB, so the rest of the row continues at offset 0.
    SetBank(m, 0, 1);
    m.WriteBlock(kVideoSegment, 0x0000, row.data() + 256, 384);

    host::Frame f;
    m.Render(f);
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 480);
    const uint8_t* dac = m.Dac();
    for (int x = 0; x < 640; ++x) {
        const uint8_t index = static_cast<uint8_t>(x);
        ASSERT_EQ(f.Row(102)[x * 3], (dac[index * 3] << 2) | (dac[index * 3] >> 4)) << "x " << x;
    }
    EXPECT_EQ(m.Vram()[65280], 0);
    EXPECT_EQ(m.Vram()[65535], 255);
    EXPECT_EQ(m.Vram()[65536], 0);
    // The last pixel of the row, 639, is colour 639 - 512 = 127.
    EXPECT_EQ(m.Vram()[65536 + 383], static_cast<uint8_t>(639));
    EXPECT_EQ(m.Vram()[65536 + 384], 0) << "row 103 starts untouched";
}

TEST(TheMachine, IsBuiltFromTheSettingsAndCanBeReplaced) {
    // Drops any machine installed earlier, so the next TheMachine call has to build one from the
    // settings.
    InstallMachine(nullptr);
    Machine& built = TheMachine();
    ASSERT_NE(built.Presenter(), nullptr);
    EXPECT_TRUE(built.Presenter()->Headless()) << "tests run with PCXKIT_DISPLAY=headless";
    EXPECT_EQ(built.Config().adapter, host::GetSettings().adapter);

    MachineConfig config;
    config.adapter = host::Adapter::Ega;
    // This replaces the machine that built refers to, so built must not be used from here on. A
    // machine installed this way has no presenter until one is attached.
    InstallMachine(std::make_unique<Machine>(config));
    EXPECT_EQ(TheMachine().Config().adapter, host::Adapter::Ega);
    EXPECT_EQ(TheMachine().Presenter(), nullptr);
    InstallMachine(nullptr);
}

}  // namespace
}  // namespace pc::testing
