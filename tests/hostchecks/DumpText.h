// Pieces of the host checks' outputs: dump lines, INI sections, goldens.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/HostCheck.h"

namespace mirvane::test {

// The lines of a text broken at LF, without their breaks.
inline std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < Text.size()) {
        size_t end = Text.find('\n', at);
        if (end == std::string::npos) end = Text.size();
        lines.push_back(Text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The lines of a dump that start with Prefix after their indentation, each
// without it.
inline std::string LinesWith(const std::string& Text, const std::string& Prefix) {
    std::string out;
    for (const std::string& line : Lines(Text)) {
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && line.compare(first, Prefix.size(), Prefix) == 0)
            out += line.substr(first) + "\n";
    }
    return out;
}

// One section of an INI text written with CR LF: its header and lines up to
// the next section, comment or blank line; "" when it is missing.
inline std::string IniSection(const std::string& Text, const std::string& Name) {
    const std::string header = "[" + Name + "]\r\n";
    const size_t at = Text.find(header);
    if (at == std::string::npos) return "";
    size_t end = at + header.size();
    while (end < Text.size() && Text[end] != '[' && Text[end] != ';' && Text.compare(end, 2, "\r\n") != 0) {
        const size_t next = Text.find("\r\n", end);
        end = next == std::string::npos ? Text.size() : next + 2;
    }
    return Text.substr(at, end - at);
}

// Bytes against a golden below tests/fixtures/hostchecks, without printing
// a picture's bytes.
inline ::testing::AssertionResult SameAsGolden(const std::string& Actual, const std::string& Golden) {
    const std::string golden = HostGolden(Golden);
    if (Actual == golden) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < Actual.size() && at < golden.size() && Actual[at] == golden[at]) ++at;
    return ::testing::AssertionFailure() << "differs from " << Golden << " at byte " << at << " (" << Actual.size()
                                         << " bytes, the golden " << golden.size() << ")";
}

inline bool Has(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

}  // namespace mirvane::test
