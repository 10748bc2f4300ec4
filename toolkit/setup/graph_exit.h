// The exit-chain link the two setup units share: each unit's CloseGraphOnExit is one link of the
// run time's exit chain, with the unit's own saved predecessor. A unit installs its link once;
// a second install would save the link as its own predecessor and the chain would never end.
#pragma once

#include "platform/dos/dos.h"

namespace pcxkit::setup {

struct GraphExitLink {
    dos::ExitProcedure& saved;  // the unit's SavedExitProc
    dos::ExitProcedure self;    // the unit's CloseGraphOnExit
    bool installed = false;     // while self is in the chain

    // Puts the unit's exit procedure at the head of the chain, unless it is in it already.
    void Install();
    // The exit procedure's work: reinstalls the predecessor first, then closes graphics.
    void Run();
};

}  // namespace pcxkit::setup
