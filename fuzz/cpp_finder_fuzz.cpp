// Input: two bytes of pattern length (0..511, little-endian, so words over
// the 255-character limit occur), the pattern, then the text. The finder
// must report exactly the leftmost non-overlapping occurrences before the
// end token, each inside a token, and its search loop must end.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/source/CPPTokenizer.h"
#include "fuzz/TokenInvariants.h"

namespace {
[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "cpp_finder_fuzz: %s\n", why.c_str());
    __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t length = (data[0] | (data[1] << 8)) & 0x1FF;
    if (length > size - 2) length = size - 2;
    const std::string pattern(reinterpret_cast<const char*>(data + 2), length);
    const std::string text(reinterpret_cast<const char*>(data + 2 + length), size - 2 - length);

    TCPPTFinder f;
    f.SetText(text.c_str(), static_cast<int32_t>(text.size()));
    if (std::string why = mirvane::check::TokenListFault(*f.Tokenizer); !why.empty()) Fail(why);
    const int32_t end = f.Tokenizer->TokenStart(f.Tokenizer->LastIndex());

    for (int round = 0; round < 2; ++round) {  // a second SetPattern starts over
        f.SetPattern(pattern);
        std::vector<int32_t> found;
        size_t steps = 0;
        while (!f.AtEnd()) {
            if (++steps > text.size() + 2) Fail("search loop does not end");
            const int32_t at = f.FindNext();
            if (at < 0) continue;
            if (f.Tokenizer->IndexOfPosition(at) < 0) Fail("an occurrence outside every token");
            found.push_back(at);
        }
        if (f.FindNext() != -1) Fail("a finished search found more");
        const std::vector<int32_t> expected = mirvane::check::ExpectedOccurrences(
            std::string_view(text).substr(0, static_cast<size_t>(end)), pattern, TCPPTFinder::MaxPatternLength);
        if (found != expected) Fail("occurrences differ from a plain search");
    }
    return 0;
}
