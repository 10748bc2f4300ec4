// Arbitrary headers and data, on every kind of screen, in memory and through the swap file:
// whatever the numbers say, Load ends with a line per row or with pcxNoRoom, and showing the
// result stays within the lines and the screen (the sanitizer builds check the latter).
#include <random>

#include "tests/toolkit/pcx/reader_fixture.h"
#include "toolkit/pcx/pcx_reader.h"
#include "toolkit/transfer/vesa_pcx_reader.h"

namespace pcxkit::readertest {
namespace {

class HostileFileTest : public PcxTest {};

TEST_F(HostileFileTest, ArbitraryPicturesLoadOrFindNoRoomAndShowWithinBounds) {
    struct Format {
        uint8_t bits, planes;
    };
    const Format formats[] = {{8, 1}, {1, 4}, {1, 3}};
    std::mt19937 gen(2024);
    auto any16 = [&gen] { return static_cast<int16_t>(static_cast<uint16_t>(gen())); };
    auto small = [&gen](int lo, int hi) {
        return static_cast<int16_t>(lo + gen() % (hi - lo + 1));
    };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const bool vesa = round % 3 == 2;
        const bool planarScreen = round % 2 == 1;
        Owner<TVgaScreen> vga;
        Owner<TVesaScreen> vesaScreen;
        if (vesa) {
            vesaScreen = Make<TVesaScreen>();
            ASSERT_TRUE(vesaScreen);
            vesaScreen->SetMode(planarScreen ? 0x102 : 0x101);
        } else {
            SetVideoMode(planarScreen ? 0x12 : 0x13);
            vga = Make<TVgaScreen>();
            ASSERT_TRUE(vga);
        }
        const Format f = formats[gen() % 3];
        PcxBuilder fields;
        fields.BitsPerPixel(f.bits).NPlanes(f.planes);
        fields.XMin(gen() % 4 ? 0 : any16());
        fields.XMax(gen() % 2 ? small(-20, 1200) : any16());
        fields.YMin(gen() % 4 ? 0 : any16());
        fields.YMax(small(-10, 400));
        const uint16_t widths[] = {0, 1, 7, 80, 321, 1024, 4095, 4096, 32767, 65535};
        fields.BytesPerLine(gen() % 2 ? widths[gen() % 10] : static_cast<uint16_t>(gen() % 1500));
        Bytes data(gen() % 6000);
        for (auto& b : data) {
            b = static_cast<uint8_t>(gen() % 3 ? gen() : 0xC0 + gen() % 64);
        }
        WriteHostFile("HOSTILE.PCX", fields.Data(data));

        Owner<TPcxReader> reader =
            vesa ? Owner<TPcxReader>(Make<TVesaPcxReader>("HOSTILE.PCX", vesaScreen.get()))
                 : Make<TPcxReader>("HOSTILE.PCX", vga.get());
        ASSERT_TRUE(reader);
        reader->Load(gen() % 4 == 0);
        ASSERT_TRUE(PcxStatus == pcxOk || PcxStatus == pcxNoRoom) << PcxStatus;
        if (PcxStatus == pcxNoRoom) {
            EXPECT_FALSE(reader->Lines);
            continue;
        }
        ASSERT_TRUE(reader->Lines);
        const auto lines = LinesOf(*reader->Lines);
        const size_t rows = static_cast<size_t>(std::max(fields.Header().YMax + 1, 0));
        if (reader->UseDisk && !lines.empty() && lines.front().empty()) {
            // A swap file of empty rows is an empty file: its walk ends after the first line.
            EXPECT_EQ(lines.size(), 1u);
        } else {
            EXPECT_EQ(lines.size(), rows);
        }
        reader->ApplyPalette();
        reader->Display(Make<TPlacement>(small(-50, 700), small(-50, 500), small(-100, 50),
                                         small(-100, 50), any16(), any16()));
        reader->Display(Make<TPlacement>(0, 0, 0, 0, reader->PicMaxX(), reader->PicMaxY()));
    }
}

}  // namespace
}  // namespace pcxkit::readertest
