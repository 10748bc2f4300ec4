// Where a program's window was, kept between runs: its size and position on the desktop in a
// small text file per program under $XDG_STATE_HOME/pcxkit/ (or ~/.local/state/pcxkit/). Only
// windows use it; a headless run neither reads nor writes it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace host {

struct WindowRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The state file of the program whose window has this title, from an environment lookup
// (nullptr for an unset variable); empty when neither XDG_STATE_HOME (an absolute path) nor
// HOME says where. The title is reduced to lower-case letters, digits and '_'.
std::string WindowStatePath(const std::string& title,
                            const std::function<const char*(const char*)>& lookup);

// The rectangle kept in the file, or nothing when there is none or it is not one this code
// wrote (any other content is ignored, never trusted).
std::optional<WindowRect> LoadWindowState(const std::string& path);

// Keeps the rectangle: written beside the file and renamed over it, so a run that fails midway
// leaves the earlier state whole. Returns false when it could not be kept.
bool SaveWindowState(const std::string& path, const WindowRect& rect);

}  // namespace host
