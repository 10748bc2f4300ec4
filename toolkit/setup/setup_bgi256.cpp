#include "toolkit/setup/setup_bgi256.h"

#include "platform/graph/graph.h"
#include "platform/graph/images.h"

namespace pcxkit::bgi256 {

namespace {

constexpr std::string_view kDriverName = "BGI256";
constexpr int16_t kAnyAdapter = 127;  // not a BGI256 mode: the driver starts in mode 0

// Set while CloseGraphOnExit is in the exit chain. A second InitBgi256 must not install it
// again: it would save itself as its own predecessor and the chain would never end.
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

int16_t DetectBgi256() { return kAnyAdapter; }

void CloseGraphOnExit() {
    dos::ExitProc = SavedExitProc;
    gInstalled = false;
    graph::CloseGraph();
}

bool InitBgi256() {
    (void)gStarted;
    InstallExitProcedure();
    dos::DirectVideo = false;
    // The driver must be in the table before its image is registered: registration binds the
    // image to the entry of the same name.
    graph::InstallUserDriver(kDriverName, DetectBgi256);
    if (graph::GraphResult() != graph::grOk) {
        return false;
    }
    if (graph::RegisterBGIdriver(graph::Bgi256DriverImage()) < 0) {
        return false;
    }
    int16_t driver = graph::Detect;
    int16_t mode = 0;  // not read: with autodetection the detect routine picks the mode
    graph::InitGraph(driver, mode, "");
    if (graph::GraphResult() != graph::grOk) {
        return false;
    }
    ColorBase = kColorBase256;
    return true;
}

}  // namespace pcxkit::bgi256
