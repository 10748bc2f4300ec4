// VESASHOW: shows TESTVESA.PCX, the file VESACOPY wrote, in the largest VESA 256-colour mode.
#include "platform/dos/dos.h"
#include "platform/graph/graph.h"
#include "programs/dos/program_units.h"
#include "toolkit/setup/setup_bgi256.h"
#include "toolkit/transfer/vesa_pcx_reader.h"
#include "toolkit/video/vesa_screen.h"

int main() {
    return dos::RunProgram([] {
        programs::StartToolkitUnits();
        auto screen = pcxkit::Make<pcxkit::TVesaScreen>();
        if (!screen) {
            return;
        }
        if (!pcxkit::InitBgi256()) {
            return;
        }
        if (!programs::EnterLargestVesaMode(*screen)) {
            return;
        }
        const programs::TShownPicture shown =
            programs::ShowPicture<pcxkit::TVesaPcxReader>("TESTVESA.PCX", screen.get());
        if (!shown.Opened) {
            return;
        }
        screen->SetDacColor(255, 255, 255, 255);
        graph::SetColor(255);
        graph::SetTextStyle(graph::SmallFont, graph::HorizDir, 6);
        graph::OutTextXY(10, 260, "Press any key ...");
        programs::WaitKey();
        // Graphics is otherwise closed by the setup unit's exit procedure; a damaged picture is
        // reported in text mode, so it is closed here first.
        if (shown.Damaged()) {
            screen.reset();
            graph::CloseGraph();
            programs::ReportDamage("TESTVESA.PCX", shown);
        }
    });
}
