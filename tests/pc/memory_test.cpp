// How CPU reads and writes at A000h reach video memory: planes by map mask, bit mask and read
// map select; banks through windows A and B; block moves wrapping in their segment.
#include <numeric>

#include "pc_fixture.h"

namespace pc::testing {
namespace {

// Compares what a program sees at A000h with the storage behind it, which Plane and Vram expose
// without going through registers or banks. A test sets a mode, then registers or banks, then
// moves bytes with Poke, Peek or the block calls. That order matters, because a mode set puts the
// registers and windows back to their defaults and normally clears video memory. The last tests
// cover ordinary memory and the video BIOS.
TEST(PlanarMemory, AWriteReachesThePlanesOfTheMapMaskThroughTheBitMask) {
    auto m = MakeMachine();
    SetMode(*m, 0x12);
    for (int k = 0; k < 4; ++k) {
        m->Plane(k)[100] = 0x0F;
    }

    SeqReg(*m, 2, 0x05);  // planes 0 and 2
    GfxReg(*m, 8, 0xF0);  // only the left four pixels change
    // With mask F0h the high half comes from AAh and the low half stays as it was in 0Fh, which
    // gives AFh. Planes 1 and 3 are outside the map mask and keep 0Fh.
    m->Poke(kVideoSegment, 100, 0xAA);

    EXPECT_EQ(m->Plane(0)[100], 0xAF);
    EXPECT_EQ(m->Plane(1)[100], 0x0F);
    EXPECT_EQ(m->Plane(2)[100], 0xAF);
    EXPECT_EQ(m->Plane(3)[100], 0x0F);
}

TEST(PlanarMemory, AReadReturnsThePlaneOfTheReadMapSelect) {
    auto m = MakeMachine();
    SetMode(*m, 0x10);
    for (int k = 0; k < 4; ++k) {
        // A different value in each plane, C0h to C3h, lets the byte read tell which plane
        // answered.
        m->Plane(k)[0x1234] = static_cast<uint8_t>(0xC0 + k);
    }
    for (uint8_t k = 0; k < 4; ++k) {
        GfxReg(*m, 4, k);
        EXPECT_EQ(m->Peek(kVideoSegment, 0x1234), 0xC0 + k);
    }
    std::vector<uint8_t> block(2);
    GfxReg(*m, 4, 2);
    // Block reads follow the same read map select as Peek, so plane 2 answers with C2h.
    m->ReadBlock(kVideoSegment, 0x1234, block.data(), 1);
    EXPECT_EQ(block[0], 0xC2);
}

TEST(PlanarMemory, AModeSetOpensEveryPlaneAndBitAndClearsMemory) {
    auto m = MakeMachine();
    SetMode(*m, 0x12);
    SeqReg(*m, 2, 0x01);
    GfxReg(*m, 8, 0x00);
    GfxReg(*m, 4, 3);
    // Written straight into the plane, because a Poke would be stopped by the map mask and bit
    // mask just set.
    m->Plane(3)[5] = 0x77;

    SetMode(*m, 0x12);

    EXPECT_EQ(m->SequencerReg(2), 0x0F);
    EXPECT_EQ(m->GraphicsReg(8), 0xFF);
    EXPECT_EQ(m->GraphicsReg(4), 0);
    EXPECT_EQ(m->Plane(3)[5], 0);
    // No register is set up first: the byte reaches four planes with its eight bits intact only if
    // the mode set reopened both masks.
    m->Poke(kVideoSegment, 5, 0x3C);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(m->Plane(k)[5], 0x3C);
    }
}

TEST(PlanarMemory, AModeSetWithBitSevenKeepsMemory) {
    auto m = MakeMachine();
    SetMode(*m, 0x12);
    m->Plane(1)[9] = 0x42;
    // 92h is mode 12h with bit 7 set. The flag is not part of the mode, so VideoMode reports 12h.
    SetMode(*m, 0x92);
    EXPECT_EQ(m->Plane(1)[9], 0x42);
    EXPECT_EQ(m->VideoMode(), 0x12);
}

TEST(PackedMemory, Mode13hIsOneBytePerPixelFromTheWindowStart) {
    auto m = MakeMachine();
    SetMode(*m, 0x13);
    // The last pixel of the 320 x 200 picture, at offset 63999, still lies inside the 64 KB
    // window.
    m->Poke(kVideoSegment, 320 * 199 + 319, 0x5A);
    EXPECT_EQ(m->Vram()[63999], 0x5A);
    EXPECT_EQ(m->Peek(kVideoSegment, 63999), 0x5A);
}

TEST(BankedMemory, AWindowShowsVideoMemoryFromItsBankOn) {
    auto m = MakeMachine();
    SetVbeMode(*m, 0x101);
    SetBank(*m, 0, 4);
    EXPECT_EQ(m->WindowBank(0), 4);
    m->Poke(kVideoSegment, 0xFFFF, 0x11);
    // Words are stored low byte first, so 22h lands at offset 10h and 33h at 11h of bank 4, which
    // starts at 4 * 65536.
    m->PokeWord(kVideoSegment, 0x0010, 0x3322);
    EXPECT_EQ(m->Vram()[4 * 65536 + 0xFFFF], 0x11);
    EXPECT_EQ(m->Vram()[4 * 65536 + 0x10], 0x22);
    EXPECT_EQ(m->Vram()[4 * 65536 + 0x11], 0x33);
    EXPECT_EQ(m->PeekWord(kVideoSegment, 0x0010), 0x3322);
}

TEST(BankedMemory, ReadsGoThroughTheReadWindowAndWritesThroughTheWriteWindow) {
    MachineConfig config;
    config.winAAttributes = 0x03;  // A: read only
    config.winBAttributes = 0x05;  // B: write only
    Machine m(config);
    SetVbeMode(m, 0x103);
    m.Vram()[2 * 65536 + 7] = 0x99;
    SetBank(m, 0, 2);  // reads from bank 2
    SetBank(m, 1, 5);  // writes into bank 5

    EXPECT_EQ(m.Peek(kVideoSegment, 7), 0x99);
    m.Poke(kVideoSegment, 7, 0x44);
    EXPECT_EQ(m.Vram()[5 * 65536 + 7], 0x44);
    EXPECT_EQ(m.Vram()[2 * 65536 + 7], 0x99) << "the read window's memory is not written";

    // The marker lies where the block's third byte is read in bank 2. WriteBlock puts its 3 at the
    // same offset in bank 5, so reading back 5Eh proves that the block calls use separate windows
    // too.
    m.Vram()[2 * 65536 + 0x102] = 0x5E;
    const uint8_t row[3] = {1, 2, 3};
    m.WriteBlock(kVideoSegment, 0x100, row, 3);
    uint8_t back[3] = {};
    m.ReadBlock(kVideoSegment, 0x100, back, 3);
    EXPECT_EQ(m.Vram()[5 * 65536 + 0x102], 3);
    EXPECT_EQ(back[2], 0x5E);
}

TEST(BankedMemory, PlanarVbeModesBankEachPlane) {
    auto m = MakeMachine();
    SetVbeMode(*m, 0x104);  // 128 bytes x 768 rows per plane: more than one bank
    // A plane takes 128 * 768 = 98304 bytes, so bank 1 holds the part from 65536 on.
    SetBank(*m, 0, 1);
    SeqReg(*m, 2, 0x08);
    m->Poke(kVideoSegment, 3, 0xE7);
    EXPECT_EQ(m->Plane(3)[65536 + 3], 0xE7);
    EXPECT_EQ(m->Plane(0)[65536 + 3], 0x00);
    // The map mask steers writes and the read map select steers reads, so plane 3 has to be chosen
    // again before the Peek.
    GfxReg(*m, 4, 3);
    EXPECT_EQ(m->Peek(kVideoSegment, 3), 0xE7);
}

TEST(BankedMemory, BanksBeyondVideoMemoryReadOpenBusAndDropWrites) {
    MachineConfig config;
    config.vramKb = 512;
    Machine m(config);
    SetVbeMode(m, 0x101);
    SetBank(m, 0, 8);  // 512 KB is banks 0..7
    m.Poke(kVideoSegment, 0, 0x12);
    EXPECT_EQ(m.Peek(kVideoSegment, 0), 0xFF);
    uint8_t block[4] = {};
    // The block starts as zeros, so FFh in its last byte shows that ReadBlock filled it rather
    // than skipping the missing bank.
    m.ReadBlock(kVideoSegment, 0, block, 4);
    EXPECT_EQ(block[3], 0xFF);
}

TEST(BlockMoves, OffsetsWrapWithinTheSegment) {
    auto m = MakeMachine();
    SetMode(*m, 0x13);
    std::vector<uint8_t> src(6);
    std::iota(src.begin(), src.end(), 1);
    // Three bytes fit at FFFDh to FFFFh; the other three continue at offset 0, where 4, 5 and 6
    // arrive.
    m->WriteBlock(kVideoSegment, 0xFFFD, src.data(), src.size());
    EXPECT_EQ(m->Vram()[0xFFFD], 1);
    EXPECT_EQ(m->Vram()[0xFFFF], 3);
    EXPECT_EQ(m->Vram()[0x0000], 4);
    EXPECT_EQ(m->Vram()[0x0002], 6);
    EXPECT_EQ(m->Vram()[0x10000], 0) << "nothing lands past the window";

    std::vector<uint8_t> back(6);
    m->ReadBlock(kVideoSegment, 0xFFFD, back.data(), back.size());
    EXPECT_EQ(back, src);

    // The same in ordinary memory: the far end of segment 1000h wraps to its start.
    m->WriteBlock(0x1000, 0xFFFE, src.data(), 4);
    EXPECT_EQ(m->Peek(0x1000, 0xFFFF), 2);
    EXPECT_EQ(m->Peek(0x1000, 0x0001), 4);
    // 2000:0000 is the linear address right after 1000:FFFF, so a block that failed to wrap would
    // leave its third byte there.
    EXPECT_EQ(m->Peek(0x2000, 0x0000), 0) << "the wrap stays in the segment";
}

TEST(BlockMoves, ABlockSpanningOrdinaryAndVideoMemoryGoesToEach) {
    auto m = MakeMachine();
    SetMode(*m, 0x13);
    const uint8_t src[4] = {9, 8, 7, 6};
    m->WriteBlock(0x9FFF, 0x000E, src, 4);  // 9FFFEh, 9FFFFh, then A0000h, A0001h
    // 9000:FFFF and 9FFF:000F are both linear 9FFFFh, the last byte of ordinary memory, which
    // received the block's second value.
    EXPECT_EQ(m->Peek(0x9000, 0xFFFF), 8);
    EXPECT_EQ(m->Vram()[0], 7);
    EXPECT_EQ(m->Vram()[1], 6);
}

TEST(AddressSpace, TheVideoBiosIsReadOnly) {
    auto m = MakeMachine();
    const uint8_t before = m->Peek(0xC000, 0x0100);
    // Inverting the old byte gives a value that differs in every bit, so a write that got through
    // could not go unnoticed.
    m->Poke(0xC000, 0x0100, static_cast<uint8_t>(before ^ 0xFF));
    EXPECT_EQ(m->Peek(0xC000, 0x0100), before);
}

TEST(AddressSpace, SegmentAndOffsetMeetInOneLinearAddress) {
    auto m = MakeMachine();
    // 1234h * 16 + 0005h and 1000h * 16 + 2345h both make 12345h.
    m->Poke(0x1234, 0x0005, 0x66);
    EXPECT_EQ(m->Peek(0x1000, 0x2345), 0x66);
}

}  // namespace
}  // namespace pc::testing
