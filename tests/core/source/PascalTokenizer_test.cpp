/*
 * Tests the Pascal tokenizer on short tables of texts, on the words of its keyword tables, on
 * three fixtures that differ only in line ends, and on broken or very long input. A text is copied
 * to a heap block of exact size and handed to SetText, after which tokens are read by index or
 * through a moving cursor. The cursor carries state, so what GetLine returns depends on which
 * tokens were visited before it and in which direction. CursorLineFault is therefore given a
 * tokenizer whose cursor the test has not yet moved.
 */
#include "core/source/PascalTokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/TokenInvariants.h"
#include "support/TempDir.h"

namespace {

using Tokens = std::vector<std::pair<int32_t, std::string>>;

// A heap copy of exactly the text and its NUL, so that the sanitizer sees
// any read behind the NUL.
struct ExactText {
    explicit ExactText(const std::string& s) : size(s.size()), bytes(new char[s.size() + 1]) {
        // Copies by length, so a NUL inside the text is kept and the terminator still lands at
        // index size.
        std::memcpy(bytes.get(), s.data(), s.size());
        bytes[s.size()] = 0;
    }
    size_t size;
    std::unique_ptr<char[]> bytes;
};

// The text is declared before the tokenizer, so it is built first and destroyed last, and the
// pointer given to SetText stays valid for the tokenizer's whole life.
struct Tokenized {
    explicit Tokenized(const std::string& s) : text(s) {
        tokenizer.SetText(text.bytes.get(), static_cast<int32_t>(text.size));
    }
    ExactText text;
    TPascalTokenizer tokenizer;
};

// Every token but the end token, as kind and text.
Tokens TokensOf(const std::string& s) {
    Tokenized t(s);
    Tokens out;
    // LastIndex is the index of the end token, so stopping below it leaves that token out; an
    // empty text has LastIndex 0 and gives an empty list. Reading by index leaves the cursor
    // alone.
    for (int32_t i = 0; i < t.tokenizer.LastIndex(); ++i)
        out.emplace_back(t.tokenizer.TokenKind(i), t.tokenizer.TokenText(i));
    return out;
}

struct KindCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // characters that googletest accepts in names.
    const char* name;
    std::string text;
    Tokens tokens;
};
// Found by googletest through argument lookup; a failing case shows its name instead of a dump of
// its fields.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

// Kinds are plain numbers, so a renumbered constant fails here. Unequal CR and LF neighbours pair
// from the left into one break token, which is how LineBreaks splits its eleven characters into
// six tokens. A line comment takes CR LF whole but only the LF of LF CR, leaving the CR as a token
// of its own. Numbers hold no point or exponent: 1E3 is 1 and the word E3.
const std::vector<KindCase>& KindCases() {
    // Built on the first call, so the suite's instantiation can read it without depending on the
    // order in which globals are initialised.
    static const std::vector<KindCase> cases = {
        {"ReservedWordAnyCase", "Begin BEGIN begin", {{13, "Begin"}, {1, " "}, {13, "BEGIN"}, {1, " "}, {13, "begin"}}},
        {"DirectiveIsWord", "Read ReadOnly", {{101, "Read"}, {1, " "}, {102, "ReadOnly"}}},
        {"LongestWords", "ImplementatioN resourcestring initialization",
         {{34, "ImplementatioN"}, {1, " "}, {57, "resourcestring"}, {1, " "}, {37, "initialization"}}},
        {"NearKeywords", "beginx _begin begin1 implementations dne nda",
         {{127, "beginx"}, {1, " "}, {127, "_begin"}, {1, " "}, {127, "begin1"}, {1, " "},
          {127, "implementations"}, {1, " "}, {127, "dne"}, {1, " "}, {127, "nda"}}},
        {"Underscores", "en_ _ a_b", {{127, "en_"}, {1, " "}, {127, "_"}, {1, " "}, {127, "a_b"}}},
        {"Assignment", "x := -1;", {{127, "x"}, {1, " "}, {116, ":="}, {1, " "}, {131, "-"}, {134, "1"}, {139, ";"}}},
        {"DoubledQuote", "'it''s'", {{150, "'it'"}, {150, "'s'"}}},
        {"StringStopsAtCR", "'abc\r\nx", {{150, "'abc"}, {2, "\r\n"}, {127, "x"}}},
        {"StringStopsAtLF", "'abc\nx", {{150, "'abc"}, {2, "\n"}, {127, "x"}}},
        {"LoneQuote", "'", {{150, "'"}}},
        {"EmptyString", "''", {{150, "''"}}},
        {"CharCodes", "#13#10#", {{114, "#13"}, {114, "#10"}, {114, "#"}}},
        {"HexNumbers", "$1F $ $1g", {{128, "$1F"}, {1, " "}, {128, "$"}, {1, " "}, {128, "$1"}, {127, "g"}}},
        {"Numbers", "1.5 1E3 1..2",
         {{134, "1"}, {136, "."}, {134, "5"}, {1, " "}, {134, "1"}, {127, "E3"}, {1, " "}, {134, "1"}, {122, ".."}, {134, "2"}}},
        {"CompilerDirective", "{$I unit.inc}x", {{121, "{$I unit.inc}"}, {127, "x"}}},
        {"BraceComment", "{ a }x", {{118, "{ a }"}, {127, "x"}}},
        {"BraceCommentNotNested", "{ { }}", {{118, "{ { }"}, {145, "}"}}},
        {"ParenComment", "(* a *)x", {{113, "(* a *)"}, {127, "x"}}},
        {"ParenStarParenDoesNotClose", "(*)*)x", {{113, "(*)*)"}, {127, "x"}}},
        {"EmptyParenComment", "(**)", {{113, "(**)"}}},
        {"ParenCommentStars", "(* ** *)", {{113, "(* ** *)"}}},
        {"AltBrackets", "(.x.)", {{142, "(."}, {127, "x"}, {141, ".)"}}},
        {"LineCommentCRLF", "// a\r\nx", {{140, "// a\r\n"}, {127, "x"}}},
        {"LineCommentLF", "// a\nx", {{140, "// a\n"}, {127, "x"}}},
        {"LineCommentCR", "// a\rx", {{140, "// a\r"}, {127, "x"}}},
        {"LineCommentLFCR", "// a\n\rx", {{140, "// a\n"}, {2, "\r"}, {127, "x"}}},
        {"LineCommentCRCR", "//\r\rx", {{140, "//\r"}, {2, "\r"}, {127, "x"}}},
        {"Comparisons", "<><=>=<;>:=:..", {{133, "<>"}, {130, "<="}, {126, ">="}, {129, "<"}, {139, ";"}, {125, ">"},
                                          {116, ":="}, {119, ":"}, {122, ".."}}},
        {"Slash", "a/b", {{127, "a"}, {146, "/"}, {127, "b"}}},
        {"Singles", ")*+,-;=@[]^&(", {{137, ")"}, {143, "*"}, {135, "+"}, {120, ","}, {131, "-"}, {139, ";"},
                                      {123, "="}, {148, "@"}, {142, "["}, {141, "]"}, {149, "^"}, {147, "&"}, {138, "("}}},
        {"OtherSymbols", "!\"%?\\`~", {{144, "!"}, {144, "\""}, {144, "%"}, {144, "?"}, {144, "\\"}, {144, "`"}, {144, "~"}}},
        {"Unrecognised", "|}\x7f\x80\xff", {{145, "|"}, {145, "}"}, {145, "\x7f"}, {145, "\x80"}, {145, "\xff"}}},
        {"HighBytesAroundWord", "\xe9t\xe9", {{145, "\xe9"}, {127, "t"}, {145, "\xe9"}}},
        {"Blanks", "\t \x01\x0b\x0c\x1f x", {{1, "\t \x01\x0b\x0c\x1f "}, {127, "x"}}},
        {"LineBreaks", "\r\n\n\r\r\r\n\n\r\n\r",
         {{2, "\r\n"}, {2, "\n\r"}, {2, "\r"}, {2, "\r\n"}, {2, "\n\r"}, {2, "\n\r"}}},
    };
    return cases;
}

class PascalKinds : public testing::TestWithParam<KindCase> {};

TEST_P(PascalKinds, GivesKindsAndTexts) {
    const KindCase& c = GetParam();
    EXPECT_EQ(TokensOf(c.text), c.tokens);
    Tokenized t(c.text);
    // An empty string means no fault; otherwise the text of the fault appears in the failure
    // message.
    EXPECT_EQ(mirvane::check::TokenListFault(t.tokenizer), "");
    EXPECT_EQ(mirvane::check::CursorLineFault(t.tokenizer), "");
}

INSTANTIATE_TEST_SUITE_P(Table, PascalKinds, testing::ValuesIn(KindCases()),
                         [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

// The kind of a lower-case word by a plain walk over the tables.
int32_t ReferenceKind(const std::string& word) {
    for (const TPascalWord& w : PascalReservedWords)
        if (w.Text == word) return w.Kind;
    for (const TPascalWord& w : PascalDirectiveWords)
        if (w.Text == word) return w.Kind;
    // Reached by a word that is in neither table; the comparison above is exact, so an upper-case
    // word would end here too.
    return pasIdentifier;
}

TEST(PascalTokenizer, EveryWordInEveryCase) {
    // Needs table words of at least two letters: cutting the last letter of a one-letter word
    // would leave an empty text, which has no token to compare.
    const auto check = [](const TPascalWord& w) {
        std::string upper(w.Text), mixed(w.Text);
        for (size_t i = 0; i < upper.size(); ++i) {
            // Subtracting 32 turns only a to z into capitals, so the table words must consist of
            // lower-case ASCII letters.
            upper[i] = static_cast<char>(upper[i] - 32);
            // Capitals at even positions: begin becomes BeGiN. The token's text must keep that
            // spelling while its kind stays that of the table word.
            if (i % 2 == 0) mixed[i] = upper[i];
        }
        for (const std::string& s : {std::string(w.Text), upper, mixed})
            EXPECT_EQ(TokensOf(s), (Tokens{{w.Kind, s}})) << s;
        // One letter more or less: a word only when the tables hold it.
        for (const std::string& near : {std::string(w.Text) + "x", std::string(w.Text.substr(0, w.Text.size() - 1))})
            EXPECT_EQ(TokensOf(near), (Tokens{{ReferenceKind(near), near}})) << near;
    };
    for (const TPascalWord& w : PascalReservedWords) check(w);
    for (const TPascalWord& w : PascalDirectiveWords) check(w);
}

TEST(PascalTokenizer, KindSets) {
    TPascalTokenizer t;
    for (int k = 0; k < 256; ++k) {
        // The three comment forms: 113 is (* *), 118 is { } and 140 is //. Skipping adds blanks
        // (1) and line breaks (2) to them.
        const bool comment = k == 113 || k == 118 || k == 140;
        EXPECT_EQ(t.HookKinds.Contains(k), comment) << k;
        EXPECT_EQ(t.SkipKinds.Contains(k), comment || k == 1 || k == 2) << k;
        // Directive words such as read (101) count as identifiers along with plain ones (127),
        // while reserved words such as end (24) do not.
        EXPECT_EQ(PascalIdentifierKinds.Contains(k), (k >= 74 && k <= 112) || k == 127) << k;
    }
    EXPECT_FALSE(t.SkipKinds.Contains(pasCompilerDirective));
    EXPECT_EQ(PascalKeyword("end"), 24);
    EXPECT_EQ(PascalKeyword("read"), 101);
    // The two-character form shares its kind with the plain closing bracket.
    EXPECT_EQ(PascalSymbol(".)"), 141);
    // A tokenizer made by the factory must come with the same skip set as one constructed
    // directly.
    EXPECT_EQ(TPascalTokenizer::Create()->SkipKinds, t.SkipKinds);
}

// ------------------------------------------------------------- cursor

TEST(PascalTokenizer, EmptyText) {
    Tokenized t("");
    TPascalTokenizer& k = t.tokenizer;
    ASSERT_EQ(k.LastIndex(), 0);
    EXPECT_EQ(k.TokenStart(0), 0);
    EXPECT_EQ(k.CurrentKind(), 0);
    // Both moves stay put, since token 0 is also the end token here.
    k.Next();
    EXPECT_EQ(k.Index, 0);
    k.Prev();
    EXPECT_EQ(k.Index, 0);
    EXPECT_EQ(k.CurrentText(), "");
    EXPECT_EQ(k.LineOfPosition(0), 1);
    EXPECT_EQ(k.GetLine(), 1);
}

TEST(PascalTokenizer, NextSkipsCommentsAndCountsTheirLines) {
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        const std::string e(eol);
        Tokenized t("a { x" + e + " y } (* p" + e + e + " *) // c" + e + "b");
        TPascalTokenizer& k = t.tokenizer;
        k.Next();
        EXPECT_EQ(k.CurrentText(), "b");
        EXPECT_EQ(k.GetLine(), 5);
        EXPECT_EQ(k.LineOfToken(k.Index), 5);
        // Going back visits the same comments and takes their breaks off again, so the count must
        // return to exactly 1.
        k.Prev();
        EXPECT_EQ(k.CurrentText(), "a");
        EXPECT_EQ(k.GetLine(), 1);
    }
}

TEST(PascalTokenizer, CompilerDirectiveIsSeenAndCountsItsLines) {
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        const std::string e(eol);
        Tokenized t("a {$IFDEF" + e + "X} b");
        TPascalTokenizer& k = t.tokenizer;
        k.Next();
        EXPECT_EQ(k.CurrentKind(), pasCompilerDirective);
        EXPECT_EQ(k.GetLine(), 2);  // the line behind it, as a multi-line token reads
        k.Next();
        EXPECT_EQ(k.CurrentText(), "b");
        EXPECT_EQ(k.GetLine(), 2);
        k.Prev();
        EXPECT_EQ(k.CurrentKind(), pasCompilerDirective);
        EXPECT_EQ(k.GetLine(), 1);
        k.Prev();
        EXPECT_EQ(k.CurrentText(), "a");
        EXPECT_EQ(k.GetLine(), 1);
    }
}

TEST(PascalTokenizer, VisitAwayFromTheCursorCountsTheVisitedComment) {
    Tokenized t("a(*x\r\n\r\ny*)b{\n}c");
    TPascalTokenizer& k = t.tokenizer;
    ASSERT_EQ(k.Index, 0);
    EXPECT_EQ(k.Visit(1), pasParenComment);
    EXPECT_EQ(k.GetLine(), 3);
    EXPECT_EQ(k.Visit(3), pasBraceComment);
    EXPECT_EQ(k.GetLine(), 4);
    EXPECT_EQ(k.Visit(3), pasBraceComment);  // visited last: nothing moves
    EXPECT_EQ(k.GetLine(), 4);
}

TEST(PascalTokenizer, NextOverCommentsStopsOnBlanks) {
    Tokenized t("a{x}(*y*)//z\n b");
    TPascalTokenizer& k = t.tokenizer;
    k.NextOverComments();
    EXPECT_EQ(k.CurrentKind(), tkBlanks);
    EXPECT_EQ(k.GetLine(), 2);
}

TEST(PascalTokenizer, LFCRCountsTwoLinesForCursorAndPosition) {
    Tokenized t("a\n\rb");
    TPascalTokenizer& k = t.tokenizer;
    k.Next();
    EXPECT_EQ(k.CurrentText(), "b");
    EXPECT_EQ(k.LineOfToken(k.Index), 3);
    EXPECT_EQ(k.GetLine(), 3);
}

TEST(PascalTokenizer, LineCommentAtTheEndMovesNoLine) {
    Tokenized t("a // end");
    TPascalTokenizer& k = t.tokenizer;
    k.Next();
    EXPECT_EQ(k.CurrentKind(), tkEnd);
    // The comment runs to the end of the text and holds no break, so passing it leaves the line at
    // 1.
    EXPECT_EQ(k.GetLine(), 1);
}

// ------------------------------------------------- line-end fixtures

struct Fixture {
    std::string name;
    std::string bytes;
};

// The order matters: FixturesDifferOnlyInLineEnds takes index 0 as CR LF, 1 as LF and 2 as CR.
std::vector<Fixture> LineEndFixtures() {
    std::vector<Fixture> out;
    for (const char* name : {"pas_lineends_crlf.pas", "pas_lineends_lf.pas", "pas_lineends_cr.pas"})
        out.push_back({name, mirvane::test::ReadFileBytes(mirvane::test::FixturePath(std::string("source/") + name))});
    return out;
}

// Turns CR LF and a lone CR into one LF each and keeps an LF as it is, so "a\r\nb\rc" becomes
// "a\nb\nc". LF CR would become two.
std::string WithLF(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += '\n';
            // Steps over the LF of a pair, which would otherwise be written a second time; the
            // bound lets a CR be the last character.
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Guards the tests below: if a tool rewrote the fixtures' line ends, they would run on the same
// bytes three times and still pass.
TEST(PascalLineEnds, FixturesDifferOnlyInLineEnds) {
    const auto fixtures = LineEndFixtures();
    ASSERT_FALSE(fixtures[1].bytes.empty());
    EXPECT_NE(fixtures[0].bytes.find("\r\n"), std::string::npos);
    EXPECT_EQ(fixtures[1].bytes.find('\r'), std::string::npos);
    EXPECT_EQ(fixtures[2].bytes.find('\n'), std::string::npos);
    for (const Fixture& f : fixtures) EXPECT_EQ(WithLF(f.bytes), fixtures[1].bytes) << f.name;
}

TEST(PascalLineEnds, SameTokensAndLinesWhateverTheLineEnd) {
    const auto fixtures = LineEndFixtures();
    std::vector<int32_t> firstKinds;
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        Tokenized t(f.bytes);
        TPascalTokenizer& k = t.tokenizer;
        EXPECT_EQ(mirvane::check::TokenListFault(k), "");
        std::vector<int32_t> kinds;
        for (int32_t i = 0; i <= k.LastIndex(); ++i) kinds.push_back(k.TokenKind(i));
        // Filled by the first fixture only, since even an empty text yields the end token's kind;
        // the later fixtures are compared with it.
        if (firstKinds.empty()) firstKinds = kinds;
        EXPECT_EQ(kinds, firstKinds);

        // Walk the meaningful tokens and note the line the cursor reads.
        std::vector<std::pair<std::string, int32_t>> seen;
        // CurrentKind visits the token and so moves the line over it before GetLine is read. Next
        // already passes skipped kinds, so the check below matters only for token 0, where the
        // walk starts whatever its kind.
        for (k.CurrentKind(); k.CurrentKind() != tkEnd; k.Next())
            if (!k.SkipKinds.Contains(k.CurrentKind())) seen.emplace_back(k.CurrentText(), k.GetLine());
        const std::vector<std::pair<std::string, int32_t>> expected = {
            {"unit", 1}, {"LineEnds", 1}, {";", 1}, {"interface", 5}, {"uses", 8}, {"SysUtils", 8}, {";", 8},
            {"{$IFDEF\n  FPC}", 11},  // the line of its end, as a multi-line token reads
            {"type", 12}, {"TAlpha", 13}, {"=", 13}, {"class", 13}, {"(", 13}, {"TObject", 13}, {")", 13},
            {"Name", 14}, {":", 14}, {"string", 14}, {";", 14}, {"Tag", 15}, {":", 15}, {"Integer", 15}, {";", 15},
            {"end", 16}, {";", 16}, {"const", 17}, {"S", 18}, {"=", 18}, {"'unterminated", 18},
            {"T", 19}, {"=", 19}, {"'it'", 19}, {"'s'", 19}, {";", 19}, {"implementation", 20},
            {"end", 23}, {".", 23}};
        // Stops on a mismatch, because the loop below indexes both lists by the same i.
        ASSERT_EQ(seen.size(), expected.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            // Only the directive spans a break, so it is the one text that WithLF changes.
            EXPECT_EQ(WithLF(seen[i].first), expected[i].first) << i;
            EXPECT_EQ(seen[i].second, expected[i].second) << i << " " << expected[i].first;
        }
        // At the end token: behind the last line comment, which has no break.
        EXPECT_EQ(k.GetLine(), 24);
        EXPECT_EQ(k.LineOfToken(k.LastIndex()), 24);
        // The first tokenizer's cursor now stands at the end, so the line check gets a new one.
        Tokenized fresh(f.bytes);
        EXPECT_EQ(mirvane::check::CursorLineFault(fresh.tokenizer), "");
    }
}

TEST(PascalLineEnds, FinderFindsTheSameLines) {
    for (const Fixture& f : LineEndFixtures()) {
        SCOPED_TRACE(f.name);
        // Declared before the finder so that it outlives it; the finder brings its own tokenizer,
        // so Tokenized is not used.
        ExactText text(f.bytes);
        TPascalTFinder finder;
        finder.SetText(text.bytes.get(), static_cast<int32_t>(text.size));
        // The searches ignore case: SYSUTILS finds SysUtils and talpha finds TAlpha.
        EXPECT_EQ(finder.FindTokenLine("interface"), 5);
        EXPECT_EQ(finder.FindTokenLine("SYSUTILS"), 8);
        EXPECT_EQ(finder.FindTokenLine("talpha"), 13);
        EXPECT_EQ(finder.FindTokenLine("Integer"), 15);
        // This is a token index, not a line, and is negative when there is no such token.
        const int32_t implementation = finder.FindImplementationToken();
        ASSERT_GE(implementation, 0);
        EXPECT_EQ(finder.Tokenizer->TokenKind(implementation), PascalKeyword("implementation"));
        EXPECT_EQ(finder.FindTokenLine("implementation"), 20);
        EXPECT_EQ(finder.FindTokenLine("lines"), -1);  // only inside comments
    }
}

// ---------------------------------------------------- malformed input

TEST(PascalTokenizer, TextsEndingInTheMiddleOfAToken) {
    // Each ends exactly where a look-ahead would read the next character.
    for (const char* s : {"(", ".", "/", ":", "<", ">", "{", "{$", "(*", "(* *", "//", "// x\r", "'", "'ab",
                          "#", "#1", "$", "$f", "a", "1", " ", "\r", "\n", "\xff"}) {
        Tokenized t(s);
        EXPECT_EQ(mirvane::check::TokenListFault(t.tokenizer), "") << s;
        // The end token must start at the text's length: an earlier start would drop characters, a
        // later one would mean reading past the NUL.
        EXPECT_EQ(t.tokenizer.TokenStart(t.tokenizer.LastIndex()), static_cast<int32_t>(std::strlen(s))) << s;
        EXPECT_EQ(mirvane::check::CursorLineFault(t.tokenizer), "") << s;
    }
}

TEST(PascalTokenizer, UnterminatedCommentsRunToTheEnd) {
    for (const char* s : {"a { x\r\n y", "a (* x\n y *", "a {$I x\r y", "a // x"}) {
        Tokenized t(s);
        // The word a, a blank, the unterminated token and the end token make indices 0 to 3. Token
        // 2 must hold everything after "a ", later line breaks included.
        ASSERT_EQ(t.tokenizer.LastIndex(), 3) << s;
        EXPECT_EQ(t.tokenizer.TokenText(2), std::string(s).substr(2)) << s;
        EXPECT_EQ(mirvane::check::CursorLineFault(t.tokenizer), "") << s;
    }
}

TEST(PascalTokenizer, NulInsideTheTextEndsIt) {
    // The explicit length is needed, since a string built from the literal alone would stop at the
    // NUL and hold three characters.
    const std::string s("a {\0} b", 7);
    Tokenized t(s);
    TPascalTokenizer& k = t.tokenizer;
    EXPECT_EQ(k.TextLength, 7);
    ASSERT_EQ(k.LastIndex(), 3);
    EXPECT_EQ(k.TokenKind(2), pasBraceComment);
    // The comment is just the brace at position 2, so the end token starts at 3. Position 4
    // belongs to no token although TextLength still says 7.
    EXPECT_EQ(k.TokenStart(3), 3);
    EXPECT_EQ(k.IndexOfPosition(3), 3);
    EXPECT_EQ(k.IndexOfPosition(4), -1);
    EXPECT_EQ(mirvane::check::CursorLineFault(k), "");
}

TEST(PascalTokenizer, TenMegabyteSingleLines) {
    // 10,485,760 bytes. The word text stops at 1,747,626 repeats of six characters, each giving a
    // word and a blank, so 3,495,252 tokens come before the end token.
    const size_t size = 10u << 20;
    std::string words;
    words.reserve(size);
    while (words.size() + 6 <= size) words += "begin ";
    const std::vector<std::pair<std::string, int32_t>> texts = {
        {words, static_cast<int32_t>(words.size() / 6 * 2)},  // word, blank, word, ...
        {std::string(size, 'x'), 1},
        {"{" + std::string(size, ' '), 1},
        {"'" + std::string(size, 'q'), 1},
        {"//" + std::string(size, '/'), 1},
        {"(*" + std::string(size, '*'), 1},
    };
    for (const auto& [text, tokens] : texts) {
        Tokenized t(text);
        TPascalTokenizer& k = t.tokenizer;
        ASSERT_EQ(k.LastIndex(), tokens);
        EXPECT_EQ(k.TokenStart(k.LastIndex()), static_cast<int32_t>(text.size()));
        // Holds the long lists to the rule that TIList keeps for single adds: capacity grows in
        // steps of 1024 and the count stays below it.
        EXPECT_LT(k.Starts->Count(), k.Starts->Capacity());
        EXPECT_EQ(k.Starts->Capacity() % 1024, 0);
        // Moves over the huge token and back; none of these texts has a break, so the line must be
        // 1 again.
        k.Next();
        k.Prev();
        EXPECT_EQ(k.GetLine(), 1);
    }
}

}  // namespace
