// Writing pixels of the mode in force into video memory. Callers clip first: every coordinate
// handed here lies on the screen, x1 <= x2.
#pragma once

#include <cstdint>

namespace graph::detail {

// Brackets one drawing operation. Other code moves the bank windows and the planar registers
// between operations, so nothing about them is assumed from one operation to the next.
void BeginDrawing();
void EndDrawing();

// Row y from x1 to x2: pixels whose bit in the pattern byte (bit 7 for x mod 8 = 0) is set get
// fg, the others bg.
void FillSpan(int x1, int x2, int y, uint8_t fg, uint8_t bg, uint8_t pattern);

namespace packed {
void Begin();
void FillSpan(int x1, int x2, int y, uint8_t fg, uint8_t bg, uint8_t pattern);
}  // namespace packed

namespace planar {
void Begin();
void End();
void FillSpan(int x1, int x2, int y, uint8_t fg, uint8_t bg, uint8_t pattern);
}  // namespace planar

}  // namespace graph::detail
