// Load: the estimate that chooses between memory and the swap file, the line forms of the four
// pairs of image kind and screen layout, and the decoder's behaviour on short and hostile files.
#include <filesystem>
#include <random>

#include "tests/toolkit/pcx/reader_fixture.h"
#include "toolkit/pcx/pcx_reader.h"

namespace pcxkit::readertest {
namespace {

// A test calls UseScreen first, then Open, then Load. The reader gets the bare pointer held in
// screen_, so it must be gone before another UseScreen or the TearDown; in these tests it is a
// local of the body, a block or a loop pass.
class LoaderTest : public PcxTest {
protected:
    // The screen for a layout: mode 12h (planar) or 13h (packed).
    void UseScreen(uint8_t layout) {
        screen_.reset();
        SetVideoMode(layout == kLayoutPlanar ? 0x12 : 0x13);
        // The layout is not handed to the screen, so the mode has to be set before the object is
        // made.
        screen_ = Make<TVgaScreen>();
        ASSERT_TRUE(screen_);
    }

    // The data go into the file as given: a caller with plain pixel values passes them through
    // EncodePlain first. The builder comes by value, so a case table's own copy stays as it was.
    // Each call overwrites PIC.PCX. An ASSERT cannot stand in a function that returns a value, so
    // the caller checks the owner it gets.
    Owner<TPcxReader> Open(PcxBuilder fields, const Bytes& data) {
        WriteHostFile("PIC.PCX", fields.Data(data));
        return Make<TPcxReader>("PIC.PCX", screen_.get());
    }

    void TearDown() override {
        // The base class compares the free heap with its starting figure. The member itself would
        // be destroyed only with the fixture, after that check, so the screen has to be released
        // here.
        screen_.reset();
        PcxTest::TearDown();
    }

    Owner<TVgaScreen> screen_;
};

// A bytesPerLine of 0 leaves the builder's own figure in place. A test that wants a real 0 in the
// header calls BytesPerLine(0) on the result.
PcxBuilder Picture256(int width, int height, int bytesPerLine = 0) {
    PcxBuilder s = PcxBuilder().Size(width, height);
    if (bytesPerLine) {
        s.BytesPerLine(bytesPerLine);
    }
    return s;
}

// One bit per pixel in each plane, so a file row is planes times BytesPerLine: 13 pixels in 4
// planes take 4 * 2 = 8 bytes.
PcxBuilder Picture16(int width, int height, int planes = 4) {
    return PcxBuilder().BitsPerPixel(1).NPlanes(planes).Size(width, height);
}

// The same seed gives the same bytes on every run and platform, so a failure can be repeated. The
// values cover 0 to 255 and need EncodePlain where they must come back unchanged.
Bytes RandomBytes(size_t count, uint32_t seed) {
    std::mt19937 gen(seed);
    Bytes b(count);
    for (auto& v : b) {
        v = static_cast<uint8_t>(gen());
    }
    return b;
}

TEST_F(LoaderTest, PictureSizeCountsEveryLineAndItsObject) {
    struct Case {
        const char* what;
        PcxBuilder fields;
        uint8_t layout;
        int32_t size;
    };
    // The sizes are rows times line bytes plus an allowance, 16 a line for 256 colours and 64 for
    // 16 colours: 480 * (640 + 16) = 314880, 480 * (640 + 64) = 337920, 480 * (320 + 64) = 184320
    // and 200 * (160 + 16) = 35200.
    const Case cases[] = {
        {"256 colours 640x480, packed screen", Picture256(640, 480), kLayoutPacked, 314880},
        {"16 colours 640x480, packed screen", Picture16(640, 480), kLayoutPacked, 337920},
        {"16 colours 640x480, planar screen", Picture16(640, 480), kLayoutPlanar, 184320},
        {"256 colours 320x200, planar screen", Picture256(320, 200), kLayoutPlanar, 35200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseScreen(c.layout);
        // The estimate is asked for before any Load and rests on the header and the screen, so the
        // file needs no picture data.
        auto reader = Open(c.fields, {});
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->PictureSize(), c.size);
    }
}

TEST_F(LoaderTest, APictureLargerThanTheFreeHeapGoesToTheSwapFile) {
    dos::ResetHeap(300000);
    // The base class took this figure from the larger heap. It is taken again, before any object
    // is made, or the check in TearDown would compare against the wrong heap.
    heapAtStart_ = dos::MemAvail();
    UseScreen(kLayoutPacked);
    // The estimate of 314880 bytes is above the 300000 of the heap, so Load turns to the disk
    // although its argument does not ask for it.
    auto reader = Open(Picture256(640, 480), {});
    ASSERT_TRUE(reader);
    reader->Load(false);
    EXPECT_EQ(PcxStatus, pcxOk);
    EXPECT_EQ(reader->UseDisk, 1);
    EXPECT_TRUE(std::filesystem::exists("57ZEB.$$$"));
    // The file holds the bytes of the rows alone, without the 16 a line that the estimate adds.
    EXPECT_EQ(std::filesystem::file_size("57ZEB.$$$"), 480u * 640u);
    ASSERT_TRUE(reader->Lines);
    EXPECT_EQ(LinesOf(*reader->Lines).size(), 480u);
    reader.reset();
    EXPECT_FALSE(std::filesystem::exists("57ZEB.$$$")) << "the swap file goes with the reader";
}

TEST_F(LoaderTest, AskingForTheDiskStillTestsItsFreeSpace) {
    dos::SetDiskFree(10000);
    UseScreen(kLayoutPacked);
    auto reader = Open(Picture256(100, 100), {});
    ASSERT_TRUE(reader);
    reader->Load(true);  // 100 * 116 bytes would fit the heap but not the disk
    EXPECT_EQ(PcxStatus, pcxNoRoom);
    EXPECT_FALSE(reader->Lines);
}

TEST_F(LoaderTest, NoSwapFileMeansNoRoomAndNoLines) {
    UseScreen(kLayoutPacked);
    // The reader is made while the scratch directory is still current, because PIC.PCX is a
    // relative name. The byte 1 lies below C0h and so stands for itself, with no need of
    // EncodePlain.
    auto reader = Open(Picture256(8, 4), Bytes(32, 1));
    ASSERT_TRUE(reader);
    // A current directory that no longer exists takes no swap file under any name.
    std::filesystem::create_directory("gone");
    std::filesystem::current_path("gone");
    // The directory is removed only after it has become the current one; POSIX systems allow this
    // for an empty directory.
    std::filesystem::remove(dir_ / "gone");
    reader->Load(true);
    // The way back is by the full path, since a relative one leads nowhere from a removed
    // directory.
    std::filesystem::current_path(dir_);
    EXPECT_EQ(PcxStatus, pcxNoRoom);
    EXPECT_FALSE(reader->Lines);
}

// The swap file's name, or an empty path when there is none.
static std::filesystem::path SwapFileHere() {
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        // Only the ending is compared, so a test need not know the characters the name starts
        // with.
        if (entry.path().filename().string().ends_with("ZEB.$$$")) {
            return entry.path();
        }
    }
    return {};
}

TEST_F(LoaderTest, ASwapFileThatCannotTakeTheRowsFailsTheLoad) {
    UseScreen(kLayoutPacked);
    auto reader = Open(Picture256(8, 4), Bytes(32, 1));
    ASSERT_TRUE(reader);
    // The limit counts bytes: row 0 takes 8 of the 10 and row 1 gets the other 2.
    dos::FailWritesAfter(10);  // the disk fills in the second row
    reader->Load(true);
    // The limit is lifted as soon as Load returns, so it cannot touch any later write.
    dos::FailWritesAfter(-1);
    EXPECT_EQ(PcxStatus, pcxNoRoom);
    EXPECT_FALSE(reader->Lines) << "no black rows in place of the lost ones";
    // The reader is still alive here, so the failed Load itself must have removed the partly
    // written file.
    EXPECT_TRUE(SwapFileHere().empty());
}

TEST_F(LoaderTest, ASwapFileThatCannotBeReadBackFailsTheDrawing) {
    UseScreen(kLayoutPacked);
    auto reader = Open(Picture256(8, 4), Bytes(32, 1));
    ASSERT_TRUE(reader);
    reader->Load(true);
    ASSERT_EQ(PcxStatus, pcxOk);
    const std::filesystem::path swap = SwapFileHere();
    ASSERT_FALSE(swap.empty());
    std::filesystem::resize_file(swap, 12);  // the last two and a half rows are gone
    // The placement covers all 8 columns and 4 rows, so the drawing has to read past byte 12,
    // where the file now ends. The failure shows only now, in the same PcxStatus that Load had
    // left at pcxOk.
    reader->Display(Make<TPlacement>(0, 0, 0, 0, 7, 3));
    EXPECT_EQ(PcxStatus, pcxSwapRead);
}

TEST_F(LoaderTest, EdgeMaskKeepsOnlyThePicturesPixelsOfEachSegmentsLastByte) {
    struct Case {
        int16_t xMin, xMax;
        uint8_t mask;
    };
    // The mask keeps the top (width mod 8) bits, or all eight when that is 0. Columns 0 to 636 are
    // 637 pixels, 5 over a whole byte, hence F8h; 640 pixels give FFh and 641 give 80h. Columns 4
    // to 640 are again 637 pixels, which shows that the width counts and not XMax alone.
    const Case cases[] = {{0, 636, 0xF8}, {0, 639, 0xFF}, {0, 640, 0x80}, {4, 640, 0xF8}};
    UseScreen(kLayoutPlanar);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xMax - c.xMin);
        const int bytesPerLine = (c.xMax - c.xMin) / 8 + 1;
        // Only the height of 2 survives from Picture16; the width fields and the line length are
        // set anew for the case.
        const PcxBuilder fields =
            Picture16(1, 2).XMin(c.xMin).XMax(c.xMax).BytesPerLine(bytesPerLine);
        const size_t lineBytes = 4u * bytesPerLine;
        // With every bit of the data set, a cleared bit in a line can only come from the mask.
        auto reader = Open(fields, EncodePlain(Bytes(2 * lineBytes, 0xFF)));
        ASSERT_TRUE(reader);
        reader->Load(false);
        ASSERT_EQ(PcxStatus, pcxOk);
        EXPECT_EQ(reader->EdgeMask, c.mask);
        for (const Bytes& line : LinesOf(*reader->Lines)) {
            ASSERT_EQ(line.size(), lineBytes);
            // Segment p ends at byte p * bytesPerLine - 1: with 80 bytes a plane these are 79,
            // 159, 239 and 319. The byte before each one must stay untouched.
            for (size_t p = 1; p <= 4; ++p) {
                EXPECT_EQ(line[p * bytesPerLine - 1], c.mask);
                EXPECT_EQ(line[p * bytesPerLine - 2], 0xFF);
            }
        }
    }
}

TEST_F(LoaderTest, ColoursConvertBetweenPlanesAndBytes) {
    // On a planar screen a 256-colour pixel keeps its index div 16: A7h shows as colour 0Ah.
    UseScreen(kLayoutPlanar);
    {
        // The inner block ends this reader before the next UseScreen releases the screen it points
        // to.
        auto reader = Open(Picture256(8, 1), EncodePlain(Bytes(8, 0xA7)));
        ASSERT_TRUE(reader);
        reader->Load(false);
        ASSERT_EQ(PcxStatus, pcxOk);
        // Colour 0Ah is 1010 in binary, so planes 1 and 3 are full and planes 0 and 2 empty. Eight
        // pixels make one byte in each plane.
        EXPECT_EQ(LinesOf(*reader->Lines), (std::vector<Bytes>{{0x00, 0xFF, 0x00, 0xFF}}));
    }
    // On a packed screen plane 0 is the least significant bit.
    UseScreen(kLayoutPacked);
    // The top bit of plane 0 gives the first pixel the value 1, and the lowest bit of plane 3
    // gives the last pixel the value 8.
    auto reader = Open(Picture16(8, 1), EncodePlain({0x80, 0x00, 0x00, 0x01}));
    ASSERT_TRUE(reader);
    reader->Load(false);
    ASSERT_EQ(PcxStatus, pcxOk);
    EXPECT_EQ(LinesOf(*reader->Lines), (std::vector<Bytes>{{1, 0, 0, 0, 0, 0, 0, 8}}));
}

TEST_F(LoaderTest, A322ByteRowOnAPlanarScreenKeeps320Pixels) {
    UseScreen(kLayoutPlanar);
    // F0h would be read as a count byte if it stood bare in the file, so the row has to go through
    // EncodePlain.
    auto reader = Open(Picture256(322, 2), EncodePlain(Bytes(644, 0xF0)));
    ASSERT_TRUE(reader);
    reader->Load(false);
    ASSERT_EQ(PcxStatus, pcxOk);
    const auto lines = LinesOf(*reader->Lines);
    ASSERT_EQ(lines.size(), 2u);
    // The row has 322 / 8 = 40 whole groups of eight pixels, which make 4 * 40 = 160 bytes; the
    // last two pixels are dropped.
    EXPECT_EQ(lines[0], Bytes(160, 0xFF)) << "colour 0Fh in all four planes";
}

// Each pair of image kind and screen layout, decoded into memory and into the swap file.
struct FormCase {
    // This also becomes the end of the test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    bool sixteen;
    // Read only when sixteen is set; a 256-colour picture takes its shape from Picture256.
    uint8_t planes;
    uint8_t layout;
    size_t lineBytes;  // for a 13 x 5 picture
};

// GoogleTest finds this overload by its name and shows the case by it; otherwise it would print
// the struct's raw bytes.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

// LoaderTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class LineFormTest : public LoaderTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(LineFormTest, MemoryAndSwapFileHoldTheSameLines) {
    const FormCase& c = GetParam();
    UseScreen(c.layout);
    // The 256-colour row is 14 bytes for 13 pixels, so a packed line must keep the padding byte as
    // well.
    const PcxBuilder fields = c.sixteen ? Picture16(13, 5, c.planes) : Picture256(13, 5, 14);
    const size_t bytesPerLine = fields.Header().BytesPerLine.Unsigned();
    const size_t encoded = c.sixteen ? size_t{c.planes} * bytesPerLine : bytesPerLine;
    const Bytes data = EncodePlain(RandomBytes(5 * encoded, 4));
    std::vector<Bytes> inMemory, onDisk;
    {
        // The lines belong to the reader, so they are copied out before the block ends. The second
        // reader then starts with the file written afresh and the first one's heap given back.
        auto reader = Open(fields, data);
        ASSERT_TRUE(reader);
        reader->Load(false);
        ASSERT_EQ(PcxStatus, pcxOk);
        EXPECT_EQ(reader->UseDisk, 0);
        inMemory = LinesOf(*reader->Lines);
    }
    {
        auto reader = Open(fields, data);
        ASSERT_TRUE(reader);
        reader->Load(true);
        ASSERT_EQ(PcxStatus, pcxOk);
        EXPECT_EQ(reader->UseDisk, 1);
        onDisk = LinesOf(*reader->Lines);
        EXPECT_EQ(LinesOf(*reader->Lines), onDisk) << "a second walk starts at the top again";
    }
    ASSERT_EQ(inMemory.size(), 5u);
    EXPECT_EQ(inMemory[0].size(), c.lineBytes);
    EXPECT_EQ(inMemory, onDisk);
    // The random rows differ, so a loader that repeated one row could not pass the comparison
    // above.
    EXPECT_NE(inMemory[0], inMemory[1]);
}

// Two bytes a plane give 8 * 2 = 16 pixels on a packed screen and 4 * 2 = 8 bytes on a planar one,
// for three planes as well. The 14-byte row on a planar screen has one whole group of eight
// pixels, so 4 * 1 = 4 bytes.
INSTANTIATE_TEST_SUITE_P(
    KindsAndLayouts, LineFormTest,
    ::testing::Values(FormCase{"Packed256", false, 1, kLayoutPacked, 14},
                      FormCase{"Planar16OnPacked", true, 4, kLayoutPacked, 16},
                      FormCase{"Planar16", true, 4, kLayoutPlanar, 8},
                      FormCase{"ThreePlanesGetAnEmptyFourth", true, 3, kLayoutPlanar, 8},
                      FormCase{"Packed256OnPlanar", false, 1, kLayoutPlanar, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoaderTest, ThreePlaneLinesHaveAnEmptyFourthPlane) {
    UseScreen(kLayoutPlanar);
    auto reader = Open(Picture16(16, 1, 3), EncodePlain({1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(reader);
    reader->Load(false);
    EXPECT_EQ(LinesOf(*reader->Lines), (std::vector<Bytes>{{1, 2, 3, 4, 5, 6, 0, 0}}));
}

TEST_F(LoaderTest, RunsAreCutAtTheLineEndAndACountOfZeroStoresNothing) {
    UseScreen(kLayoutPacked);
    // Row 0: a run of 5 cut to 3. Row 1: a count-0 pair, then 05 02 03.
    auto reader = Open(Picture256(3, 2), {0xC5, 0x07, 0xC0, 0x41, 0x05, 0x02, 0x03});
    ASSERT_TRUE(reader);
    reader->Load(false);
    // The two bytes left over from the run of 5 are dropped, not carried into row 1. The value 41h
    // of the count-0 pair is consumed too, or row 1 would start with it.
    EXPECT_EQ(LinesOf(*reader->Lines), (std::vector<Bytes>{{7, 7, 7}, {5, 2, 3}}));
}

TEST_F(LoaderTest, TheReadBufferCarriesOverFromLineToLine) {
    UseScreen(kLayoutPacked);
    // Row 0 fills the first 1023 bytes of the buffer; row 1 opens with a count byte whose value
    // is the first byte of the next block.
    Bytes data(1023, 0x11);
    // C3h is byte 1024 of the data and the last of its block, so its value 22h can only be had by
    // refilling the buffer in the middle of a pair.
    const Bytes row1 = {0xC3, 0x22, 0x33};
    data.insert(data.end(), row1.begin(), row1.end());
    // The run of 3, the single 33h and these 1019 bytes fill row 1 exactly: 3 + 1 + 1019 = 1023.
    data.insert(data.end(), 1019, 0x44);
    auto reader = Open(Picture256(1023, 2), data);
    ASSERT_TRUE(reader);
    reader->Load(false);
    ASSERT_EQ(PcxStatus, pcxOk);
    const auto lines = LinesOf(*reader->Lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], Bytes(1023, 0x11));
    Bytes want = {0x22, 0x22, 0x22, 0x33};
    want.resize(1023, 0x44);
    EXPECT_EQ(lines[1], want);
    EXPECT_FALSE(reader->ReadBuf) << "the read buffer exists only while Load runs";
}

TEST_F(LoaderTest, WhenTheDataRunOutEveryLineIsStillMadeAndCompletedWithZeros) {
    struct Case {
        const char* what;
        Bytes data;
        Bytes row0, row1;
    };
    // A count byte at the very end stores nothing, so its row stays zero. The 2001 bytes of C0h
    // make 1000 pairs that store nothing and one count byte without a value; the decoder has to
    // reach the end of the data without filling a single pixel.
    const Case cases[] = {
        {"five bytes of data", {1, 2, 3, 4, 5}, {1, 2, 3, 4}, {5, 0, 0, 0}},
        {"a count byte with no value", {1, 2, 3, 4, 0xC3}, {1, 2, 3, 4}, {0, 0, 0, 0}},
        {"only count bytes of 0 left", Bytes(2001, 0xC0), {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"no data at all", {}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    UseScreen(kLayoutPacked);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto reader = Open(Picture256(4, 40), c.data);
        ASSERT_TRUE(reader);
        reader->Load(false);
        ASSERT_EQ(PcxStatus, pcxOk);
        const auto lines = LinesOf(*reader->Lines);
        ASSERT_EQ(lines.size(), 40u);
        EXPECT_EQ(lines[0], c.row0);
        EXPECT_EQ(lines[1], c.row1);
        EXPECT_EQ(lines[39], Bytes(4, 0));
    }
}

// The rows keep being made from zeros once the data run out; the reader also says how many
// rows, from the top, got any of the data, counting a row whose data stop part way.
TEST_F(LoaderTest, TheReaderRecordsHowManyRowsThePictureDataReach) {
    struct Case {
        const char* what;
        PcxBuilder fields;
        uint8_t layout;
        size_t dataBytes;  // of the plainly encoded rows
        // The rows the data reach, a partly filled one included, or -1 when the data fill every
        // row.
        int32_t dataRows;
        bool trailer = false;  // a 256-colour palette trailer after the data
    };
    // 256 colours: 4 bytes a row; 16 colours in four planes of 2 bytes: 8 bytes a row.
    const Case cases[] = {
        {"every row", Picture256(4, 40), kLayoutPacked, 160, -1},
        {"30 whole rows of 40", Picture256(4, 40), kLayoutPacked, 120, 30},
        {"one byte into row 31", Picture256(4, 40), kLayoutPacked, 121, 31},
        {"the last row short by one byte", Picture256(4, 40), kLayoutPacked, 159, 40},
        {"no data at all", Picture256(4, 40), kLayoutPacked, 0, 0},
        {"planes on a planar screen, row 4 part way", Picture16(16, 10), kLayoutPlanar, 29, 4},
        {"planes on a packed screen, all rows", Picture16(16, 10), kLayoutPacked, 80, -1},
        {"bytes on a planar screen, 7 rows", Picture256(16, 10), kLayoutPlanar, 112, 7},
        // The decoder goes on into the trailer, whose bytes are not picture data.
        {"every row, then the trailer", Picture256(4, 40), kLayoutPacked, 160, -1, true},
        {"30 rows, then the trailer", Picture256(4, 40), kLayoutPacked, 120, 30, true},
        {"one byte into row 31, then the trailer", Picture256(4, 40), kLayoutPacked, 121, 31, true},
        {"no data, only the trailer", Picture256(4, 40), kLayoutPacked, 0, 0, true},
        {"3 rows, then the trailer, on a planar screen", Picture256(16, 10), kLayoutPlanar, 48, 3,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseScreen(c.layout);
        // dataBytes counts decoded bytes; the file is longer wherever a value from C0h up needs a
        // count byte before it.
        const Bytes raw = RandomBytes(c.dataBytes, 3);
        for (const bool disk : {false, true}) {
            SCOPED_TRACE(disk ? "swap file" : "memory");
            // A copy, because the case is const and adding the trailer must not change its builder
            // for the second pass.
            PcxBuilder fields = c.fields;
            if (c.trailer) {
                fields.Trailer(Bytes(768, 0x30));
            }
            auto reader = Open(fields, EncodePlain(raw));
            ASSERT_TRUE(reader);
            // Without this check a trailer case could pass although the reader had not recognised
            // the trailer at all.
            ASSERT_EQ(reader->Has256Palette, c.trailer ? 1 : 0);
            reader->Load(disk);
            ASSERT_EQ(PcxStatus, pcxOk);
            EXPECT_EQ(reader->DataRows(), c.dataRows);
            // This is the full height in every case, however short the data: only DataRows tells
            // that something was missing, and Shortfall stays None since room was never the
            // trouble.
            EXPECT_EQ(reader->DecodedRows(), reader->PicMaxY() + 1);
            EXPECT_EQ(reader->Shortfall(), TLoadShortfall::None);
            EXPECT_EQ(LinesOf(*reader->Lines).size(), static_cast<size_t>(reader->DecodedRows()));
        }
    }
}

// Load says pcxNoRoom for each of these; the reader tells them apart for the programs' message.
TEST_F(LoaderTest, TheReaderSaysWhyALoadFoundNoRoom) {
    struct Case {
        const char* what;
        PcxBuilder fields;
        int64_t diskFree;
        int failWritesAfter;  // -1: the disk takes every write
        bool useDisk;
        // The expected PcxStatus follows from this as well: pcxOk for None and pcxNoRoom for the
        // rest.
        TLoadShortfall why;
    };
    // The second picture needs 100 * (100 + 16) = 11600 bytes against 10000 free. The third passes
    // that test and fails only while its rows are written, after 10 of 32 bytes.
    const Case cases[] = {
        {"a row longer than a line can be", Picture256(4, 2).BytesPerLine(65535), kDiskFree, -1,
         false, TLoadShortfall::LinesTooLong},
        {"no room on the disk it was sent to", Picture256(100, 100), 10000, -1, true,
         TLoadShortfall::NoRoom},
        {"a swap file that cannot take the rows", Picture256(8, 4), kDiskFree, 10, true,
         TLoadShortfall::SwapFile},
        {"room enough", Picture256(8, 4), kDiskFree, -1, true, TLoadShortfall::None},
    };
    UseScreen(kLayoutPacked);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dos::SetDiskFree(c.diskFree);
        // These 32 bytes are exactly the 8 x 4 picture, so its rows are whole; the two larger
        // pictures are refused for their size, and DataRows is -1 for them too.
        auto reader = Open(c.fields, Bytes(32, 1));
        ASSERT_TRUE(reader);
        dos::FailWritesAfter(c.failWritesAfter);
        reader->Load(c.useDisk);
        dos::FailWritesAfter(-1);
        EXPECT_EQ(PcxStatus, c.why == TLoadShortfall::None ? pcxOk : pcxNoRoom);
        EXPECT_EQ(reader->Shortfall(), c.why);
        EXPECT_EQ(reader->DataRows(), -1) << "the rows that were there were whole";
    }
    // A current directory that no longer exists takes no swap file under any name.
    dos::SetDiskFree(kDiskFree);
    auto reader = Open(Picture256(8, 4), Bytes(32, 1));
    ASSERT_TRUE(reader);
    std::filesystem::create_directory("gone");
    std::filesystem::current_path("gone");
    std::filesystem::remove(dir_ / "gone");
    reader->Load(true);
    std::filesystem::current_path(dir_);
    // A swap file that cannot be created gives the same reason as one that cannot be filled.
    EXPECT_EQ(reader->Shortfall(), TLoadShortfall::SwapFile);
}

TEST_F(LoaderTest, ExtremeHeadersLoadGoToTheSwapFileOrFindNoRoom) {
    struct Case {
        const char* what;
        PcxBuilder fields;
        uint8_t layout;
        int16_t status;
        uint8_t useDisk;
        // The number of lines and the size of the last are compared only when the status is pcxOk.
        size_t lines;
        size_t lineBytes;
    };
    // The rows run from 0 to YMax whatever YMin says, so YMax 30009 gives 30010 lines, and 30010 *
    // (64 + 16) bytes are too many for the heap. Line sizes follow BytesPerLine, not the width. On
    // a packed screen 8 * 4095 = 32760 fits below 32767 and 8 * 5000 = 40000 does not. The last
    // case has 65536 rows of 32760 + 64 bytes, 2151153664 in all, past the signed 32-bit limit of
    // 2147483647.
    const Case cases[] = {
        {"XMax 32767", Picture256(4, 2).XMax(32767), kLayoutPacked, pcxOk, 0, 2, 4},
        {"YMax 32767", Picture256(1, 1).YMax(32767), kLayoutPacked, pcxOk, 1, 32768, 1},
        {"YMin past YMax does not shrink the estimate", Picture256(64, 1).YMin(30000).YMax(30009),
         kLayoutPacked, pcxOk, 1, 30010, 64},
        {"negative width", Picture16(16, 3).XMin(10).XMax(-5), kLayoutPlanar, pcxOk, 0, 3, 8},
        {"negative height", Picture256(4, 1).YMax(-3), kLayoutPacked, pcxOk, 0, 0, 0},
        {"BytesPerLine 0", Picture256(4, 10).BytesPerLine(0), kLayoutPacked, pcxOk, 0, 10, 0},
        {"BytesPerLine 65535", Picture256(4, 2).BytesPerLine(65535), kLayoutPacked, pcxNoRoom, 0, 0,
         0},
        {"BytesPerLine 65535 on a planar screen", Picture256(4, 2).BytesPerLine(65535),
         kLayoutPlanar, pcxNoRoom, 0, 0, 0},
        {"planar line past 16 bits on a packed screen", Picture16(16, 2).BytesPerLine(5000),
         kLayoutPacked, pcxNoRoom, 0, 0, 0},
        {"planar line just within 16 bits on a packed screen", Picture16(16, 2).BytesPerLine(4095),
         kLayoutPacked, pcxOk, 0, 2, 32760},
        {"an estimate past 32 bits", Picture16(16, 2).BytesPerLine(4095).YMin(-32768).YMax(32767),
         kLayoutPacked, pcxNoRoom, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseScreen(c.layout);
        // The bytes are not encoded, so they hold arbitrary runs; only the number and size of the
        // lines are checked, not their contents.
        auto reader = Open(c.fields, RandomBytes(3000, 9));
        ASSERT_TRUE(reader);
        reader->Load(false);
        EXPECT_EQ(PcxStatus, c.status);
        EXPECT_EQ(reader->UseDisk, c.useDisk);
        if (c.status != pcxOk) {
            EXPECT_FALSE(reader->Lines);
            continue;
        }
        ASSERT_TRUE(reader->Lines);
        const auto lines = LinesOf(*reader->Lines);
        EXPECT_EQ(lines.size(), c.lines);
        // The negative height gives no lines at all, and back() must not be called on an empty
        // vector.
        if (!lines.empty()) {
            EXPECT_EQ(lines.back().size(), c.lineBytes);
        }
        // Showing the whole picture stays within the lines and the screen.
        reader->Display(Make<TPlacement>(0, 0, 0, 0, reader->PicMaxX(), reader->PicMaxY()));
    }
}

TEST_F(LoaderTest, AHeapThatRunsShortDuringLoadHandsThePictureToTheSwapFile) {
    UseScreen(kLayoutPacked);
    const PcxBuilder fields = Picture256(4, 300);
    const Bytes raw = RandomBytes(1200, 5);
    auto reader = Open(fields, EncodePlain(raw));
    ASSERT_TRUE(reader);
    // Exactly the estimate and the reserve are free: the heap is chosen, but the line objects
    // cost more than the estimate allows for.
    const uint32_t spare =
        static_cast<uint32_t>(dos::MemAvail() - kLoadReserve - reader->PictureSize());
    // The free heap is measured after the reader is made, as the reader takes some itself. The
    // estimate is 300 * (4 + 16) = 6000 bytes, so the filler leaves just that and kLoadReserve.
    void* filler = dos::GetMem(spare);
    ASSERT_NE(filler, nullptr);
    reader->Load(false);
    EXPECT_EQ(PcxStatus, pcxOk);
    EXPECT_EQ(reader->UseDisk, 1);
    const auto lines = LinesOf(*reader->Lines);
    ASSERT_EQ(lines.size(), 300u);
    // Every row is compared, so a row lost or doubled when Load changes over to the swap file
    // would show.
    for (size_t row = 0; row < lines.size(); ++row) {
        ASSERT_EQ(lines[row], Bytes(raw.begin() + 4 * row, raw.begin() + 4 * row + 4)) << row;
    }
    reader.reset();
    // The block goes back with the size it was taken with, before TearDown compares the free heap
    // with its starting figure.
    dos::FreeMem(filler, spare);
}

}  // namespace
}  // namespace pcxkit::readertest
