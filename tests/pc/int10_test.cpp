// The video BIOS as each adapter answers it: mode setting, the DAC services, the state and EGA
// information calls, and the test hook and call log every call passes through.
#include "pc_fixture.h"

namespace pc::testing {
namespace {

// One adapter and which of the optional BIOS services it answers; the flags choose the branch each
// parameterized test takes.
struct AdapterCase {
    host::Adapter adapter;
    const char* name;
    bool egaInfo;
    bool stateCall;
    bool vbe;
};

const AdapterCase kAdapters[] = {
    {host::Adapter::Vesa, "vesa", true, true, true},
    {host::Adapter::Vga, "vga", true, true, false},
    {host::Adapter::Ega, "ega", true, false, false},
    {host::Adapter::None, "none", false, false, false},
};

class AdapterServices : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(AdapterServices, EgaInformationComesFromTheDataByte) {
    auto m = MakeMachine(GetParam().adapter);
    // BL = 10h selects the information call. BH goes in as FFh, so a 0 coming back proves it was
    // written, and an adapter without the call must leave BX as it was.
    const Regs r = Call(*m, 0x1200, 0xFF10);
    const uint8_t info = m->Peek(kBiosData, 0x87);
    if (GetParam().egaInfo) {
        EXPECT_EQ(r.bh(), 0) << "colour";
        EXPECT_EQ(r.bl(), 3) << "256 KB";
        EXPECT_EQ((info >> 5) & 3, 3);
        EXPECT_EQ(info & 0x02, 0);
    } else {
        EXPECT_EQ(r.bx, 0xFF10) << "BH and BL come back unchanged";
        EXPECT_EQ(info, 0);
    }
}

TEST_P(AdapterServices, TheStateCallAnswersOnlyOnAVgaBios) {
    auto m = MakeMachine(GetParam().adapter);
    SetMode(*m, 0x13);
    // The EEh fill shows which bytes the call wrote, here and in the later buffer tests.
    std::vector<uint8_t> block(64, 0xEE);
    Regs r;
    r.ax = 0x1B00;
    r.buffer = block.data();
    r.bufferSize = block.size();
    m->Int10(r);
    if (GetParam().stateCall) {
        EXPECT_EQ(r.al(), 0x1B);
        EXPECT_EQ(block[0x04], 0x13);
        EXPECT_EQ(Word(block, 0x05), 40);
        EXPECT_EQ(block[0x2A], 0);
    } else {
        EXPECT_NE(r.al(), 0x1B);
        EXPECT_EQ(block[0x04], 0xEE) << "the buffer is not touched";
    }
}

TEST_P(AdapterServices, VbeAnswersOnlyOnTheVesaAdapter) {
    auto m = MakeMachine(GetParam().adapter);
    std::vector<uint8_t> block(256);
    const Regs r = CallWithBuffer(*m, 0x4F00, block);
    if (GetParam().vbe) {
        EXPECT_EQ(r.ax, 0x004F);
    } else {
        EXPECT_NE(r.al(), 0x4F);
        // AX still holds the function number, which is how a caller sees that nobody answered.
        EXPECT_EQ(r.ax, 0x4F00);
    }
}

TEST_P(AdapterServices, EveryAdapterSetsTheStandardModes) {
    auto m = MakeMachine(GetParam().adapter);
    // The mode is read back in two ways below, through function 0Fh and from the BIOS data byte at
    // 49h, and both must agree after each switch.
    for (uint8_t mode : {0x0D, 0x0E, 0x10, 0x12, 0x13, 0x03}) {
        SetMode(*m, mode);
        EXPECT_EQ(Call(*m, 0x0F00).al(), mode);
        EXPECT_EQ(m->Peek(kBiosData, 0x49), mode);
    }
}

INSTANTIATE_TEST_SUITE_P(Adapters, AdapterServices, ::testing::ValuesIn(kAdapters),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StateCall, ColumnsAndScanLinesFollowTheMode) {
    struct Case {
        uint8_t mode;
        uint16_t columns;
        uint8_t scanLines;
    };
    // The last column is a code for the line count and not the count itself: 0 for 200 lines, 1
    // for 350, 2 for 400 and 3 for 480.
    const Case cases[] = {{0x03, 80, 2}, {0x0D, 40, 0}, {0x0E, 80, 0},
                          {0x10, 80, 1}, {0x12, 80, 3}, {0x13, 40, 0}};
    auto m = MakeMachine();
    for (const Case& c : cases) {
        SetMode(*m, c.mode);
        std::vector<uint8_t> block(64);
        CallWithBuffer(*m, 0x1B00, block);
        EXPECT_EQ(block[0x04], c.mode);
        EXPECT_EQ(Word(block, 0x05), c.columns) << "mode " << int(c.mode);
        EXPECT_EQ(block[0x2A], c.scanLines) << "mode " << int(c.mode);
        // The column count in the BIOS data area has to match the one in the state block.
        EXPECT_EQ(m->PeekWord(kBiosData, 0x4A), c.columns);
    }
}

TEST(StateCall, ASmallBufferGetsOnlyWhatFits) {
    auto m = MakeMachine();
    std::vector<uint8_t> block(8, 0xEE);
    Regs r;
    r.ax = 0x1B00;
    r.buffer = block.data();
    // Smaller than the vector, so bytes 6 and 7 act as a guard: a write past the stated size would
    // replace EEh.
    r.bufferSize = 6;
    m->Int10(r);
    EXPECT_EQ(r.al(), 0x1B);
    EXPECT_EQ(block[4], 0x03);
    EXPECT_EQ(block[6], 0xEE);
}

TEST(StateCall, WithoutABufferTheBlockGoesToEsDi) {
    auto m = MakeMachine();
    Regs r;
    r.ax = 0x1B00;
    r.es = 0x3000;
    r.di = 0x0010;
    m->Int10(r);
    EXPECT_EQ(r.al(), 0x1B);
    // The mode byte is at offset 4 of the block, so with ES:DI = 3000:0010 it lands at 3000:0014.
    EXPECT_EQ(m->Peek(0x3000, 0x0014), 0x03);
}

TEST(ModeSet, LoadsTheStandardPaletteAndClearsMemory) {
    auto m = MakeMachine();
    SetMode(*m, 0x13);
    // Memory and palette are both disturbed before the same mode is set again, so the checks show
    // that setting the current mode still does the full reset.
    m->Vram()[1000] = 7;
    Call(*m, 0x1010, 1, 0, 0);  // register 1 black
    SetMode(*m, 0x13);
    EXPECT_EQ(m->Vram()[1000], 0);
    const uint8_t* dac = m->Dac();
    // Each row is a register number followed by its red, green and blue, in DAC units of 0 to 63.
    const uint8_t expected[][4] = {
        {0, 0, 0, 0},     {1, 0, 0, 42},   {6, 42, 21, 0},   {7, 42, 42, 42},
        {15, 63, 63, 63}, {16, 0, 0, 0},   {31, 63, 63, 63}, {32, 0, 0, 63},
        {36, 63, 0, 63},  {40, 63, 0, 0},  {44, 63, 63, 0},  {48, 0, 63, 0},
        {52, 0, 63, 63},  {104, 0, 0, 28}, {176, 0, 0, 16},  {255, 0, 0, 0},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(dac[e[0] * 3 + 0], e[1]) << "register " << int(e[0]);
        EXPECT_EQ(dac[e[0] * 3 + 1], e[2]) << "register " << int(e[0]);
        EXPECT_EQ(dac[e[0] * 3 + 2], e[3]) << "register " << int(e[0]);
    }
}

TEST(ModeSet, AnUnknownModeChangesNothing) {
    auto m = MakeMachine();
    SetMode(*m, 0x13);
    m->Vram()[5] = 9;
    // The current mode and the marked byte must both survive, so the call has to reject the number
    // before it clears anything.
    SetMode(*m, 0x6A);
    EXPECT_EQ(m->VideoMode(), 0x13);
    EXPECT_EQ(m->Vram()[5], 9);
}

TEST(DacServices, SetAndReadBlocks) {
    auto m = MakeMachine();
    std::vector<uint8_t> pal = {1, 2, 3, 4, 5, 6};
    Regs r;
    r.ax = 0x1012;
    // BX is the first register and CX the number of registers, each taking three bytes of the
    // buffer.
    r.bx = 100;
    r.cx = 2;
    r.buffer = pal.data();
    r.bufferSize = pal.size();
    m->Int10(r);
    EXPECT_EQ(m->Dac()[100 * 3], 1);
    EXPECT_EQ(m->Dac()[101 * 3 + 2], 6);

    std::vector<uint8_t> back(6);
    CallWithBuffer(*m, 0x1017, back, 100, 2);
    EXPECT_EQ(back, pal);

    // A single register comes back in CPU registers: red in DH, green in CH and blue in CL.
    const Regs one = Call(*m, 0x1015, 101);
    EXPECT_EQ(one.dh(), 4);
    EXPECT_EQ(one.ch(), 5);
    EXPECT_EQ(one.cl(), 6);
}

TEST(DacServices, BlocksStopAtTheEndOfTheDacAndOfTheBuffer) {
    auto m = MakeMachine();
    std::vector<uint8_t> back(9, 0xEE);
    // Three registers from 254 would need 256 as well. Two are copied, filling bytes 0 to 5, and
    // byte 6 keeps its fill.
    CallWithBuffer(*m, 0x1017, back, 254, 3);  // only 254 and 255 exist
    EXPECT_EQ(back[6], 0xEE);

    std::vector<uint8_t> small(3, 0x30);
    const uint8_t before = m->Dac()[11 * 3];
    // Five registers are asked for but three bytes hold one, so register 10 is set and 11 must
    // keep its value.
    CallWithBuffer(*m, 0x1012, small, 10, 5);  // the buffer holds one register
    EXPECT_EQ(m->Dac()[10 * 3], 0x30);
    EXPECT_EQ(m->Dac()[11 * 3], before);
}

TEST(DacServices, SetRegisterTakesRedGreenBlueFromDhChCl) {
    auto m = MakeMachine();
    // Three different values, so a swapped pair of components would show: DH = 3Fh, CH = 2Ah, CL =
    // 15h.
    Call(*m, 0x1010, 255, 0x2A15, 0x3F00);
    EXPECT_EQ(m->Dac()[255 * 3 + 0], 0x3F);
    EXPECT_EQ(m->Dac()[255 * 3 + 1], 0x2A);
    EXPECT_EQ(m->Dac()[255 * 3 + 2], 0x15);
}

TEST(DacServices, SumToGrayWeightsAndRounds) {
    struct Case {
        uint8_t r, g, b, gray;
    };
    // 30 % R + 59 % G + 11 % B, rounded: 63,0,0 -> 18.9; 0,63,0 -> 37.17; 0,0,63 -> 6.93;
    // 10,20,30 -> 18.1; 1,1,0 -> 0.89.
    const Case cases[] = {{63, 0, 0, 19},   {0, 63, 0, 37}, {0, 0, 63, 7},
                          {10, 20, 30, 18}, {1, 1, 0, 1},   {63, 63, 63, 63}};
    auto m = MakeMachine();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Green and blue share CX, green in the high byte, and red goes in the high byte of DX.
        Call(*m, 0x1010, static_cast<uint16_t>(20 + i), static_cast<uint16_t>(c.g << 8 | c.b),
             static_cast<uint16_t>(c.r << 8));
    }
    // The six cases fill registers 20 to 25, so 26 is the first one the conversion must leave
    // alone.
    const uint8_t untouched = m->Dac()[26 * 3];
    Call(*m, 0x101B, 20, static_cast<uint16_t>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const uint8_t* e = m->Dac() + (20 + i) * 3;
        EXPECT_EQ(e[0], cases[i].gray) << "case " << i;
        EXPECT_EQ(e[1], cases[i].gray);
        EXPECT_EQ(e[2], cases[i].gray);
    }
    EXPECT_EQ(m->Dac()[26 * 3], untouched);
}

TEST(CursorAndTeletype, TheCursorIsKeptPerPageAndTheTeletypeWritesThere) {
    auto m = MakeMachine();
    Call(*m, 0x0200, 0x0000, 0, 0x0A05);  // row 10, column 5
    const Regs r = Call(*m, 0x0300);
    EXPECT_EQ(r.dh(), 10);
    EXPECT_EQ(r.dl(), 5);
    Call(*m, 0x0E41);
    // A text cell is a character and an attribute byte, so row 10, column 5 is at (10 * 80 + 5) *
    // 2 = 1610.
    EXPECT_EQ(m->Peek(kTextSegment, (10 * 80 + 5) * 2), 'A');
    // Writing the character moved the cursor one column on.
    EXPECT_EQ(Call(*m, 0x0300).dl(), 6);
}

TEST(HookAndLog, TheHookSeesEachCallFirstAndTheLogKeepsBothSides) {
    auto m = MakeMachine();
    m->SetCallLogging(true);
    int hooked = 0;
    // Returning false passes the call on to the BIOS, and returning true makes the hook's
    // registers the answer.
    m->SetBiosHook([&hooked](uint8_t interrupt, Regs& regs) {
        ++hooked;
        EXPECT_EQ(interrupt, 0x10);
        if (regs.ax != 0x1B00) {
            return false;
        }
        regs.set_al(0x00);  // a BIOS without the state call
        return true;
    });
    std::vector<uint8_t> block(64);
    const Regs state = CallWithBuffer(*m, 0x1B00, block);
    Call(*m, 0x101B, 200, 56);

    EXPECT_EQ(hooked, 2);
    EXPECT_EQ(state.al(), 0x00);
    const auto& log = m->CallLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].in.ax, 0x1B00);
    // The hook cleared AL and left AH alone, so AX is 1B00h again; the BIOS itself would have put
    // 1Bh in AL.
    EXPECT_EQ(log[0].out.ax, 0x1B00 & 0xFF00);
    EXPECT_EQ(log[1].in.bx, 200);
    EXPECT_EQ(log[1].in.cx, 56);

    m->SetCallLogging(false);
    Call(*m, 0x0F00);
    // Turning logging off stops new entries but keeps those already recorded.
    EXPECT_EQ(m->CallLog().size(), 2u);
}

}  // namespace
}  // namespace pc::testing
