// Input: two bytes of pattern length (0..511, little-endian, so words over
// the 255-character limit occur), the pattern, then the text. The finder
// must report exactly the leftmost non-overlapping occurrences before the
// end token, letter case folded, each inside a token, its search loop must
// end, and FindToken must answer the first whole token among them.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/source/PascalTokenizer.h"
#include "fuzz/TokenInvariants.h"
#include "vcl/SysUtils.h"

namespace {
[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "pascal_finder_fuzz: %s\n", why.c_str());
    __builtin_trap();
}

std::string Folded(std::string s) {
    static const struct Table {
        char fold[256];
        Table() {
            for (int c = 0; c < 256; ++c) {
                const std::string lower = AnsiLowerCase(std::string(1, static_cast<char>(c)));
                fold[c] = lower.empty() ? static_cast<char>(c) : lower[0];
            }
        }
    } table;
    for (char& c : s) c = table.fold[static_cast<unsigned char>(c)];
    return s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t length = (data[0] | (data[1] << 8)) & 0x1FF;
    if (length > size - 2) length = size - 2;
    const std::string pattern(reinterpret_cast<const char*>(data + 2), length);
    const size_t textSize = size - 2 - length;
    std::unique_ptr<char[]> bytes(new char[textSize + 1]);
    if (textSize) std::memcpy(bytes.get(), data + 2 + length, textSize);
    bytes[textSize] = 0;
    const std::string text(bytes.get(), textSize);

    TPascalTFinder f;
    f.SetText(bytes.get(), static_cast<int32_t>(textSize));
    const TPascalTokenizer& t = *f.Tokenizer;
    if (std::string why = mirvane::check::TokenListFault(t); !why.empty()) Fail(why);
    const int32_t end = t.TokenStart(t.LastIndex());
    const std::string searched = text.substr(0, static_cast<size_t>(end));

    for (int round = 0; round < 2; ++round) {  // a second SetPattern starts over
        f.SetPattern(pattern);
        std::vector<int32_t> found;
        size_t steps = 0;
        while (!f.AtEnd()) {
            if (++steps > textSize + 2) Fail("search loop does not end");
            const int32_t at = f.FindNext();
            if (at < 0) continue;
            if (t.IndexOfPosition(at) < 0 || t.IndexOfPosition(at) >= t.LastIndex())
                Fail("an occurrence outside every token");
            found.push_back(at);
        }
        if (f.FindNext() != -1) Fail("a finished search found more");
        const std::vector<int32_t> expected =
            mirvane::check::ExpectedOccurrences(Folded(searched), Folded(pattern), TPascalTFinder::MaxPatternLength);
        if (found != expected) Fail("occurrences differ from a plain search");
    }

    // FindToken: the first of the occurrences of the upper-cased word that
    // starts a token whose text, upper-cased, is the word.
    const std::string word = UpperCase(pattern);
    int32_t wanted = -1;
    for (int32_t at : mirvane::check::ExpectedOccurrences(Folded(searched), Folded(word), TPascalTFinder::MaxPatternLength)) {
        const int32_t i = t.IndexOfPosition(at);
        if (t.TokenStart(i) == at && UpperCase(t.TokenText(i)) == word) {
            wanted = i;
            break;
        }
    }
    if (f.FindToken(pattern) != wanted) Fail("FindToken differs from the occurrences");
    if (f.FindTokenLine(pattern) != (wanted < 0 ? -1 : t.LineOfToken(wanted))) Fail("FindTokenLine differs");
    return 0;
}
