// The VBE extension: controller block, mode blocks (supported only when the mode fits video
// memory), mode setting and the window calls.
#include <cstring>

#include "pc_fixture.h"

namespace pc::testing {
namespace {

// Calls the VBE functions through INT 10h and checks the status in AX, the blocks they fill and
// the machine state afterwards. AX is 004Fh on success and 014Fh on failure. The configuration
// decides the outcome: the mode list says which modes can be described, the video memory which can
// be set, and the window attributes which windows exist. ModeList follows the far pointer in the
// controller block through machine memory up to the FFFFh end mark.
std::vector<uint16_t> ModeList(Machine& m, const std::vector<uint8_t>& ci) {
    const uint16_t offset = Word(ci, 0x0E);
    const uint16_t segment = Word(ci, 0x10);
    std::vector<uint16_t> modes;
    for (uint16_t at = offset;; at = static_cast<uint16_t>(at + 2)) {
        const uint16_t mode = m.PeekWord(segment, at);
        // The size limit ends the loop even if the end mark is missing, since the 16-bit offset
        // would otherwise wrap round for ever.
        if (mode == 0xFFFF || modes.size() > 1000) {
            break;
        }
        modes.push_back(mode);
    }
    return modes;
}

TEST(VbeController, DescribesTheAdapterAndPointsAtTheModeList) {
    MachineConfig config;
    config.vramKb = 2048;
    // The modes are in descending order, so the comparison below also shows that the list keeps
    // the configured order.
    config.vesaModes = {0x103, 0x101};
    Machine m(config);
    std::vector<uint8_t> ci(256, 0xEE);
    const Regs r = CallWithBuffer(m, 0x4F00, ci);
    EXPECT_EQ(r.ax, 0x004F);
    EXPECT_EQ(std::memcmp(ci.data(), "VESA", 4), 0);
    EXPECT_EQ(Word(ci, 0x04), 0x0200);
    EXPECT_EQ(Word(ci, 0x12), 32) << "total memory in 64 KB units";
    EXPECT_EQ(ModeList(m, ci), (std::vector<uint16_t>{0x103, 0x101}));
    std::string oem;
    // The name is reached through a far pointer, offset at 06h and segment at 08h, and the loop
    // ends at its zero byte.
    for (uint16_t at = Word(ci, 0x06); char c = static_cast<char>(m.Peek(Word(ci, 0x08), at));
         ++at) {
        oem += c;
    }
    EXPECT_FALSE(oem.empty());
}

TEST(VbeController, AListLongerThanTheRomIsCutAndStillEnded) {
    MachineConfig config;
    config.vesaModes.clear();
    for (uint16_t mode = 0x1000; mode < 0x1000 + 20000; ++mode) {
        config.vesaModes.push_back(mode);
    }
    Machine m(config);
    std::vector<uint8_t> ci(256);
    ASSERT_EQ(CallWithBuffer(m, 0x4F00, ci).ax, 0x004F);
    const uint16_t segment = Word(ci, 0x10);
    // Kept in 32 bits so that running past offset FFFFh can be seen; a 16-bit value would wrap and
    // never reach the limit.
    uint32_t at = Word(ci, 0x0E);
    size_t count = 0;
    while (m.PeekWord(segment, static_cast<uint16_t>(at)) != 0xFFFF && at < 0x10000) {
        // Each entry must be the next configured mode, so the cut may drop modes from the end but
        // not from the middle.
        ASSERT_EQ(m.PeekWord(segment, static_cast<uint16_t>(at)), 0x1000 + count);
        ++count;
        at += 2;
    }
    EXPECT_GT(count, 1000u);
    EXPECT_LT(count, 20000u);
    EXPECT_TRUE(m.VbeModes().empty()) << "none of these modes is one the BIOS knows";
}

TEST(VbeController, ATooSmallBlockIsRefused) {
    auto m = MakeMachine();
    std::vector<uint8_t> ci(64);
    EXPECT_EQ(CallWithBuffer(*m, 0x4F00, ci).ax, 0x014F);
}

// One expected mode description. For planar modes bytesPerLine counts a single plane: 800 pixels
// at one bit each make 100 bytes.
struct ModeCase {
    uint16_t mode;
    uint16_t width, height, bytesPerLine;
    uint8_t bitsPerPixel, planes, memoryModel;
    bool fitsIn1M;
};

// 107h needs 1280 * 1024 = 1310720 bytes, more than the 1048576 of 1 MB. 106h has the same size in
// pixels but takes 160 * 1024 * 4 = 655360 and fits.
const ModeCase kModes[] = {
    {0x100, 640, 400, 640, 8, 1, 4, true},   {0x101, 640, 480, 640, 8, 1, 4, true},
    {0x102, 800, 600, 100, 4, 4, 3, true},   {0x103, 800, 600, 800, 8, 1, 4, true},
    {0x104, 1024, 768, 128, 4, 4, 3, true},  {0x105, 1024, 768, 1024, 8, 1, 4, true},
    {0x106, 1280, 1024, 160, 4, 4, 3, true}, {0x107, 1280, 1024, 1280, 8, 1, 4, false},
};

class VbeModeInfo : public ::testing::TestWithParam<ModeCase> {};

TEST_P(VbeModeInfo, DescribesTheStandardMode) {
    const ModeCase& c = GetParam();
    auto m = MakeMachine();
    // The EEh filling exposes bytes the call leaves untouched, which the check of the last byte
    // relies on.
    std::vector<uint8_t> mi(256, 0xEE);
    const Regs r = CallWithBuffer(*m, 0x4F01, mi, 0, c.mode);
    ASSERT_EQ(r.ax, 0x004F);
    // Bit 0 says whether the mode can be set. Mode 107h is still described with a success status,
    // but with this bit clear.
    EXPECT_EQ(Word(mi, 0x00) & 1, c.fitsIn1M ? 1 : 0);
    EXPECT_EQ(Word(mi, 0x00) & 0x18, 0x18) << "colour graphics mode";
    EXPECT_EQ(mi[0x02], 0x07);
    EXPECT_EQ(mi[0x03], 0x00);
    EXPECT_EQ(Word(mi, 0x04), 64);
    EXPECT_EQ(Word(mi, 0x06), 64);
    EXPECT_EQ(Word(mi, 0x08), 0xA000);
    EXPECT_EQ(Word(mi, 0x0A), 0x0000) << "window B does not exist";
    EXPECT_EQ(Word(mi, 0x10), c.bytesPerLine);
    EXPECT_EQ(Word(mi, 0x12), c.width);
    EXPECT_EQ(Word(mi, 0x14), c.height);
    EXPECT_EQ(mi[0x18], c.planes);
    EXPECT_EQ(mi[0x19], c.bitsPerPixel);
    EXPECT_EQ(mi[0x1B], c.memoryModel);
    EXPECT_EQ(mi[0xFF], 0) << "the whole block is filled";

    // Setting it works exactly when it is supported.
    const Regs set = Call(*m, 0x4F02, c.mode);
    EXPECT_EQ(set.ax, c.fitsIn1M ? 0x004F : 0x014F);
    // A refused mode set changes nothing: the machine stays in its starting text mode, 03h.
    EXPECT_EQ(m->VideoMode(), c.fitsIn1M ? c.mode : 0x03);
}

INSTANTIATE_TEST_SUITE_P(StandardModes, VbeModeInfo, ::testing::ValuesIn(kModes));

TEST(VbeModeInfoRules, SupportFollowsTheVideoMemory) {
    struct Case {
        uint32_t vramKb;
        uint16_t mode;
        bool supported;
    };
    // Memory for the whole picture counts. 100h needs 256000 bytes and fits 256 KB (262144), while
    // 101h needs 307200 and does not. Planar modes count four planes: 102h takes 60000 bytes in
    // each, so 64 KB is too little although one plane would fit.
    const Case cases[] = {{256, 0x100, true},  {256, 0x101, false}, {512, 0x101, true},
                          {512, 0x102, true},  {512, 0x104, true},  {512, 0x105, false},
                          {1024, 0x106, true}, {2048, 0x107, true}, {64, 0x102, false}};
    for (const Case& c : cases) {
        MachineConfig config;
        config.vramKb = c.vramKb;
        Machine m(config);
        std::vector<uint8_t> mi(256);
        ASSERT_EQ(CallWithBuffer(m, 0x4F01, mi, 0, c.mode).ax, 0x004F);
        EXPECT_EQ(Word(mi, 0) & 1, c.supported ? 1 : 0)
            << std::hex << c.mode << " in " << std::dec << c.vramKb << " KB";
    }
}

TEST(VbeModeInfoRules, AModeNotInTheListCannotBeDescribed) {
    MachineConfig config;
    config.vesaModes = {0x101};
    Machine m(config);
    std::vector<uint8_t> mi(256, 0xEE);
    // 103h would fit the memory, but a mode outside the configured list is refused both here and
    // when it is set.
    EXPECT_EQ(CallWithBuffer(m, 0x4F01, mi, 0, 0x103).ax, 0x014F);
    EXPECT_EQ(CallWithBuffer(m, 0x4F01, mi, 0, 0x00FF).ax, 0x014F);
    EXPECT_EQ(Call(m, 0x4F02, 0x103).ax, 0x014F);
    EXPECT_EQ(m.VbeModes().size(), 1u);
}

TEST(VbeModeInfoRules, WindowAttributesComeFromTheConfiguration) {
    MachineConfig config;
    config.winAAttributes = 0x03;
    config.winBAttributes = 0x05;
    Machine m(config);
    std::vector<uint8_t> mi(256);
    CallWithBuffer(m, 0x4F01, mi, 0, 0x101);
    EXPECT_EQ(mi[0x02], 0x03);
    EXPECT_EQ(mi[0x03], 0x05);
    EXPECT_EQ(Word(mi, 0x08), 0xA000);
    // Window B has a segment once its attributes say it exists; in the default configuration the
    // same field is zero.
    EXPECT_EQ(Word(mi, 0x0A), 0xA000);
}

TEST(VbeSetMode, ClearsMemoryUnlessBit15AndReportsTheMode) {
    auto m = MakeMachine();
    SetVbeMode(*m, 0x101);
    m->Vram()[300000] = 5;
    // 8101h is mode 101h with bit 15 set, which keeps memory. Byte 300000 lies within the 307200
    // bytes of the picture, so the plain mode set that follows must clear it.
    EXPECT_EQ(Call(*m, 0x4F02, 0x8101).ax, 0x004F);
    EXPECT_EQ(m->Vram()[300000], 5);
    SetVbeMode(*m, 0x101);
    EXPECT_EQ(m->Vram()[300000], 0);
    EXPECT_EQ(Call(*m, 0x4F03).bx, 0x101);

    std::vector<uint8_t> state(64);
    CallWithBuffer(*m, 0x1B00, state);
    EXPECT_EQ(Word(state, 0x05), 80);
    EXPECT_EQ(state[0x2A], 3);
    EXPECT_NE(state[0x04], 0x13) << "no VGA mode a VGA-only program would take for its own";
}

TEST(VbeSetMode, AStandardModeNumberSetsThatMode) {
    auto m = MakeMachine();
    // The VBE call accepts an ordinary BIOS mode number as well, and the result is the same mode
    // 13h that SetMode gives.
    EXPECT_EQ(Call(*m, 0x4F02, 0x0013).ax, 0x004F);
    EXPECT_EQ(m->VideoMode(), 0x13);
}

TEST(VbeWindows, SetAndGetEachWindowsPosition) {
    MachineConfig config;
    config.winAAttributes = 0x03;
    config.winBAttributes = 0x05;
    Machine m(config);
    SetVbeMode(m, 0x103);
    // BH selects set (0) or get (1), BL the window, and DX carries the bank. Both windows are
    // moved before either is read, so a position shared between them would show up.
    EXPECT_EQ(Call(m, 0x4F05, 0x0000, 0, 6).ax, 0x004F);
    EXPECT_EQ(Call(m, 0x4F05, 0x0001, 0, 2).ax, 0x004F);
    EXPECT_EQ(Call(m, 0x4F05, 0x0100).dx, 6);
    EXPECT_EQ(Call(m, 0x4F05, 0x0101).dx, 2);
    EXPECT_EQ(m.WindowBank(0), 6);
    EXPECT_EQ(m.WindowBank(1), 2);
    EXPECT_EQ(Call(m, 0x4F05, 0x0002, 0, 1).ax, 0x014F) << "there is no third window";
}

TEST(VbeWindows, AMissingWindowCannotBeMoved) {
    auto m = MakeMachine();  // window B does not exist
    SetVbeMode(*m, 0x101);
    EXPECT_EQ(Call(*m, 0x4F05, 0x0001, 0, 3).ax, 0x014F);
    // The refused call must leave no trace, so the missing window still reports bank 0.
    EXPECT_EQ(m->WindowBank(1), 0);
}

TEST(VbeWindows, AModeSetPutsBothWindowsAtBankZero) {
    auto m = MakeMachine();
    SetVbeMode(*m, 0x101);
    // Moves window A away from 0 first; otherwise the check after the second mode set would pass
    // without any reset.
    SetBank(*m, 0, 4);
    SetVbeMode(*m, 0x103);
    EXPECT_EQ(m->WindowBank(0), 0);
}

}  // namespace
}  // namespace pc::testing
