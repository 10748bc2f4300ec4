// EGASHOW: shows TEST16.PCX, the file EGACOPY wrote, in 640 x 480 with 16 colours.
#include "platform/dos/dos.h"
#include "platform/graph/graph.h"
#include "programs/dos/program_units.h"
#include "toolkit/pcx/pcx_reader.h"
#include "toolkit/setup/setup_egavga.h"
#include "toolkit/video/vga_screen.h"

int main() {
    return dos::RunProgram([] {
        programs::StartToolkitUnits();
        auto screen = pcxkit::Make<pcxkit::TVgaScreen>();
        if (!screen) {
            return;
        }
        if (!pcxkit::InitEgaVga()) {
            return;
        }
        screen->ModeChanged();
        const programs::TShownPicture shown =
            programs::ShowPicture<pcxkit::TPcxReader>("TEST16.PCX", screen.get());
        if (!shown.Opened) {
            return;
        }
        // The prompt is drawn in whatever colour the library is set to: no colour is chosen here.
        graph::SetTextStyle(graph::SmallFont, graph::HorizDir, 6);
        graph::OutTextXY(10, 260, "Press any key ...");
        programs::WaitKey();
        // Graphics is otherwise closed by the setup unit's exit procedure; a damaged picture is
        // reported in text mode, so it is closed here first.
        if (shown.Damaged()) {
            screen.reset();
            graph::CloseGraph();
            programs::ReportDamage("TEST16.PCX", shown);
        }
    });
}
