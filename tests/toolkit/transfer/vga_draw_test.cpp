// Drawing a loaded picture on VGA screens: mode 13h one byte per pixel, mode 12h plane by plane,
// the clamps at the screen's edges, and the palette a picture brings.
#include "tests/toolkit/transfer/transfer_fixture.h"
#include "toolkit/pcx/pcx_reader.h"

namespace pcxkit::readertest {
namespace {

// Draws files built by the fixture on VGA screens and compares video memory or the DAC with values
// worked out from the same pixel formulas. A test writes PIC.PCX, calls Load to set the mode and
// make the screen and reader, then uses Show or ApplyPalette. Load comes before each drawing that
// expects zeros around the picture, because those checks count on video memory being empty after
// the mode is set. The reader is made with a pointer to the screen, so it is released first
// whenever either is replaced.
class VgaDrawTest : public PcxTest {
protected:
    void TearDown() override {
        reader_.reset();
        screen_.reset();
        PcxTest::TearDown();
    }

    // Opens and loads PIC.PCX on a screen in the mode.
    TPcxReader& Load(uint16_t mode, bool useDisk = false) {
        reader_.reset();
        SetVideoMode(mode);
        screen_ = Make<TVgaScreen>();
        EXPECT_TRUE(screen_);
        reader_ = Make<TPcxReader>("PIC.PCX", screen_.get());
        EXPECT_TRUE(reader_);
        reader_->Load(useDisk);
        EXPECT_EQ(PcxStatus, pcxOk);
        return *reader_;
    }

    // The first two arguments are the place on the screen; the other four are the source
    // rectangle, with both corners included.
    void Show(int16_t destX, int16_t destY, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
        reader_->Display(Make<TPlacement>(destX, destY, x1, y1, x2, y2));
        EXPECT_EQ(PcxStatus, pcxOk);
    }

    Owner<TVgaScreen> screen_;
    Owner<TPcxReader> reader_;
};

TEST_F(VgaDrawTest, Mode13hShowsTheTopLeftOfAPictureOfAnySize) {
    struct Case {
        int width, height;
        bool useDisk;
    };
    // Covers an exact fit, a picture cut on both sides, the same from the swap file, and one
    // smaller than the screen. The last follows a full screen, so its zeros also show that Load
    // leaves no old pixels.
    const Case cases[] = {{320, 200, false}, {400, 300, false}, {400, 300, true}, {100, 50, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.width << "x" << c.height << (c.useDisk ? " disk" : ""));
        Write256File("PIC.PCX", c.width, c.height, RandomPalette(1));
        Load(0x13, c.useDisk);
        Show(0, 0, 0, 0, reader_->PicMaxX(), reader_->PicMaxY());
        const int rows = std::min(c.height, 200), columns = std::min(c.width, 320);
        for (int y = 0; y < 200; ++y) {
            // Rows below the picture start out empty, and resize then pads every row with zeros to
            // 320.
            Bytes want = y < rows ? PixelRow(y, columns) : Bytes{};
            want.resize(320, 0);
            ASSERT_EQ(Vram(static_cast<size_t>(y) * 320, 320), want) << "row " << y;
        }
    }
}

TEST_F(VgaDrawTest, Mode13hCutsRowsAtTheRightEdgeAndStartsAtTheSourceRectangle) {
    Write256File("PIC.PCX", 100, 40, RandomPalette(1));
    Load(0x13);
    Show(300, 5, 0, 10, 99, 39);  // source rows 10.., 20 columns fit
    EXPECT_EQ(Vram(5 * 320 + 300, 20), Bytes(PixelRow(10, 20)));
    EXPECT_EQ(Vram(6 * 320, 1), Bytes{0}) << "the next row's start is not overwritten";
    // Source rows 10 to 39 are 30 rows, so from screen row 5 the last lands on row 34 and row 35
    // stays empty.
    EXPECT_EQ(Vram(34 * 320 + 300, 20), Bytes(PixelRow(39, 20)));
    EXPECT_EQ(Vram(35 * 320 + 300, 20), Bytes(20, 0));

    // A rectangle starting at column 30 puts source pixel 30, not pixel 0, at the left edge.
    Show(0, 100, 30, 0, 39, 0);
    Bytes row = PixelRow(0, 40);
    EXPECT_EQ(Vram(100 * 320, 10), Bytes(row.begin() + 30, row.end()));
}

TEST_F(VgaDrawTest, ASourceLeftOfColumnZeroStartsAtTheLinesFirstByte) {
    Write256File("PIC.PCX", 16, 2, RandomPalette(1));
    Load(0x13);
    // The rectangle spans 24 columns, but only 0 to 15 exist in the line. They are drawn from
    // screen column 0, and the 8 bytes after them stay zero.
    Show(0, 0, -8, 0, 15, 1);
    EXPECT_EQ(Vram(0, 16), PixelRow(0, 16));
    EXPECT_EQ(Vram(16, 8), Bytes(8, 0)) << "no bytes from before or after the line";
}

TEST_F(VgaDrawTest, Mode12hCopiesEachPlaneOfEachRow) {
    Write16File("PIC.PCX", 640, 480, {});
    Load(0x12);
    Show(0, 0, 0, 0, 639, 479);
    for (int y : {0, 1, 240, 479}) {
        for (int k = 0; k < 4; ++k) {
            Bytes want(80);
            for (int b = 0; b < 80; ++b) {
                want[b] = PlaneByteAt(k, b, y);
            }
            ASSERT_EQ(PlaneBytes(k, static_cast<size_t>(y) * 80, 80), want) << y << " plane " << k;
        }
    }
    EXPECT_EQ(Machine().SequencerReg(2), 0x08) << "the map mask stays at plane 3";
}

TEST_F(VgaDrawTest, Mode12hWorksInWholeBytesOfSourceAndScreen) {
    struct Case {
        int16_t destX, x1, x2;
        int sourceByte, screenByte, count;
    };
    // Start columns are divided by 8 and rounded down, while the width is rounded up to whole
    // bytes. For x1 17 and x2 100, the source starts at byte 2 and 84 pixels take 11 bytes. At
    // destX 600 the drawing starts at byte 75, which leaves 5 of the row's 80.
    const Case cases[] = {
        {0, 5, 100, 0, 0, 12}, {0, 17, 100, 2, 0, 11}, {20, 0, 63, 0, 2, 8},
        {0, 0, 7, 0, 0, 1},    {0, 0, 8, 0, 0, 2},     {600, 0, 639, 0, 75, 5},
    };
    Write16File("PIC.PCX", 640, 4, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "destX " << c.destX << " x1 " << c.x1 << " x2 " << c.x2);
        // Loading again for each case empties the screen, so bytes from the previous case cannot
        // remain.
        Load(0x12);
        Show(c.destX, 0, c.x1, 0, c.x2, 0);
        for (int k = 0; k < 4; ++k) {
            Bytes want(80, 0);
            for (int i = 0; i < c.count; ++i) {
                want[c.screenByte + i] = PlaneByteAt(k, c.sourceByte + i, 0);
            }
            ASSERT_EQ(PlaneBytes(k, 0, 80), want) << "plane " << k;
        }
    }
}

TEST_F(VgaDrawTest, ThePaletteFollowsTheFileAndTheScreen) {
    const Bytes palette = RandomPalette(7);
    const Bytes before = RandomPalette(8);
    struct Case {
        const char* what;
        uint16_t mode;
        uint8_t version;
        int first, count;  // registers that take the file's colours; the rest keep theirs
        bool gray;
    };
    const Case cases[] = {
        {"256 colours on mode 13h", 0x13, 5, 0, 256, false},
        {"256 colours on a planar screen: gray ramp", 0x12, 5, 0, 16, true},
        {"version 3 has no palette", 0x13, 3, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write256File("PIC.PCX", 8, 2, palette, c.version);
        Load(c.mode);
        // Set after Load and before ApplyPalette, so that registers the palette does not touch can
        // be recognised by their old colours.
        for (int i = 0; i < 256; ++i) {
            SetDac(i, before[i * 3], before[i * 3 + 1], before[i * 3 + 2]);
        }
        reader_->ApplyPalette();
        Bytes want = before;
        const uint8_t* from = c.gray ? GrayScale16 : palette.data();
        // Three bytes make one register: a count of 16 replaces 48 bytes, and a count of 0 leaves
        // the old colours whole.
        std::copy(from, from + c.count * 3, want.begin());
        EXPECT_EQ(Dac(), want);
    }
}

TEST_F(VgaDrawTest, A16ColourPictureSetsTheFirst16RegistersFromItsColorMap) {
    Bytes colorMap(48);
    for (size_t i = 0; i < 48; ++i) {
        // The largest value is 47 x 5 = 235, so nothing wraps in a byte.
        colorMap[i] = static_cast<uint8_t>(i * 5);
    }
    Write16File("PIC.PCX", 16, 2, colorMap);
    Load(0x13);
    const Bytes before = Dac();
    reader_->ApplyPalette();
    Bytes want = before;
    for (size_t i = 0; i < 48; ++i) {
        // The file stores 8-bit colours and the DAC takes 6 bits, so 235 becomes 58. Registers 16
        // to 255 must keep what they held.
        want[i] = static_cast<uint8_t>(colorMap[i] >> 2);
    }
    EXPECT_EQ(Dac(), want);
}

}  // namespace
}  // namespace pcxkit::readertest
