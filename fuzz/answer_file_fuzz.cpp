// Feeds arbitrary bytes to the answer-file reader: a bad file is refused
// with "line N: reason" and leaves nothing, never a crash, hang or leak; a
// file that is taken gives entries in line order, each message with a
// button and each form with its steps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "vcl/AnswerFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<mirvane::AnswerEntry> entries(1);
    std::string error;
    if (!mirvane::ParseAnswers(text, entries, error)) {
        if (error.rfind("line ", 0) != 0 || entries.size() != 1) std::abort();
        return 0;
    }
    int line = 0;
    for (const auto& e : entries) {
        if (e.Line <= line) std::abort();
        line = e.Line;
        if (e.IsMessage ? e.Button.empty() : e.Steps.empty()) std::abort();
        for (const auto& s : e.Steps)
            if (s.Verb.empty() || (s.Verb == "drag" && s.Target.empty())) std::abort();
    }
    return 0;
}
