#include "toolkit/setup/setup_bgi256.h"

#include "platform/graph/graph.h"
#include "platform/graph/images.h"
#include "toolkit/setup/graph_exit.h"

namespace pcxkit::bgi256 {

namespace {

constexpr std::string_view kDriverName = "BGI256";
constexpr int16_t kAnyAdapter = 127;  // not a BGI256 mode: the driver starts in mode 0

setup::GraphExitLink gExit{SavedExitProc, CloseGraphOnExit};

const bool gStarted = (StartUp(), true);

}  // namespace

dos::ExitProcedure SavedExitProc = nullptr;

void StartUp() { graph::RegisterBGIfont(graph::LittFontImage()); }

int16_t DetectBgi256() { return kAnyAdapter; }

void CloseGraphOnExit() { gExit.Run(); }

bool InitBgi256() {
    (void)gStarted;
    gExit.Install();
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
