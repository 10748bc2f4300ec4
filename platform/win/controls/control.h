// What the control units share: the messages every control answers alike, the look they share
// (the parent's background, the dotted focus rectangle) and each class's painter. Programs
// never include this.
#pragma once

#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/user/window.h"

namespace win::detail {

// Tells the control's parent of a notification code, as WM_COMMAND does.
void NotifyParent(Window& w, UINT code);

// The colour a control paints around itself: its dialog's gray (white on a plain dialog).
Pixel ParentBackground(const Window& w);
// The dotted rectangle around the focused button's label or list item.
void FocusRect(Canvas& c, Box b, Pixel p = colors::kBlack);

// Each class's face, painted into its client box b.
void PaintButton(Window& w, Canvas& c, Box b);
void PaintStatic(Window& w, Canvas& c, Box b);
void PaintEdit(Window& w, Canvas& c, Box b);
void PaintListBox(Window& w, Canvas& c, Box b);

}  // namespace win::detail
