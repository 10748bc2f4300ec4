// The handle space: one 16-bit number space for windows, menus, GDI objects, device contexts,
// icons and global blocks alike, as Windows 3.x had, so a handle of one kind is never mistaken
// for another. Numbers are handed out in turn and wrap around, skipping those still in use.
#include "platform/win/kernel/handles.h"
#include <set>

namespace win::detail {

namespace {

constexpr HANDLE kLastHandle = 0xFFFF;

std::set<HANDLE>& UsedHandles() {
    static std::set<HANDLE> used;
    return used;
}

HANDLE& NextHandle() {
    static HANDLE next = kFirstHandle;
    return next;
}

HANDLE After(HANDLE h) { return h == kLastHandle ? kFirstHandle : static_cast<HANDLE>(h + 1); }

}  // namespace

HANDLE AllocHandle() {
    auto& used = UsedHandles();
    if (used.size() >= kLastHandle - kFirstHandle) {
        return 0;
    }
    HANDLE h = NextHandle();
    while (used.count(h)) {
        h = After(h);
    }
    used.insert(h);
    NextHandle() = After(h);
    return h;
}

void FreeHandle(HANDLE handle) { UsedHandles().erase(handle); }

}  // namespace win::detail
