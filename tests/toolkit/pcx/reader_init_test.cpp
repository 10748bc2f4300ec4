// Opening a reader: the header's signature, encoding and pixel format, the screen it is bound
// to, the palette it finds, and that a refused file leaves nothing behind.
#include "toolkit/pcx/pcx_reader.h"

#include "tests/toolkit/pcx/reader_fixture.h"

namespace pcxkit::readertest {
namespace {

// The header the cases change: a 4 x 2 picture in 256 colours.
PcxBuilder Picture4x2() { return PcxBuilder().Size(4, 2); }

// The video mode is set before the screen object is made, so the object is built for that mode.
// Mode 03h still yields an object, and it is then up to the reader to refuse it.
class ReaderInitTest : public PcxTest {
protected:
    Owner<TVgaScreen> ScreenInMode(uint16_t mode) {
        SetVideoMode(mode);
        return Make<TVgaScreen>();
    }
};

// Make gives back an empty Owner when the constructor refuses the file, so each row reads the
// outcome from the Owner and the reason from PcxStatus. In the last row every field is wrong;
// pcxNotPcx instead of pcxBadFormat shows that the signature is tested first.
TEST_F(ReaderInitTest, HeaderIsClassifiedOrRefusedWithTheStageThatFailed) {
    struct Case {
        const char* what;
        uint8_t manufacturer, encoding, bits, planes;
        bool opens;
        int16_t status;
        uint8_t kind;
    };
    const Case cases[] = {
        {"256 colours", 10, 1, 8, 1, true, pcxOk, kKind256},
        {"four planes", 10, 1, 1, 4, true, pcxOk, kKindPlanar16},
        {"three planes", 10, 1, 1, 3, true, pcxOk, kKindPlanar16},
        {"one bit one plane", 10, 1, 1, 1, false, pcxBadFormat, 0},
        {"8 bits 3 planes", 10, 1, 8, 3, false, pcxBadFormat, 0},
        {"4 bits 1 plane", 10, 1, 4, 1, false, pcxBadFormat, 0},
        {"not run-length encoded", 10, 0, 8, 1, false, pcxBadFormat, 0},
        {"signature first, before any other field", 11, 0, 1, 1, false, pcxNotPcx, 0},
    };
    auto screen = ScreenInMode(0x13);
    ASSERT_TRUE(screen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteHostFile("PIC.PCX", Picture4x2()
                                     .Manufacturer(c.manufacturer)
                                     .Encoding(c.encoding)
                                     .BitsPerPixel(c.bits)
                                     .NPlanes(c.planes));
        // No row expects pcxReserved, so a value left over from this line or from the row before
        // cannot pass for a fresh result.
        PcxStatus = pcxReserved;
        auto reader = Make<TPcxReader>("PIC.PCX", screen.get());
        EXPECT_EQ(static_cast<bool>(reader), c.opens);
        EXPECT_EQ(PcxStatus, c.status);
        // Kind can be read on success alone; the 0 in the refused rows is a filler that is not
        // compared.
        if (reader) {
            EXPECT_EQ(reader->Kind, c.kind);
            // The layout follows the screen and not the file: on mode 13h the three- and
            // four-plane pictures are packed too.
            EXPECT_EQ(reader->Layout, kLayoutPacked);
            EXPECT_EQ(reader->EdgeMask, 0);
        }
    }
}

// Both refusals must leave PcxStatus untouched, so a caller has to test the Owner and cannot rely
// on the status by itself.
TEST_F(ReaderInitTest, WithoutAUsableScreenThereIsNoReaderAndTheStatusStands) {
    WriteHostFile("PIC.PCX", Picture4x2());
    PcxStatus = pcxReserved;
    EXPECT_FALSE(Make<TPcxReader>("PIC.PCX", nullptr));
    EXPECT_EQ(PcxStatus, pcxReserved);

    auto text = ScreenInMode(0x03);
    ASSERT_TRUE(text);
    // The screen object exists here, but its text mode makes it as unusable as nullptr.
    EXPECT_FALSE(Make<TPcxReader>("PIC.PCX", text.get()));
    EXPECT_EQ(PcxStatus, pcxReserved);
}

TEST_F(ReaderInitTest, AMissingFileGivesNoReaderAndAFailureStatus) {
    auto screen = ScreenInMode(0x13);
    ASSERT_TRUE(screen);
    EXPECT_FALSE(Make<TPcxReader>("NOSUCH.PCX", screen.get()));
    EXPECT_EQ(PcxStatus, pcxSetupFailed);
}

TEST_F(ReaderInitTest, ANameIsCutTo79Characters) {
    std::string kept;
    // 36 rounds of two characters give 72, and the 7 of PIC.PCX bring the name to exactly 79.
    while (kept.size() < 72) {
        kept += "./";  // "." keeps the expanded path short
    }
    kept += "PIC.PCX";
    ASSERT_EQ(kept.size(), 79u);
    WriteHostFile("PIC.PCX", Picture4x2());
    auto screen = ScreenInMode(0x13);
    ASSERT_TRUE(screen);
    // The name passed is 79 + 21 = 100 characters long. It opens the file just when the cut falls
    // after the 79th: one more would leave a B on the name, one fewer would lose the final X.
    auto reader = Make<TPcxReader>(kept + std::string(21, 'B'), screen.get());
    EXPECT_TRUE(reader);
}

TEST_F(ReaderInitTest, AShortHeaderIsJudgedOnTheBytesThatWereThere) {
    auto screen = ScreenInMode(0x13);
    ASSERT_TRUE(screen);
    // Signature 10, encoding 1 and 8 bits are accepted, so the refusal comes from the plane count
    // and is pcxBadFormat.
    WriteHostFile("SHORT.PCX", Bytes{10, 5, 1, 8});  // no planes byte: 0 planes
    EXPECT_FALSE(Make<TPcxReader>("SHORT.PCX", screen.get()));
    EXPECT_EQ(PcxStatus, pcxBadFormat);
    // With no bytes at all the signature is not 10, and the check that comes first gives the
    // status.
    WriteHostFile("EMPTY.PCX", Bytes{});
    EXPECT_FALSE(Make<TPcxReader>("EMPTY.PCX", screen.get()));
    EXPECT_EQ(PcxStatus, pcxNotPcx);
}

TEST_F(ReaderInitTest, OpeningOnAPlanarScreenLoadsTheBuiltIn16ColourPalette) {
    auto screen = ScreenInMode(0x12);
    ASSERT_TRUE(screen);
    // All 16 entries get a colour that is not the expected one, so the match below proves that
    // opening the reader wrote the DAC, without any call to Load.
    for (int i = 0; i < 16; ++i) {
        SetDac(i, 1, 2, 3);
    }
    WriteHostFile("PIC.PCX", Picture4x2());
    auto reader = Make<TPcxReader>("PIC.PCX", screen.get());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->Layout, kLayoutPlanar);
    // 16 entries of three components make the 48 bytes compared.
    EXPECT_EQ(Dac(0, 16), Bytes(Default16Palette, Default16Palette + 48));
}

TEST_F(ReaderInitTest, ThePaletteComesFromTheTrailerWhenItsMarkerIsThereElseFromTheColorMap) {
    Bytes colorMap(48);
    Bytes trailer(768);
    // The two sources run in opposite directions, so the first component already tells them apart:
    // 255 in the colour map, 0 in the trailer.
    for (size_t i = 0; i < colorMap.size(); ++i) {
        colorMap[i] = static_cast<uint8_t>(255 - i);
    }
    for (size_t i = 0; i < trailer.size(); ++i) {
        trailer[i] = static_cast<uint8_t>(i);
    }
    auto screen = ScreenInMode(0x13);
    ASSERT_TRUE(screen);

    struct Case {
        const char* what;
        uint8_t bits, planes;
        bool withTrailer;
    };
    const Case cases[] = {
        {"256-colour file with trailer", 8, 1, true},
        {"16-colour file that happens to end in a trailer", 1, 4, true},
        {"256-colour file without marker", 8, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 800 data bytes make the file without a trailer longer than 769 bytes. The place
        // where a marker would stand is then inside the data and holds 11h, so the marker test
        // fails on its value and not on the file's length.
        PcxBuilder file =
            Picture4x2().BitsPerPixel(c.bits).NPlanes(c.planes).ColorMap(colorMap).Data(
                Bytes(800, 0x11));
        if (c.withTrailer) {
            file.Trailer(trailer);
        }
        WriteHostFile("PIC.PCX", file);
        auto reader = Make<TPcxReader>("PIC.PCX", screen.get());
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->Has256Palette, c.withTrailer ? 1 : 0);
        // The marker decides, not the pixel format: the four-plane file takes its colours from the
        // trailer as well.
        const Bytes& source = c.withTrailer ? trailer : colorMap;
        const size_t count = c.withTrailer ? 768 : 48;
        for (size_t i = 0; i < count; ++i) {
            // File components have 8 bits and the DAC takes 6, so 255 becomes 63 and 5 becomes 1.
            ASSERT_EQ(reader->Palette[i], source[i] >> 2) << "component " << i;
        }
    }
}

TEST_F(ReaderInitTest, AFileShorterThanATrailerHasNone) {
    auto screen = ScreenInMode(0x13);
    ASSERT_TRUE(screen);
    Bytes file = Picture4x2().File();
    // resize keeps the header bytes and adds 12s behind them, so the file still opens as a
    // picture.
    file.resize(768, 12);  // 768 bytes: one short of a trailer, every byte the marker
    WriteHostFile("PIC.PCX", file);
    auto reader = Make<TPcxReader>("PIC.PCX", screen.get());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->Has256Palette, 0);
}

}  // namespace
}  // namespace pcxkit::readertest
