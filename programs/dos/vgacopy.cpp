// VGACOPY: shows COLOR256.PCX in VGA mode 13h and writes the shown screen rectangle back into
// TEST256.PCX, which VGASHOW shows.
#include "platform/dos/dos.h"
#include "platform/graph/graph.h"
#include "programs/dos/program_units.h"
#include "toolkit/pcx/pcx_reader.h"
#include "toolkit/pcx/pcx_writer.h"
#include "toolkit/setup/setup_bgi256.h"
#include "toolkit/video/vga_screen.h"

int main() {
    return dos::RunProgram([] {
        programs::StartToolkitUnits();
        dos::WriteLn("Display PCX file in VGA mode 13h.");
        dos::WriteLn("Please wait approx 30 secs while picture is being test written to new file.");
        dos::WriteLn("After completing, run VGASHOW to view newly written PCX file.");
        dos::WriteLn("press any key to proceed...");
        programs::WaitKey();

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
            programs::ShowPicture<pcxkit::TPcxReader>("COLOR256.PCX", screen.get());
        if (!shown.Opened) {
            graph::OutTextXY(10, 15, "PCX file: COLOR256.PCX not found.");
            programs::WaitKey();
            return;
        }
        // A picture that was not shown whole is not saved: the file keeps what it had.
        const bool written =
            shown.Whole && programs::SavePicture<pcxkit::TPcxWriter>("TEST256.PCX", screen.get(),
                                                                     shown.MaxX, shown.MaxY);
        screen.reset();
        graph::CloseGraph();
        programs::ReportDamage("COLOR256.PCX", shown);
        if (!written) {
            programs::ReportNotWritten("TEST256.PCX", "COLOR256.PCX", shown);
        }
    });
}
