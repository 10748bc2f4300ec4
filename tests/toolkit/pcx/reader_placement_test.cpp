// Display's check of a placement against the picture and the screen, and its ownership of the
// placement it is given.
#include "toolkit/pcx/pcx_reader.h"

#include "tests/toolkit/pcx/reader_fixture.h"

namespace pcxkit::readertest {
namespace {

// Each case starts with a loaded 100 x 50 picture on a 320 x 200 screen, so XMax is 99 and YMax is
// 49.
class PlacementTest : public PcxTest {
protected:
    void SetUp() override {
        PcxTest::SetUp();
        SetVideoMode(0x13);
        screen_ = Make<TVgaScreen>();
        ASSERT_TRUE(screen_);
        // 100 x 50 pixels are 5000 bytes. 21h is below C0h and therefore stands for itself in the
        // encoding, one byte a pixel.
        WriteHostFile("PIC.PCX", PcxBuilder().Size(100, 50).Data(Bytes(5000, 0x21)));
        reader_ = Make<TPcxReader>("PIC.PCX", screen_.get());
        ASSERT_TRUE(reader_);
        reader_->Load(false);
        ASSERT_EQ(PcxStatus, pcxOk);
    }
    // The reader was made on a bare pointer to the screen, so it is released first, and both go
    // before the base class takes its environment down.
    void TearDown() override {
        reader_.reset();
        screen_.reset();
        PcxTest::TearDown();
    }

    Owner<TVgaScreen> screen_;
    Owner<TPcxReader> reader_;
};

// One reader serves all rows, so each Display also replaces the placement of the row before. With
// X1 = 100 the refused placement keeps X2 = 120: the start is tested before the end is cut. A
// negative destination is moved and nothing is cropped for it, so DestX -20 becomes 0 while X2
// stays 99.
TEST_F(PlacementTest, PlacementsAreClippedToThePictureOrRefusedWithTheirStage) {
    struct Case {
        const char* what;
        int16_t destX, destY, x1, y1, x2, y2;
        int16_t status;
        // The fields expected in the reader's placement after the call, on refusal as well.
        int16_t wantDestX, wantDestY, wantX2, wantY2;
    };
    const Case cases[] = {
        {"whole picture", 0, 0, 0, 0, 99, 49, pcxOk, 0, 0, 99, 49},
        {"X2 beyond XMax is cut", 0, 0, 0, 0, 500, 49, pcxOk, 0, 0, 99, 49},
        {"Y2 beyond YMax is cut", 0, 0, 0, 0, 99, 300, pcxOk, 0, 0, 99, 49},
        {"X1 one past XMax", 0, 0, 100, 0, 120, 49, pcxBadSource, 0, 0, 120, 49},
        {"Y1 one past YMax", 0, 0, 0, 50, 99, 60, pcxBadSource, 0, 0, 99, 60},
        {"DestY one past the last row", 0, 200, 0, 0, 99, 49, pcxOffScreen, 0, 200, 99, 49},
        {"DestX one past the last column", 320, 0, 0, 0, 99, 49, pcxOffScreen, 320, 0, 99, 49},
        {"negative destination moves to 0", -20, -5, 0, 0, 99, 49, pcxOk, 0, 0, 99, 49},
        {"X2 below X1 passes", 0, 0, 50, 0, 10, 49, pcxOk, 0, 0, 10, 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto placement = Make<TPlacement>(c.destX, c.destY, c.x1, c.y1, c.x2, c.y2);
        ASSERT_TRUE(placement);
        // Ownership passes to the reader here and the local pointer is empty afterwards, so the
        // checks go through reader_->Placement.
        reader_->Display(std::move(placement));
        EXPECT_EQ(PcxStatus, c.status);
        ASSERT_TRUE(reader_->Placement) << "the reader keeps the placement, also on failure";
        EXPECT_EQ(reader_->Placement->DestX, c.wantDestX);
        EXPECT_EQ(reader_->Placement->DestY, c.wantDestY);
        EXPECT_EQ(reader_->Placement->X2, c.wantX2);
        EXPECT_EQ(reader_->Placement->Y2, c.wantY2);
    }
}

TEST_F(PlacementTest, ANewDisplayGivesThePreviousPlacementBack) {
    const int32_t before = dos::MemAvail();
    reader_->Display(Make<TPlacement>(0, 0, 0, 0, 99, 49));
    const int32_t withOne = dos::MemAvail();
    EXPECT_LT(withOne, before);
    // The new placement is allocated before Display can release the old one. Free memory returns
    // to withOne if the old one is given back; a kept one would leave it lower.
    reader_->Display(Make<TPlacement>(10, 10, 0, 0, 99, 49));
    EXPECT_EQ(dos::MemAvail(), withOne);
    EXPECT_EQ(reader_->Placement->DestX, 10);
}

TEST_F(PlacementTest, DisplayBeforeLoadDrawsNothing) {
    auto unloaded = Make<TPcxReader>("PIC.PCX", screen_.get());
    ASSERT_TRUE(unloaded);
    // The placement itself is valid and would put 21h at the top left corner, so zeros there mean
    // that the missing Load stopped the drawing.
    unloaded->Display(Make<TPlacement>(0, 0, 0, 0, 99, 49));
    EXPECT_EQ(Vram(0, 4), Bytes(4, 0));
}

TEST_F(PlacementTest, DisplayWithoutAPlacementDrawsNothing) {
    // A null placement is reported like a bad source rectangle, even though the picture is loaded.
    reader_->Display(nullptr);
    EXPECT_EQ(PcxStatus, pcxBadSource);
    EXPECT_EQ(Vram(0, 4), Bytes(4, 0));
}

}  // namespace
}  // namespace pcxkit::readertest
