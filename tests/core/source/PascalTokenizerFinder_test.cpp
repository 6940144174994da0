/*
 * Tests the two ways TPascalTFinder searches Pascal source. After SetPattern, repeated FindNext
 * calls give the byte offsets of a word anywhere in the raw text, comments and strings included,
 * until AtEnd. FindToken, FindTokenLine and FindImplementationToken match whole tokens instead and
 * give a token index or a line. Both ways ignore case and answer -1 when nothing is found. Fixed
 * tables hold the edge cases, and random texts are compared with a brute-force search.
 */
#include "core/source/PascalTokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "fuzz/TokenInvariants.h"
#include "vcl/SysUtils.h"

namespace {

// A finder over a heap copy of exactly the text and its NUL, so that the
// sanitizer sees any read behind the NUL. Length is what SetText is told.
struct Finder {
    // A negative length stands for the text's own size. An explicit one may be shorter or longer
    // than the copy, which is how the tests separate the length bound from the NUL bound.
    explicit Finder(const std::string& s, int32_t length = -1) : bytes(new char[s.size() + 1]) {
        std::memcpy(bytes.get(), s.data(), s.size());
        bytes[s.size()] = 0;
        finder.SetText(bytes.get(), length < 0 ? static_cast<int32_t>(s.size()) : length);
    }
    // SetPattern restarts the search, so one Finder can serve several words in turn. The -1 has to
    // be filtered out, because AtEnd may still be false before the call that finds nothing more.
    std::vector<int32_t> All(const std::string& word) {
        std::vector<int32_t> found;
        finder.SetPattern(word);
        while (!finder.AtEnd()) {
            const int32_t at = finder.FindNext();
            if (at >= 0) found.push_back(at);
        }
        return found;
    }
    // Declared before the finder, so the buffer is destroyed after it and its pointer stays valid
    // for the finder's whole life.
    std::unique_ptr<char[]> bytes;
    TPascalTFinder finder;
};

// Folds one byte at a time and keeps only the first byte of each result, so the length never
// changes and offsets in the folded text are also offsets in the original.
std::string Folded(const std::string& s) {
    std::string out(s);
    for (char& c : out) {
        const std::string lower = AnsiLowerCase(std::string(1, c));
        c = lower.empty() ? c : lower[0];
    }
    return out;
}

using Offsets = std::vector<int32_t>;

struct SearchCase {
    const char* name;
    std::string text;
    std::string word;
    Offsets found;
};
// Found by GoogleTest through the type's namespace, it makes failures show the case name instead
// of the raw bytes of the struct.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class PascalSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(PascalSearch, FindsNonOverlappingOccurrencesWithoutRegardToCase) {
    const SearchCase& c = GetParam();
    Finder f(c.text);
    EXPECT_EQ(f.All(c.word), c.found);
    // Once the search has ended it stays ended.
    EXPECT_TRUE(f.finder.AtEnd());
    EXPECT_EQ(f.finder.FindNext(), -1);
}

// A search goes on behind the match it just found: "aa" in "aaaa" gives 0 and 2, not 1. A failed
// partial match must not skip a start: in "aab" the try at 0 fails on the second "a", yet 1
// matches.
INSTANTIATE_TEST_SUITE_P(
    Table, PascalSearch,
    testing::ValuesIn(std::vector<SearchCase>{
        {"Repeats", "abab", "ab", {0, 2}},
        {"CaseFolded", "ABab aB", "Ab", {0, 2, 5}},
        {"NoOverlap", "aaaa", "aa", {0, 2}},
        {"AfterPartialMatch", "aab", "ab", {1}},
        {"WholeText", "begin", "BEGIN", {0}},
        {"AtTheVeryEnd", "x end", "end", {2}},
        {"LongerThanText", "ab", "abc", {}},
        {"EmptyWord", "abc", "", {}},
        {"EmptyText", "", "a", {}},
        {"HighBytes", "\xff\xfe\xff\xfe", "\xfe\xff", {1}},
        {"InsideCommentsToo", "{tform1} 'TForm1'", "TFORM1", {1, 10}},
    }),
    [](const testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

TEST(PascalTFinder, MatchesABruteForceSearchOnRandomTexts) {
    // A small alphabet with both cases, high bytes and both line ends keeps
    // matches frequent; the reference folds each byte the way the finder
    // says it does.
    const std::string alphabet = "aAbB \r\n\xc9\xe9{}'";
    // The fixed seed repeats the same texts on every run, so a failure can be reproduced.
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; ++round) {
        // Texts have 0 to 39 bytes and words 1 to 4, so empty texts and words longer than their
        // text occur too, but never an empty word.
        std::string text(random() % 40, ' '), word(1 + random() % 4, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        for (char& c : word) c = alphabet[random() % alphabet.size()];
        Finder f(text);
        EXPECT_EQ(f.All(word), mirvane::check::ExpectedOccurrences(Folded(text), Folded(word), 255))
            << "text '" << text << "' word '" << word << "'";
    }
}

TEST(PascalTFinder, NewPatternSearchesFromTheStartAgain) {
    Finder f("one two one");
    EXPECT_EQ(f.All("one"), (Offsets{0, 8}));
    f.finder.SetPattern("TWO");
    EXPECT_FALSE(f.finder.AtEnd());
    EXPECT_EQ(f.finder.FindNext(), 4);
    // Set while the previous search stands at offset 4. Going on from there would give 8, so the 0
    // proves the restart.
    f.finder.SetPattern("one");
    EXPECT_EQ(f.finder.FindNext(), 0);
}

TEST(PascalTFinder, EmptyWordEndsAtOnce) {
    Finder f("begin end");
    f.finder.SetPattern("");
    EXPECT_TRUE(f.finder.AtEnd());
    EXPECT_EQ(f.finder.FindNext(), -1);
    EXPECT_EQ(f.finder.FindToken(""), -1);
    EXPECT_EQ(f.finder.FindTokenLine(""), -1);
}

TEST(PascalTFinder, WordsOverThePatternLimitFindNothing) {
    const std::string longest(255, 'q');
    const std::string tooLong(256, 'q');
    for (const std::string& text : {longest, tooLong, tooLong + " x"}) {
        Finder f(text);
        EXPECT_EQ(f.finder.FindToken(tooLong), -1);
        f.finder.SetPattern(tooLong);
        EXPECT_TRUE(f.finder.AtEnd());
        EXPECT_EQ(f.finder.FindNext(), -1);
        // The longest allowed word is still found where it stands alone.
        EXPECT_EQ(f.finder.FindToken(longest), text == longest ? 0 : -1);
    }
    Finder f(tooLong);
    EXPECT_EQ(f.All(tooLong), Offsets{});
    // The raw search has no token bounds: it matches at 0, and the single letter left over is too
    // short for a second match.
    EXPECT_EQ(f.All(longest), Offsets{0});
}

TEST(PascalTFinder, SearchStopsAtTheEndToken) {
    // A NUL inside the text: what lies behind it is no token.
    const std::string text("abc\0abc", 7);
    // The explicit size keeps the inner NUL and what follows it; built from the literal alone, the
    // string would end at "abc".
    Finder f(text);
    EXPECT_EQ(f.All("abc"), Offsets{0});
    EXPECT_EQ(f.finder.FindToken("ABC"), 0);
    Finder g(std::string("x\0abc", 5));
    EXPECT_EQ(g.finder.FindToken("abc"), -1);
    // A length beyond the NUL is not read beyond it either.
    Finder h("ab", 1000);
    EXPECT_EQ(h.All("ab"), Offsets{0});
    EXPECT_EQ(h.All("b"), Offsets{1});
    // A shorter length than the text bounds the search.
    Finder k("ab ab", 3);
    // Three bytes cover "ab" and the blank, so the second "ab" at offset 3 is out of reach.
    EXPECT_EQ(k.All("ab"), Offsets{0});
}

// The expected token is an index, not an offset, and blanks count as tokens: in "a := b" the name
// is 0, the blank 1 and ":=" 2. -1 means no such token.
struct TokenCase {
    const char* name;
    std::string text;
    std::string word;
    int32_t token;
};
void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.name; }

class PascalFindToken : public testing::TestWithParam<TokenCase> {};

TEST_P(PascalFindToken, FindsOnlyWholeTokens) {
    const TokenCase& c = GetParam();
    Finder f(c.text);
    EXPECT_EQ(f.finder.FindToken(c.word), c.token);
    EXPECT_EQ(f.finder.FindTokenLine(c.word), c.token < 0 ? -1 : f.finder.Tokenizer->LineOfToken(c.token));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PascalFindToken,
    testing::ValuesIn(std::vector<TokenCase>{
        {"ClassHead", "TForm1 = class(TForm)", "tform1", 0},
        {"LongerIdentifier", "TForm1Click", "tform1", -1},
        {"InBraceComment", "{TForm1}", "tform1", -1},
        {"InString", "'TForm1'", "tform1", -1},
        {"InLineComment", "// TForm1\r\n", "tform1", -1},
        {"AfterLongerOne", "TForm1Click TForm1", "TFORM1", 2},
        {"BehindADot", "Self.TForm1", "tform1", 2},
        {"Prefix", "TForm TForm1", "TForm1", 2},
        {"Symbol", "a := b", ":=", 2},
        {"Keyword", "BEGIN end", "Begin", 0},
    }),
    [](const testing::TestParamInfo<TokenCase>& info) { return info.param.name; });

TEST(PascalTFinder, ImplementationTokenIsTheReservedWord) {
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        // The line comment has to end at each kind of line end, a lone CR included, or it would
        // swallow the real reserved word below it.
        const std::string e(eol);
        Finder f("unit A;" + e + "interface" + e + "{ implementation follows }" + e + "// implementation" + e +
                 "(* implementation *)" + e + "Implementation" + e + "end.");
        const int32_t i = f.finder.FindImplementationToken();
        ASSERT_GE(i, 0);
        EXPECT_EQ(f.finder.Tokenizer->TokenKind(i), PascalKeyword("implementation"));
        EXPECT_EQ(f.finder.Tokenizer->TokenText(i), "Implementation");
        EXPECT_EQ(f.finder.FindTokenLine("implementation"), 6);
    }
    Finder none("unit A; interface end.");
    EXPECT_EQ(none.finder.FindImplementationToken(), -1);
}

}  // namespace
