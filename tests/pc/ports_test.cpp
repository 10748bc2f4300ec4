// The adapter's I/O ports: the DAC's index and data ports with auto-increment, the register
// read-back that tells a VGA from an EGA, and the vertical retrace bit in virtual time.
#include "pc_fixture.h"

namespace pc::testing {
namespace {

// Works the adapter through Out and In and checks both what a program reads back and the state
// itself, seen directly through Dac and GraphicsReg. The DAC tests set an index and then stream
// colour components. The later ones probe register read-back per adapter and the pace of the
// retrace bit.
TEST(DacPorts, ThreeWritesFillARegisterAndTheIndexMovesOn) {
    auto m = MakeMachine();
    m->Out(0x3C8, 254);
    const uint8_t values[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (uint8_t v : values) {
        // Nine values fill registers 254, 255 and, after the wrap, 0, which leaves the index at 1.
        m->Out(0x3C9, v);
    }
    const uint8_t* dac = m->Dac();
    EXPECT_EQ(dac[254 * 3 + 0], 1);
    EXPECT_EQ(dac[254 * 3 + 2], 3);
    EXPECT_EQ(dac[255 * 3 + 0], 4);
    EXPECT_EQ(dac[255 * 3 + 2], 6);
    EXPECT_EQ(dac[0], 7) << "the index wraps from 255 to 0";
    EXPECT_EQ(dac[2], 9);
    EXPECT_EQ(m->In(0x3C8), 1);
}

TEST(DacPorts, ARegisterChangesOnlyWhenItsThirdComponentArrives) {
    auto m = MakeMachine();
    const uint8_t before = m->Dac()[10 * 3];
    m->Out(0x3C8, 10);
    m->Out(0x3C9, 33);
    m->Out(0x3C9, 34);
    // Two components have arrived, yet red is still the old value: the register takes its three
    // components together.
    EXPECT_EQ(m->Dac()[10 * 3], before);
    m->Out(0x3C9, 35);
    EXPECT_EQ(m->Dac()[10 * 3], 33);
}

TEST(DacPorts, ComponentsKeepSixBits) {
    auto m = MakeMachine();
    m->Out(0x3C8, 1);
    m->Out(0x3C9, 0xFF);
    // Bits 6 and 7 are dropped: 40h becomes 0, while FFh keeps 3Fh.
    m->Out(0x3C9, 0x40);
    m->Out(0x3C9, 0x3F);
    EXPECT_EQ(m->Dac()[3], 0x3F);
    EXPECT_EQ(m->Dac()[4], 0x00);
    EXPECT_EQ(m->Dac()[5], 0x3F);
}

TEST(DacPorts, ReadsStartAtTheReadIndexAndMoveOn) {
    auto m = MakeMachine();
    m->Out(0x3C8, 7);
    for (uint8_t v : {11, 12, 13, 21, 22, 23}) {
        m->Out(0x3C9, v);
    }
    // Reading has its own index port, 3C7h. The status read on the next line must not move that
    // index, or the first component would be wrong.
    m->Out(0x3C7, 7);
    EXPECT_EQ(m->In(0x3C7), 0x03) << "the DAC reports it is being read";
    std::vector<uint8_t> got;
    for (int i = 0; i < 6; ++i) {
        got.push_back(m->In(0x3C9));
    }
    EXPECT_EQ(got, (std::vector<uint8_t>{11, 12, 13, 21, 22, 23}));
}

struct ReadBackCase {
    host::Adapter adapter;
    bool readsBack;
};

class BitMaskReadBack : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(BitMaskReadBack, OnlyVgaRegistersReadBack) {
    auto m = MakeMachine(GetParam().adapter);
    // The values hold bit 0 both set and clear, so a port stuck at one value cannot pass for
    // either adapter kind.
    for (uint8_t value : {0x01, 0x5A, 0xFF, 0x00}) {
        GfxReg(*m, 8, value);
        m->Out(0x3CE, 8);
        const uint8_t got = m->In(0x3CF);
        if (GetParam().readsBack) {
            EXPECT_EQ(got, value);
        } else {
            EXPECT_NE(got, value);
            EXPECT_NE(got & 0x01, value & 0x01) << "not even the probe's bit survives";
        }
        EXPECT_EQ(m->GraphicsReg(8), value) << "the register itself holds what was written";
    }
}

INSTANTIATE_TEST_SUITE_P(Adapters, BitMaskReadBack,
                         ::testing::Values(ReadBackCase{host::Adapter::Vesa, true},
                                           ReadBackCase{host::Adapter::Vga, true},
                                           ReadBackCase{host::Adapter::Ega, false}));

TEST(InputStatus, VirtualRetracesComeAndGoAtSeventyHertz) {
    MachineConfig config;
    config.fastTime = true;
    Machine m(config);
    const uint64_t start = m.Micros();
    // A fade's pacing: wait while in retrace, then until the next one starts; 64 times.
    for (int step = 0; step < 64; ++step) {
        // Both loops share this count, so a bit that never changes ends in a failed assertion
        // instead of a hang.
        int polls = 0;
        // Leaving a retrace already in progress first makes a step last until the next one begins,
        // about one frame.
        while ((m.In(0x3DA) & 0x08) && ++polls < 1000) {
        }
        while (!(m.In(0x3DA) & 0x08) && ++polls < 1000) {
        }
        ASSERT_LT(polls, 1000) << "the retrace bit must change as the machine polls it";
    }
    const uint64_t elapsed = m.Micros() - start;
    // 64 frames at 70 Hz take about 914286 microseconds. Two frames, about 28571, are allowed
    // either way because the start may fall anywhere within a frame.
    EXPECT_NEAR(static_cast<double>(elapsed), 64.0 * 1e6 / 70, 2 * 1e6 / 70);
}

TEST(InputStatus, UnusedPortsReadFF) {
    auto m = MakeMachine();
    EXPECT_EQ(m->In(0x2F8), 0xFF);
}

}  // namespace
}  // namespace pc::testing
