/*
 * Puts a program into EGAVGA graphics: InitEgaVga installs the exit step, registers the driver
 * image and then lets the library detect the adapter.
 */
#include "toolkit/setup/setup_egavga.h"

#include "platform/graph/graph.h"
#include "platform/graph/images.h"
#include "toolkit/setup/graph_exit.h"

namespace pcxkit::egavga {

namespace {

setup::GraphExitLink gExit{SavedExitProc, CloseGraphOnExit};

const bool gStarted = (StartUp(), true);

}  // namespace

dos::ExitProcedure SavedExitProc = nullptr;

void StartUp() { graph::RegisterBGIfont(graph::LittFontImage()); }

void CloseGraphOnExit() { gExit.Run(); }

bool InitEgaVga() {
    (void)gStarted;
    // Comes before the steps that can fail, so the exit step is in place even when false is
    // returned.
    gExit.Install();
    dos::DirectVideo = false;
    if (graph::RegisterBGIdriver(graph::EgaVgaDriverImage()) < 0) {
        return false;
    }
    int16_t driver = graph::Detect;
    int16_t mode = 0;  // not read: the library's detection picks the mode
    graph::InitGraph(driver, mode, "");
    return graph::GraphResult() == graph::grOk;
}

}  // namespace pcxkit::egavga
