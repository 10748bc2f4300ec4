/*
 * Owns the single State object that the library's units share through S(), and puts it back to its
 * initial values on request.
 */
#include "platform/graph/graph_state.h"

#include "platform/dos/dos.h"

namespace graph::detail {

constinit State gState{};

State& S() { return gState; }

uint8_t ScreenColor(uint16_t color) {
    const uint16_t max = gState.info != nullptr ? gState.info->maxColor : 255;
    return static_cast<uint8_t>(color & max);
}

}  // namespace graph::detail

namespace graph {

void ResetLibrary() {
    auto& s = detail::S();
    // The assignment below would lose the only pointer to this heap block, so it is freed first.
    if (s.workBuffer != nullptr) {
        dos::FreeMem(s.workBuffer, detail::kWorkBufferSize);
    }
    s = detail::State{};
}

}  // namespace graph
