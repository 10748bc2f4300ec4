#include "toolkit/setup/setup_egavga.h"

#include "platform/graph/graph.h"
#include "platform/graph/images.h"

namespace pcxkit::egavga {

namespace {

// Set while CloseGraphOnExit is in the exit chain; see the BGI256 unit.
bool gInstalled = false;

void InstallExitProcedure() {
    if (gInstalled) {
        return;
    }
    SavedExitProc = dos::ExitProc;
    dos::ExitProc = CloseGraphOnExit;
    gInstalled = true;
}

const bool gStarted = (StartUp(), true);

}  // namespace

dos::ExitProcedure SavedExitProc = nullptr;

void StartUp() { graph::RegisterBGIfont(graph::LittFontImage()); }

void CloseGraphOnExit() {
    dos::ExitProc = SavedExitProc;
    gInstalled = false;
    graph::CloseGraph();
}

bool InitEgaVga() {
    (void)gStarted;
    InstallExitProcedure();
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
