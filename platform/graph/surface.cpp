/*
 * Routes drawing to the planar or packed writer by the driver kind of the screen, read afresh on
 * each call, so that kind must not change between BeginDrawing and EndDrawing.
 */
#include "platform/graph/surface.h"

#include "platform/graph/graph_state.h"

namespace graph::detail {

static bool Planar() { return S().screen.kind == image::DriverKind::Planar16; }

void BeginDrawing() {
    if (Planar()) {
        planar::Begin();
    } else {
        packed::Begin();
    }
}

void EndDrawing() {
    if (Planar()) {
        planar::End();
    }
}

void FillSpan(int x1, int x2, int y, uint8_t fg, uint8_t bg, uint8_t pattern) {
    if (Planar()) {
        planar::FillSpan(x1, x2, y, fg, bg, pattern);
    } else {
        packed::FillSpan(x1, x2, y, fg, bg, pattern);
    }
}

}  // namespace graph::detail
