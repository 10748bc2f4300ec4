/*
 * Links a unit's exit procedure into the run time's chain and, when run, unlinks it before closing
 * graphics.
 */
#include "toolkit/setup/graph_exit.h"

#include "platform/graph/graph.h"

namespace pcxkit::setup {

void GraphExitLink::Install() {
    if (installed) {
        return;
    }
    saved = dos::ExitProc;
    dos::ExitProc = self;
    installed = true;
}

void GraphExitLink::Run() {
    dos::ExitProc = saved;
    installed = false;
    graph::CloseGraph();
}

}  // namespace pcxkit::setup
