// Text in the default 8 x 8 font and the stroked small font: placed at the position asked for,
// scaled by the size, measured by TextWidth and TextHeight, clipped at the screen's edges.
#include <algorithm>
#include <string>
#include <vector>

#include "graph_fixture.h"
#include "platform/host/bitmap_font.h"

namespace {

using graphtest::Config;
using graphtest::GraphTest;

// The order of the set-up matters. Use empties the library, so the font is registered after it;
// entering a mode resets the drawing colour, so colour 15 is chosen last. The screenshot helpers
// count a pixel as lit when it has the RGB value of entry 15.
class TextTest : public GraphTest {
protected:
    void SetUp() override {
        Use(Config(host::Adapter::Vga));
        ASSERT_EQ(graph::RegisterBGIfont(graph::LittFontImage()), graph::SmallFont);
        EnterBgi256();
        PrepareColors();
        graph::SetColor(15);
    }

    // The lit pixels of a box of the screenshot, one string per row, '#' lit and '.' not.
    std::vector<std::string> Picture(int x0, int y0, int width, int height) {
        // One screenshot serves the whole box, which must lie inside the frame because the
        // coordinates are not clipped here.
        const auto frame = Shot();
        std::vector<std::string> rows;
        for (int y = y0; y < y0 + height; ++y) {
            std::string row;
            for (int x = x0; x < x0 + width; ++x) {
                row += Shows(frame, x, y, 15) ? '#' : '.';
            }
            rows.push_back(row);
        }
        return rows;
    }

    // Takes a screenshot of its own, so it counts what is on the screen at the time of the call.
    int LitCount() {
        const auto frame = Shot();
        int lit = 0;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                lit += Shows(frame, x, y, 15) ? 1 : 0;
            }
        }
        return lit;
    }
};

TEST_F(TextTest, DefaultFontDrawsTheBitmapGlyphsAtTheTopLeftCorner) {
    graph::SetTextStyle(graph::DefaultFont, graph::HorizDir, 1);
    graph::SetTextJustify(graph::LeftText, graph::TopText);
    graph::OutTextXY(10, 15, "Hg");
    const auto picture = Picture(10, 15, 16, 8);
    for (int glyph = 0; glyph < 2; ++glyph) {
        const uint8_t* rows = host::Glyph8x8(static_cast<uint8_t>("Hg"[glyph]));
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                // Each row of a glyph is one byte with its leftmost pixel in the top bit: column 0
                // tests 0x80 and column 7 tests 0x01.
                const bool set = (rows[r] & (0x80 >> c)) != 0;
                EXPECT_EQ(picture[r][glyph * 8 + c] == '#', set)
                    << "glyph " << glyph << " row " << r << " column " << c;
            }
        }
    }
    // Nothing outside the two cells.
    EXPECT_EQ(Picture(9, 14, 18, 1)[0], std::string(18, '.'));
    // The cells cover rows 15 to 22, so rows 14 and 23 are the first ones outside. The strips
    // start at x = 9 and are 18 wide, one column more than the text on either side.
    EXPECT_EQ(Picture(9, 23, 18, 1)[0], std::string(18, '.'));
    EXPECT_EQ(graph::TextHeight("Mg"), 8);
    EXPECT_EQ(graph::TextWidth("Hg"), 16);
}

TEST_F(TextTest, DefaultFontScalesEachPixelToASquare) {
    graph::SetTextStyle(graph::DefaultFont, graph::HorizDir, 3);
    graph::OutTextXY(30, 40, "A");
    const auto picture = Picture(30, 40, 24, 24);
    const uint8_t* rows = host::Glyph8x8('A');
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            // Dividing by the size maps a screen pixel back to its glyph pixel: (7, 4) inside the
            // picture belongs to column 2, row 1.
            const bool set = (rows[y / 3] & (0x80 >> (x / 3))) != 0;
            ASSERT_EQ(picture[y][x] == '#', set) << x << ", " << y;
        }
    }
    EXPECT_EQ(graph::TextHeight("A"), 24);
    // Two characters of 8 pixels at size 3 make 48.
    EXPECT_EQ(graph::TextWidth("AB"), 48);
}

// The small font's "I": a bar on the cap line, a stem, a bar on the baseline.
TEST_F(TextTest, SmallFontAtSizeFourIsOneGridStepPerPixel) {
    graph::SetTextStyle(graph::SmallFont, graph::HorizDir, 4);
    graph::OutTextXY(10, 20, "I");
    // The picture starts one pixel left of and above the text position, so its border of dots
    // proves that nothing spills out. The glyph covers columns 10 to 12 and rows 20 to 28.
    const std::vector<std::string> expected = {
        ".....", ".###.", "..#..", "..#..", "..#..", "..#..",
        "..#..", "..#..", "..#..", ".###.", ".....",
    };
    EXPECT_EQ(Picture(9, 19, 5, 11), expected);
    // The height is 11 although the letter fills 9 rows, since the cell includes room for
    // descenders. The width of 4 is the three lit columns and the gap to the next letter.
    EXPECT_EQ(graph::TextHeight("I"), 11);
    EXPECT_EQ(graph::TextWidth("I"), 4);
}

TEST_F(TextTest, SmallFontAtSizeSixIsHalfAsLargeAgain) {
    graph::SetTextStyle(graph::SmallFont, graph::HorizDir, 6);
    graph::OutTextXY(10, 20, "I");
    // Everything grows by 6/4. The baseline moves from 8 to 12 rows below the cap line, which
    // makes 13 rows, and the right end of the bars moves from column 2 to 3. The stem at 1.5 is
    // drawn in column 2.
    const auto picture = Picture(10, 20, 4, 13);
    EXPECT_EQ(picture.front(), "####");
    EXPECT_EQ(picture.back(), "####");
    for (size_t r = 1; r + 1 < picture.size(); ++r) {
        EXPECT_EQ(picture[r], "..#.") << "row " << r;
    }
    // 11 times 1.5 is 16.5, and the fraction is dropped.
    EXPECT_EQ(graph::TextHeight("Mg"), 16);
    EXPECT_EQ(graph::TextWidth("I"), 6);
}

TEST_F(TextTest, SmallFontTextRunsFromThePositionAskedFor) {
    graph::SetTextStyle(graph::SmallFont, graph::HorizDir, 4);
    const std::string text = "Press any key ...";
    graph::OutTextXY(10, 50, text);
    const int width = graph::TextWidth(text);
    const int height = graph::TextHeight(text);
    const auto frame = Shot();
    // The limits start outside the 320 x 200 frame, so the first lit pixel replaces all four.
    int lit = 0, left = 1000, top = 1000, right = -1, bottom = -1;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            if (Shows(frame, x, y, 15)) {
                ++lit;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    EXPECT_GT(lit, 60);
    EXPECT_EQ(left, 10);
    EXPECT_EQ(top, 50);  // the cap line of "P"
    // The comparison is strict because a box of that width starting at 10 ends at 10 + width - 1.
    EXPECT_LT(right, 10 + width);
    EXPECT_LT(bottom, 50 + height);  // the descender of "y" stays inside the text height
    // The baseline lies 8 rows below the cap line, so a lit pixel further down shows that the
    // descender was drawn and not cut off.
    EXPECT_GT(bottom, 50 + 8);
}

TEST_F(TextTest, JustificationMovesTheTextBox) {
    graph::SetTextStyle(graph::DefaultFont, graph::HorizDir, 1);
    graph::SetTextJustify(graph::RightText, graph::BottomText);
    // Two cells of 8 x 8 that end just before (100, 100) cover x 84 to 99 and y 92 to 99.
    graph::OutTextXY(100, 100, "HH");
    graph::SetTextJustify(graph::CenterText, graph::CenterText);
    // 7 is no horizontal justification, so the call is refused with grError.
    graph::SetTextJustify(7, 0);
    EXPECT_EQ(graph::GraphResult(), graph::grError);
    // One column and one row larger than the text box, so that column 16 and row 8 show any spill
    // to the right or below.
    const auto picture = Picture(84, 92, 17, 9);
    // The text box ends at (99, 99): something lit inside it, nothing right of it or below.
    int lit = 0;
    for (int r = 0; r < 8; ++r) {
        lit += static_cast<int>(std::count(picture[r].begin(), picture[r].begin() + 16, '#'));
        EXPECT_EQ(picture[r][16], '.');
    }
    EXPECT_GT(lit, 0);
    EXPECT_EQ(picture[8], std::string(17, '.'));
    EXPECT_EQ(Picture(83, 92, 1, 8), std::vector<std::string>(8, "."));
    EXPECT_EQ(Picture(84, 91, 16, 1)[0], std::string(16, '.'));
}

TEST_F(TextTest, TextOffTheScreenIsClippedNotWrapped) {
    for (int16_t size : {1, 4}) {
        graph::SetTextStyle(size == 1 ? graph::DefaultFont : graph::SmallFont, graph::HorizDir,
                            static_cast<uint16_t>(size));
        // The text straddles the top left corner, and the next call does the same at the bottom
        // right. In mode 13h a row is followed directly in memory by the next, so a pixel drawn
        // past x = 319 without clipping would appear at the left edge one row lower.
        graph::OutTextXY(-4, -4, "Wg");
        graph::OutTextXY(310, 195, "Wg");
        // Positions near the limits of 16 bits: a coordinate that was cut down or wrapped on the
        // way could bring the text back into view.
        graph::OutTextXY(-32000, 32000, "far away");
        graph::OutTextXY(32000, -32000, "far away");
    }
    graph::SetTextStyle(graph::DefaultFont, graph::VertDir, 2);
    graph::OutTextXY(5, 5, "up");  // runs upwards off the top
    const auto frame = Shot();
    // Only the corners near the text may be lit.
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            // The boxes leave room for all the visible pieces. The vertical text is the widest at
            // the top left: at size 2 it is 16 pixels across, from x = 5 to 20.
            const bool nearCorner = (x < 24 && y < 24) || (x >= 300 && y >= 180);
            if (!nearCorner) {
                ASSERT_FALSE(Shows(frame, x, y, 15)) << x << ", " << y;
            }
        }
    }
    // Drawing nothing at all would also pass the loop above, so something must be lit.
    EXPECT_GT(LitCount(), 0);
}

TEST_F(TextTest, UnregisteredFontIsRefusedAndTheStyleKept) {
    // SetUp has already registered the small font, so the library is emptied to take it away
    // again.
    graph::ResetLibrary();
    Use(Config(host::Adapter::Vga));
    EnterBgi256();
    graph::SetTextStyle(graph::DefaultFont, graph::HorizDir, 2);
    graph::SetTextStyle(graph::SmallFont, graph::HorizDir, 4);
    EXPECT_EQ(graph::GraphResult(), graph::grFontNotFound);
    // 16 is 8 rows at size 2, so both the font and the size of the last valid style are still in
    // force.
    EXPECT_EQ(graph::TextHeight("A"), 16);
    // 20 is no font number at all, which is told apart from a known font that was not registered.
    graph::SetTextStyle(20, graph::HorizDir, 4);
    EXPECT_EQ(graph::GraphResult(), graph::grInvalidFontNum);
}

TEST_F(TextTest, SmallFontDrawsEveryPrintableCharacterInsideItsBox) {
    graph::SetTextStyle(graph::SmallFont, graph::HorizDir, 4);
    for (int ch = 0x21; ch <= 0x7E; ++ch) {
        SCOPED_TRACE(static_cast<char>(ch));
        // The screen is cleared for each character, or strokes of an earlier, wider one would be
        // counted against this one's box.
        graph::ClearDevice();
        const std::string text(1, static_cast<char>(ch));
        graph::OutTextXY(20, 20, text);
        const auto frame = Shot();
        int lit = 0;
        // The search starts 10 pixels before the text position and runs past the box on the far
        // sides, so strokes that leave the box are seen and fail the checks below.
        for (int y = 10; y < 40; ++y) {
            for (int x = 10; x < 40; ++x) {
                if (Shows(frame, x, y, 15)) {
                    ++lit;
                    EXPECT_GE(x, 20);
                    // The box is as wide as the advance, so a character that stays inside it
                    // cannot touch the next one in a line of text.
                    EXPECT_LT(x, 20 + graph::TextWidth(text));
                    EXPECT_GE(y, 20);
                    EXPECT_LT(y, 20 + graph::TextHeight(text));
                }
            }
        }
        // An empty picture would satisfy every check in the loop, so each character must light at
        // least one pixel.
        EXPECT_GT(lit, 0);
    }
}

}  // namespace
