// The handle space of the Windows layer. Programs never include this.
#pragma once

#include "platform/win/windows.h"

namespace win::detail {

// Handles (handles.cpp): one 16-bit number space for every kind of object, so a handle of one kind
// is never mistaken for another. Numbers below kFirstHandle stay free for the system-colour
// brushes.
constexpr HANDLE kFirstHandle = 0x0100;
HANDLE AllocHandle();
void FreeHandle(HANDLE handle);

}  // namespace win::detail
