// The shell's document verbs. ShellExecuteA hands every request to one
// replaceable hook (a test records it, the host decides what "open" does);
// without a hook an existing document is opened with the desktop's opener
// (/usr/bin/xdg-open, started without a shell and not waited for).
#pragma once

#include <functional>
#include <string>

#include "win/Window.h"
#include "win/Windows.h"

// Results below 33 are failures, as on Windows.
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_NOASSOC = 31;

namespace mirvane {

struct ShellRequest {
    std::string Operation;   // "open" when the caller passed none
    std::string File;        // as the caller gave it
    std::string Parameters;
    std::string Directory;
    int ShowCommand = SW_SHOWNORMAL;
};

// Answers a result as ShellExecuteA does: above 32 on success, else an
// SE_ERR_ code. An empty hook restores the default. Answers the old hook.
using ShellHook = std::function<int(const ShellRequest& Request)>;
ShellHook SetShellHook(ShellHook Hook);

// The desktop's opener used without a hook (tests point it elsewhere).
void SetDocumentOpener(const std::string& Program);

}  // namespace mirvane

HINSTANCE ShellExecuteA(HWND Window, LPCSTR Operation, LPCSTR File, LPCSTR Parameters, LPCSTR Directory,
                        int ShowCommand);
