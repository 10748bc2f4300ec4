// The desktop (desktop.cpp), input (input.cpp), moving and sizing (move_size.cpp): the screen
// and the presenter it is shown through. Programs never include this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/gdi/canvas.h"
#include "platform/win/windows.h"

namespace host {
struct InputEvent;
}  // namespace host

namespace win::detail {

struct Desktop;
Desktop& TheDesktop();
Surface& Screen();
int ScreenWidth();
int ScreenHeight();
// Pixels of the whole screen rendered with the cursor, as the presenter gets them.
void RenderDesktop(std::vector<uint8_t>& rgb, int& width, int& height);
// The message loop finds its queue empty: paints, then waits for input (headless: screenshot
// and next script step). Returns false when the run must end (window closed, script rules).
bool WaitForInputAndTranslate();
// Translates one input event into posted messages (or hands it to the active modal tracker).
void TranslateInput(const host::InputEvent& ev);
// Whether the Alt key just released was pressed by itself (its WM_SYSKEYUP opens the menu bar).
bool AltReleasedAlone();
// Two clicks of the left button this soon after each other, and this near, make a double click
// (on a caption, on the system-menu box).
constexpr DWORD kDoubleClickTicks = 500;
constexpr int kDoubleClickSlop = 4;
// Whether the host window has the keyboard focus: without it no caption shows active.
bool HostHasFocus();
// A file dropped on the host window, handed to the window that accepts it as WM_DROPFILES.
void DeliverDrop(const std::string& hostPath);
void ResetDrops();
// Whether the run is being ended (window closed, no script and nothing happening).
bool RunEnding();
void NoteProgress();  // something changed: idle waits without a script count from 0 again
void EndProgram();    // presenter told the program ended
DWORD TickCount();
POINT MousePos();
// Something on the screen (pixels, the pointer) may have changed: the next wait shows it.
void ScreenChanged();

// A modal tracker (menu loop, scroll-thumb drag) takes the raw input while it runs.
struct InputHook {
    virtual ~InputHook() = default;
    virtual void OnInput(const host::InputEvent& ev) = 0;
    // A finished tracker lets the rest of a script step through to the windows.
    virtual bool Finished() const = 0;
};
void SetInputHook(InputHook* hook);

// Moving and sizing: a caption dragged with the left button, a sizing border dragged (the
// edges near the point grabbed follow the mouse), and the system menu's Move and Size worked
// with the arrow keys.
void TrackCaptionMove(HWND hwnd, int screenX, int screenY);
void TrackBorderSize(HWND hwnd, int screenX, int screenY);
void TrackKeyboardMoveOrSize(HWND hwnd, bool sizing);
// The pointer has moved to a screen point with no tracker running: over a sizing border it
// takes the sizing shape.
void NotePointerOver(int x, int y);
// The shape the pointer takes instead of the current cursor (a sizing border, a tracker), and,
// while a keyboard tracker places it, where it is drawn; false when the cursor shows as set.
bool PointerOverride(HCURSOR& shape, POINT& at);
bool PointerPlaced();
// The outline of a move or size in progress, inverted over the rendered screen.
void DrawTrackingOutline(Surface& shown);
void ResetTracking();

}  // namespace win::detail
