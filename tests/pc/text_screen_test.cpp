// DOS console output on the 80 x 25 text screen: at the cursor, light gray on black, carriage
// return and line feed as DOS writes them, scrolling at the bottom.
#include <string>

#include "pc_fixture.h"

namespace pc::testing {
namespace {

std::string RowText(Machine& m, int row) {
    std::string text;
    for (int col = 0; col < 80; ++col) {
        text += static_cast<char>(m.Peek(kTextSegment, (row * 80 + col) * 2));
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

TEST(Console, WritesAtTheCursorInLightGrayOnBlack) {
    auto m = MakeMachine();
    m->ConsoleWrite("Hello\r\nDOS");
    EXPECT_EQ(RowText(*m, 0), "Hello");
    EXPECT_EQ(RowText(*m, 1), "DOS");
    EXPECT_EQ(m->Peek(kTextSegment, 1), 0x07);
    const Regs cursor = Call(*m, 0x0300);
    EXPECT_EQ(cursor.dh(), 1);
    EXPECT_EQ(cursor.dl(), 3);
}

TEST(Console, ScrollsUpAtTheBottom) {
    auto m = MakeMachine();
    for (int i = 0; i < 27; ++i) {
        m->ConsoleWrite("line " + std::to_string(i) + "\r\n");
    }
    // 27 lines and the cursor on a fresh line: the first three scrolled away.
    EXPECT_EQ(RowText(*m, 0), "line 3");
    EXPECT_EQ(RowText(*m, 23), "line 26");
    EXPECT_EQ(RowText(*m, 24), "");
    EXPECT_EQ(m->Peek(kTextSegment, (24 * 80) * 2 + 1), 0x07) << "the new line is blanked";
}

TEST(Console, ALongLineWrapsToTheNextRow) {
    auto m = MakeMachine();
    m->ConsoleWrite(std::string(85, 'x'));
    EXPECT_EQ(RowText(*m, 0), std::string(80, 'x'));
    EXPECT_EQ(RowText(*m, 1), "xxxxx");
}

TEST(Console, CarriageReturnAloneRewritesTheLine) {
    auto m = MakeMachine();
    m->ConsoleWrite("abc\rX");
    EXPECT_EQ(RowText(*m, 0), "Xbc");
}

TEST(Console, InAGraphicsModeTextMemoryIsLeftAlone) {
    auto m = MakeMachine();
    SetMode(*m, 0x13);
    const uint8_t before = m->Peek(kTextSegment, 0);
    m->ConsoleWrite("hidden");
    EXPECT_EQ(m->Peek(kTextSegment, 0), before);
    EXPECT_EQ(m->Vram()[0], 0) << "nor does it draw into the picture";
}

}  // namespace
}  // namespace pc::testing
