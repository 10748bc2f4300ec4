// Names as the Windows layer compares them. Programs never include this.
#pragma once

#include <string>

#include "platform/win/windows.h"

namespace win::detail {

// Names (names.cpp): case-insensitive compare.
bool EqualNoCase(const std::string& a, const std::string& b);
std::string LowerCase(std::string s);
// A name as a resource look-up gets it.
std::string ResName(LPCSTR name);

}  // namespace win::detail
