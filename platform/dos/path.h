// Internal helpers of the DOS run time shared by its units.
#pragma once

#include <string>

namespace dos {

// Stores the directory part of hostPath in *dir and tells whether it is an existing directory
// (a missing file is DOS error 2, a missing directory error 3).
bool HostDirectoryOf(const std::string& hostPath, std::string* dir);

}  // namespace dos
