// PALDEMO: draws the 256 colours as a 16 x 16 grid and changes the DAC registers under it in
// nine stages, describing each in a status line below the grid and waiting for a key between
// steps. No picture file is read or written.
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/graph/graph.h"
#include "programs/dos/program_units.h"
#include "toolkit/setup/setup_bgi256.h"
#include "toolkit/video/vesa_screen.h"
#include "toolkit/video/vga_screen.h"

namespace {

using pcxkit::TVgaScreen;

constexpr int kGridSize = 16;
constexpr int16_t kCellGap = 5;
// Colour 8 is also a cell of row 0, so the frames of the whole grid change whenever register 8
// does.
constexpr uint16_t kFrameColour = 8;
constexpr uint16_t kWhite = 255;

// Where the grid's cells and the status line lie on the screen.
struct GridGeometry {
    int16_t CellW = 0, CellH = 0;
    int16_t StatusX = 0, StatusY = 0;
};

class PaletteDemo {
public:
    explicit PaletteDemo(TVgaScreen& screen) : screen_(screen) {
        // The height is split into 17 bands, 16 for the grid and one for the status line, each 5
        // pixels taller than a cell. With MaxY 479, 479 / 17 gives 28, so a cell is 23 high and
        // StatusY is 28 * 16 = 448. The 5 has to agree with kCellGap, by which ShowGrid steps.
        grid_.CellH = static_cast<int16_t>(screen.MaxY() / 17 - 5);
        grid_.CellW = grid_.CellH;
        grid_.StatusY = static_cast<int16_t>((grid_.CellH + 5) * 16);
        grid_.StatusX = 0;
    }

    // ShowGrid has to come first: it draws the cells, and the later stages change only the
    // registers beneath them and the status line.
    void Run() {
        ShowGrid();
        CycleRows();
        SumAllToGray();
        ResetRows();
        SumAllToGray();
        SetUserBlocks();
        SetGradients();
        ResetAll();
        FadeOutIn();
    }

private:
    void ClearStatusLine() {
        graph::SetFillStyle(graph::SolidFill, 0);
        graph::Bar(0, grid_.StatusY, static_cast<int16_t>(screen_.Columns() * 8 - 1),
                   static_cast<int16_t>(grid_.StatusY + graph::TextHeight("Mg")));
    }

    void StatusMessage(std::string_view text) {
        ClearStatusLine();
        // Register 255 is set again for each message because the stages overwrite it: SetGradients
        // leaves 0, 0, 63 there, which would make the text blue. 63 is the largest value a 6-bit
        // DAC component holds.
        screen_.SetDacColor(255, 63, 63, 63);
        graph::SetColor(kWhite);
        graph::SetTextStyle(graph::DefaultFont, graph::HorizDir, 1);
        graph::SetTextJustify(graph::LeftText, graph::TopText);
        graph::OutTextXY(grid_.StatusX, grid_.StatusY, text);
    }

    void ShowGrid() {
        graph::SetColor(kFrameColour);
        int16_t y = 0;
        for (int r = 0; r < kGridSize; ++r) {
            int16_t x = 0;
            for (int c = 0; c < kGridSize; ++c) {
                // A grid row is a block of 16 consecutive registers, which the row stages rely on:
                // row 2 shows 32 to 47.
                graph::SetFillStyle(graph::SolidFill, static_cast<uint16_t>(r * 16 + c));
                const int16_t x2 = static_cast<int16_t>(x + grid_.CellW);
                const int16_t y2 = static_cast<int16_t>(y + grid_.CellH);
                graph::Bar(x, y, x2, y2);
                graph::Rectangle(x, y, x2, y2);
                x = static_cast<int16_t>(x + grid_.CellW + kCellGap);
            }
            y = static_cast<int16_t>(y + grid_.CellH + kCellGap);
        }
        StatusMessage("Default VGA palette (color #255 will be reset for text.)");
        screen_.SaveDefaultPalette();
        programs::WaitKey();
    }

    void CycleRows() {
        pcxkit::TPalette16 rowSave = {};
        for (int r = 0; r < kGridSize; ++r) {
            const int16_t first = static_cast<int16_t>(r * 16);
            StatusMessage("Cycling BGI 16 color palette by rows, color " +
                          programs::IntToStr(first) + " to color " +
                          programs::IntToStr(first + 15));
            // Read after StatusMessage, so the copy of row 15, registers 240 to 255, already holds
            // the white of the text and writing it back keeps it.
            screen_.ReadColorBlock(first, 16, rowSave);
            screen_.SetColorBlock(first, 16, pcxkit::Default16Palette);
            programs::WaitKey();
            screen_.SetColorBlock(first, 16, rowSave);
        }
    }

    void SumAllToGray() {
        StatusMessage("Summing colors to gray scale");
        screen_.SumToGray(0, 256);
        programs::WaitKey();
    }

    void ResetRows() {
        StatusMessage("Resetting each row to default setting");
        for (int r = 0; r < kGridSize; ++r) {
            screen_.RestorePalette(static_cast<int16_t>(r * 16), 16);
            programs::WaitKey();
        }
    }

    void SetUserBlocks() {
        StatusMessage("Setting user described blocks x 16 - Red Yellow scale");
        // The blocks start at row * 16, so 16, 32 and 48 change rows 1 to 3. They stand out
        // because Run has just turned the grid gray.
        screen_.SetColorBlock(16, 16, pcxkit::RedYellowScale);
        programs::WaitKey();
        StatusMessage("Setting user described blocks x 16 - Green Cyan scale");
        screen_.SetColorBlock(32, 16, pcxkit::GreenCyanScale);
        programs::WaitKey();
        StatusMessage("Setting user described blocks x 16 - Blue Magenta scale");
        screen_.SetColorBlock(48, 16, pcxkit::BlueMagentaScale);
        programs::WaitKey();
    }

    void SetGradients() {
        // n runs on through the four loops, which take 64 registers each: gray from 0, red from
        // 64, green from 128, blue from 192. Register 70, for example, gets 6, 0, 0.
        int16_t n = 0;
        for (int16_t k = 0; k < 64; ++k) {
            screen_.SetDacColor(n++, k, k, k);
        }
        for (int16_t k = 0; k < 64; ++k) {
            screen_.SetDacColor(n++, k, 0, 0);
        }
        for (int16_t k = 0; k < 64; ++k) {
            screen_.SetDacColor(n++, 0, k, 0);
        }
        for (int16_t k = 0; k < 64; ++k) {
            screen_.SetDacColor(n++, 0, 0, k);
        }
        // Written after the loops, since the last one ends on register 255; the message makes that
        // register white again.
        StatusMessage("Setting individual colors to primary gradients.");
        programs::WaitKey();
    }

    void ResetAll() {
        StatusMessage("Resetting complete palette to default");
        screen_.RestorePalette(0, 256);
        programs::WaitKey();
    }

    void FadeOutIn() {
        pcxkit::TPalette before = {};
        // The copy has to be taken before FadeOut, because FadeIn is given it as the colours to
        // bring back.
        screen_.ReadColorBlock(0, 256, before);
        pcxkit::FadeOut(0, 256);
        dos::Delay(150);
        pcxkit::FadeIn(0, 256, before);
        dos::Delay(1500);
    }

    TVgaScreen& screen_;
    GridGeometry grid_;
};

}  // namespace

int main() {
    return dos::RunProgram([] {
        programs::StartToolkitUnits();
        if (!pcxkit::IsVga()) {
            return;
        }

        std::unique_ptr<TVgaScreen> screen;
        // The plain VGA screen is used only when no VESA screen object can be made. Once there is
        // one, a failing InitBgi256 or mode step ends the program instead of falling back.
        if (auto vesa = pcxkit::Make<pcxkit::TVesaScreen>()) {
            if (!pcxkit::InitBgi256()) {
                return;
            }
            if (!programs::EnterLargestVesaMode(*vesa)) {
                return;
            }
            screen = std::move(vesa);
        } else {
            auto vga = pcxkit::Make<TVgaScreen>();
            if (!vga) {
                return;
            }
            if (!pcxkit::InitBgi256()) {
                return;
            }
            vga->ModeChanged();
            screen = std::move(vga);
        }
        // The mode has to be set by now, since the constructor takes the cell size from MaxY.
        // PaletteDemo keeps a reference, so screen must outlive it.
        PaletteDemo(*screen).Run();
    });
}
