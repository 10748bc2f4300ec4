// VGASHOW: shows TEST256.PCX, the file VGACOPY wrote, in VGA mode 13h.
#include "platform/dos/dos.h"
#include "platform/graph/graph.h"
#include "programs/dos/program_units.h"
#include "toolkit/pcx/pcx_reader.h"
#include "toolkit/setup/setup_bgi256.h"
#include "toolkit/video/vga_screen.h"

int main() {
    return dos::RunProgram([] {
        programs::StartToolkitUnits();
        auto screen = pcxkit::Make<pcxkit::TVgaScreen>();
        if (!screen) {
            return;
        }
        if (!pcxkit::InitBgi256()) {
            return;
        }
        graph::SetGraphMode(0);
        screen->ModeChanged();
        graph::SetTextStyle(graph::SmallFont, graph::HorizDir, 4);
        const programs::TShownPicture shown =
            programs::ShowPicture<pcxkit::TPcxReader>("TEST256.PCX", screen.get());
        if (!shown.Opened) {
            return;
        }
        programs::WaitKey();
        // Graphics is otherwise closed by the setup unit's exit procedure; a damaged picture is
        // reported in text mode, so it is closed here first.
        if (shown.Damaged()) {
            screen.reset();
            graph::CloseGraph();
            programs::ReportDamage("TEST256.PCX", shown);
        }
    });
}
