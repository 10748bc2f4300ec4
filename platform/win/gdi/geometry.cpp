// Rectangles and regions, the geometry every other unit clips and invalidates with. A box has
// exclusive right and bottom edges, as a RECT does; a region is a list of boxes that do not
// overlap, enough for the few windows a program of this size opens.
#include "platform/win/gdi/geometry.h"
#include <algorithm>

namespace win::detail {

Box Intersect(const Box& a, const Box& b) {
    Box r{std::max(a.l, b.l), std::max(a.t, b.t), std::min(a.r, b.r), std::min(a.b, b.b)};
    if (r.Empty()) {
        return {};
    }
    return r;
}

Box Union(const Box& a, const Box& b) {
    if (a.Empty()) {
        return b;
    }
    if (b.Empty()) {
        return a;
    }
    return {std::min(a.l, b.l), std::min(a.t, b.t), std::max(a.r, b.r), std::max(a.b, b.b)};
}

void Subtract(const Box& a, const Box& b, std::vector<Box>& out) {
    Box i = Intersect(a, b);
    if (i.Empty()) {
        if (!a.Empty()) {
            out.push_back(a);
        }
        return;
    }
    if (i.t > a.t) {
        out.push_back({a.l, a.t, a.r, i.t});
    }
    if (i.b < a.b) {
        out.push_back({a.l, i.b, a.r, a.b});
    }
    if (i.l > a.l) {
        out.push_back({a.l, i.t, i.l, i.b});
    }
    if (i.r < a.r) {
        out.push_back({i.r, i.t, a.r, i.b});
    }
}

Region SubtractFromRegion(const Region& region, const Box& cut) {
    Region out;
    for (const Box& b : region) {
        Subtract(b, cut, out);
    }
    return out;
}

Region IntersectRegion(const Region& region, const Box& clip) {
    Region out;
    for (const Box& b : region) {
        Box i = Intersect(b, clip);
        if (!i.Empty()) {
            out.push_back(i);
        }
    }
    return out;
}

RECT ToRect(const Box& b) {
    RECT r;
    r.left = static_cast<int16_t>(b.l);
    r.top = static_cast<int16_t>(b.t);
    r.right = static_cast<int16_t>(b.r);
    r.bottom = static_cast<int16_t>(b.b);
    return r;
}

}  // namespace win::detail
