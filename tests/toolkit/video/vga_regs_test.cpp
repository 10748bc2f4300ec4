/*
 * Checks the plane selection helpers and the adapter probe against the registers of the emulated
 * card. Plane tests look at the register written and at where a memory access then lands. Probe
 * tests run the startup on different adapters and compare the two presence flags, the bit mask and
 * the BIOS call made.
 */
#include "toolkit/video/vga_regs.h"

#include "video_fixture.h"

namespace pcxkit::testing {
namespace {

using VgaRegsTest = VideoTest;

TEST_F(VgaRegsTest, SelectWritePlaneKeepsOnlyTheTwoLowBits) {
    struct Case {
        uint8_t plane;
        uint8_t mapMask;
    };
    // The mask is 1 shifted left by the low two bits of the plane: 5 becomes plane 1 and mask 02h,
    // FFh becomes plane 3 and mask 08h.
    const Case cases[] = {{0, 0x01}, {1, 0x02}, {2, 0x04}, {3, 0x08}, {5, 0x02}, {0xFF, 0x08}};
    for (const Case& c : cases) {
        SelectWritePlane(c.plane);
        EXPECT_EQ(Machine().SequencerReg(2), c.mapMask) << "plane " << int(c.plane);
    }
}

TEST_F(VgaRegsTest, WritesAfterSelectWritePlaneReachThatPlaneOnly) {
    // Mode 12h is planar, so one CPU address reaches the same offset in all four planes and the
    // map mask decides which of them take the byte.
    SetBiosMode(0x12);
    SelectWritePlane(2);
    Machine().Poke(0xA000, 10, 0xA5);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(Machine().Plane(k)[10], k == 2 ? 0xA5 : 0x00) << "plane " << k;
    }
}

TEST_F(VgaRegsTest, SelectReadPlaneWritesItsArgumentAndReadsThatPlane) {
    SetBiosMode(0x12);
    for (int k = 0; k < 4; ++k) {
        // Each plane gets its own value, so the byte read back names its plane: 13h can only come
        // from plane 3.
        Machine().Plane(k)[7] = static_cast<uint8_t>(0x10 + k);
    }
    SelectReadPlane(3);
    EXPECT_EQ(Machine().GraphicsReg(4), 3);
    EXPECT_EQ(Machine().Peek(0xA000, 7), 0x13);
    SelectReadPlane(1);
    EXPECT_EQ(Machine().Peek(0xA000, 7), 0x11);
}

struct ProbeCase {
    host::Adapter adapter;
    bool ega;
    bool vga;
};

class DetectVgaTest : public VideoTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(DetectVgaTest, ReportsTheAdapterClassAndLeavesTheBitMaskOpen) {
    pc::MachineConfig config;
    config.adapter = GetParam().adapter;
    Install(config);
    // A bit mask the probe did not write shows whether it touched the register at all.
    Machine().Out(0x3CE, 8);
    Machine().Out(0x3CF, 0x5A);
    // Cleared first, so a flag found set below was set by this startup.
    EgaPresent = false;
    VgaPresent = false;

    VgaRegsStartup();

    EXPECT_EQ(EgaPresent, GetParam().ega);
    EXPECT_EQ(VgaPresent, GetParam().vga);
    // Without an EGA the probe must leave the register alone, so 5Ah survives. From the EGA up,
    // FFh lets writes change all eight bits.
    EXPECT_EQ(Machine().GraphicsReg(8), GetParam().ega ? 0xFF : 0x5A);
    const auto calls = CallsWithAx(0x1200);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].in.bx, 0xFF10) << "BH is preset to FFh, BL asks for EGA information";
}

INSTANTIATE_TEST_SUITE_P(Adapters, DetectVgaTest,
                         ::testing::Values(ProbeCase{host::Adapter::None, false, false},
                                           ProbeCase{host::Adapter::Ega, true, false},
                                           ProbeCase{host::Adapter::Vga, true, true},
                                           ProbeCase{host::Adapter::Vesa, true, true}));

TEST_F(VgaRegsTest, AnEgaAnswerMatchingOnlyTheDataByteCounts) {
    // A BIOS that gives back BH = FFh still counts when BL matches the memory code that the
    // data byte keeps.
    const uint8_t memoryCode = (Machine().Peek(0x0040, 0x0087) >> 5) & 3;
    Machine().SetBiosHook([memoryCode](uint8_t, pc::Regs& regs) {
        if (regs.ah() != 0x12) {
            return false;
        }
        regs.set_bh(0xFF);
        regs.set_bl(memoryCode);
        return true;
    });
    VgaPresent = false;
    EXPECT_TRUE(DetectVga());
    EXPECT_TRUE(VgaPresent);
}

}  // namespace
}  // namespace pcxkit::testing
