// The caret's blink (caret.cpp). Programs never include this.
#pragma once

#include "platform/win/user/window.h"

namespace win::detail {

// The caret's blink (caret.cpp): started and stopped before each wait as the focus comes to an
// edit control and leaves it; an edit paints its caret only while it is shown.
void ServeCaret();
bool CaretShown(const Window& w);
// A key the edit handled shows its caret at once and starts the blink over, even when it moved
// nothing (End at the end of the text), as a caret set again did.
void CaretTouched(const Window& w);
void ResetCaret();

}  // namespace win::detail
