// The writer: the header it fills from the region and the screen, the regions it refuses, and
// the exact bytes of the files it writes.
#include "toolkit/pcx/pcx_writer.h"

#include "tests/toolkit/pcx/reader_fixture.h"
#include "toolkit/transfer/vesa_pcx_writer.h"

namespace pcxkit::readertest {
namespace {

// Turns text into bytes, for comparing with what ReadHostFile returns.
Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The fixture owns the screens, and the cases work with bare pointers to them. Save makes a writer
// on such a screen, lets it go and then reads the file back, while PcxStatus stays behind for the
// case to check.
class WriterTest : public PcxTest {
protected:
    // The screens are released while the environment of PcxTest is still in place.
    void TearDown() override {
        vesa_.reset();
        vga_.reset();
        PcxTest::TearDown();
    }

    // The pointer stays valid until the next call or TearDown, since a new screen replaces the one
    // in vga_. It is null when no screen could be made.
    TVgaScreen* VgaScreen(uint16_t mode) {
        SetVideoMode(mode);
        vga_ = Make<TVgaScreen>();
        return vga_.get();
    }

    // Unlike the VGA helper, the object comes first here and sets the mode itself.
    TVesaScreen* VesaScreen(uint16_t mode) {
        vesa_ = Make<TVesaScreen>();
        if (vesa_) {
            vesa_->SetMode(mode);
        }
        return vesa_.get();
    }

    // Saves the region through a writer on the screen and gives back the file's bytes.
    template <typename Writer, typename Screen>
    Bytes Save(Screen* screen, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
        {
            // The inner scope ends the writer's life before the file is read, so the bytes are
            // those left after its destructor has run.
            auto writer = Make<Writer>("OUT.PCX", screen);
            // An ASSERT cannot be used in a function that returns a value, so the failure is
            // recorded here and the early return keeps the null writer from being used.
            EXPECT_TRUE(writer);
            if (!writer) {
                return {};
            }
            writer->Save(Make<TBox>(x1, y1, x2, y2));
        }
        return ReadHostFile("OUT.PCX");
    }

    Owner<TVgaScreen> vga_;
    Owner<TVesaScreen> vesa_;
};

// A region reaching to 700, 500 must give the same header as one ending at 639, 479. A line of 640
// pixels takes 640 / 8 = 80 bytes in each plane, or 640 bytes when packed.
TEST_F(WriterTest, HeaderOfAWholeScreenOnPlanarAndPackedScreens) {
    struct Case {
        const char* what;
        bool vesa;
        uint16_t mode;
        int16_t x2, y2;  // region from 0, 0
        uint8_t bits, planes;
        uint16_t bytesPerLine;
        bool trailer;
    };
    const Case cases[] = {
        {"planar 640x480", false, 0x12, 639, 479, 1, 4, 80, false},
        {"planar, region past the screen is clipped", false, 0x12, 700, 500, 1, 4, 80, false},
        {"packed 640x480", true, 0x101, 639, 479, 8, 1, 640, true},
        {"packed, region past the screen is clipped", true, 0x101, 700, 500, 8, 1, 640, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = c.vesa ? Save<TVesaPcxWriter>(VesaScreen(c.mode), 0, 0, c.x2, c.y2)
                                  : Save<TPcxWriter>(VgaScreen(c.mode), 0, 0, c.x2, c.y2);
        // Keeps the iterators and the index counted back from the end inside the file.
        ASSERT_GT(file.size(), kPcxFileHeaderSize + kPcxTrailerSize);
        const TPcxHeader h = test::HeaderOf(file);
        EXPECT_EQ(h.Manufacturer, 10);
        EXPECT_EQ(h.Version, 5);
        EXPECT_EQ(h.Encoding, 1);
        EXPECT_EQ(h.BitsPerPixel, c.bits);
        EXPECT_EQ(h.XMin, 0);
        EXPECT_EQ(h.YMin, 0);
        EXPECT_EQ(h.XMax, 639);
        EXPECT_EQ(h.YMax, 479);
        // These two fields carry the size of the screen, not dots per inch.
        EXPECT_EQ(h.HDpi, 640);
        EXPECT_EQ(h.VDpi, 480);
        EXPECT_EQ(h.Reserved, 0);
        EXPECT_EQ(h.NPlanes, c.planes);
        EXPECT_EQ(h.BytesPerLine.Unsigned(), c.bytesPerLine);
        EXPECT_EQ(h.PaletteInfo, 1);
        EXPECT_EQ(Bytes(file.begin() + kPcxHeaderSize, file.begin() + kPcxFileHeaderSize),
                  Bytes(kPcxHeaderFillerSize, 0));
        // A trailer starts with the marker 12. On the planar screen the same position holds
        // encoded picture data, which for a blank screen is not 12.
        EXPECT_EQ(file[file.size() - kPcxTrailerSize] == 12, c.trailer);
    }
}

// The test applies to what is left on the screen: a region from 320 to 400 has no column on a
// screen whose last one is 319, and -50 to -1 has none either.
TEST_F(WriterTest, RegionsWithoutTwoColumnsAndTwoRowsOnScreenAreRefused) {
    struct Case {
        const char* what;
        int16_t x1, y1, x2, y2;
    };
    const Case cases[] = {
        {"X1 = X2", 5, 0, 5, 10},
        {"Y1 = Y2", 0, 7, 10, 7},
        {"X1 right of the screen", 320, 0, 400, 10},
        {"Y1 below the screen", 0, 200, 10, 300},
        {"left of the screen", -50, 0, -1, 10},
    };
    TVgaScreen* screen = VgaScreen(0x13);
    ASSERT_TRUE(screen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = Save<TPcxWriter>(screen, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(PcxStatus, pcxBadSource);
        // No earlier OUT.PCX exists, so empty bytes mean that the refused writer did not leave a
        // file under that name.
        EXPECT_TRUE(file.empty()) << "nothing is written";
    }
}

TEST_F(WriterTest, ARegionReachingLeftOfOrAboveTheScreenStartsAtItsEdge) {
    TVgaScreen* screen = VgaScreen(0x13);
    ASSERT_TRUE(screen);
    // Columns -32768 to 9 are cut to 0 to 9, and rows -5 to 3 to 0 to 3. The width before the cut
    // would be 32778, more than an int16_t holds, so the left edge has to be cut before a 16-bit
    // width is taken.
    const Bytes file = Save<TPcxWriter>(screen, -32768, -5, 9, 3);
    EXPECT_EQ(PcxStatus, pcxOk);
    ASSERT_GT(file.size(), kPcxFileHeaderSize);
    const TPcxHeader h = test::HeaderOf(file);
    EXPECT_EQ(h.XMax, 9);
    EXPECT_EQ(h.YMax, 3);
    // Ten columns at one byte a pixel.
    EXPECT_EQ(h.BytesPerLine, 10);
}

TEST_F(WriterTest, PlanarBytesPerLineCountsAPartByteAsWhole) {
    struct Case {
        int16_t x1, x2;
        uint16_t bytesPerLine;
    };
    // The widths are 9, 8, 16 and 640. Columns 4 to 19 touch three bytes of screen memory but need
    // two in the file, so the count comes from the width and not from where the region lies.
    const Case cases[] = {{0, 8, 2}, {0, 7, 1}, {4, 19, 2}, {0, 639, 80}};
    TVgaScreen* screen = VgaScreen(0x12);
    ASSERT_TRUE(screen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x2 - c.x1 + 1);
        const Bytes file = Save<TPcxWriter>(screen, c.x1, 0, c.x2, 1);
        ASSERT_GE(file.size(), kPcxFileHeaderSize);
        EXPECT_EQ(test::HeaderOf(file).BytesPerLine.Unsigned(), c.bytesPerLine);
    }
}

TEST_F(WriterTest, APackedScreenIsWrittenByteForByte) {
    TVgaScreen* screen = VgaScreen(0x13);
    ASSERT_TRUE(screen);
    // A 70 x 2 region: row 0 is 05 05 05 C7 and 66 zeros; row 1 is two zeros and 68 bytes C8h.
    Bytes row0 = {0x05, 0x05, 0x05, 0xC7};
    row0.resize(70, 0x00);
    Bytes row1 = {0x00, 0x00};
    row1.resize(70, 0xC8);
    // Mode 13h has 320 bytes a row, which puts row 1 at offset 320.
    Machine().WriteBlock(0xA000, 0, row0.data(), row0.size());
    Machine().WriteBlock(0xA000, 320, row1.data(), row1.size());
    for (int i = 0; i < 256; ++i) {
        SetDac(i, static_cast<uint8_t>(i & 63), 63, 0);
    }
    const Bytes file = Save<TPcxWriter>(screen, 0, 0, 69, 1);

    Bytes colorMap;
    Bytes palette;
    for (int i = 0; i < 256; ++i) {
        // The DAC holds 6 bits and the file 8, so components are multiplied by 4 and 63 becomes
        // 252.
        const Bytes entry = {static_cast<uint8_t>((i & 63) * 4), 252, 0};
        palette.insert(palette.end(), entry.begin(), entry.end());
        // The first 16 colours are expected twice, in the header's colour map and in the trailer.
        if (i < 16) {
            colorMap.insert(colorMap.end(), entry.begin(), entry.end());
        }
    }
    // A run holds at most 63 bytes, so the 66 zeros split into 63 and 3, giving FF 00 C3 00, and
    // the 68 bytes of C8h into 63 and 5. The single C7h needs the count byte C1, because a byte
    // from C0h up would be read as a count.
    const Bytes image = {0xC3, 0x05, 0xC1, 0xC7, 0xFF, 0x00, 0xC3, 0x00,  // row 0
                         0xC2, 0x00, 0xFF, 0xC8, 0xC5, 0xC8};             // row 1
    EXPECT_EQ(file, PcxBuilder()
                        .Size(70, 2)
                        .HDpi(320)
                        .VDpi(200)
                        .ColorMap(colorMap)
                        .Data(image)
                        .Trailer(palette)
                        .File());
}

TEST_F(WriterTest, APlanarScreenIsWrittenPlaneSegmentByPlaneSegment) {
    TVgaScreen* screen = VgaScreen(0x12);
    ASSERT_TRUE(screen);
    // Rows 0 and 1 of a 16 x 2 region: every plane FF FF in row 0, plane 2 C0 C0 in row 1.
    for (int k = 0; k < 4; ++k) {
        // 16 pixels take two bytes in each plane.
        Machine().Plane(k)[0] = Machine().Plane(k)[1] = 0xFF;
    }
    // A planar row is 640 / 8 = 80 bytes long, so row 1 starts at byte 80 of each plane.
    Machine().Plane(2)[80] = Machine().Plane(2)[81] = 0xC0;
    const Bytes file = Save<TPcxWriter>(screen, 0, 0, 15, 1);
    ASSERT_GE(file.size(), kPcxFileHeaderSize);
    // Everything behind the header is taken, so a trailer would show up as extra bytes in the
    // comparison.
    const Bytes image(file.begin() + kPcxFileHeaderSize, file.end());
    // Each segment of two bytes is one run. Joined across the planes, the eight FF bytes of row 0
    // would have become C8 FF.
    const Bytes want = {0xC2, 0xFF, 0xC2, 0xFF, 0xC2, 0xFF, 0xC2, 0xFF,   // row 0, planes 0..3
                        0xC2, 0x00, 0xC2, 0x00, 0xC2, 0xC0, 0xC2, 0x00};  // row 1
    EXPECT_EQ(image, want) << "no run continues into the next segment or row, and no trailer";
}

// PutRun and EncodeLine are called directly, and their output piles up in one file that is
// compared as a whole. As want holds no header, this also shows that neither these calls nor the
// constructor writes one.
TEST_F(WriterTest, RunsAreWrittenAsTheFormatSays) {
    struct RunCase {
        uint8_t value;
        int count;
        Bytes bytes;
    };
    // A single byte below C0h is written as itself; from C0h up it needs a count byte of C0h plus
    // the count. A count of 0 writes nothing and returns 0.
    const RunCase runs[] = {
        {0x05, 1, {0x05}},       {0xBF, 1, {0xBF}},       {0xC0, 1, {0xC1, 0xC0}},
        {0xFF, 1, {0xC1, 0xFF}}, {0x05, 2, {0xC2, 0x05}}, {0x00, 63, {0xFF, 0x00}},
        {0x07, 0, {}},
    };
    struct LineCase {
        Bytes line;
        Bytes bytes;
    };
    // 64 equal bytes are a full run of 63 and one plain byte. 100 is 63 + 37, and C0h + 37 is E5h.
    // 126 is exactly two full runs, with no empty run behind them.
    const LineCase lines[] = {
        {{0x05, 0x05, 0x05, 0xC7}, {0xC3, 0x05, 0xC1, 0xC7}},
        {Bytes(64, 0x00), {0xFF, 0x00, 0x00}},
        {Bytes(100, 0x00), {0xFF, 0x00, 0xE5, 0x00}},
        {Bytes(126, 0xD0), {0xFF, 0xD0, 0xFF, 0xD0}},
    };
    TVgaScreen* screen = VgaScreen(0x13);
    ASSERT_TRUE(screen);
    Bytes want;
    {
        auto writer = Make<TPcxWriter>("RUNS.PCX", screen);
        ASSERT_TRUE(writer);
        for (const RunCase& r : runs) {
            // The return value is the number of bytes written, not the length of the run.
            EXPECT_EQ(writer->PutRun(r.value, r.count), static_cast<int>(r.bytes.size()));
            want.insert(want.end(), r.bytes.begin(), r.bytes.end());
        }
        for (const LineCase& l : lines) {
            auto line = Make<TScanLine>(static_cast<int16_t>(l.line.size()));
            ASSERT_TRUE(line);
            std::copy(l.line.begin(), l.line.end(), line->Data);
            writer->EncodeLine(*line);
            want.insert(want.end(), l.bytes.begin(), l.bytes.end());
        }
        // Until Save puts it in place the file has its temporary name.
        EXPECT_EQ(ReadHostFile(dos::HostPath(writer->PicFile.Name())), want);
    }
    EXPECT_TRUE(std::filesystem::is_empty(".")) << "a writer never saved leaves nothing";
}

TEST_F(WriterTest, AFileThatCannotBeCreatedGivesNoWriter) {
    TVgaScreen* screen = VgaScreen(0x13);
    ASSERT_TRUE(screen);
    // A directory already has the name, so no file can take it.
    std::filesystem::create_directory("BUSY.PCX");
    EXPECT_FALSE(Make<TPcxWriter>("BUSY.PCX", screen));
    EXPECT_FALSE(Make<TPcxWriter>("OUT.PCX", nullptr));
}

// A disk that fills up at any point of the file: the earlier file of the name is byte for byte
// what it was, nothing else is left in the directory, and PcxStatus names the stage.
TEST_F(WriterTest, AFullDiskAtAnyStageLeavesTheEarlierFileAsItWas) {
    // 70 zeros are 63 + 7 and become FF 00 C7 00, so two rows take 8 bytes. The header ends at
    // byte 128, the image at 136 and the trailer at 905, and the rows stand on both sides of each
    // of these limits.
    struct Case {
        int64_t room;  // bytes the disk takes before it is full
        int16_t status;
    };
    // A 70 x 2 packed region of zeros: a 128-byte header, 4 image bytes a row, a 769-byte
    // trailer.
    const Case cases[] = {{0, pcxHeaderWrite},  {127, pcxHeaderWrite},  {128, pcxImageWrite},
                          {135, pcxImageWrite}, {136, pcxPaletteWrite}, {904, pcxPaletteWrite},
                          {905, pcxOk}};
    TVgaScreen* screen = VgaScreen(0x13);
    ASSERT_TRUE(screen);
    const std::string earlier = "an earlier picture, to be kept whole";
    for (const Case& c : cases) {
        SCOPED_TRACE("room for " + std::to_string(c.room) + " bytes");
        // Written anew for each row, so that every round starts from the same earlier file.
        WriteHostFile("OUT.PCX", B(earlier));
        dos::FailWritesAfter(c.room);
        const Bytes file = Save<TPcxWriter>(screen, 0, 0, 69, 1);
        // The limit is lifted before any check, so that nothing later in the case runs on a full
        // disk.
        dos::FailWritesAfter(-1);
        EXPECT_EQ(PcxStatus, c.status);
        if (c.status == pcxOk) {
            EXPECT_EQ(file.size(), 905u);
        } else {
            EXPECT_EQ(file, B(earlier));
        }
        size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            EXPECT_EQ(entry.path().filename(), "OUT.PCX") << "nothing temporary is left";
            ++entries;
        }
        EXPECT_EQ(entries, 1u);
    }
}

TEST_F(WriterTest, ARefusedRegionOrAnUnsavedWriterLeavesTheFileAsItWas) {
    TVgaScreen* screen = VgaScreen(0x13);
    ASSERT_TRUE(screen);
    WriteHostFile("OUT.PCX", B("kept"));
    // The region is one column wide and refused, so Save reads back the bytes that were there
    // before.
    EXPECT_EQ(Save<TPcxWriter>(screen, 5, 5, 5, 9), B("kept"));
    EXPECT_EQ(PcxStatus, pcxBadSource);
    { auto unsaved = Make<TPcxWriter>("OUT.PCX", screen); }
    EXPECT_EQ(ReadHostFile("OUT.PCX"), B("kept"));
    // One entry means that neither the refused writer nor the unsaved one left its temporary file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

TEST_F(WriterTest, TheFinishedFileKeepsTheModeAndLinksOfTheOneItReplaces) {
    TVgaScreen* screen = VgaScreen(0x13);
    ASSERT_TRUE(screen);
    WriteHostFile("OUT.PCX", B("old"));
    std::filesystem::permissions("OUT.PCX", std::filesystem::perms(0640));
    // The second link tells the two ways of replacing a file apart: renaming a new file over
    // OUT.PCX would leave the old bytes in TWIN.PCX.
    std::filesystem::create_hard_link("OUT.PCX", "TWIN.PCX");
    const Bytes file = Save<TPcxWriter>(screen, 0, 0, 69, 1);
    EXPECT_EQ(PcxStatus, pcxOk);
    EXPECT_EQ(file.size(), 905u);
    EXPECT_EQ(ReadHostFile("TWIN.PCX"), file) << "the other name shows the new file too";
    EXPECT_EQ(std::filesystem::status("OUT.PCX").permissions(), std::filesystem::perms(0640));
}

// The name is judged when the writer is made, before anything is drawn or saved: a read-only file,
// a symbolic link and a path through a directory that does not exist are all refused with
// pcxSetupFailed.
TEST_F(WriterTest, ANameThatMustNotBeReplacedGivesNoWriter) {
    TVgaScreen* screen = VgaScreen(0x13);
    ASSERT_TRUE(screen);
    WriteHostFile("RO.PCX", B("read only"));
    std::filesystem::permissions("RO.PCX", std::filesystem::perms(0444));
    WriteHostFile("victim", B("victim"));
    std::filesystem::create_symlink("victim", "LINK.PCX");
    for (const char* name : {"RO.PCX", "LINK.PCX", "NODIR\\OUT.PCX"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Make<TPcxWriter>(name, screen));
        EXPECT_EQ(PcxStatus, pcxSetupFailed);
    }
    EXPECT_EQ(ReadHostFile("RO.PCX"), B("read only"));
    EXPECT_TRUE(std::filesystem::is_symlink("LINK.PCX"));
    // The three entries are RO.PCX, victim and LINK.PCX, so no temporary file came with the
    // refusals.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 3);
}

TEST_F(WriterTest, ATakenTemporaryNameIsPassedOverAndLeftAlone) {
    TVgaScreen* screen = VgaScreen(0x13);
    ASSERT_TRUE(screen);
    WriteHostFile("PCX00000.$$$", B("someone else's"));
    const Bytes file = Save<TPcxWriter>(screen, 0, 0, 69, 1);
    EXPECT_EQ(PcxStatus, pcxOk);
    EXPECT_EQ(file.size(), 905u);
    EXPECT_EQ(ReadHostFile("PCX00000.$$$"), B("someone else's"));
    // The two entries are the foreign file and OUT.PCX; the writer's own temporary is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2);
}

}  // namespace
}  // namespace pcxkit::readertest
