// Capturing a rectangle away from the screen's top-left corner: each row comes from its own
// offset, starting at the pixel X1 on packed screens and at the byte that holds X1 on planar
// ones, and a packed VESA row that crosses a bank is read from both banks.
#include "tests/toolkit/transfer/transfer_fixture.h"
#include "toolkit/pcx/pcx_writer.h"
#include "toolkit/transfer/vesa_pcx_reader.h"
#include "toolkit/transfer/vesa_pcx_writer.h"

namespace pcxkit::readertest {
namespace {

struct CaptureCase {
    const char* name;
    uint16_t mode;
    bool vesa;
    bool planar;
    size_t rowBytes;  // bytes of one screen row (in each plane when planar)
    int height;
    int16_t x1, y1, x2, y2;
};

void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.name; }

class CaptureRegionTest : public PcxTest, public ::testing::WithParamInterface<CaptureCase> {
protected:
    static void FillScreen(const CaptureCase& c) {
        for (int y = 0; y < c.height; ++y) {
            for (size_t b = 0; b < c.rowBytes; ++b) {
                if (c.planar) {
                    for (int k = 0; k < 4; ++k) {
                        Machine().Plane(k)[y * c.rowBytes + b] =
                            PlaneByteAt(k, static_cast<int>(b), y);
                    }
                } else {
                    Machine().Vram()[y * c.rowBytes + b] = PixelAt(static_cast<int>(b), y);
                }
            }
        }
    }

    // What the file's row j must hold: the screen's bytes of that row, plane after plane.
    static Bytes WantedRow(const CaptureCase& c, int j) {
        const size_t y = static_cast<size_t>(c.y1 + j);
        if (!c.planar) {
            return Vram(y * c.rowBytes + static_cast<size_t>(c.x1),
                        static_cast<size_t>(c.x2 - c.x1 + 1));
        }
        const size_t bytesPerLine = static_cast<size_t>(c.x2 - c.x1 + 8) / 8;
        Bytes row;
        for (int k = 0; k < 4; ++k) {
            const Bytes plane =
                PlaneBytes(k, y * c.rowBytes + static_cast<size_t>(c.x1 / 8), bytesPerLine);
            row.insert(row.end(), plane.begin(), plane.end());
        }
        return row;
    }

    template <typename Writer, typename Reader, typename Screen>
    void CaptureAndCompare(Screen* screen, const CaptureCase& c) {
        {
            auto writer = Make<Writer>("PART.PCX", screen);
            ASSERT_TRUE(writer);
            writer->Save(Make<TBox>(c.x1, c.y1, c.x2, c.y2));
            ASSERT_EQ(PcxStatus, pcxOk);
        }
        auto reader = Make<Reader>("PART.PCX", screen);
        ASSERT_TRUE(reader);
        reader->Load(false);
        ASSERT_EQ(PcxStatus, pcxOk);
        const auto lines = LinesOf(*reader->Lines);
        ASSERT_EQ(lines.size(), static_cast<size_t>(c.y2 - c.y1 + 1));
        for (size_t j = 0; j < lines.size(); ++j) {
            EXPECT_EQ(lines[j], WantedRow(c, static_cast<int>(j))) << "row " << c.y1 + j;
        }
    }
};

TEST_P(CaptureRegionTest, EachRowComesFromItsPlaceOnTheScreen) {
    const CaptureCase& c = GetParam();
    if (c.vesa) {
        auto screen = Make<TVesaScreen>();
        ASSERT_TRUE(screen);
        screen->SetMode(c.mode);
        FillScreen(c);
        CaptureAndCompare<TVesaPcxWriter, TVesaPcxReader>(screen.get(), c);
    } else {
        SetVideoMode(c.mode);
        auto screen = Make<TVgaScreen>();
        ASSERT_TRUE(screen);
        FillScreen(c);
        CaptureAndCompare<TPcxWriter, TPcxReader>(screen.get(), c);
        if (c.planar) {
            EXPECT_EQ(Machine().GraphicsReg(4), 3) << "the read map select stays at plane 3";
        }
    }
}

// Planar regions are whole bytes wide, so the reader's edge mask leaves the rows as captured.
INSTANTIATE_TEST_SUITE_P(
    Modes, CaptureRegionTest,
    ::testing::Values(
        CaptureCase{"Mode13hInsideTheScreen", 0x13, false, false, 320, 200, 5, 3, 12, 4},
        CaptureCase{"Mode12hFromTheByteHoldingX1", 0x12, false, true, 80, 480, 4, 0, 19, 1},
        CaptureCase{"Mode12hLowerDown", 0x12, false, true, 80, 480, 17, 470, 40, 479},
        CaptureCase{"Mode101hRowAcrossTheBankFromColumn200", 0x101, true, false, 640, 480, 200, 101,
                    499, 103},
        CaptureCase{"Mode102hFromTheByteHoldingX1", 0x102, true, true, 100, 600, 20, 300, 83, 302}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pcxkit::readertest
