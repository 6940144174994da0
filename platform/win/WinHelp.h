// The help engine. There is no help viewer here: every WinHelpA call is
// recorded (for tests) and handed to one observer (the host reports it on
// its log), and answers TRUE as a help engine that accepted it would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win/Windows.h"

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_FINDER = 0x000B;

BOOL WinHelpA(HWND wnd, LPCSTR helpFile, UINT command, ULONG_PTR data);
#define WinHelp WinHelpA

namespace mirvane {

struct WinHelpCall {
    HWND Window = nullptr;
    std::string File;  // empty for a null file name
    UINT Command = 0;
    ULONG_PTR Data = 0;
    bool operator==(const WinHelpCall&) const = default;
};

// The calls so far, oldest first; Clear forgets them.
std::vector<WinHelpCall> WinHelpCalls();
void ClearWinHelpCalls();

// Runs after each call has been recorded, on the caller's thread. An empty
// observer removes it; answers the old one.
using WinHelpObserver = std::function<void(const WinHelpCall& Call)>;
WinHelpObserver SetWinHelpObserver(WinHelpObserver Observer);

}  // namespace mirvane
