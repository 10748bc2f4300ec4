// Bars and one-pixel rectangles as the screenshot shows them, in mode 13h, in the planar 640 x
// 480 mode and in banked VBE modes, clipped at every edge of the screen.
#include <functional>
#include <string>

#include "graph_fixture.h"

namespace {

using graphtest::Config;
using graphtest::GraphTest;

struct ModeCase {
    std::string name;
    pc::MachineConfig config;
    int16_t bgi256Mode;  // -1: the EGAVGA driver
    int width, height;
};

std::string Name(const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; }
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

pc::MachineConfig SplitWindows() {
    auto config = Config(host::Adapter::Vesa);
    config.winAAttributes = 0x03;  // read only
    config.winBAttributes = 0x05;  // write only
    return config;
}

class DrawingTest : public GraphTest, public ::testing::WithParamInterface<ModeCase> {
protected:
    void SetUp() override {
        Use(GetParam().config);
        if (GetParam().bgi256Mode < 0) {
            EnterEgaVga();
        } else {
            EnterBgi256(GetParam().bgi256Mode);
        }
        PrepareColors();
        ASSERT_EQ(graph::GetMaxX(), GetParam().width - 1);
        ASSERT_EQ(graph::GetMaxY(), GetParam().height - 1);
    }

    // Every pixel of the screenshot shows `color` where lit() says so and black elsewhere.
    void ExpectScreen(uint8_t color, const std::function<bool(int, int)>& lit) {
        const auto frame = Shot();
        ASSERT_EQ(frame.width, GetParam().width);
        ASSERT_EQ(frame.height, GetParam().height);
        int wrong = 0;
        for (int y = 0; y < frame.height && wrong < 5; ++y) {
            for (int x = 0; x < frame.width && wrong < 5; ++x) {
                const bool expected = lit(x, y);
                if (!Shows(frame, x, y, expected ? color : 0)) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") should be "
                                  << (expected ? "lit" : "black");
                    ++wrong;
                }
            }
        }
    }

    static bool Inside(int x, int y, int x1, int y1, int x2, int y2) {
        return x >= x1 && x <= x2 && y >= y1 && y <= y2;
    }
    static bool OnOutline(int x, int y, int x1, int y1, int x2, int y2) {
        return Inside(x, y, x1, y1, x2, y2) && (x == x1 || x == x2 || y == y1 || y == y2);
    }
};

TEST_P(DrawingTest, BarFillsItsCornersInclusive) {
    graph::SetFillStyle(graph::SolidFill, 12);
    graph::Bar(13, 7, 29, 11);  // edges inside bytes on a planar screen
    ExpectScreen(12, [](int x, int y) { return Inside(x, y, 13, 7, 29, 11); });
}

TEST_P(DrawingTest, RectangleIsOnePixelOutline) {
    graph::SetColor(14);
    graph::Rectangle(40, 30, 60, 45);
    ExpectScreen(14, [](int x, int y) { return OnOutline(x, y, 40, 30, 60, 45); });
}

TEST_P(DrawingTest, RectanglePartlyOffScreenKeepsItsVisibleEdges) {
    const int w = GetParam().width, h = GetParam().height;
    graph::SetColor(14);
    graph::Rectangle(-5, -5, 10, 10);
    graph::Rectangle(static_cast<int16_t>(w - 8), static_cast<int16_t>(h - 6),
                     static_cast<int16_t>(w + 20), static_cast<int16_t>(h + 3));
    graph::Rectangle(-1, -1, static_cast<int16_t>(w), static_cast<int16_t>(h));  // all outside
    ExpectScreen(14, [w, h](int x, int y) {
        return OnOutline(x, y, -5, -5, 10, 10) || OnOutline(x, y, w - 8, h - 6, w + 20, h + 3);
    });
}

TEST_P(DrawingTest, BarsClipAtEveryEdgeAndFarAway) {
    const int w = GetParam().width, h = GetParam().height;
    graph::SetFillStyle(graph::SolidFill, 9);
    graph::Bar(-30, 5, 3, 8);
    graph::Bar(static_cast<int16_t>(w - 2), static_cast<int16_t>(h - 3), 32767, 32767);
    graph::Bar(-32768, -32768, -1, -1);
    graph::Bar(static_cast<int16_t>(w), 0, static_cast<int16_t>(w + 100), 20);
    graph::Bar(8, 4, 5, 2);  // corners in either order
    ExpectScreen(9, [w, h](int x, int y) {
        return Inside(x, y, 0, 5, 3, 8) || Inside(x, y, w - 2, h - 3, w - 1, h - 1) ||
               Inside(x, y, 5, 2, 8, 4);
    });
}

TEST_P(DrawingTest, BarOverDrawingKeepsItsNeighbours) {
    // On the planar screen the latches must keep the pixels of a byte the bar only partly
    // covers.
    graph::SetFillStyle(graph::SolidFill, 12);
    graph::Bar(0, 0, 20, 3);
    graph::SetFillStyle(graph::SolidFill, 0);
    graph::Bar(3, 1, 17, 2);
    ExpectScreen(
        12, [](int x, int y) { return Inside(x, y, 0, 0, 20, 3) && !Inside(x, y, 3, 1, 17, 2); });
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DrawingTest,
    ::testing::Values(ModeCase{"Mode13h", Config(host::Adapter::Vga), 0, 320, 200},
                      ModeCase{"Mode12h", Config(host::Adapter::Vga), -1, 640, 480},
                      ModeCase{"Vbe101h", Config(host::Adapter::Vesa), 2, 640, 480},
                      ModeCase{"Vbe103h", Config(host::Adapter::Vesa), 3, 800, 600},
                      ModeCase{"Vbe101hSplitWindows", SplitWindows(), 2, 640, 480}),
    Name);

// In 640 x 480 x 256 the first 64 KB bank ends in row 102 at column 256.
TEST_F(GraphTest, BarAcrossABankBoundaryReachesBothBanks) {
    Use(Config(host::Adapter::Vesa));
    EnterBgi256(2);
    PrepareColors();
    M().SetCallLogging(true);
    graph::SetFillStyle(graph::SolidFill, 12);
    graph::Bar(250, 100, 260, 104);
    int bankCalls = 0;
    bool bankOne = false;
    for (const auto& call : M().CallLog()) {
        if (call.in.ax == 0x4F05) {
            ++bankCalls;
            bankOne |= call.in.dx == 1;
        }
    }
    EXPECT_TRUE(bankOne);
    EXPECT_LE(bankCalls, 4);  // the window moves when a row reaches another bank, not per pixel
    const auto frame = Shot();
    for (int y = 99; y <= 105; ++y) {
        for (int x = 249; x <= 261; ++x) {
            const bool lit = x >= 250 && x <= 260 && y >= 100 && y <= 104;
            EXPECT_TRUE(Shows(frame, x, y, lit ? 12 : 0)) << x << ", " << y;
        }
    }
    const uint8_t* vram = M().Vram();
    EXPECT_EQ(vram[102 * 640 + 255], 12);  // last byte of bank 0
    EXPECT_EQ(vram[102 * 640 + 256], 12);  // first byte of bank 1
}

TEST_F(GraphTest, PlanarDrawingLeavesTheWriteRegistersAsAModeSetDoes) {
    Use(Config(host::Adapter::Vga));
    EnterEgaVga();
    graph::SetFillStyle(graph::SolidFill, 5);
    graph::Bar(3, 3, 12, 9);
    EXPECT_EQ(M().SequencerReg(2), 0x0F);  // map mask: all planes
    EXPECT_EQ(M().GraphicsReg(8), 0xFF);   // bit mask: all bits
    // Colour 5 is planes 0 and 2: a byte in the middle of the bar shows it plane by plane.
    const size_t offset = 5 * 80 + 1;  // row 5, pixels 8..15: the bar covers 8..12
    EXPECT_EQ(M().Plane(0)[offset], 0xF8);
    EXPECT_EQ(M().Plane(1)[offset], 0x00);
    EXPECT_EQ(M().Plane(2)[offset], 0xF8);
    EXPECT_EQ(M().Plane(3)[offset], 0x00);
}

TEST_F(GraphTest, FillPatternsTileFromTheScreenOrigin) {
    Use(Config(host::Adapter::Vga));
    EnterBgi256();
    graph::SetFillStyle(graph::InterleaveFill, 7);
    graph::Bar(0, 0, 15, 1);
    const uint8_t* vram = M().Vram();
    EXPECT_EQ(vram[0], 7);
    EXPECT_EQ(vram[1], 0);
    EXPECT_EQ(vram[320], 0);
    EXPECT_EQ(vram[321], 7);
    graph::SetFillStyle(99, 7);
    EXPECT_EQ(graph::GraphResult(), graph::grError);
}

TEST_F(GraphTest, ColoursIndexTheDac) {
    Use(Config(host::Adapter::Vga));
    EnterBgi256();
    SetDac(200, 10, 20, 30);
    graph::PutPixel(5, 5, 200);
    const auto frame = Shot();
    EXPECT_EQ(RgbAt(frame, 5, 5), (std::array<uint8_t, 3>{40, 81, 121}));
}

}  // namespace
