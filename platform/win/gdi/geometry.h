// Rectangles and regions of the Windows layer. Programs never include this.
#pragma once

#include <vector>

#include "platform/win/windows.h"

namespace win::detail {

// Geometry (geometry.cpp): rectangles with exclusive right and bottom edges, in int.
struct Box {
    int l = 0, t = 0, r = 0, b = 0;
    int W() const { return r - l; }
    int H() const { return b - t; }
    bool Empty() const { return r <= l || b <= t; }
    bool Contains(int x, int y) const { return x >= l && x < r && y >= t && y < b; }
    Box Offset(int dx, int dy) const { return {l + dx, t + dy, r + dx, b + dy}; }
    Box Inset(int d) const { return {l + d, t + d, r - d, b - d}; }
};
Box Intersect(const Box& a, const Box& b);
Box Union(const Box& a, const Box& b);
// The parts of a not covered by b, appended to out.
void Subtract(const Box& a, const Box& b, std::vector<Box>& out);
using Region = std::vector<Box>;
Region SubtractFromRegion(const Region& region, const Box& cut);
Region IntersectRegion(const Region& region, const Box& clip);
inline Box ToBox(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
RECT ToRect(const Box& b);

}  // namespace win::detail
