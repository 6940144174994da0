// Words are measured sixteen bytes at a time where the text allows it and
// byte by byte near its end: both ways must give the same tokens, for every
// length, every kind of byte behind a word and every distance to the NUL.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "core/source/CPPTokenizer.h"
#include "core/source/PascalTokenizer.h"

namespace {

struct Token {
    int32_t Start;
    int32_t Kind;
    bool operator==(const Token&) const = default;
};

std::vector<Token> TokensOf(TTokenizer& t, const std::string& text) {
    t.SetText(text.c_str(), static_cast<int32_t>(text.size()));
    std::vector<Token> out;
    for (int32_t i = 0; i < t.Starts->Count(); ++i) out.push_back({t.TokenStart(i), t.TokenKind(i)});
    return out;
}

// A word of Length bytes from letters, digits and "_", starting with a letter.
std::string WordOf(int Length, int Seed) {
    static const std::string chars = "aZ_9mQ0xY";
    std::string w(1, "kTqB"[Seed % 4]);
    for (int i = 1; i < Length; ++i) w += chars[static_cast<size_t>(i * 7 + Seed) % chars.size()];
    return w;
}

TEST(WordScan, EveryLengthBoundaryAndDistanceToTheEnd) {
    // Bytes that end a word: blank, symbol, a code above 127, a mark.
    const std::vector<std::string> stops = {" ", "(", "\xE9", "-", "", "\r\n"};
    for (bool pascal : {true, false}) {
        SCOPED_TRACE(pascal ? "Pascal" : "C++");
        std::unique_ptr<TTokenizer> t = pascal ? TPascalTokenizer::Create() : TCPPTokenizer::Create();
        const int32_t identifier = pascal ? pasIdentifier : cppIdentifier;
        for (int length = 1; length <= 40; ++length) {
            for (const std::string& stop : stops) {
                for (int pad = 0; pad <= 20; ++pad) {
                    const std::string word = WordOf(length, pad);
                    const std::string text = "+" + word + stop + std::string(static_cast<size_t>(pad), ' ');
                    const std::vector<Token> tokens = TokensOf(*t, text);
                    ASSERT_GE(tokens.size(), 3u) << text;
                    ASSERT_EQ(tokens[1], (Token{1, identifier})) << text;
                    // The word ends where the stop begins.
                    ASSERT_EQ(tokens[2].Start, 1 + length) << text;
                }
            }
        }
    }
}

// Each word of the tables, with room behind it for the wide step and in
// the middle of a line, keeps its kind; one letter more or less makes it
// an identifier unless that is a table word too.
TEST(WordScan, TableWordsInsideLongTexts) {
    const std::string tail = "(x);                      ";
    TPascalTokenizer p;
    for (const TPascalWord& w : PascalReservedWords) {
        std::string mixed(w.Text);
        for (size_t i = 0; i < mixed.size(); i += 2) mixed[i] = static_cast<char>(std::toupper(mixed[i]));
        const std::vector<Token> tokens = TokensOf(p, " " + mixed + tail);
        ASSERT_EQ(tokens[1], (Token{1, w.Kind})) << mixed;
        const std::vector<Token> longer = TokensOf(p, " " + mixed + "z" + tail);
        ASSERT_EQ(longer[1].Kind, pasIdentifier) << mixed;
    }
    for (const TPascalWord& w : PascalDirectiveWords) {
        const std::vector<Token> tokens = TokensOf(p, " " + std::string(w.Text) + tail);
        ASSERT_EQ(tokens[1], (Token{1, w.Kind})) << w.Text;
    }
    TCPPTokenizer c;
    for (const TCPPWord& w : CPPKeywords) {
        const std::vector<Token> tokens = TokensOf(c, " " + std::string(w.Text) + tail);
        ASSERT_EQ(tokens[1], (Token{1, w.Kind})) << w.Text;
        // C++ words keep their case.
        std::string upper(w.Text);
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (upper != w.Text) {
            bool isWord = false;
            for (const TCPPWord& k : CPPKeywords) isWord |= k.Text == upper;
            if (!isWord) {
                ASSERT_EQ(TokensOf(c, " " + upper + tail)[1].Kind, cppIdentifier) << upper;
            }
        }
    }
}

// Each word of the tables and every word one byte off it (a letter or a
// digit in its place, or "_"), with room behind it and right before the
// end of the text, so that the word is compared eight bytes at a time and
// byte by byte: a table word keeps its kind, in either case in Pascal and
// only in its own in C++, and no other word takes one.
TEST(WordScan, TableWordsAndWordsOneByteOffThemAtEveryDistanceToTheEnd) {
    TPascalTokenizer p;
    TCPPTokenizer c;
    const auto kindIn = [](const auto& table, const std::string& w, bool fold) -> int32_t {
        for (const auto& entry : table) {
            if (entry.Text.size() != w.size()) continue;
            bool same = true;
            for (size_t k = 0; k < w.size() && same; ++k) {
                const char a = fold ? static_cast<char>(std::tolower(static_cast<unsigned char>(w[k]))) : w[k];
                same = a == entry.Text[k];
            }
            if (same) return entry.Kind;
        }
        return -1;
    };
    const auto expectKind = [](TTokenizer& t, const std::string& w, int32_t kind) {
        for (const std::string& tail : {std::string(), std::string(";"), std::string(" (x);                      ")}) {
            const std::vector<Token> tokens = TokensOf(t, " " + w + tail);
            ASSERT_GE(tokens.size(), 2u) << w << tail.size();
            ASSERT_EQ(tokens[1], (Token{1, kind})) << w << " with " << tail.size() << " bytes behind";
        }
    };
    const std::string swaps = "aqZ9_";
    for (const auto& w : PascalReservedWords) {
        for (bool upper : {false, true}) {
            std::string word(w.Text);
            if (upper)
                for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            expectKind(p, word, w.Kind);
            for (size_t k = 1; k < word.size(); ++k) {
                for (char swap : swaps) {
                    std::string off = word;
                    if (std::tolower(static_cast<unsigned char>(off[k])) == std::tolower(static_cast<unsigned char>(swap))) continue;
                    off[k] = swap;
                    int32_t kind = kindIn(PascalReservedWords, off, true);
                    if (kind < 0) kind = kindIn(PascalDirectiveWords, off, true);
                    expectKind(p, off, kind < 0 ? pasIdentifier : kind);
                }
            }
        }
    }
    for (const auto& w : PascalDirectiveWords) expectKind(p, std::string(w.Text), w.Kind);
    for (const auto& w : CPPKeywords) {
        const std::string word(w.Text);
        expectKind(c, word, w.Kind);
        for (size_t k = 1; k < word.size(); ++k) {
            for (char swap : swaps) {
                std::string off = word;
                if (off[k] == swap) continue;
                off[k] = swap;
                const int32_t kind = kindIn(CPPKeywords, off, false);
                expectKind(c, off, kind < 0 ? cppIdentifier : kind);
            }
        }
    }
}

}  // namespace
