/*
 * Checks case mapping, comparison, trimming, searching and replacing on single-byte strings,
 * mostly against small tables of inputs and expected answers. Bytes 128-255 are written as escapes
 * and read as Windows-1252. The collation tests go from a hand-ordered word list to every pair of
 * single bytes and then to random strings, where laws are checked in place of fixed answers. Those
 * laws use AnsiUpperCase to decide which strings differ only in case, so a fault in the case
 * mapping can show up as a collation failure too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "vcl/SysUtils.h"

namespace {

// Takes numbers so that a zero byte can be part of the string: B({0}) has length 1, while a
// literal "\0" passed as a C string would be empty.
std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

TEST(SysUtilsCase, Windows1252PairsMapBothWays) {
    struct Pair { int upper, lower; };
    // These four pairs do not lie 32 apart, so they are listed by hand; in the last one the upper
    // case even has the lower half's place below 0xA0. The loops add the regular pairs.
    std::vector<Pair> pairs = {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}};
    for (int c = 'A'; c <= 'Z'; ++c) pairs.push_back({c, c + 32});
    // 0xD7 and 0xF7 are the multiplication and division signs, which lie 32 apart like a letter
    // pair but are none. The loop ends before 0xDF, the sharp s, which has no single-byte upper
    // case here.
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7) pairs.push_back({c, c + 32});
    for (const Pair& p : pairs) {
        EXPECT_EQ(AnsiUpperCase(B({p.lower})), B({p.upper})) << std::hex << p.lower;
        EXPECT_EQ(AnsiLowerCase(B({p.upper})), B({p.lower})) << std::hex << p.upper;
        EXPECT_EQ(mirvane::AnsiUpperChar(static_cast<unsigned char>(p.lower)), p.upper);
        EXPECT_EQ(mirvane::AnsiLowerChar(static_cast<unsigned char>(p.upper)), p.lower);
    }
    // Everything else keeps its byte: signs, sharp s, micro, ordinals, f-hook.
    int mapped = 0;
    for (int c = 0; c < 256; ++c) {
        bool inPair = std::any_of(pairs.begin(), pairs.end(),
                                  [c](const Pair& p) { return p.upper == c || p.lower == c; });
        if (inPair) {
            ++mapped;
            continue;
        }
        EXPECT_EQ(AnsiUpperCase(B({c})), B({c})) << std::hex << c;
        EXPECT_EQ(AnsiLowerCase(B({c})), B({c})) << std::hex << c;
    }
    // Two bytes for each pair: 26 ASCII letters, the 4 listed, and 30 from 0xC0-0xDE (31 less
    // 0xD7), 120 in all. A byte used in two pairs would make the count fall short.
    EXPECT_EQ(mapped, 2 * (26 + 4 + 30));
    for (int c : {0xD7, 0xF7, 0xDF, 0xB5, 0xAA, 0xBA, 0x83}) {
        EXPECT_EQ(AnsiUpperCase(B({c})), B({c}));
    }
}

TEST(SysUtilsCase, AsciiFormsLeaveHighBytes) {
    // The same 0xE9 stays as it is here and becomes 0xC9 in the Ansi form below. The z after the
    // escape is no hex digit; a letter from a to f would be read as part of it.
    EXPECT_EQ(UpperCase("abc\xE9z"), "ABC\xE9Z");
    EXPECT_EQ(LowerCase("ABC\xC9Z"), "abc\xC9z");
    EXPECT_EQ(AnsiUpperCase("abc\xE9\xFF"), "ABC\xC9\x9F");
}

TEST(SysUtilsCompare, ByteAndAsciiFoldedComparisons) {
    struct Case { const char* a; const char* b; int str; int text; };
    // The text form folds to upper case, which shows in "_" against "a": 0x5F is below 'a' (0x61)
    // but above 'A' (0x41), so the answers are -1 and 1. Bytes compare as unsigned, which puts
    // 0x80 after 0x7F, and 0xE9 and 0xC9 stay different because only ASCII is folded.
    const Case cases[] = {
        {"", "", 0, 0},         {"a", "", 1, 1},           {"B", "a", -1, 1},
        {"abc", "ABC", 1, 0},   {"a\x80", "a\x7F", 1, 1},  {"_", "a", -1, 1},   // 'A' < '_'
        {"\xE9", "\xC9", 1, 1}, {"ab", "abc", -1, -1},     {"Zeta", "alpha", -1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareStr(c.a, c.b), c.str) << c.a << " / " << c.b;
        EXPECT_EQ(CompareStr(c.b, c.a), -c.str) << c.a << " / " << c.b;
        EXPECT_EQ(CompareText(c.a, c.b), c.text) << c.a << " / " << c.b;
        EXPECT_EQ(SameText(c.a, c.b), c.text == 0) << c.a << " / " << c.b;
    }
}

// Words in the order AnsiCompareStr must give them.
const std::vector<std::string>& OrderedWords() {
    // No two entries may compare equal, since the test wants -1 for every later word. Base letters
    // decide first, then accents, then case: "A" precedes "\xE1", yet all of these precede "aa".
    // Hyphens only break ties, so "co-op" follows "Coop" but comes before "coop's", which has one
    // letter more. A ligature sorts right behind its two letters: "ae", "\xE6", "af".
    static const std::vector<std::string> words = {
        "",
        "-",
        "'",
        "\x01",
        " ",
        "\xA0",  // no-break space after space
        "!",
        "~",
        "+",
        ">",
        "\x80",  // euro sign: a symbol
        "\xF7",
        "0",
        "1",
        "\xB9",  // superscript one
        "10",
        "1-0",
        "2",
        "9",
        "a",
        "A",
        "\xE1",  // a acute
        "\xC1",
        "\xE0",  // a grave
        "\xE4",  // a diaeresis
        "\xC4",
        "\xE5",  // a ring
        "aa",
        "ab",
        "aB",
        "Ab",
        "AB",
        "a-b",
        "A-b",
        "ac",
        "ae",
        "\xE6",  // ae ligature
        "\xC6",
        "af",
        "b",
        "B",
        "c",
        "\xE7",  // c cedilla
        "coop",
        "Coop",
        "co-op",
        "Co-op",
        "coop's",
        "cz",
        "e",
        "\xE9",  // e acute
        "\xC9",
        "\xE8",
        "\xEA",
        "\xEB",
        "ez",
        "o",
        "\xF6",
        "\xF8",  // o stroke
        "oe",
        "\x9C",  // oe ligature
        "\x8C",
        "of",
        "s",
        "\x9A",  // s caron
        "\x8A",
        "ss",
        "\xDF",  // sharp s
        "st",
        "y",
        "\xFD",
        "\xFF",  // y diaeresis
        "\x9F",
        "z",
        "Z",
        "\x9E",  // z caron
        "\x8E",
        "\xFE",  // thorn after z
        "\xDE",
        "\xB5",  // micro sign last
    };
    return words;
}

TEST(SysUtilsCollation, WordListIsInOrder) {
    const auto& w = OrderedWords();
    for (size_t i = 0; i < w.size(); ++i) {
        EXPECT_EQ(AnsiCompareStr(w[i], w[i]), 0);
        // Each word is compared with all later ones, because correct neighbours alone would not
        // show that the order is transitive.
        for (size_t j = i + 1; j < w.size(); ++j) {
            EXPECT_EQ(AnsiCompareStr(w[i], w[j]), -1) << i << " '" << w[i] << "' < '" << w[j] << "'";
            EXPECT_EQ(AnsiCompareStr(w[j], w[i]), 1) << i << " '" << w[j] << "' > '" << w[i] << "'";
        }
    }
    std::vector<std::string> shuffled = w;
    std::mt19937 rng(7);
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    std::sort(shuffled.begin(), shuffled.end(),
              [](const std::string& a, const std::string& b) { return AnsiCompareStr(a, b) < 0; });
    // As no two words tie, just one sorted result is possible, and the unstable std::sort must
    // restore the list exactly.
    EXPECT_EQ(shuffled, w);
}

TEST(SysUtilsCollation, CaseInsensitiveFormFoldsOnlyCase) {
    struct Case { std::string a, b; int expected; };
    // Accents and marks still count when case does not: "\xE9" follows "E", and "coop" precedes
    // "CO-OP" by the hyphen alone. "\xDF" ties with "SS" on letters and then comes after it.
    // Digits are compared one at a time, so "item10" precedes "item9" because 1 is below 9.
    const Case cases[] = {
        {"a", "A", 0},           {"\x9C", "\x8C", 0},    {"\xFF", "\x9F", 0},   {"\xE9t\xE9", "\xC9T\xC9", 0},
        {"B", "a", 1},           {"a", "B", -1},         {"\xDF", "SS", 1},     {"ss", "\xDF", -1},
        {"coop", "CO-OP", -1},   {"\xE9", "E", 1},       {"Zebra", "apple", 1}, {"item10", "item9", -1},
        {"a b", "ab", -1},       {"a\x01", "a", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnsiCompareText(c.a, c.b), c.expected) << c.a << " / " << c.b;
        EXPECT_EQ(AnsiCompareText(c.b, c.a), -c.expected) << c.a << " / " << c.b;
        EXPECT_EQ(AnsiSameText(c.a, c.b), c.expected == 0) << c.a << " / " << c.b;
    }
}

TEST(SysUtilsCollation, AllSingleBytesFormStrictOrder) {
    std::vector<std::string> all;
    for (int c = 0; c < 256; ++c) all.push_back(B({c}));
    for (const std::string& a : all) {
        for (const std::string& b : all) {
            int s = AnsiCompareStr(a, b);
            // Only a byte compared with itself may give 0, so no byte is ignored entirely, not
            // even a control character or the soft hyphen.
            EXPECT_EQ(s == 0, a == b) << std::hex << int(static_cast<unsigned char>(a[0])) << " "
                                      << int(static_cast<unsigned char>(b[0]));
            EXPECT_EQ(s, -AnsiCompareStr(b, a));
            int t = AnsiCompareText(a, b);
            EXPECT_EQ(t == 0, AnsiUpperCase(a) == AnsiUpperCase(b));
            // The case-sensitive form may decide alone only where the other one ties: "a" and "A"
            // give 0 here but -1 in s.
            if (t != 0) {
                EXPECT_EQ(s, t);
            }
        }
    }
    // Sorting by the order and checking neighbours proves transitivity here.
    std::sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) { return AnsiCompareStr(a, b) < 0; });
    // The inner loop runs over every later byte, 32640 pairs in all, and each must be strictly
    // less since the 256 strings differ.
    for (size_t i = 0; i + 1 < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) ASSERT_LT(AnsiCompareStr(all[i], all[j]), 0);
}

// Random strings over a small alphabet rich in ties: the orders stay total,
// transitive, and the case-sensitive one only breaks case ties.
TEST(SysUtilsCollation, RandomStringsKeepTheOrderLaws) {
    // The alphabet can spell a ligature both ways, 0xE6 or 'a' 'e' and 0xDF or 's' 's', and has
    // case pairs, accents and marks to tie on.
    const std::string alphabet = B({'a', 'A', 'b', 'e', 0xE9, 0xC9, '-', '\'', 0xAD, 's', 0xDF, 0xE6, 0xC6, ' ', 0xA0, '1', 0xB9});
    // The seed is fixed and the numbers are taken with %, not through a distribution whose results
    // differ between libraries, so a failure can be repeated.
    std::mt19937 rng(42);
    auto random = [&] {
        std::string s;
        // Lengths run from 0 to 4, so empty and repeated strings turn up among the 400.
        int n = static_cast<int>(rng() % 5);
        for (int i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
        return s;
    };
    std::vector<std::string> v;
    for (int i = 0; i < 400; ++i) v.push_back(random());
    for (const std::string& a : v) {
        for (const std::string& b : v) {
            int s = AnsiCompareStr(a, b), t = AnsiCompareText(a, b);
            // Strings that differ only by a mark must not tie either; otherwise sorted lists would
            // depend on their starting order.
            ASSERT_EQ(s == 0, a == b);
            ASSERT_EQ(t == 0, AnsiUpperCase(a) == AnsiUpperCase(b)) << a << " / " << b;
            if (t != 0) {
                ASSERT_EQ(s, t) << a << " / " << b;
            }
        }
    }
    auto less = [](const std::string& a, const std::string& b) { return AnsiCompareStr(a, b) < 0; };
    std::sort(v.begin(), v.end(), less);
    for (size_t i = 0; i + 1 < v.size(); ++i)
        for (size_t j = i + 1; j < v.size(); ++j) ASSERT_LE(AnsiCompareStr(v[i], v[j]), 0) << v[i] << " / " << v[j];
}

TEST(SysUtilsStrings, TrimRemovesControlsAndBlanksOnly) {
    // left and right name the side that was trimmed: for "  a b \t", left keeps the blanks at the
    // end.
    struct Case { std::string in, both, left, right; };
    // Bytes up to the space, controls included, are cut at the ends, while those inside the text
    // stay. A string of blanks alone becomes empty in all three forms.
    const Case cases[] = {
        {"", "", "", ""},
        {"  a b \t", "a b", "a b \t", "  a b"},
        {"\r\n\x01x\x1F ", "x", "x\x1F ", "\r\n\x01x"},
        {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},  // high bytes are not blanks
        {" \t\r\n", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Trim(c.in), c.both);
        EXPECT_EQ(TrimLeft(c.in), c.left);
        EXPECT_EQ(TrimRight(c.in), c.right);
    }
}

// The answer is the first match's index plus one, which leaves 0 for no match. An empty pattern
// and one longer than the text count as no match.
TEST(SysUtilsStrings, PosIsOneBased) {
    EXPECT_EQ(Pos("b", "abc"), 2);
    EXPECT_EQ(Pos("abc", "abc"), 1);
    EXPECT_EQ(Pos("x", "abc"), 0);
    EXPECT_EQ(Pos("", "abc"), 0);
    EXPECT_EQ(Pos("abcd", "abc"), 0);
    EXPECT_EQ(Pos(";", "a;b;c"), 2);
}

TEST(SysUtilsStrings, StringReplaceFlags) {
    struct Case { const char* s; const char* from; const char* to; TReplaceFlags flags; const char* expected; };
    // Without flags only the first exact match is replaced. Ignoring case follows the Windows-1252
    // pairs and not ASCII alone, so "\xE9" also matches "\xC9". An empty pattern returns the text
    // unchanged; a match of no length would never move the search forward.
    const Case cases[] = {
        {"a.b.c", ".", "\\", 0, "a\\b.c"},
        {"a.b.c", ".", "\\", rfReplaceAll, "a\\b\\c"},
        {"Abc abc ABC", "abc", "x", rfReplaceAll, "Abc x ABC"},
        {"Abc abc ABC", "abc", "x", rfReplaceAll | rfIgnoreCase, "x x x"},
        {"Abc abc", "abc", "x", rfIgnoreCase, "x abc"},
        {"\xC9t\xE9", "\xE9", "e", rfReplaceAll | rfIgnoreCase, "ete"},
        {"aaa", "aa", "b", rfReplaceAll, "ba"},       // left to right, no overlap
        {"aaa", "a", "aa", rfReplaceAll, "aaaaaa"},   // no re-scan of the replacement
        {"abc", "", "x", rfReplaceAll, "abc"},
        {"", "a", "x", rfReplaceAll, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.expected) << c.s;
}

}  // namespace
