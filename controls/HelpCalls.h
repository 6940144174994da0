// The add-in's help: its own help file "mirvol.hlp" beside the library,
// opened through WinHelp with the application's window.
#pragma once

#include <string>

// -1 opens the contents finder; any other number opens that topic.
void ShowHelpContext(int HelpContext);
// Closes the help file (at shutdown).
void CloseHelp();

namespace mirvane::help {
// "mirvol.hlp" in the folder of the settings' library file name.
std::string HelpFileName();
// Makes F1 in the about box open its topic through ShowHelpContext.
void InstallAboutHelp();
}  // namespace mirvane::help
