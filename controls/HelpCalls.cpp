/*
 * Turns help requests into WinHelp calls on the add-in's help file, whose path is worked out anew
 * for each call from the current Settings.
 */
#include "controls/HelpCalls.h"

#include "controls/CoolAbout.h"
#include "core/project/MVSettings.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "win/WinHelp.h"

namespace {

void CallHelp(UINT Command, ULONG_PTR Data) {
    const std::string file = mirvane::help::HelpFileName();
    WinHelpA(Application->Handle(), file.c_str(), Command, Data);
}

}  // namespace

// ExtractFilePath keeps the trailing separator, so the name is simply appended; without Settings
// the bare file name is left.
std::string mirvane::help::HelpFileName() {
    return ExtractFilePath(Settings ? Settings->ModuleFileName : std::string()) + "mirvol.hlp";
}

void mirvane::help::InstallAboutHelp() { mirvane::about::SetHelpContextHook(&ShowHelpContext); }

void ShowHelpContext(int HelpContext) {
    if (HelpContext == -1) CallHelp(HELP_FINDER, 0);
    // The context number travels as the 32-bit value WinHelp reads back.
    else CallHelp(HELP_CONTEXT, static_cast<ULONG_PTR>(static_cast<uint32_t>(HelpContext)));
}

void CloseHelp() { CallHelp(HELP_QUIT, 0); }
