// Files dropped on the host window, handed on as Windows 3.1's shell did: WM_DROPFILES posted
// to the window that accepts them, the names kept in a drop the window reads and frees.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/win/dos_names.h"
#include "platform/win/kernel/handles.h"
#include "platform/win/user/desktop.h"
#include "platform/win/user/window.h"
#include "platform/win/user/window_table.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {
namespace {

// A drop left unread holds one name; a program that never frees its drops cannot take more
// than this many handles from the rest of the layer.
constexpr size_t kMaxDrops = 64;

std::map<HDROP, std::vector<std::string>>& Drops() {
    static std::map<HDROP, std::vector<std::string>> drops;
    return drops;
}

// The window a drop is for: the active one when it takes files, else the frontmost top-level
// window that does; never one that is disabled (a modal dialog is up) or hidden.
HWND DropTarget() {
    auto takes = [](HWND h) {
        const Window* w = FindWindow(h);
        return w && w->acceptsFiles && ShownChain(*w) && WindowEnabledChain(h);
    };
    if (takes(ActiveWindow())) {
        return ActiveWindow();
    }
    const std::vector<HWND>& top = TopLevelWindows();
    auto it = std::find_if(top.rbegin(), top.rend(), takes);
    return it == top.rend() ? 0 : *it;
}

}  // namespace

void DeliverDrop(const std::string& hostPath) {
    const HWND target = DropTarget();
    if (!target || hostPath.empty() || Drops().size() >= kMaxDrops) {
        return;
    }
    const HDROP drop = AllocHandle();
    if (!drop) {
        return;
    }
    const std::string dos = DosPathOfHost(hostPath);
    Drops()[drop] = {dos.empty() ? hostPath : dos};
    PostMsg(target, WM_DROPFILES, drop, 0);
}

void ResetDrops() {
    for (const auto& [drop, names] : Drops()) {
        FreeHandle(drop);
    }
    Drops().clear();
}

}  // namespace detail

using namespace detail;

void DragAcceptFiles(HWND window, BOOL accept) {
    if (Window* w = FindWindow(window)) {
        w->acceptsFiles = accept != FALSE;
    }
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size) {
    auto it = Drops().find(drop);
    if (it == Drops().end()) {
        return 0;
    }
    const std::vector<std::string>& names = it->second;
    if (index == 0xFFFF) {
        return static_cast<UINT>(names.size());
    }
    if (index >= names.size()) {
        return 0;
    }
    const std::string& name = names[index];
    if (!buffer || size == 0) {
        return static_cast<UINT>(name.size());
    }
    const size_t n = std::min<size_t>(name.size(), size - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

void DragFinish(HDROP drop) {
    if (Drops().erase(drop)) {
        FreeHandle(drop);
    }
}

}  // namespace win
