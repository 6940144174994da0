// Starting programs. No shell is involved: the program is started as it is
// named (never searched on PATH, never split at blanks), and only the
// parameter text is split into arguments, by the Windows command-line rules
// that the started program's own start-up code would apply. The caller does
// not wait: every child is reaped by a thread of its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win/Windows.h"

namespace mirvane {

struct ProcessStartInfo {
    std::string Program;        // a path; a drive path maps below the drive root
    std::string Parameters;     // one text, split by SplitCommandLine
    std::string WorkingFolder;  // empty: the caller's current folder
    int ShowCommand = 1;        // the Win32 SW_ value; recorded, nothing is shown here
};

// Replaces the real start, for tests: the hook sees every start and answers
// whether it "started". An empty hook restores the real start. Answers the
// hook that was set before.
using ProcessHook = std::function<bool(const ProcessStartInfo& Info)>;
ProcessHook SetProcessHook(ProcessHook Hook);

// Starts the program with the working folder and the environment of this
// process and no open descriptors beyond standard input, output and error.
// The program path is made absolute (from the current folder) before the
// child changes to the working folder. False when the program or the folder
// cannot be found or the program cannot be run (the last error tells why);
// ProcessId (may be null) gets the child's id, 0 under a hook.
bool StartProcess(const ProcessStartInfo& Info, DWORD* ProcessId = nullptr);

// The arguments of a parameter text, by the rules of the Microsoft C
// start-up code: blanks and tabs separate; double quotes group, also inside
// an argument; 2n backslashes before a quote give n and the quote groups,
// 2n+1 give n and a literal quote; other backslashes are literal; a quote
// right after a closing quote is literal.
std::vector<std::string> SplitCommandLine(const std::string& Parameters);

}  // namespace mirvane
