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

// A hot spot target: "{\v Id}" or "{\v Id>Window}".
struct TTarget {
    size_t Offset;
    std::string Id, Window;
    bool HasWindow;
};

struct TCheckResult {
    std::vector<std::string> Problems;  // "offset N: what"
    std::vector<std::string> TopicIds;  // the "#" footnotes, in file order
    std::vector<std::string> Titles;    // the "$" footnotes, in file order
    size_t Links = 0;                   // hot spot targets
    std::vector<TTarget> Targets;       // the targets, in file order
    // Per topic (the text up to each "\page", and the rest after the last
    // one) the number of "#" footnotes it holds.
    std::vector<size_t> TopicFootnotes;
    bool ok() const { return Problems.empty(); }
};

// Windows == nullptr leaves the window part of targets unchecked; with
// CheckTargets false neither part is (the caller resolves Targets itself,
// as across the files of a help project).
TCheckResult CheckHelpRTF(std::string_view Bytes, const std::vector<std::string>* Windows,
                          bool CheckTargets = true);

}  // namespace rtfcheck
