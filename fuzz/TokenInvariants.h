// Checks shared by the tokenizer fuzz targets and the tokenizer tests: the
// token list tiles the text up to its first NUL, the cursor's line counter
// agrees with LineOfPosition, and a finder reports exactly the leftmost
// non-overlapping occurrences of its word. Each answers an empty string when
// all holds, else what broke.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/source/Tokenizer.h"

namespace mirvane::check {

inline std::string TokenListFault(const TTokenizer& t) {
    const int32_t count = t.Starts->Count();
    if (count != t.Kinds->Count()) return "Starts and Kinds differ in count";
    if (count < 1) return "no end token";
    const int32_t nul = static_cast<int32_t>(std::strlen(t.Text));
    if (t.TokenStart(0) != 0) return "first token does not start at 0";
    for (int32_t i = 0; i < count; ++i) {
        const int32_t kind = t.TokenKind(i);
        if (kind < 0 || kind > 255) return "kind out of 0..255 at token " + std::to_string(i);
        if ((kind == 0) != (i == count - 1)) return "kind 0 not exactly on the last token, at " + std::to_string(i);
        if (i > 0 && t.TokenStart(i) <= t.TokenStart(i - 1)) return "starts do not rise at token " + std::to_string(i);
    }
    if (t.TokenStart(count - 1) != nul) return "end token not at the NUL";
    return {};
}

// Walks the whole text with Next, then back with Prev, and checks Line
// against LineOfPosition at every token the cursor visits. The tokenizer
// must be fresh (cursor on token 0, Line 1, nothing visited).
inline std::string CursorLineFault(TTokenizer& t) {
    const int32_t last = t.LastIndex();
    // Forward: having visited tokens 0..I, Line is the line behind token I.
    t.CurrentKind();
    for (int32_t guard = 0; guard <= last + 1; ++guard) {
        const int32_t i = t.Index;
        const int32_t expected = i < last ? t.LineOfPosition(t.TokenStart(i + 1)) : t.LineOfToken(i);
        if (t.GetLine() != expected)
            return "forward line " + std::to_string(t.GetLine()) + " at token " + std::to_string(i) +
                   ", expected " + std::to_string(expected);
        if (i == last) break;
        t.Next();
        if (t.Index <= i) return "Next did not move forward from token " + std::to_string(i);
    }
    if (t.Index != last) return "Next did not reach the end token";
    // Backward: having visited tokens back to I, Line is the line of I.
    for (int32_t guard = 0; guard <= last + 1 && t.Index > 0; ++guard) {
        const int32_t i = t.Index;
        t.Prev();
        if (t.Index >= i) return "Prev did not move back from token " + std::to_string(i);
        const int32_t expected = t.LineOfToken(t.Index);
        if (t.GetLine() != expected)
            return "backward line " + std::to_string(t.GetLine()) + " at token " + std::to_string(t.Index) +
                   ", expected " + std::to_string(expected);
    }
    return {};
}

// The occurrences a finder must report for a word in the text before the
// end token: leftmost first, each search going on behind the previous match.
inline std::vector<int32_t> ExpectedOccurrences(std::string_view text, std::string_view word,
                                                size_t maxLength) {
    std::vector<int32_t> found;
    if (word.empty() || word.size() > maxLength) return found;
    for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + word.size()))
        found.push_back(static_cast<int32_t>(at));
    return found;
}

}  // namespace mirvane::check
