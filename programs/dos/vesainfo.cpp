// VESAINFO: names the VESA 256-colour mode the system reaches, shows THECOVER.PCX centred and
// framed with COLOR256.PCX over it, then sums the palette to gray, one key per stage. Without
// VESA it says so in text mode and shows COLOR256.PCX centred in 320 x 200 instead.
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/graph/graph.h"
#include "programs/dos/program_units.h"
#include "toolkit/pcx/pcx_reader.h"
#include "toolkit/setup/setup_bgi256.h"
#include "toolkit/transfer/vesa_pcx_reader.h"
#include "toolkit/video/vesa_screen.h"
#include "toolkit/video/vga_screen.h"

namespace {

using pcxkit::Make;
using pcxkit::TPlacement;

// Message lines stand one under another from (10, 10), 15 rows apart.
constexpr int16_t kMsgX = 10;
constexpr int16_t kMsgStep = 15;
int16_t MsgY = 10;

// The centred picture: its screen position and its last column and row.
struct Centred {
    int16_t X = 0, Y = 0, W = 0, H = 0;
};

Centred Centre(const pcxkit::TVgaScreen& screen, int16_t w, int16_t h) {
    Centred c;
    c.W = w;
    c.H = h;
    c.X = static_cast<int16_t>(screen.MaxX() / 2 - w / 2);
    c.Y = static_cast<int16_t>(screen.MaxY() / 2 - h / 2);
    return c;
}

// The frame one pixel outside the picture on every side, in the current drawing colour.
void Frame(const Centred& c) {
    graph::Rectangle(static_cast<int16_t>(c.X - 1), static_cast<int16_t>(c.Y - 1),
                     static_cast<int16_t>(c.X + c.W + 1), static_cast<int16_t>(c.Y + c.H + 1));
}

void ShowMessage(pcxkit::TVgaScreen& screen, std::string_view text) {
    screen.SetDacColor(255, 63, 63, 63);
    graph::SetColor(pcxkit::ColorBase + 15);
    graph::SetTextStyle(graph::DefaultFont, graph::HorizDir, 1);
    graph::SetTextJustify(graph::LeftText, graph::TopText);
    graph::OutTextXY(kMsgX, MsgY, text);
    MsgY = static_cast<int16_t>(MsgY + kMsgStep);
}

void VesaDemo(pcxkit::TVesaScreen& screen) {
    ShowMessage(screen, "VESA mode: " + programs::IntToStr(graph::GetMaxX() + 1) + "x" +
                            programs::IntToStr(graph::GetMaxY() + 1) + "x256");

    Centred cover;
    {
        auto reader = Make<pcxkit::TVesaPcxReader>("THECOVER.PCX", &screen);
        if (!reader) {
            return;
        }
        reader->Load(false);
        if (pcxkit::PcxStatus != pcxkit::pcxOk) {
            return;
        }
        cover = Centre(screen, reader->PicMaxX(), reader->PicMaxY());
        reader->ApplyPalette();
        if (auto placement = Make<TPlacement>(cover.X, cover.Y, 0, 0, cover.W, cover.H)) {
            reader->Display(std::move(placement));
        }
        Frame(cover);
    }
    ShowMessage(screen, "256 GrayScale, palette loaded.");
    ShowMessage(screen, "press any key ...");
    ShowMessage(screen, "");
    programs::WaitKey();

    {
        auto reader = Make<pcxkit::TVesaPcxReader>("COLOR256.PCX", &screen);
        if (!reader) {
            return;
        }
        reader->Load(false);
        if (pcxkit::PcxStatus != pcxkit::pcxOk) {
            return;
        }
        // Drawn first in the cover's palette, and only then given its own.
        if (auto placement = Make<TPlacement>(static_cast<int16_t>(cover.X + 50),
                                              static_cast<int16_t>(cover.Y + 50), 0, 0,
                                              reader->PicMaxX(), reader->PicMaxY())) {
            reader->Display(std::move(placement));
        }
        reader->ApplyPalette();
    }
    ShowMessage(screen, "256 color image, palette loaded.");
    ShowMessage(screen, "press any key ...");
    ShowMessage(screen, "");
    programs::WaitKey();

    screen.SumToGray(0, 256);
    ShowMessage(screen, "256 colors summed to gray.");
    ShowMessage(screen, "press any key ...");
}

void VgaFallback(pcxkit::TVgaScreen& screen) {
    auto reader = Make<pcxkit::TPcxReader>("COLOR256.PCX", &screen);
    if (!reader) {
        return;
    }
    reader->Load(false);
    if (pcxkit::PcxStatus != pcxkit::pcxOk) {
        return;
    }
    const Centred c = Centre(screen, reader->PicMaxX(), reader->PicMaxY());
    reader->ApplyPalette();
    if (auto placement = Make<TPlacement>(c.X, c.Y, 0, 0, c.W, c.H)) {
        reader->Display(std::move(placement));
    }
    // Register 255 keeps the colour the picture gave it.
    graph::SetColor(pcxkit::ColorBase + 15);
    Frame(c);
}

}  // namespace

int main() {
    return dos::RunProgram([] {
        programs::StartToolkitUnits();
        if (!pcxkit::IsVga()) {
            return;
        }

        if (auto screen = Make<pcxkit::TVesaScreen>()) {
            if (!pcxkit::InitBgi256()) {
                return;
            }
            if (!programs::EnterLargestVesaMode(*screen)) {
                return;
            }
            VesaDemo(*screen);
            programs::WaitKey();
            return;
        }

        dos::WriteLn("VESA Bios Extensions not detected.");
        dos::WriteLn("Using VGA mode 13h instead.");
        dos::WriteLn("press any key ... ");
        programs::WaitKey();
        auto screen = Make<pcxkit::TVgaScreen>();
        if (!screen) {
            return;
        }
        if (!pcxkit::InitBgi256()) {
            return;
        }
        screen->ModeChanged();
        VgaFallback(*screen);
        programs::WaitKey();
    });
}
