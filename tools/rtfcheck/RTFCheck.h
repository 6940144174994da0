// The checks rtfcheck makes of a help source RTF file: the groups are
// balanced (the depth never goes below zero and the document's group
// closes at the last byte, line breaks after it aside) and every hot spot target ("{\v id}" or
// "{\v id>window}") names a topic, that is a "#" footnote id, compared
// without regard to case; with window names given, a target's window must
// be one of them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rtfcheck {

struct TCheckResult {
    std::vector<std::string> Problems;  // "offset N: what"
    std::vector<std::string> TopicIds;  // the "#" footnotes, in file order
    std::vector<std::string> Titles;    // the "$" footnotes, in file order
    size_t Links = 0;                   // hot spot targets
    bool ok() const { return Problems.empty(); }
};

// Windows == nullptr leaves the window part of targets unchecked.
TCheckResult CheckHelpRTF(std::string_view Bytes, const std::vector<std::string>* Windows);

}  // namespace rtfcheck
