// Clipped drawing in screen coordinates, for the primitives and the text. Each call belongs
// inside BeginDrawing / EndDrawing (surface.h).
#pragma once

#include <array>
#include <cstdint>

namespace graph::detail {

using FillPattern = std::array<uint8_t, 8>;  // row y mod 8; bit 7 is column x mod 8 = 0

const FillPattern& PatternOf(uint16_t fillPattern);

// The box between two corners (in any order), both included, clipped to the screen.
void FillBox(int x1, int y1, int x2, int y2, uint8_t fg, uint8_t bg, const FillPattern& pattern);
void SolidBox(int x1, int y1, int x2, int y2, uint8_t color);
void PlotLine(int x1, int y1, int x2, int y2, uint8_t color);

}  // namespace graph::detail
