// Global memory as the other units of the Windows layer charge it. Programs never include this.
#pragma once

#include <cstdint>

#include "platform/win/windows.h"

namespace win::detail {

int64_t GlobalBytesFrom(const void* p);
// Device bitmaps live in global memory as they did: their bytes count against the limit.
bool ChargeGlobal(DWORD bytes);
void ReleaseGlobal(DWORD bytes);

}  // namespace win::detail
