// Feeds arbitrary bytes to the host's script reader: a bad script is
// refused with its line and a reason, never a crash, hang or leak; a script
// that is taken holds its commands in line order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "idehost/HostScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<mirvane::idehost::ScriptCommand> commands;
    std::string error;
    if (!mirvane::idehost::ParseScript(text, commands, error)) {
        // "<line>: <reason>", the line counted from 1.
        if (error.empty() || error[0] < '1' || error[0] > '9' || error.find(": ") == std::string::npos) std::abort();
        return 0;
    }
    int line = 0;
    for (const auto& c : commands) {
        if (c.Line <= line || c.Verb.empty()) std::abort();
        line = c.Line;
    }
    return 0;
}
