// Rectangles, regions, the handle space and the pixel helpers that frames and controls are
// painted with.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

#include "platform/win/internal.h"

namespace win::detail {

// Boxes include their left and top edges but not their right and bottom, so boxes that merely
// touch do not overlap. Without an overlap the result is a default box rather than one turned
// inside out.
Box Intersect(const Box& a, const Box& b) {
    Box r{std::max(a.l, b.l), std::max(a.t, b.t), std::min(a.r, b.r), std::min(a.b, b.b)};
    if (r.Empty()) {
        return {};
    }
    return r;
}

// The smallest box around both. An empty box is ignored, or its corner would stretch the result.
Box Union(const Box& a, const Box& b) {
    if (a.Empty()) {
        return b;
    }
    if (b.Empty()) {
        return a;
    }
    return {std::min(a.l, b.l), std::min(a.t, b.t), std::max(a.r, b.r), std::max(a.b, b.b)};
}

// Appends what is left of a once b is cut out, as up to four boxes that don't overlap: full-width
// strips above and below, then the sides between them. Cutting {2,3,6,7} from {0,0,10,10} leaves
// {0,0,10,3}, {0,7,10,10}, {0,3,2,7} and {6,3,10,7}.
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

// Each box is cut on its own, so a region whose boxes don't overlap stays that way.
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

// Coordinates are narrowed to 16 bits, so they keep their value only from -32768 to 32767.
RECT ToRect(const Box& b) {
    RECT r;
    r.left = static_cast<int16_t>(b.l);
    r.top = static_cast<int16_t>(b.t);
    r.right = static_cast<int16_t>(b.r);
    r.bottom = static_cast<int16_t>(b.b);
    return r;
}

namespace {
// Held in a function so that the set is built on first use, even if that comes while other units'
// globals are being set up.
std::set<HANDLE>& UsedHandles() {
    static std::set<HANDLE> used;
    return used;
}
HANDLE& NextHandle() {
    static HANDLE next = kFirstHandle;
    return next;
}
}  // namespace

HANDLE AllocHandle() {
    auto& used = UsedHandles();
    // Refuses while a handle is still free, which guarantees that the search below ends. Callers
    // get 0, which is never a valid handle.
    if (used.size() >= 0xFFFF - kFirstHandle) {
        return 0;
    }
    HANDLE h = NextHandle();
    while (used.count(h)) {
        h = h == 0xFFFF ? kFirstHandle : static_cast<HANDLE>(h + 1);
    }
    used.insert(h);
    // The next search starts after this handle, so a freed one is not given out again until the
    // numbers have gone round, and a stale handle is less likely to name something new.
    NextHandle() = h == 0xFFFF ? kFirstHandle : static_cast<HANDLE>(h + 1);
    return h;
}

void FreeHandle(HANDLE handle) { UsedHandles().erase(handle); }

// Negative sizes become 0, and every pixel is set to the fill: the old picture is not kept.
void Surface::Resize(int w, int h, Pixel fill) {
    width = std::max(0, w);
    height = std::max(0, h);
    px.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
}

Pixel SysColor(int index) {
    switch (index) {
        case COLOR_SCROLLBAR:
            return colors::kLightGray;
        case COLOR_BACKGROUND:
            return colors::kDesktop;
        case COLOR_ACTIVECAPTION:
            return colors::kNavy;
        case COLOR_INACTIVECAPTION:
            return colors::kWhite;
        case COLOR_MENU:
            return colors::kWhite;
        case COLOR_WINDOW:
            return colors::kWhite;
        case COLOR_WINDOWFRAME:
            return colors::kBlack;
        case COLOR_MENUTEXT:
            return colors::kBlack;
        case COLOR_WINDOWTEXT:
            return colors::kBlack;
        case COLOR_CAPTIONTEXT:
            return colors::kWhite;
        case COLOR_ACTIVEBORDER:
            return colors::kLightGray;
        case COLOR_INACTIVEBORDER:
            return colors::kLightGray;
        case COLOR_APPWORKSPACE:
            return colors::kWhite;
        case COLOR_HIGHLIGHT:
            return colors::kNavy;
        case COLOR_HIGHLIGHTTEXT:
            return colors::kWhite;
        case COLOR_BTNFACE:
            return colors::kLightGray;
        case COLOR_BTNSHADOW:
            return colors::kDarkGray;
        case COLOR_GRAYTEXT:
            return colors::kDarkGray;
        case COLOR_BTNTEXT:
            return colors::kBlack;
        case COLOR_INACTIVECAPTIONTEXT:
            return colors::kBlack;
        case COLOR_BTNHIGHLIGHT:
            return colors::kWhite;
        default:
            return colors::kWhite;
    }
}

// Takes logical coordinates, shifts them by the canvas origin and paints the part inside each clip
// box. The other shapes here draw through this, so they are clipped the same way; an empty clip
// list paints nothing.
void FillBox(Canvas& c, Box b, Pixel p) {
    if (!c.surface) {
        return;
    }
    b = b.Offset(c.ox, c.oy);
    Box whole{0, 0, c.surface->width, c.surface->height};
    for (const Box& clip : c.clip) {
        // The surface's own bounds are applied as well, since a clip box may reach past them and
        // the rows are written without further checks.
        Box i = Intersect(Intersect(b, clip), whole);
        for (int y = i.t; y < i.b; ++y) {
            std::fill(c.surface->Row(y) + i.l, c.surface->Row(y) + i.r, p);
        }
    }
}

void PutPixel(Canvas& c, int x, int y, Pixel p) { FillBox(c, {x, y, x + 1, y + 1}, p); }
// The end coordinate is not painted, here and in VLine: x1 = 2 and x2 = 5 colour pixels 2, 3 and
// 4.
void HLine(Canvas& c, int x1, int x2, int y, Pixel p) { FillBox(c, {x1, y, x2, y + 1}, p); }
void VLine(Canvas& c, int x, int y1, int y2, Pixel p) { FillBox(c, {x, y1, x + 1, y2}, p); }

void FrameBox(Canvas& c, Box b, Pixel p) {
    if (b.Empty()) {
        return;
    }
    HLine(c, b.l, b.r, b.t, p);
    // The bottom and right edges lie one pixel in, because b.b and b.r are already outside the
    // box.
    HLine(c, b.l, b.r, b.b - 1, p);
    VLine(c, b.l, b.t, b.b, p);
    VLine(c, b.r - 1, b.t, b.b, p);
}

void Bevel(Canvas& c, Box b, Pixel light, Pixel dark, int depth) {
    for (int i = 0; i < depth && !b.Empty(); ++i) {
        // The light lines stop one pixel short, leaving the top right and bottom left corners to
        // the dark edges. Each pass draws one ring and moves inward, until the depth is reached or
        // the box is used up.
        HLine(c, b.l, b.r - 1, b.t, light);
        VLine(c, b.l, b.t, b.b - 1, light);
        HLine(c, b.l, b.r, b.b - 1, dark);
        VLine(c, b.r - 1, b.t, b.b, dark);
        b = b.Inset(1);
    }
}

// Bresenham's line, with both end points painted. From (0,0) to (3,1) err starts at 3 - 1 = 2 and
// the pixels are (0,0), (1,0), (2,1) and (3,1). The guard bounds the number of steps.
void Line(Canvas& c, int x1, int y1, int x2, int y2, Pixel p) {
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (int guard = 0; guard < 100000; ++guard) {
        PutPixel(c, x1, y1, p);
        if (x1 == x2 && y1 == y2) {
            break;
        }
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // The cast matters for characters above 127: tolower is undefined for negative values
        // other than EOF, and plain char may be signed.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string LowerCase(std::string s) {
    for (char& ch : s) {
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return s;
}

// Gives named and numbered resources one kind of key: the number 101 becomes "#101". Null is
// tested first, since it would also pass as an integer resource and come out as "#0".
std::string ResName(LPCSTR name) {
    if (!name) {
        return {};
    }
    if (IS_INTRESOURCE(name)) {
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    }
    return name;
}

}  // namespace win::detail
