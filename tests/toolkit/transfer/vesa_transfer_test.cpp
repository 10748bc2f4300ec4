// Drawing and capturing on banked VESA screens: rows split where they cross a 64 KB bank, the
// bank calls in their order, the clamps at the screen's edges, and the layout the mode gives.
#include "tests/toolkit/transfer/transfer_fixture.h"
#include "toolkit/transfer/vesa_pcx_reader.h"
#include "toolkit/transfer/vesa_pcx_writer.h"

namespace pcxkit::readertest {
namespace {

// A bank call as the BIOS saw it: window (BL) and bank (DX).
struct BankCall {
    uint8_t window;
    uint16_t bank;
    // Lets whole vectors of calls be compared, so a test checks window, bank and order at once.
    bool operator==(const BankCall&) const = default;
};

// The window is widened to int because a uint8_t would print as a character.
std::ostream& operator<<(std::ostream& os, const BankCall& c) {
    return os << "{window " << int{c.window} << ", bank " << c.bank << "}";
}

// Read through window A, write through window B, so the order of the two calls shows.
constexpr uint8_t kReadWindow = 0;
constexpr uint8_t kWriteWindow = 1;

// Holds one screen and one reader on a machine whose two windows have separate jobs. A test loads
// a picture or sets a mode first, then calls StartLog, so that BankCalls returns only the calls
// made by the drawing or capture under test.
class VesaTransferTest : public PcxTest {
protected:
    void SetUp() override {
        PcxTest::SetUp();
        pc::MachineConfig config;
        // In VBE window attributes bit 0 means the window exists, bit 1 that it can be read and
        // bit 2 that it can be written: 0x03 is read-only, 0x05 write-only.
        config.winAAttributes = 0x03;
        config.winBAttributes = 0x05;
        Install(config);
    }

    void TearDown() override {
        // The reader was made with a pointer to the screen, so it goes first.
        reader_.reset();
        screen_.reset();
        PcxTest::TearDown();
    }

    // Drops the old reader before its screen is replaced, then sets the mode on the new screen.
    TVesaScreen& Screen(uint16_t mode) {
        reader_.reset();
        screen_ = Make<TVesaScreen>();
        EXPECT_TRUE(screen_);
        screen_->SetMode(mode);
        return *screen_;
    }

    // The mode has to be set before the reader is made, because making one fails on a screen whose
    // memory model it cannot use.
    TVesaPcxReader& Load(uint16_t mode) {
        Screen(mode);
        reader_ = Make<TVesaPcxReader>("PIC.PCX", screen_.get());
        EXPECT_TRUE(reader_);
        reader_->Load(false);
        EXPECT_EQ(PcxStatus, pcxOk);
        return *reader_;
    }

    static void StartLog() {
        Machine().SetCallLogging(true);
        Machine().CallLog().clear();
    }

    static std::vector<BankCall> BankCalls() {
        std::vector<BankCall> calls;
        for (const pc::BiosCall& call : Machine().CallLog()) {
            // AX 4F05h is the VBE window control call; other BIOS calls in the log are skipped.
            if (call.in.ax == 0x4F05) {
                calls.push_back({call.in.bl(), call.in.dx});
            }
        }
        return calls;
    }

    Owner<TVesaScreen> screen_;
    Owner<TVesaPcxReader> reader_;
};

// Bank 0 holds 65,536 / 640 = 102.4 rows. Row 102 starts at 65,280, so 256 of its bytes fit in
// bank 0 and 384 go to bank 1.
TEST_F(VesaTransferTest, Mode101hSplitsRow102AtTheBankBoundary) {
    Write256File("PIC.PCX", 640, 480, RandomPalette(1));
    Load(0x101);
    StartLog();
    reader_->Display(Make<TPlacement>(0, 0, 0, 0, 639, 479));
    ASSERT_EQ(PcxStatus, pcxOk);
    for (int y = 0; y < 480; ++y) {
        ASSERT_EQ(Vram(static_cast<size_t>(y) * 640, 640), PixelRow(y, 640)) << "row " << y;
    }
    const auto calls = BankCalls();
    // Each row sets both windows once, and each of the four split rows sets them once more: 960 +
    // 8, plus a closing pair, gives 970.
    ASSERT_EQ(calls.size(), 480u * 2 + 2 * 4 /* rows 102, 204, 307, 409 split */ + 2);
    // Rows 0..101 take two calls each; row 102 shows bank 0, then bank 1 for its last 384 bytes.
    const std::vector<BankCall> row102(calls.begin() + 204, calls.begin() + 210);
    EXPECT_EQ(row102, (std::vector<BankCall>{{kWriteWindow, 0},
                                             {kReadWindow, 0},
                                             {kWriteWindow, 1},
                                             {kReadWindow, 1},
                                             {kWriteWindow, 1},
                                             {kReadWindow, 1}}))
        << "row 102, then row 103 in bank 1";
    // The drawing ends with both windows back at bank 0.
    EXPECT_EQ(std::vector<BankCall>(calls.end() - 2, calls.end()),
              (std::vector<BankCall>{{kWriteWindow, 0}, {kReadWindow, 0}}));
}

// Row 102 starts at 65,280 and its 256 pixels end at 65,536, exactly on the boundary, so it needs
// no second pair of calls: 110 x 2 + 2 = 222.
TEST_F(VesaTransferTest, ARowEndingExactlyAtTheBanksEndIsCopiedWhole) {
    Write256File("PIC.PCX", 256, 110, RandomPalette(1));
    Load(0x101);
    StartLog();
    reader_->Display(Make<TPlacement>(0, 0, 0, 0, 255, 109));
    EXPECT_EQ(BankCalls().size(), 110u * 2 + 2);
    EXPECT_EQ(Vram(102 * 640, 256), PixelRow(102, 256));
}

// At 1024 bytes a row a bank holds exactly 64 rows, so row 63 ends on the boundary. With two calls
// a row, row n starts at call 2n.
TEST_F(VesaTransferTest, Mode105hNeverSplitsARow) {
    Write256File("PIC.PCX", 1024, 70, RandomPalette(1));
    Load(0x105);
    StartLog();
    reader_->Display(Make<TPlacement>(0, 0, 0, 0, 1023, 69));
    const auto calls = BankCalls();
    ASSERT_EQ(calls.size(), 70u * 2 + 2);
    EXPECT_EQ(calls[2 * 63], (BankCall{kWriteWindow, 0}));
    EXPECT_EQ(calls[2 * 64], (BankCall{kWriteWindow, 1})) << "row 64 is the first in bank 1";
    EXPECT_EQ(Vram(64 * 1024, 1024), PixelRow(64, 1024));
}

TEST_F(VesaTransferTest, AWidePictureIsCutAtTheScreensRightEdge) {
    Write256File("PIC.PCX", 1024, 4, RandomPalette(1));
    Load(0x101);
    reader_->Display(Make<TPlacement>(0, 0, 0, 0, 1023, 3));
    EXPECT_EQ(Vram(0, 640), PixelRow(0, 640));
    // Had row 0 run on past column 639, this byte would be PixelAt(640, 0) = 130 instead of
    // PixelAt(0, 1) = 13.
    EXPECT_EQ(Vram(640, 1), PixelRow(1, 1)) << "row 1 is row 1, not the rest of row 0";
    // From column 600 only 640 - 600 = 40 pixels fit, so each row stops after 40.
    reader_->Display(Make<TPlacement>(600, 2, 0, 0, 1023, 3));
    EXPECT_EQ(Vram(2 * 640 + 600, 40), PixelRow(0, 40));
    EXPECT_EQ(Vram(3 * 640 + 600, 40), PixelRow(1, 40));
}

TEST_F(VesaTransferTest, Mode102hDrawsWholePlaneBytesCutAtTheScreensRightEdge) {
    Write16File("PIC.PCX", 1024, 2, {});
    Load(0x102);  // 800 x 600, 100 bytes a row in each plane
    StartLog();
    // X1 17 starts at source byte 2, DestX 20 at screen byte 2; 98 bytes are left on the row.
    reader_->Display(Make<TPlacement>(20, 1, 17, 0, 1023, 1));
    ASSERT_EQ(PcxStatus, pcxOk);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(::testing::Message() << "plane " << k);
        for (int row = 0; row < 2; ++row) {
            // Bytes 0 and 1 lie left of the drawing and must stay zero.
            Bytes want(100, 0);
            for (int i = 0; i < 98; ++i) {
                want[2 + i] = PlaneByteAt(k, 2 + i, row);
            }
            EXPECT_EQ(PlaneBytes(k, static_cast<size_t>(row + 1) * 100, 100), want)
                << "row " << row;
        }
        EXPECT_EQ(PlaneBytes(k, 0, 100), Bytes(100, 0)) << "row 0 of the screen is not drawn";
    }
    EXPECT_EQ(Machine().SequencerReg(2), 0x08) << "the map mask stays at plane 3";
    // Two rows and the closing pair make three pairs: the bank is set once per row, not once per
    // plane.
    EXPECT_EQ(BankCalls(), (std::vector<BankCall>{{kWriteWindow, 0},
                                                  {kReadWindow, 0},
                                                  {kWriteWindow, 0},
                                                  {kReadWindow, 0},
                                                  {kWriteWindow, 0},
                                                  {kReadWindow, 0}}));
}

TEST_F(VesaTransferTest, ThePaletteOfAVersion3FileIsSetOnPackedScreensOnly) {
    const Bytes palette = RandomPalette(3);
    Write256File("PIC.PCX", 16, 2, palette, 3);
    Load(0x101);
    reader_->ApplyPalette();
    EXPECT_EQ(Dac(), palette);

    Load(0x102);
    ASSERT_EQ(reader_->Layout, kLayoutPlanar);
    // Read after Load, so that only a change made by ApplyPalette itself can fail the comparison.
    const Bytes before = Dac();
    reader_->ApplyPalette();
    EXPECT_EQ(Dac(), before);
}

TEST_F(VesaTransferTest, AModeNeitherPlanarNorPackedGivesNoReaderOrWriter) {
    Screen(0x101);
    // Answers only the VBE mode information call, AX 4F01h on interrupt 10h. Returning false
    // leaves other calls to the machine's own handling.
    Machine().SetBiosHook([](uint8_t interrupt, pc::Regs& regs) {
        if (interrupt != 0x10 || regs.ax != 0x4F01 || regs.buffer == nullptr) {
            return false;
        }
        std::fill(regs.buffer, regs.buffer + regs.bufferSize, uint8_t{0});
        regs.buffer[0x00] = 0x01;
        // Words are stored low byte first: 0x80, 0x02 is 0x0280 = 640, and 0xE0, 0x01 is 0x01E0 =
        // 480.
        regs.buffer[0x12] = 0x80;  // 640 x 480
        regs.buffer[0x13] = 0x02;
        regs.buffer[0x14] = 0xE0;
        regs.buffer[0x15] = 0x01;
        regs.buffer[0x1B] = 6;  // direct colour
        // 004Fh in AX is the VBE status for a supported call that succeeded.
        regs.ax = 0x004F;
        return true;
    });
    // The mode is set again so that the screen takes its memory model from the hook's answer.
    screen_->SetMode(0x101);
    ASSERT_EQ(screen_->MemoryModel(), 6);
    Write256File("PIC.PCX", 16, 2, RandomPalette(3));
    EXPECT_FALSE(Make<TVesaPcxReader>("PIC.PCX", screen_.get()));
    EXPECT_EQ(PcxStatus, pcxBadScreen);
    EXPECT_FALSE(Make<TVesaPcxWriter>("OUT.PCX", screen_.get()));
    EXPECT_EQ(PcxStatus, pcxBadScreen);
    Machine().SetBiosHook(nullptr);
}

TEST_F(VesaTransferTest, CaptureReadsRow102FromTwoBanksIntoOneSegment) {
    TVesaScreen& screen = Screen(0x101);
    for (int y = 0; y < 480; ++y) {
        const Bytes row = PixelRow(y, 640);
        std::copy(row.begin(), row.end(), Machine().Vram() + y * 640);
    }
    StartLog();
    {
        auto writer = Make<TVesaPcxWriter>("OUT.PCX", &screen);
        ASSERT_TRUE(writer);
        writer->Save(Make<TBox>(0, 0, 639, 479));
        EXPECT_EQ(PcxStatus, pcxOk);
    }
    const auto calls = BankCalls();
    // Capturing costs the same 970 calls as drawing the full screen, since the same four rows are
    // split.
    ASSERT_EQ(calls.size(), 480u * 2 + 2 * 4 + 2);
    // With two calls for each of rows 0 to 101, row 102 starts at call 204; its four calls show
    // bank 0 and then bank 1.
    EXPECT_EQ(std::vector<BankCall>(calls.begin() + 204, calls.begin() + 208),
              (std::vector<BankCall>{
                  {kWriteWindow, 0}, {kReadWindow, 0}, {kWriteWindow, 1}, {kReadWindow, 1}}));
    EXPECT_EQ(std::vector<BankCall>(calls.end() - 2, calls.end()),
              (std::vector<BankCall>{{kWriteWindow, 0}, {kReadWindow, 0}}));

    // Read back, the file holds every row whole.
    reader_ = Make<TVesaPcxReader>("OUT.PCX", &screen);
    ASSERT_TRUE(reader_);
    reader_->Load(false);
    const auto lines = LinesOf(*reader_->Lines);
    ASSERT_EQ(lines.size(), 480u);
    // Rows 101 to 103 surround the first split; 0 and 479 are the ends of the picture.
    for (int y : {0, 101, 102, 103, 479}) {
        EXPECT_EQ(lines[y], PixelRow(y, 640)) << "row " << y;
    }
}

}  // namespace
}  // namespace pcxkit::readertest
