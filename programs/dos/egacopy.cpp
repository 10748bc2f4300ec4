// EGACOPY: shows COLOR16.PCX in 640 x 480 with 16 colours and writes the shown screen rectangle
// back into TEST16.PCX, which EGASHOW shows.
#include "platform/dos/dos.h"
#include "platform/graph/graph.h"
#include "programs/dos/program_units.h"
#include "toolkit/pcx/pcx_reader.h"
#include "toolkit/pcx/pcx_writer.h"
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
        graph::SetTextStyle(graph::SmallFont, graph::HorizDir, 4);

        const programs::TShownPicture shown =
            programs::ShowPicture<pcxkit::TPcxReader>("COLOR16.PCX", screen.get());
        if (!shown.Opened) {
            graph::OutTextXY(10, 15, "PCX file: COLOR16.PCX not found.");
            programs::WaitKey();
            return;
        }
        graph::SetColor(15);
        graph::OutTextXY(10, 260, "Press any key ...");
        programs::WaitKey();
        graph::OutTextXY(10, 280, "Writing PCX file: TEST16.PCX");
        graph::OutTextXY(10, 300, "please wait ...");
        // A picture that was not shown whole is not saved: the file keeps what it had.
        const bool written = shown.Whole && programs::SavePicture<pcxkit::TPcxWriter>(
                                                "TEST16.PCX", screen.get(), shown.MaxX, shown.MaxY);
        screen.reset();
        graph::CloseGraph();
        programs::ReportDamage("COLOR16.PCX", shown);
        if (!written) {
            programs::ReportNotWritten("TEST16.PCX", "COLOR16.PCX", shown);
        }
    });
}
