// Where Windows paths live on this system. Stored values and defaults hold
// drive paths ("C:\Mirvane"); they map to folders below one drive root, so
// the host, the add-in and setup agree on them.
#pragma once

#include <string>

namespace mirvane {

// $XDG_DATA_HOME/mirvane, or ~/.local/share/mirvane when that is unset.
std::string DataFolder();

// MIRVANE_DRIVE_ROOT, or DataFolder() + "/drives" when that is unset.
std::string DriveRoot();

// Whether the path starts with a drive letter and ':'.
bool HasDriveLetter(const std::string& path);

// The path on this system: "C:\x\y" is <drive root>/c/x/y, with "." and ".."
// resolved so that it never leaves <drive root>/c; a path without a drive
// letter only has its backslashes turned into '/'.
std::string NativePath(const std::string& path);

// The other way: a path below <drive root>/<letter> as the Windows system
// names it ("<drive root>/c/x/y" is "C:\x\y"), for what the user reads; any
// other path comes back unchanged.
std::string DrivePath(const std::string& path);

}  // namespace mirvane
