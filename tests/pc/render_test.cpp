// The screen as RGB: DAC components expanded to 8 bits, planar pixels as DAC registers 0..15,
// text cells drawn with the 8 x 16 font.
#include "pc_fixture.h"
#include "platform/host/bitmap_font.h"

namespace pc::testing {
namespace {

// Places pixels or text cells in video memory, renders the machine into a host frame and compares
// the RGB bytes. SetDac gives registers known colours through the ports and Pixel picks a pixel's
// three bytes out of the frame. A test sets the mode before it draws, since a mode set clears the
// picture, and renders last.
std::array<uint8_t, 3> Pixel(const host::Frame& f, int x, int y) {
    const uint8_t* p = f.Row(y) + x * 3;
    return {p[0], p[1], p[2]};
}

// Components run from 0 to 63. Blue must come last, as the register changes when the third one
// arrives.
void SetDac(Machine& m, uint8_t reg, uint8_t r, uint8_t g, uint8_t b) {
    m.Out(0x3C8, reg);
    m.Out(0x3C9, r);
    m.Out(0x3C9, g);
    m.Out(0x3C9, b);
}

TEST(Render, DacComponentsRepeatTheirTopBitsIntoTheBottom) {
    struct Case {
        uint8_t v, expanded;
    };
    // The six bits move up by two and the top two fill the gap: 21 gives 84 + 1 = 85 and 63 gives
    // 252 + 3 = 255, so full intensity stays full.
    const Case cases[] = {{0, 0}, {1, 4}, {16, 65}, {21, 85}, {42, 170}, {62, 251}, {63, 255}};
    auto m = MakeMachine();
    SetMode(*m, 0x13);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const uint8_t v = cases[i].v;
        // The case number serves as DAC register, pixel value and x position. Green gets the
        // opposite ramp, so a mix-up with red or blue would show.
        SetDac(*m, static_cast<uint8_t>(i), v, static_cast<uint8_t>(63 - v), v);
        m->Vram()[i] = static_cast<uint8_t>(i);
    }
    host::Frame f;
    m->Render(f);
    ASSERT_EQ(f.width, 320);
    ASSERT_EQ(f.height, 200);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto px = Pixel(f, static_cast<int>(i), 0);
        EXPECT_EQ(px[0], cases[i].expanded) << "v = " << int(cases[i].v);
        EXPECT_EQ(px[2], cases[i].expanded);
    }
}

TEST(Render, PlanarPixelsSelectDacRegistersZeroToFifteen) {
    auto m = MakeMachine();
    SetMode(*m, 0x12);
    // A 4 x 2 picture: top row colours 1, 2, 4, 8 from one plane each; bottom row 15, 0, 5, 10.
    m->Plane(0)[0] = 0x80;
    // Bit 7 is the leftmost pixel and plane k supplies bit k of the colour, so 40h in plane 1
    // makes the second pixel colour 2.
    m->Plane(1)[0] = 0x40;
    m->Plane(2)[0] = 0x20;
    m->Plane(3)[0] = 0x10;
    // A row takes 640 / 8 = 80 bytes, so byte 80 starts the second row. Its first pixel is set in
    // four planes (15), the second in none (0), the third in planes 0 and 2 (5), the fourth in 1
    // and 3 (10).
    m->Plane(0)[80] = 0x80 | 0x20;
    m->Plane(1)[80] = 0x80 | 0x10;
    m->Plane(2)[80] = 0x80 | 0x20;
    m->Plane(3)[80] = 0x80 | 0x10;
    for (uint8_t reg = 0; reg < 16; ++reg) {
        // Red carries the register number, so the rendered red tells which register a pixel
        // selected.
        SetDac(*m, reg, reg, static_cast<uint8_t>(reg * 2), 0);
    }
    SetDac(*m, 16, 63, 63, 63);  // beyond 15: never shown in a 16-colour mode

    host::Frame f;
    m->Render(f);
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 480);
    const int top[] = {1, 2, 4, 8};
    const int bottom[] = {15, 0, 5, 10};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(Pixel(f, x, 0)[0], (top[x] << 2) | (top[x] >> 4)) << "x " << x;
        EXPECT_EQ(Pixel(f, x, 1)[0], (bottom[x] << 2) | (bottom[x] >> 4)) << "x " << x;
        EXPECT_EQ(Pixel(f, x, 1)[1], ((2 * bottom[x]) << 2) | ((2 * bottom[x]) >> 4));
    }
}

TEST(Render, PlanarModesHaveTheirOwnSizes) {
    struct Case {
        uint8_t mode;
        int width, height;
    };
    const Case cases[] = {{0x0D, 320, 200}, {0x0E, 640, 200}, {0x10, 640, 350}, {0x12, 640, 480}};
    auto m = MakeMachine();
    for (const Case& c : cases) {
        SetMode(*m, c.mode);
        // The last pixel of the screen, through the CPU window as a program would draw it.
        const int lastByte = (c.width / 8) * c.height - 1;
        // Mode 12h gives 80 * 480 - 1 = 38399, which fits a 16-bit offset. Bit 0 is the rightmost
        // pixel, and the mode set has opened the four planes, so the pixel becomes colour 15,
        // white by default.
        m->Poke(kVideoSegment, static_cast<uint16_t>(lastByte), 0x01);
        host::Frame f;
        m->Render(f);
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.height, c.height);
        EXPECT_EQ(Pixel(f, c.width - 1, c.height - 1), (std::array<uint8_t, 3>{255, 255, 255}))
            << "mode " << int(c.mode);
    }
}

TEST(Render, TextCellsUseTheFontAndTheAttributeColours) {
    auto m = MakeMachine();
    // No mode set comes first: a new machine is already in text mode. Characters sit at even
    // offsets and their attributes at the odd ones after them.
    m->Poke(kTextSegment, 0, 'H');
    m->Poke(kTextSegment, 1, 0x1E);  // yellow on blue
    host::Frame f;
    m->Render(f);
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 400);
    const uint8_t* glyph = host::Glyph8x16('H');
    int inked = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool ink = glyph[y] & (0x80 >> x);
            inked += ink;
            const auto expected =
                ink ? std::array<uint8_t, 3>{255, 255, 85} : std::array<uint8_t, 3>{0, 0, 170};
            EXPECT_EQ(Pixel(f, x, y), expected) << x << "," << y;
        }
    }
    // A blank glyph would match the background everywhere and prove nothing, so some ink is
    // required.
    EXPECT_GT(inked, 0);
    EXPECT_EQ(Pixel(f, 8, 0), (std::array<uint8_t, 3>{0, 0, 0})) << "blank cells are black";
}

// The hardware cursor goes with the frame for a window to blink (the pixels never show it):
// an underline in its cell's last two lines, in the cell's colour, where the BIOS put it, and
// nowhere when switched off or outside the screen or in a graphics mode.
TEST(Render, TheTextCursorIsWhereTheBiosPutIt) {
    auto m = MakeMachine();
    m->Poke(kTextSegment, (3 * 80 + 5) * 2 + 1, 0x0E);  // yellow at column 5, row 3
    struct Step {
        const char* what;
        uint16_t ax, bx, cx, dx;  // an int 10h call
        bool shown;
        int x, y;
    };
    const Step steps[] = {
        {"at the start", 0x0300, 0, 0, 0, true, 0, 14},
        {"moved", 0x0200, 0, 0, 0x0305, true, 40, 3 * 16 + 14},
        {"switched off", 0x0100, 0, 0x2000, 0, false, 0, 0},
        {"on again", 0x0100, 0, 0x0607, 0, true, 40, 3 * 16 + 14},
        {"off the screen", 0x0200, 0, 0, 0x3000, false, 0, 0},
    };
    for (const Step& s : steps) {
        Call(*m, s.ax, s.bx, s.cx, s.dx);
        host::Frame f;
        m->Render(f);
        EXPECT_EQ(f.cursor.shown, s.shown) << s.what;
        if (s.shown) {
            EXPECT_EQ(f.cursor.x, s.x) << s.what;
            EXPECT_EQ(f.cursor.y, s.y) << s.what;
            EXPECT_EQ(f.cursor.w, 8) << s.what;
            EXPECT_EQ(f.cursor.h, 2) << s.what;
        }
    }
    Call(*m, 0x0200, 0, 0, 0x0305);
    host::Frame f;
    m->Render(f);
    EXPECT_EQ(f.cursor.rgb[0], 255);
    EXPECT_EQ(f.cursor.rgb[1], 255);
    EXPECT_EQ(f.cursor.rgb[2], 85);
    SetMode(*m, 0x13);
    m->Render(f);
    EXPECT_FALSE(f.cursor.shown) << "no cursor in a graphics mode";
}

TEST(Render, AVbePackedModeShowsRowsBytesPerScanLineApart) {
    auto m = MakeMachine();
    SetVbeMode(*m, 0x105);
    SetDac(*m, 9, 63, 0, 0);
    // The last pixel is at offset 786431, far beyond the first 64 KB bank, so it is stored
    // directly instead of through the window.
    m->Vram()[767 * 1024 + 1023] = 9;
    host::Frame f;
    m->Render(f);
    ASSERT_EQ(f.width, 1024);
    ASSERT_EQ(f.height, 768);
    EXPECT_EQ(Pixel(f, 1023, 767), (std::array<uint8_t, 3>{255, 0, 0}));
}

}  // namespace
}  // namespace pc::testing
