/*
 * Checks how C++ text is cut into tokens, how a cursor moves over them and counts lines, and how a
 * word search on top of the tokenizer reports offsets. A text is loaded with SetText before any
 * cursor step, and Tokenize turns the resulting list into pairs of text and kind. Lines are
 * obtained in two ways that are held against each other: the cursor adds or takes off breaks as it
 * passes tokens, while LineOfToken and LineOfPosition answer for a given place. FindAll drives the
 * search by setting a word and calling FindNext until the end.
 */
#include "core/source/CPPTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fuzz/TokenInvariants.h"
#include "support/TempDir.h"

namespace {

using Tokens = std::vector<std::pair<std::string, int32_t>>;

// The tokens of a text, without the end token; the list's invariants are
// checked on the way.
Tokens Tokenize(const std::string& text) {
    TCPPTokenizer t;
    t.SetText(text.c_str(), static_cast<int32_t>(text.size()));
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. A broken list
    // is reported with its text, and the tokens are returned all the same.
    EXPECT_EQ(mirvane::check::TokenListFault(t), "") << text;
    Tokens out;
    // LastIndex is the index of the end token, so stopping below it leaves that token out. For an
    // empty text it is 0 and the result is empty.
    for (int32_t i = 0; i < t.LastIndex(); ++i) out.emplace_back(t.TokenText(i), t.TokenKind(i));
    return out;
}

std::string Show(const Tokens& tokens) {
    std::string s;
    for (const auto& [text, kind] : tokens) {
        std::string shown;
        for (unsigned char c : text)
            shown += (c < 32 || c > 126) ? "\\x" + std::to_string(c) : std::string(1, static_cast<char>(c));
        s += "[" + shown + "]" + std::to_string(kind) + " ";
    }
    return s;
}

struct KindCase {
    std::string text;
    Tokens tokens;
};

// Blanks, breaks and comments are tokens too, so the expected texts of a case joined together give
// its text again. Kinds are written as plain numbers, so renumbering one fails here.
TEST(TCPPTokenizer, TokenKinds) {
    // Cutting goes from the left and takes the longest match: 'a-->b' gives '--' and then '>'. CR
    // LF and LF CR are one break each, so LF CR LF makes a pair and a single LF. Numbers are runs
    // of digits, hence three tokens for '1.5'. A directive needs its lower-case word right behind
    // the '#'. A line comment takes its break along, but of LF CR just the LF. A backslash does
    // not protect a quote, so the next quote ends the literal.
    const std::vector<KindCase> cases = {
        // Cursor-relevant runs.
        {"\t\v\f \x01\x1f", {{"\t\v\f \x01\x1f", 1}}},
        {" !", {{" ", 1}, {"!", 183}}},
        {"\r\n", {{"\r\n", 2}}},
        {"\n\r", {{"\n\r", 2}}},
        {"\r\r", {{"\r", 2}, {"\r", 2}}},
        {"\n\n", {{"\n", 2}, {"\n", 2}}},
        {"\n\r\n", {{"\n\r", 2}, {"\n", 2}}},
        // Words.
        {"Class class", {{"Class", 172}, {" ", 1}, {"class", 23}}},
        {"classX clas _x1 __int8 __int16 __int64x", {{"classX", 172}, {" ", 1}, {"clas", 172}, {" ", 1},
                                                    {"_x1", 172}, {" ", 1}, {"__int8", 56}, {" ", 1},
                                                    {"__int16", 57}, {" ", 1}, {"__int64x", 172}}},
        // Same byte sum as "class" and as "int", but no keyword.
        {"calss nit tni", {{"calss", 172}, {" ", 1}, {"nit", 172}, {" ", 1}, {"tni", 172}}},
        {"__property __published __closure __fastcall",
         {{"__property", 70}, {" ", 1}, {"__published", 72}, {" ", 1}, {"__closure", 25}, {" ", 1},
          {"__fastcall", 44}}},
        {"0x1F", {{"0", 185}, {"x1F", 172}}},
        {"1.5", {{"1", 185}, {".", 188}, {"5", 185}}},
        {"123abc", {{"123", 185}, {"abc", 172}}},
        // Operators: longest match.
        {"a->*b", {{"a", 172}, {"->*", 154}, {"b", 172}}},
        {"a-->b", {{"a", 172}, {"--", 181}, {">", 170}, {"b", 172}}},
        {"->->*-=--", {{"->", 193}, {"->*", 154}, {"-=", 138}, {"--", 181}}},
        {"....", {{"...", 205}, {".", 188}}},
        {".*..", {{".*", 153}, {"..", 189}}},
        {"<<=<<<=<", {{"<<=", 140}, {"<<", 195}, {"<=", 179}, {"<", 178}}},
        {">>=>>>=>", {{">>=", 141}, {">>", 196}, {">=", 171}, {">", 170}}},
        {"&&&=&", {{"&&", 176}, {"&=", 131}, {"&", 142}}},
        {"|||=|", {{"||", 177}, {"|=", 134}, {"|", 174}}},
        {"+++=+", {{"++", 187}, {"+=", 139}, {"+", 186}}},
        {"?:?", {{"?:", 152}, {"?", 204}}},
        {":::", {{"::", 151}, {":", 150}}},
        {"{}{ }", {{"{}", 147}, {"{", 146}, {" ", 1}, {"}", 145}}},
        {"()( )", {{"()", 192}, {"(", 191}, {" ", 1}, {")", 190}}},
        {"[][ ]", {{"[]", 201}, {"[", 200}, {" ", 1}, {"]", 199}}},
        {"!====", {{"!=", 184}, {"==", 169}, {"=", 135}}},
        {"*=*%=%^=^", {{"*=", 137}, {"*", 202}, {"%=", 136}, {"%", 182}, {"^=", 133}, {"^", 173}}},
        {"/=/", {{"/=", 132}, {"/", 197}}},
        {";,~", {{";", 194}, {",", 149}, {"~", 207}}},
        {"@\\`$", {{"@", 204}, {"\\", 204}, {"`", 204}, {"$", 206}}},
        {"\x7f\x80\xe9\xff", {{"\x7f", 206}, {"\x80", 206}, {"\xe9", 206}, {"\xff", 206}}},
        {"a\xe9", {{"a", 172}, {"\xe9", 206}}},
        // Directives.
        {"#include", {{"#include", 163}}},
        {"# include", {{"#", 165}, {" ", 1}, {"include", 172}}},
        {"#Include", {{"#Include", 206}}},
        {"#include_next", {{"#include", 163}, {"_next", 172}}},
        {"#else else", {{"#else", 157}, {" ", 1}, {"else", 36}}},
        {"#define#if#ifdef#ifndef#elif#endif", {{"#define", 155}, {"#if", 160}, {"#ifdef", 161},
                                                 {"#ifndef", 162}, {"#elif", 156}, {"#endif", 158}}},
        {"#error#line#pragma#undef", {{"#error", 159}, {"#line", 164}, {"#pragma", 166}, {"#undef", 167}}},
        {"#define1", {{"#define", 155}, {"1", 185}}},
        {"###", {{"##", 144}, {"#", 165}}},
        {"#1 #_x #\xe9", {{"#", 165}, {"1", 185}, {" ", 1}, {"#", 165}, {"_x", 172}, {" ", 1}, {"#", 165},
                          {"\xe9", 206}}},
        // Comments.
        {"/*/ x */y", {{"/*/ x */", 129}, {"y", 172}}},
        {"/**/", {{"/**/", 129}}},
        {"/* a ** b ***/", {{"/* a ** b ***/", 129}}},
        {"/* open", {{"/* open", 129}}},
        {"/*", {{"/*", 129}}},
        {"/* a\r\n b */", {{"/* a\r\n b */", 129}}},
        {"// a\r\nb", {{"// a\r\n", 198}, {"b", 172}}},
        {"// a\nb", {{"// a\n", 198}, {"b", 172}}},
        {"// a\rb", {{"// a\r", 198}, {"b", 172}}},
        {"// a\n\rb", {{"// a\n", 198}, {"\r", 2}, {"b", 172}}},
        {"// a\r\n\r\nb", {{"// a\r\n", 198}, {"\r\n", 2}, {"b", 172}}},
        {"// a", {{"// a", 198}}},
        {"//", {{"//", 198}}},
        {"// a /* b */ c\n", {{"// a /* b */ c\n", 198}}},
        // Literals: no escapes, may span lines.
        {"'\\''", {{"'\\'", 148}, {"'", 148}}},
        {"'\\'' x'", {{"'\\'", 148}, {"' x'", 148}}},
        {"\"a\nb\" c", {{"\"a\nb\"", 203}, {" ", 1}, {"c", 172}}},
        {"\"a'b\"'c\"d'", {{"\"a'b\"", 203}, {"'c\"d'", 148}}},
        {"\"abc", {{"\"abc", 203}}},
        {"'", {{"'", 148}}},
        {"\"", {{"\"", 203}}},
        {"\"\"", {{"\"\"", 203}}},
    };
    for (const KindCase& c : cases) {
        const Tokens got = Tokenize(c.text);
        EXPECT_EQ(got, c.tokens) << "text: " << Show({{c.text, 0}}) << "\n got: " << Show(got)
                                 << "\nwant: " << Show(c.tokens);
    }
}

TEST(TCPPTokenizer, EveryTableWordAloneIsOneTokenOfItsKind) {
    for (const TCPPWord& w : CPPKeywords) EXPECT_EQ(Tokenize(std::string(w.Text)), Tokens({{std::string(w.Text), w.Kind}}));
    for (const TCPPWord& w : CPPDirectives) {
        const std::string text = "#" + std::string(w.Text);
        EXPECT_EQ(Tokenize(text), Tokens({{text, w.Kind}}));
    }
    for (const TCPPWord& w : CPPSymbols) EXPECT_EQ(Tokenize(std::string(w.Text)), Tokens({{std::string(w.Text), w.Kind}}));
    // A keyword cut short or run on is an identifier.
    for (const TCPPWord& w : CPPKeywords) {
        // One more letter must make the whole run an identifier, with no keyword split off its
        // front.
        const std::string longer = std::string(w.Text) + "z";
        EXPECT_EQ(Tokenize(longer), Tokens({{longer, cppIdentifier}}));
        const std::string shorter(w.Text.substr(0, w.Text.size() - 1));
        if (shorter.empty() || shorter == "_") continue;
        bool isKeyword = false;
        for (const TCPPWord& k : CPPKeywords) isKeyword |= k.Text == shorter;
        if (!isKeyword) {
            EXPECT_EQ(Tokenize(shorter), Tokens({{shorter, cppIdentifier}})) << shorter;
        }
    }
}

// These lookups by text run at compile time, so a wrong number in the first four checks stops the
// build instead of failing a run.
TEST(TCPPTokenizer, KindsNamedByText) {
    static_assert(CPPKeyword("class") == 23);
    static_assert(CPPKeyword("__property") == 70);
    static_assert(CPPDirective("include") == 163);
    static_assert(CPPSymbol("->*") == 154);
    EXPECT_TRUE(CPPModifierKinds.Contains(CPPKeyword("__fastcall")));
    EXPECT_TRUE(CPPModifierKinds.Contains(CPPKeyword("virtual")));
    EXPECT_FALSE(CPPModifierKinds.Contains(CPPKeyword("static")));
    for (const char* type : {"bool", "char", "double", "float", "int", "__int8", "__int16", "__int32", "__int64",
                             "long", "short", "signed", "unsigned", "void", "wchar_t"})
        EXPECT_TRUE(CPPTypeKinds.Contains(Tokenize(type).at(0).second)) << type;
    EXPECT_FALSE(CPPTypeKinds.Contains(CPPKeyword("auto")));
    for (int k = 155; k <= 167; ++k) EXPECT_TRUE(CPPDirectiveKinds.Contains(k));
    EXPECT_TRUE(CPPDirectiveKinds.Contains(CPPSymbol("#")));
    EXPECT_FALSE(CPPDirectiveKinds.Contains(CPPSymbol("##")));
}

// Every byte alone and every pair of bytes tokenizes into a sound list (the
// checks run inside Tokenize), and a single byte is a single token.
TEST(TCPPTokenizer, EveryByteAndBytePair) {
    // The first byte starts at 1 because a lone NUL ends the text and gives no token. The second
    // starts at 0, so there are 255 * 256 = 65280 pairs, and their length is passed explicitly to
    // cover a NUL.
    for (int a = 1; a < 256; ++a) {
        const std::string one(1, static_cast<char>(a));
        ASSERT_EQ(Tokenize(one).size(), 1u) << a;
        for (int b = 0; b < 256; ++b) {
            std::string two = one;
            two += static_cast<char>(b);
            TCPPTokenizer t;
            t.SetText(two.data(), 2);
            ASSERT_EQ(mirvane::check::TokenListFault(t), "") << a << " " << b;
            if (b == 0) {
                ASSERT_EQ(t.TokenStart(t.LastIndex()), 1);
            }
        }
    }
}

TEST(TCPPTokenizer, CursorSkipsBlanksBreaksAndComments) {
    const std::string text = "a /* x\r\n y */ b // c\n\t\"s\r\nt\" c";
    TCPPTokenizer t;
    t.SetText(text.c_str(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(t.CurrentText(), "a");
    t.Next();
    EXPECT_EQ(t.CurrentText(), "b");
    EXPECT_EQ(t.GetLine(), 2);
    t.Next();
    EXPECT_EQ(t.CurrentKind(), cppString);
    // Visited forward, the string has moved the line past its own break.
    EXPECT_EQ(t.GetLine(), 4);
    t.Next();
    EXPECT_EQ(t.CurrentText(), "c");
    EXPECT_EQ(t.GetLine(), 4);
    EXPECT_EQ(t.LineOfToken(t.Index), 4);
    t.Prev();
    EXPECT_EQ(t.CurrentKind(), cppString);
    // Stepping back onto the string gives the line where it starts, because its own break has been
    // taken off: 4 when reached forward, 3 when reached backward.
    EXPECT_EQ(t.GetLine(), 3);
    t.Prev();
    t.Prev();
    EXPECT_EQ(t.CurrentText(), "a");
    EXPECT_EQ(t.GetLine(), 1);
    // NextOverComments stops on blanks.
    t.NextOverComments();
    EXPECT_EQ(t.CurrentKind(), tkBlanks);
    t.NextOverComments();
    EXPECT_EQ(t.CurrentKind(), tkBlanks);
    EXPECT_EQ(t.GetLine(), 2);
}

TEST(TCPPTokenizer, ClassReferenceMakesACPPTokenizer) {
    // The factory returns a pointer to the base class, so the skip kinds for C++ must already be
    // set in the new object. The step from a to c over the comment shows them at work through that
    // pointer.
    TTokenizerClass cls = TCPPTokenizer::Create;
    std::unique_ptr<TTokenizer> t = cls();
    ASSERT_NE(dynamic_cast<TCPPTokenizer*>(t.get()), nullptr);
    EXPECT_TRUE(t->SkipKinds.Contains(cppLineComment));
    t->SetText("a // b\nc", 8);
    t->Next();
    EXPECT_EQ(t->CurrentText(), "c");
    EXPECT_EQ(t->GetLine(), 2);
}

// ------------------------------------------------------------- line ends

std::string ReadFixture(const std::string& name) {
    const std::string bytes = mirvane::test::ReadFileBytes(mirvane::test::FixturePath("source/" + name));
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

std::string ToLF(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // An LF right behind a CR is skipped, so the pair becomes one LF; a lone CR becomes one
        // too. The bound is tested first because the CR may be the last character.
        if (s[i] == '\r') {
            out += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The line number of a marker identifier "at_<line>..." or 0.
int MarkerLine(const std::string& word) {
    // The size is tested before the fourth character is read, and that character must be a digit
    // because std::stoi throws when it finds no number. It stops at the first non-digit, so at_12x
    // gives 12. Since lines count from 1, 0 is free to mean no marker.
    if (word.rfind("at_", 0) != 0 || word.size() < 4 || word[3] < '0' || word[3] > '9') return 0;
    return std::stoi(word.substr(3));
}

class LineEnds : public ::testing::TestWithParam<const char*> {};

// The same text with CR LF, LF and CR line ends: the same tokens (line
// breaks aside), the same lines for every marker identifier "at_<line>"
// whether read from the cursor or from LineOfPosition, and a cursor line
// that agrees with LineOfPosition at every token.
TEST_P(LineEnds, LinesAgreeWithEveryLineEndConvention) {
    const std::string text = ReadFixture(GetParam());
    EXPECT_EQ(ToLF(text), ReadFixture("cpp_lineends_lf.cpp")) << "the three fixtures hold one text";

    TCPPTokenizer t;
    t.SetText(text.c_str(), static_cast<int32_t>(text.size()));
    ASSERT_EQ(mirvane::check::TokenListFault(t), "");
    EXPECT_EQ(t.LineOfToken(t.LastIndex()), 22);

    // Token kinds are the same under every convention.
    TCPPTokenizer lf;
    const std::string lfText = ReadFixture("cpp_lineends_lf.cpp");
    lf.SetText(lfText.c_str(), static_cast<int32_t>(lfText.size()));
    // The loop below uses one index for both lists, so they must have the same length; a CR LF
    // counted as two tokens would break that.
    ASSERT_EQ(t.LastIndex(), lf.LastIndex());
    for (int32_t i = 0; i <= t.LastIndex(); ++i) {
        ASSERT_EQ(t.TokenKind(i), lf.TokenKind(i)) << i;
        // Tokens of these kinds can contain line ends, which differ between the fixtures, so their
        // kinds are compared but not their texts.
        if (t.TokenKind(i) != tkLineBreak && t.TokenKind(i) != cppLineComment && t.TokenKind(i) != cppBlockComment &&
            t.TokenKind(i) != cppString && t.TokenKind(i) != cppCharLiteral) {
            ASSERT_EQ(t.TokenText(i), lf.TokenText(i)) << i;
        }
    }

    int markers = 0;
    while (t.CurrentKind() != tkEnd) {
        const std::string word = t.CurrentText();
        if (const int line = MarkerLine(word); t.CurrentKind() == cppIdentifier && line > 0) {
            // An identifier holds no break, so the running line and the looked-up line must be
            // equal here. A string visited forward would already have moved the cursor line past
            // its break.
            EXPECT_EQ(t.GetLine(), line) << word << " in " << GetParam();
            EXPECT_EQ(t.LineOfToken(t.Index), line) << word << " in " << GetParam();
            ++markers;
        }
        t.Next();
    }
    // Makes sure that the loop met its markers; without this count it could pass having checked
    // nothing.
    EXPECT_EQ(markers, 9);
    EXPECT_EQ(t.GetLine(), 22);
    // The last line comment runs to the end of the text and holds no break.
    EXPECT_EQ(t.TokenKind(t.LastIndex() - 1), cppLineComment);

    // The walk above has left t at its end, so the cursor check gets a second tokenizer that still
    // stands at the start.
    TCPPTokenizer fresh;
    fresh.SetText(text.c_str(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(mirvane::check::CursorLineFault(fresh), "");
}

INSTANTIATE_TEST_SUITE_P(CPP, LineEnds,
                         ::testing::Values("cpp_lineends_crlf.cpp", "cpp_lineends_lf.cpp", "cpp_lineends_cr.cpp"));

TEST(TCPPTokenizer, LineCommentAtTheEndMovesNoLine) {
    TCPPTokenizer t;
    // The comment runs to the end of the text without a break. Counting a line for it regardless
    // would give 2.
    t.SetText("a // b", 6);
    t.Next();
    EXPECT_EQ(t.CurrentKind(), tkEnd);
    EXPECT_EQ(t.GetLine(), 1);
    EXPECT_EQ(t.LineOfToken(t.Index), 1);
}

TEST(TCPPTokenizer, BackslashContinuationsCountTheirLines) {
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        const std::string text = std::string("#define A \\") + eol + "  1 \\" + eol + "  2" + eol + "x";
        TCPPTokenizer t;
        t.SetText(text.c_str(), static_cast<int32_t>(text.size()));
        while (t.CurrentKind() != tkEnd && t.CurrentText() != "x") t.Next();
        EXPECT_EQ(t.GetLine(), 4) << eol;
        EXPECT_EQ(t.LineOfToken(t.Index), 4) << eol;
    }
}

// --------------------------------------------------------- malformed text

TEST(TCPPTokenizer, EmptyText) {
    TCPPTokenizer t;
    // An empty text still has its end token at index 0, so the cursor has a place to stand, and
    // neither Next nor Prev moves it from there.
    t.SetText("", 0);
    EXPECT_EQ(t.LastIndex(), 0);
    EXPECT_EQ(t.CurrentKind(), tkEnd);
    t.Next();
    t.Prev();
    EXPECT_EQ(t.Index, 0);
    EXPECT_EQ(t.LineOfPosition(0), 1);
}

TEST(TCPPTokenizer, NulInsideTheTextEndsIt) {
    // The length is spelled out because the constructor would otherwise stop at the NUL. That NUL
    // is at offset 5, inside the comment, so the comment shrinks to its two opening characters and
    // the end token stands at 5.
    const std::string text("ab /*\0*/ cd", 12);
    TCPPTokenizer t;
    t.SetText(text.data(), static_cast<int32_t>(text.size()));
    ASSERT_EQ(mirvane::check::TokenListFault(t), "");
    EXPECT_EQ(t.TokenStart(t.LastIndex()), 5);
    EXPECT_EQ(t.TokenText(t.LastIndex() - 1), "/*");
    // Offset 6 is within the given length but behind the end token, so it belongs to no line and
    // gives -1.
    EXPECT_EQ(t.LineOfPosition(6), -1);
}

TEST(TCPPTokenizer, UnterminatedTokensRunToTheEnd) {
    for (const char* text : {"x /* a\r\nb", "x \"a\r\nb", "x 'a\r\nb", "x // a"}) {
        const Tokens got = Tokenize(text);
        ASSERT_EQ(got.size(), 3u) << text;
        EXPECT_EQ(got[2].first, std::string(text).substr(2)) << text;
        TCPPTokenizer t;
        t.SetText(text, static_cast<int32_t>(std::char_traits<char>::length(text)));
        EXPECT_EQ(mirvane::check::CursorLineFault(t), "") << text;
    }
}

TEST(TCPPTokenizer, TenMegabyteSingleLine) {
    std::string text;
    text.reserve(10u << 20);
    while (text.size() < (10u << 20)) text += "ab+";
    TCPPTokenizer t;
    t.SetText(text.c_str(), static_cast<int32_t>(text.size()));
    ASSERT_EQ(mirvane::check::TokenListFault(t), "");
    // Each three bytes give two tokens, 'ab' and '+'. The text grows to 10485762 bytes, so 3495254
    // rounds make 6990508 tokens, and the end token has that number as its index.
    EXPECT_EQ(t.LastIndex(), static_cast<int32_t>(text.size() / 3 * 2));
    EXPECT_LT(t.Starts->Count(), t.Starts->Capacity());
    EXPECT_EQ(t.LineOfToken(t.LastIndex()), 1);

    // One comment, one string over the whole line.
    for (const char* open : {"/*", "\"", "//"}) {
        std::string one(10u << 20, 'x');
        // Two characters are replaced by the opening ones, so the text with the quote is one byte
        // shorter. Nothing closes the token, which leaves one token and the end token at index 1.
        one.replace(0, 2, open);
        TCPPTokenizer c;
        c.SetText(one.c_str(), static_cast<int32_t>(one.size()));
        EXPECT_EQ(c.LastIndex(), 1) << open;
    }
}

// ------------------------------------------------------------ TCPPTFinder

std::vector<int32_t> FindAll(TCPPTFinder& f, const std::string& word) {
    // Setting the word sends the search back to the start, so one finder can be used again and
    // again on the same text.
    f.SetPattern(word);
    std::vector<int32_t> found;
    // The guard ends the loop after a million calls, so a search that does not reach its end fails
    // the test instead of hanging it.
    for (int guard = 0; !f.AtEnd() && guard < 1000000; ++guard) {
        const int32_t at = f.FindNext();
        if (at >= 0) found.push_back(at);
    }
    EXPECT_EQ(f.FindNext(), -1) << "a search at its end stays there";
    return found;
}

TEST(TCPPTFinder, FindsNonOverlappingOccurrences) {
    struct Case {
        std::string text, word;
        std::vector<int32_t> found;
    };
    // This is the longest word that is still searched for; one character more and the finder finds
    // nothing.
    const std::string long255(255, 'q');
    // The search resumes behind a match, so 'aaaa' holds 'aa' at 0 and 2 but not at 1. No word
    // boundary is needed: TForm1 is also found at 7, inside TForm1Click. Case matters, for bytes
    // above 127 too. Offsets count bytes, so CR LF takes two and the second a of its case is at 5.
    const std::vector<Case> cases = {
        {"abab", "ab", {0, 2}},
        {"aab", "ab", {1}},
        {"aaaa", "aa", {0, 2}},
        {"aaaaa", "aa", {0, 2}},
        {"xab", "ab", {1}},
        {"ab", "ab", {0}},
        {"a", "ab", {}},
        {"class Class", "Class", {6}},
        {"class", "CLASS", {}},
        {"TForm1 TForm1Click", "TForm1", {0, 7}},
        {"\xe9t\xe9 \xc9T\xc9", "\xe9t\xe9", {0}},
        {"a\r\nb a", "a", {0, 5}},
        {"x" + long255 + "y", long255, {1}},
        {"", "a", {}},
    };
    for (const Case& c : cases) {
        TCPPTFinder f;
        f.SetText(c.text.c_str(), static_cast<int32_t>(c.text.size()));
        EXPECT_EQ(FindAll(f, c.word), c.found) << c.text << " / " << c.word;
        // Searching again with the same finder shows that a pass leaves nothing behind. The
        // expected offsets now come from a separate search, with 255 as its length limit.
        EXPECT_EQ(FindAll(f, c.word), mirvane::check::ExpectedOccurrences(c.text, c.word, 255));
    }
}

TEST(TCPPTFinder, FindNextByItself) {
    TCPPTFinder f;
    f.SetText("abab", 4);
    f.SetPattern("ab");
    EXPECT_FALSE(f.AtEnd());
    EXPECT_EQ(f.FindNext(), 0);
    EXPECT_EQ(f.FindNext(), 2);
    EXPECT_EQ(f.FindNext(), -1);
    EXPECT_TRUE(f.AtEnd());
    // A new word starts from the beginning again.
    f.SetPattern("ba");
    EXPECT_EQ(f.FindNext(), 1);
    // The match of 'ba' ended at offset 3, and no 'ab' is left from there, so the 0 shows that the
    // search began anew.
    f.SetPattern("ab");
    EXPECT_EQ(f.FindNext(), 0);
}

TEST(TCPPTFinder, PatternLongerThanTextIsAtEndAtOnce) {
    TCPPTFinder f;
    f.SetText("ab", 2);
    f.SetPattern("abc");
    EXPECT_TRUE(f.AtEnd());
    EXPECT_EQ(f.FindNext(), -1);
}

TEST(TCPPTFinder, EmptyAndOverlongWordsFindNothing) {
    const std::string long256(256, 'q');
    const std::string text = "x" + long256 + "y";
    TCPPTFinder f;
    f.SetText(text.c_str(), static_cast<int32_t>(text.size()));
    f.SetPattern("");
    EXPECT_TRUE(f.AtEnd());
    EXPECT_EQ(f.FindNext(), -1);
    // The 255-character prefix is in the text, but the word is not found.
    f.SetPattern(long256);
    EXPECT_TRUE(f.AtEnd());
    EXPECT_EQ(f.FindNext(), -1);
    f.SetPattern(long256.substr(0, 255));
    EXPECT_EQ(f.FindNext(), 1);
    // A finder with no text at all.
    TCPPTFinder none;
    none.SetPattern("a");
    EXPECT_TRUE(none.AtEnd());
    EXPECT_EQ(none.FindNext(), -1);
}

TEST(TCPPTFinder, StopsAtTheEndToken) {
    // The length covers all five bytes, yet the NUL at offset 2 ends the token list, so 'ab'
    // behind it is not found.
    const std::string text("xx\0ab", 5);
    TCPPTFinder f;
    f.SetText(text.data(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(FindAll(f, "ab"), std::vector<int32_t>{});
    EXPECT_EQ(FindAll(f, "xx"), std::vector<int32_t>{0});
}

TEST(TCPPTFinder, ResultsMapToTokens) {
    const std::string text = ReadFixture("cpp_lineends_crlf.cpp");
    TCPPTFinder f;
    f.SetText(text.c_str(), static_cast<int32_t>(text.size()));
    const std::vector<int32_t> found = FindAll(f, "at_");
    EXPECT_EQ(found, mirvane::check::ExpectedOccurrences(text, "at_", 255));
    int wholeIdentifiers = 0;
    for (int32_t at : found) {
        // Turns a search offset into the token that covers it. A hit counts if it is the start of
        // an identifier; nine remain, as many as the cursor walk in LineEnds meets.
        const int32_t i = f.Tokenizer->IndexOfPosition(at);
        ASSERT_GE(i, 0);
        if (f.Tokenizer->TokenStart(i) == at && f.Tokenizer->TokenKind(i) == cppIdentifier) ++wholeIdentifiers;
    }
    EXPECT_EQ(wholeIdentifiers, 9);
    f.SetPattern("at_9");
    const int32_t at = f.FindNext();
    EXPECT_EQ(f.Tokenizer->LineOfPosition(at), 9);
}

// The hook is public: called for a comment other than the one being
// visited, it still moves the line over the comment that holds the offset.
TEST(TCPPTokenizer, CommentHookCalledDirectlyMovesOverItsComment) {
    const char text[] = "a /*\n\n*/ b // x\n c";
    TCPPTokenizer t;
    t.SetText(text, static_cast<int32_t>(sizeof text - 1));
    ASSERT_EQ(t.TokenKind(2), cppBlockComment);
    // The offset lies inside the comment, not at its start. The comment holds two breaks, so the
    // line goes from 1 to 3 although the cursor still stands on a.
    t.CommentHook(t.TokenStart(2) + 1, cppBlockComment);
    EXPECT_EQ(t.GetLine(), 3);
    t.Next();  // visits the comment itself: two more
    EXPECT_EQ(t.GetLine(), 5);
    t.CommentHook(t.TokenStart(2) + 1, cppIdentifier);  // not a comment kind
    EXPECT_EQ(t.GetLine(), 5);
}

}  // namespace
