// The framework's own resources. Programs never include this.
#pragma once

namespace win {

// Makes the standard dialog templates findable by their numbers (SD_FILEOPEN, ...); the
// framework does so before it makes a dialog or runs an application.
void AddStandardDialogs();

}  // namespace win
