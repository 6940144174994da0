/*
 * Keeps one process-wide record of help calls and one observer, both guarded by the same mutex.
 * WinHelpA appends the call and copies the observer in one locked step, then runs that copy after
 * unlocking. The other functions copy out, empty or swap the same state under the lock.
 */
#include "win/WinHelp.h"

#include <mutex>

namespace {

struct HelpState {
    std::mutex Lock;
    std::vector<mirvane::WinHelpCall> Calls;
    mirvane::WinHelpObserver Observer;
};

HelpState& State() {
    static HelpState* state = new HelpState;  // outlives every static caller
    return *state;
}

}  // namespace

BOOL WinHelpA(HWND wnd, LPCSTR helpFile, UINT command, ULONG_PTR data) {
    mirvane::WinHelpCall call{wnd, helpFile ? std::string(helpFile) : std::string(), command, data};
    mirvane::WinHelpObserver observer;
    {
        HelpState& s = State();
        std::lock_guard guard(s.Lock);
        s.Calls.push_back(call);
        observer = s.Observer;
    }
    // Outside the lock: the observer may call WinHelp itself.
    if (observer) observer(call);
    return TRUE;
}

std::vector<mirvane::WinHelpCall> mirvane::WinHelpCalls() {
    HelpState& s = State();
    std::lock_guard guard(s.Lock);
    return s.Calls;
}

void mirvane::ClearWinHelpCalls() {
    HelpState& s = State();
    std::lock_guard guard(s.Lock);
    s.Calls.clear();
}

mirvane::WinHelpObserver mirvane::SetWinHelpObserver(WinHelpObserver Observer) {
    HelpState& s = State();
    std::lock_guard guard(s.Lock);
    // After the swap the parameter holds the previous observer, which is what gets returned.
    std::swap(s.Observer, Observer);
    return Observer;
}
