// The quick pass of the locale-aware comparisons must order exactly as the
// weight tables do, for every kind of text: plain ASCII (which it takes),
// and text with marks, accents, ligatures and bytes 128-255 (which it hands
// to the tables), also when such bytes only appear after a common prefix.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "vcl/SysUtils.h"

namespace {

using mirvane::detail::TableCompareStr;
using mirvane::detail::TableCompareText;

int Sign(int d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// Counts disagreements and keeps the first few for the report.
struct Checker {
    long Pairs = 0;
    long Failures = 0;
    std::vector<std::string> Samples;

    static std::string Show(const std::string& s) {
        std::string out = "\"";
        for (unsigned char c : s) {
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
                out += static_cast<char>(c);
            } else {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            }
        }
        return out + "\"";
    }

    void Check(const std::string& a, const std::string& b) {
        ++Pairs;
        int text = AnsiCompareText(a, b);
        int str = AnsiCompareStr(a, b);
        int tableText = TableCompareText(a, b);
        int tableStr = TableCompareStr(a, b);
        // The answers are -1, 0 or 1, whichever path gave them.
        bool ok = text == tableText && str == tableStr && text == Sign(text) && str == Sign(str);
        if (ok) return;
        ++Failures;
        if (Samples.size() < 10)
            Samples.push_back(Show(a) + " vs " + Show(b) + ": text " + std::to_string(text) + "/" +
                              std::to_string(tableText) + ", str " + std::to_string(str) + "/" +
                              std::to_string(tableStr));
    }

    void Expect() const {
        std::string all;
        for (const auto& s : Samples) all += s + "\n";
        EXPECT_EQ(Failures, 0) << "of " << Pairs << " pairs:\n" << all;
        EXPECT_GT(Pairs, 0);
    }
};

TEST(CollationQuickPass, EveryPairOfSingleBytesAgreesWithTheTables) {
    Checker checker;
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 256; ++y)
            checker.Check(std::string(1, static_cast<char>(x)), std::string(1, static_cast<char>(y)));
    checker.Expect();
}

TEST(CollationQuickPass, EveryShortStringOverAMixedAlphabetAgrees) {
    // A case pair, a digit, the two marks, the soft hyphen, an accented
    // letter in both cases and the two ligatures.
    const std::string alphabet = std::string("aAb1-'") + "\xAD\xE9\xC9\xE6\xDF";
    std::vector<std::string> strings{""};
    for (size_t begin = 0, length = 0; length < 3; ++length) {
        size_t end = strings.size();
        for (size_t i = begin; i < end; ++i)
            for (char c : alphabet) strings.push_back(strings[i] + c);
        begin = end;
    }
    Checker checker;
    for (const auto& a : strings)
        for (const auto& b : strings) checker.Check(a, b);
    checker.Expect();
}

TEST(CollationQuickPass, EveryShortAsciiStringAgrees) {
    // Only bytes the quick pass takes, so the quick pass answers each pair.
    const std::string alphabet = "aAzZ09_ ~";
    std::vector<std::string> strings{""};
    for (size_t begin = 0, length = 0; length < 3; ++length) {
        size_t end = strings.size();
        for (size_t i = begin; i < end; ++i)
            for (char c : alphabet) strings.push_back(strings[i] + c);
        begin = end;
    }
    Checker checker;
    for (const auto& a : strings)
        for (const auto& b : strings) checker.Check(a, b);
    checker.Expect();
}

// Random names and their near relatives: a case flipped, a byte changed,
// a mark or an upper-half byte put in, a tail added or cut.
TEST(CollationQuickPass, RandomNamesAndTheirRelativesAgree) {
    std::mt19937 rng(20240611);
    const std::string ascii =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ !\"#$%&()*+,./:;<=>?@[\\]^`{|}~\t";
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto anyByte = [&]() { return static_cast<char>(pick(256)); };
    auto asciiByte = [&]() { return ascii[static_cast<size_t>(pick(static_cast<int>(ascii.size())))]; };
    auto name = [&]() {
        std::string s;
        int length = pick(16);
        for (int i = 0; i < length; ++i) {
            int kind = pick(20);
            if (kind == 0) s += '-';
            else if (kind == 1) s += '\'';
            else if (kind == 2) s += anyByte();
            else if (kind == 3) s += static_cast<char>(0x80 + pick(128));
            else s += asciiByte();
        }
        return s;
    };
    auto relative = [&](std::string s) {
        int edits = 1 + pick(3);
        for (int e = 0; e < edits; ++e) {
            size_t at = s.empty() ? 0 : static_cast<size_t>(pick(static_cast<int>(s.size())));
            switch (pick(7)) {
                case 0:
                    if (!s.empty()) {
                        char& c = s[at];
                        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
                        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
                    }
                    break;
                case 1:
                    if (!s.empty()) s[at] = asciiByte();
                    break;
                case 2: s.insert(at, 1, pick(2) ? '-' : '\''); break;
                case 3: s.insert(at, 1, static_cast<char>(0x80 + pick(128))); break;
                case 4: s += asciiByte(); break;
                case 5:
                    if (!s.empty()) s.pop_back();
                    break;
                default: s.insert(at, 1, anyByte()); break;
            }
        }
        return s;
    };
    Checker checker;
    for (int i = 0; i < 50000; ++i) {
        std::string a = name();
        checker.Check(a, relative(a));
        checker.Check(relative(a), a);
        checker.Check(a, name());
        checker.Check(a, a);
    }
    checker.Expect();
}

// The quick pass answers for plain names; these pairs pin the orders it
// must give so that a change of the weight tables shows up here too.
TEST(CollationQuickPass, PlainNamesTakeTheDocumentedOrder) {
    EXPECT_LT(AnsiCompareText("TClass10", "TClass9"), 0);  // digit by digit
    EXPECT_EQ(AnsiCompareText("tclass", "TCLASS"), 0);
    EXPECT_LT(AnsiCompareStr("tclass", "TClass"), 0);      // lower case first
    EXPECT_LT(AnsiCompareStr("Ab", "aC"), 0);              // letters before case
    EXPECT_LT(AnsiCompareText("a b", "a_b"), 0);           // space before punctuation
    EXPECT_LT(AnsiCompareText("a_b", "a0"), 0);            // punctuation before digits
    EXPECT_LT(AnsiCompareText("a9", "aa"), 0);             // digits before letters
    EXPECT_LT(AnsiCompareText("ab", "abc"), 0);
    EXPECT_GT(AnsiCompareText("a+", "a~"), 0);             // + < = > after the rest
}

}  // namespace

// Paths share long leading folders that may hold marks and upper-half
// bytes; the quick pass starts behind what both share and must still answer
// as the tables do for every tail behind it, including tails that tie on
// the first level.
TEST(CollationQuickPass, LongSharedLeadsWithMarksAgree) {
    const std::string alphabet = std::string("aAb-'") + "\xE9\xE6";
    std::vector<std::string> tails{""};
    for (size_t begin = 0, length = 0; length < 2; ++length) {
        size_t end = tails.size();
        for (size_t i = begin; i < end; ++i)
            for (char c : alphabet) tails.push_back(tails[i] + c);
        begin = end;
    }
    Checker checker;
    for (const std::string lead : {"/usr/include/x86_64-linux-gnu/qt5/", "co-op's \xE9t\xE9/", "abcdefg", "abcdefgh"})
        for (const auto& a : tails)
            for (const auto& b : tails) {
                checker.Check(lead + a, lead + b);
                checker.Check(lead + a, lead.substr(0, lead.size() - 1) + b);
            }
    checker.Expect();
}
