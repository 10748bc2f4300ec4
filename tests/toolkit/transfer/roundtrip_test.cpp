// A whole screen written to a file and shown again from it on the same screen gives back the
// same pixels and palette, in every kind of mode the toolkit supports.
#include "tests/toolkit/transfer/transfer_fixture.h"
#include "toolkit/pcx/pcx_writer.h"
#include "toolkit/transfer/vesa_pcx_reader.h"
#include "toolkit/transfer/vesa_pcx_writer.h"

namespace pcxkit::readertest {
namespace {

// The test body puts the screen in the case's mode, loads the DAC and fills video memory, then
// hands over to RoundTrip, which captures whatever is there. RoundTrip saves the screen, keeps a
// copy of its bytes, wipes it, and lets a reader load, colour and draw the file before comparing.
// The order matters: the copy has to be taken before the wipe, and the wipe has to come before the
// drawing. Each case picks the VGA or VESA classes and gives the helpers the memory layout, which
// they reach through the shared Machine().
struct ModeCase {
    const char* name;
    uint16_t mode;
    bool vesa;
    bool planar;
    int width, height;
    size_t rowBytes;  // bytes of one screen row (in each plane when planar)
    bool useDisk;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class RoundTripTest : public PcxTest, public ::testing::WithParamInterface<ModeCase> {
protected:
    void FillScreen(const ModeCase& c) {
        for (int y = 0; y < c.height; ++y) {
            if (c.planar) {
                for (int k = 0; k < 4; ++k) {
                    for (size_t b = 0; b < c.rowBytes; ++b) {
                        // The bytes go straight into each plane's memory, so no map mask has to be
                        // selected first.
                        Machine().Plane(k)[y * c.rowBytes + b] =
                            PlaneByteAt(k, static_cast<int>(b), y);
                    }
                }
            } else {
                const Bytes row = PixelRow(y, c.width);
                std::copy(row.begin(), row.end(), Machine().Vram() + y * c.rowBytes);
            }
        }
    }

    Bytes ScreenBytes(const ModeCase& c) {
        const size_t size = c.rowBytes * static_cast<size_t>(c.height);
        if (!c.planar) {
            return Vram(0, size);
        }
        // The planes are joined in the order 0 to 3; in mode 12h that makes 4 x 38,400 = 153,600
        // bytes.
        Bytes all;
        for (int k = 0; k < 4; ++k) {
            const Bytes plane = PlaneBytes(k, 0, size);
            all.insert(all.end(), plane.begin(), plane.end());
        }
        return all;
    }

    // With the old picture and colours gone, a later match can only come from what the reader
    // draws and sets.
    void ClearScreenAndDac(const ModeCase& c) {
        const size_t size = c.rowBytes * static_cast<size_t>(c.height);
        if (c.planar) {
            for (int k = 0; k < 4; ++k) {
                std::fill_n(Machine().Plane(k), size, uint8_t{0});
            }
        } else {
            std::fill_n(Machine().Vram(), size, uint8_t{0});
        }
        for (int i = 0; i < 256; ++i) {
            SetDac(i, 0, 0, 0);
        }
    }

    template <typename Writer, typename Reader, typename Screen>
    void RoundTrip(Screen* screen, const ModeCase& c) {
        {
            // The inner block destroys the writer before the reader opens the same file.
            auto writer = Make<Writer>("SCREEN.PCX", screen);
            ASSERT_TRUE(writer);
            writer->Save(Make<TBox>(0, 0, screen->MaxX(), screen->MaxY()));
            ASSERT_EQ(PcxStatus, pcxOk);
        }
        const Bytes pixels = ScreenBytes(c);
        // A 16-colour file brings 16 colours, so planar modes compare only those registers.
        const Bytes dac = Dac(0, c.planar ? 16 : 256);
        ClearScreenAndDac(c);
        auto reader = Make<Reader>("SCREEN.PCX", screen);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->PicMaxX(), c.width - 1);
        EXPECT_EQ(reader->PicMaxY(), c.height - 1);
        reader->Load(c.useDisk);
        ASSERT_EQ(PcxStatus, pcxOk);
        EXPECT_EQ(reader->UseDisk, c.useDisk ? 1 : 0);
        reader->ApplyPalette();
        reader->Display(Make<TPlacement>(0, 0, 0, 0, reader->PicMaxX(), reader->PicMaxY()));
        ASSERT_EQ(PcxStatus, pcxOk);
        EXPECT_TRUE(ScreenBytes(c) == pixels) << "the pixels differ";
        EXPECT_EQ(Dac(0, c.planar ? 16 : 256), dac);
        reader.reset();

        // Saved once more, the screen gives the very same file.
        {
            auto writer = Make<Writer>("AGAIN.PCX", screen);
            ASSERT_TRUE(writer);
            writer->Save(Make<TBox>(0, 0, screen->MaxX(), screen->MaxY()));
        }
        // Comparing whole files covers the header and palette as well as the picture rows.
        EXPECT_TRUE(ReadHostFile("AGAIN.PCX") == ReadHostFile("SCREEN.PCX")) << "the files differ";
    }
};

TEST_P(RoundTripTest, WrittenThenShownGivesTheSameScreen) {
    const ModeCase& c = GetParam();
    // Seeding with the mode number gives a case the same colours on every run; the values stay
    // below 64, the range of a 6-bit DAC entry.
    const Bytes palette = RandomPalette(c.mode);
    if (c.vesa) {
        auto screen = Make<TVesaScreen>();
        ASSERT_TRUE(screen);
        screen->SetMode(c.mode);
        // RoundTrip saves up to MaxX(), so another width would capture an area that FillScreen did
        // not lay out.
        ASSERT_EQ(screen->MaxX(), c.width - 1);
        for (int i = 0; i < 256; ++i) {
            SetDac(i, palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]);
        }
        FillScreen(c);
        RoundTrip<TVesaPcxWriter, TVesaPcxReader>(screen.get(), c);
    } else {
        SetVideoMode(c.mode);
        auto screen = Make<TVgaScreen>();
        ASSERT_TRUE(screen);
        for (int i = 0; i < 256; ++i) {
            SetDac(i, palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]);
        }
        FillScreen(c);
        RoundTrip<TPcxWriter, TPcxReader>(screen.get(), c);
    }
}

// Mode 104h needs 128 x 768 = 98,304 bytes in each plane and so crosses a 64 KB bank at row 512;
// mode 102h, with 60,000, stays inside one.
INSTANTIATE_TEST_SUITE_P(
    Modes, RoundTripTest,
    ::testing::Values(ModeCase{"Mode13h", 0x13, false, false, 320, 200, 320, false},
                      ModeCase{"Mode12h", 0x12, false, true, 640, 480, 80, false},
                      ModeCase{"Mode12hFromTheSwapFile", 0x12, false, true, 640, 480, 80, true},
                      ModeCase{"Mode101h", 0x101, true, false, 640, 480, 640, false},
                      ModeCase{"Mode105hFromTheSwapFile", 0x105, true, false, 1024, 768, 1024,
                               true},
                      ModeCase{"Mode102h", 0x102, true, true, 800, 600, 100, false},
                      ModeCase{"Mode104hFromTheSwapFile", 0x104, true, true, 1024, 768, 128, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pcxkit::readertest
