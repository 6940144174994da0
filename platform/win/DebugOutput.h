// OutputDebugString: text for a debugger. Without one it goes nowhere; the
// simulated IDE observes it (its --trace-runs option).
#pragma once

#include <functional>
#include <string>

#include "win/Windows.h"

void OutputDebugStringA(LPCSTR OutputString);

namespace mirvane {
using DebugStringObserver = std::function<void(const std::string& Text)>;
// Answers the observer set before; empty: nobody listens.
DebugStringObserver SetDebugStringObserver(DebugStringObserver Observer);
}  // namespace mirvane
