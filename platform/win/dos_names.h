// Drive C: and the DOS names a program gives, over the host's files: what KERNEL's file
// functions, the framework's file dialog and the layer's tests look names up with.
#pragma once

#include <string>
#include <vector>

namespace win {

// The program's names: drive C: is the directory the program was started in (or the one
// SetDriveRoot gave). A DOS name ("C:\\A",
// "\\A" or "a\\b", either slash) splits into its components below the root, "." and ".." done
// with; each component matches the entry spelled exactly so, else one equal without regard to
// case; the DOS path of components is "C:\\A\\B" ("C:\\" for none).
std::vector<std::string> DosComponents(const std::string& name);
std::vector<std::string> MatchDosComponents(const std::vector<std::string>& parts);
std::string DosPath(const std::vector<std::string>& parts);
std::string HostPathOfDos(const std::vector<std::string>& parts);
// The host path of a name the program gave: a DOS name as above, or a host path when it starts
// with '/' (the layer's host side and its tests name host files so).
std::string ResolveHostPath(const std::string& path);

// DOS's current directory of drive C:, as a DOS path ("C:\\" at first): the framework's file
// dialogs open in it and leave it where the user last went. The host process's working
// directory is never changed.
std::string CurrentDosDirectory();
void SetCurrentDosDirectory(const std::string& path);

// Roots drive C: at a host directory from now on (a program started with a file roots it at the
// file's folder); an empty path puts it back at the directory the program was started in.
void SetDriveRoot(const std::string& hostDirectory);
// The DOS path ("C:\\PICS\\A.PCX") of a host file that lies under drive C:'s root, spelled as
// the host spells it; empty when it lies elsewhere.
std::string DosPathOfHost(const std::string& hostPath);

}  // namespace win
