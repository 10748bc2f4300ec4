// VESACOPY: shows COLOR256.PCX in the largest VESA 256-colour mode and writes the shown screen
// rectangle back into TESTVESA.PCX, which VESASHOW shows.
#include "platform/dos/dos.h"
#include "platform/graph/graph.h"
#include "programs/dos/program_units.h"
#include "toolkit/setup/setup_bgi256.h"
#include "toolkit/transfer/vesa_pcx_reader.h"
#include "toolkit/transfer/vesa_pcx_writer.h"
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
        graph::SetTextStyle(graph::SmallFont, graph::HorizDir, 6);

        const programs::TShownPicture shown =
            programs::ShowPicture<pcxkit::TVesaPcxReader>("COLOR256.PCX", screen.get());
        if (!shown.Opened) {
            graph::OutTextXY(10, 15, "PCX file: COLOR256.PCX not found.");
            programs::WaitKey();
            return;
        }
        screen->SetDacColor(255, 255, 255, 255);
        graph::SetColor(255);
        graph::OutTextXY(10, 260, "Press any key ...");
        programs::WaitKey();
        graph::OutTextXY(10, 280, "Writing PCX file: TESTVESA.PCX");
        graph::OutTextXY(10, 300, "please wait ...");
        // A picture that was not shown whole is not saved: the file keeps what it had.
        const bool written =
            shown.Whole && programs::SavePicture<pcxkit::TVesaPcxWriter>(
                               "TESTVESA.PCX", screen.get(), shown.MaxX, shown.MaxY);
        screen.reset();
        graph::CloseGraph();
        programs::ReportDamage("COLOR256.PCX", shown);
        if (!written) {
            programs::ReportNotWritten("TESTVESA.PCX", "COLOR256.PCX", shown);
        }
    });
}
