// The C++ tokenizer (lexical only: no preprocessor, no escapes, numbers are
// runs of digits) and the case-sensitive text finder over a tokenized C++
// text. Whatever the tokenizer does not recognise becomes a one-character
// token; it never fails.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/source/Tokenizer.h"

// Token kinds whose text varies (the fixed texts have CPPKeyword,
// CPPDirective and CPPSymbol below).
constexpr int32_t cppBlockComment = 129;  // "/*" .. "*/" or to the end
constexpr int32_t cppCharLiteral = 148;   // "'" .. "'" or to the end
constexpr int32_t cppIdentifier = 172;
constexpr int32_t cppNumber = 185;        // a run of decimal digits
constexpr int32_t cppLineComment = 198;   // "//" up to and including the line break
constexpr int32_t cppString = 203;        // '"' .. '"' or to the end
constexpr int32_t cppOther = 204;         // "?", at sign, backslash, back quote
constexpr int32_t cppUnknown = 206;       // "$", codes 127-255, "#word" of no directive

struct TCPPWord {
    std::string_view Text;
    int32_t Kind;
};

// The keywords (matched case-sensitively), kinds 10-103.
inline constexpr std::array<TCPPWord, 94> CPPKeywords{{
    {"__asm", 10}, {"_asm", 11}, {"asm", 12}, {"auto", 13}, {"__automated", 14},
    {"break", 15}, {"bool", 16}, {"case", 17}, {"catch", 18}, {"__cdecl", 19},
    {"_cdecl", 20}, {"cdecl", 21}, {"char", 22}, {"class", 23}, {"__classid", 24},
    {"__closure", 25}, {"const", 26}, {"const_cast", 27}, {"continue", 28},
    {"__declspec", 29}, {"default", 30}, {"delete", 31}, {"__dispid", 32}, {"do", 33},
    {"double", 34}, {"dynamic_cast", 35}, {"else", 36}, {"enum", 37}, {"__except", 38},
    {"explicit", 39}, {"_export", 40}, {"__export", 41}, {"extern", 42}, {"false", 43},
    {"__fastcall", 44}, {"_fastcall", 45}, {"__finally", 46}, {"float", 47}, {"for", 48},
    {"friend", 49}, {"goto", 50}, {"if", 51}, {"__import", 52}, {"_import", 53},
    {"inline", 54}, {"int", 55}, {"__int8", 56}, {"__int16", 57}, {"__int32", 58},
    {"__int64", 59}, {"long", 60}, {"mutable", 61}, {"namespace", 62}, {"new", 63},
    {"operator", 64}, {"__pascal", 65}, {"_pascal", 66}, {"pascal", 67}, {"private", 68},
    {"protected", 69}, {"__property", 70}, {"public", 71}, {"__published", 72},
    {"register", 73}, {"reinterpret_cast", 74}, {"return", 75}, {"__rtti", 76},
    {"short", 77}, {"signed", 78}, {"sizeof", 79}, {"static", 80}, {"static_cast", 81},
    {"__stdcall", 82}, {"_stdcall", 83}, {"struct", 84}, {"switch", 85}, {"template", 86},
    {"this", 87}, {"__thread", 88}, {"throw", 89}, {"true", 90}, {"__try", 91}, {"try", 92},
    {"typedef", 93}, {"typename", 94}, {"typeid", 95}, {"union", 96}, {"using", 97},
    {"unsigned", 98}, {"virtual", 99}, {"void", 100}, {"volatile", 101}, {"wchar_t", 102},
    {"while", 103},
}};

// The directive words behind "#" (matched case-sensitively).
inline constexpr std::array<TCPPWord, 12> CPPDirectives{{
    {"define", 155}, {"elif", 156}, {"else", 157}, {"endif", 158}, {"error", 159},
    {"if", 160}, {"ifdef", 161}, {"ifndef", 162}, {"include", 163}, {"line", 164},
    {"pragma", 166}, {"undef", 167},
}};

// Operators and punctuation of fixed text. "?" also stands for the at sign,
// backslash and back quote (all 204).
inline constexpr std::array<TCPPWord, 57> CPPSymbols{{
    {"&=", 131}, {"/=", 132}, {"^=", 133}, {"|=", 134}, {"=", 135}, {"%=", 136},
    {"*=", 137}, {"-=", 138}, {"+=", 139}, {"<<=", 140}, {">>=", 141}, {"&", 142},
    {"##", 144}, {"}", 145}, {"{", 146}, {"{}", 147}, {",", 149}, {":", 150},
    {"::", 151}, {"?:", 152}, {".*", 153}, {"->*", 154}, {"#", 165}, {"==", 169},
    {">", 170}, {">=", 171}, {"^", 173}, {"|", 174}, {"&&", 176}, {"||", 177},
    {"<", 178}, {"<=", 179}, {"-", 180}, {"--", 181}, {"%", 182}, {"!", 183},
    {"!=", 184}, {"+", 186}, {"++", 187}, {".", 188}, {"..", 189}, {")", 190},
    {"(", 191}, {"()", 192}, {"->", 193}, {";", 194}, {"<<", 195}, {">>", 196},
    {"/", 197}, {"]", 199}, {"[", 200}, {"[]", 201}, {"*", 202}, {"?", 204},
    {"...", 205}, {"~", 207}, {"@", 204},
}};

namespace mirvane::detail {
template <size_t N>
consteval int32_t FindWordKind(const std::array<TCPPWord, N>& table, std::string_view text) {
    for (const TCPPWord& w : table)
        if (w.Text == text) return w.Kind;
    throw "no such word";  // a compile-time error: the word is not in the table
}
}  // namespace mirvane::detail

// The kind of a keyword, a directive word (without "#") or a symbol, for
// readers that test kinds: CPPKeyword("class") is 23. Unknown texts do not
// compile.
consteval int32_t CPPKeyword(std::string_view text) { return mirvane::detail::FindWordKind(CPPKeywords, text); }
consteval int32_t CPPDirective(std::string_view text) { return mirvane::detail::FindWordKind(CPPDirectives, text); }
consteval int32_t CPPSymbol(std::string_view text) { return mirvane::detail::FindWordKind(CPPSymbols, text); }

// Kind sets of the C++ readers.
inline constexpr TKindSet CPPModifierKinds{CPPKeyword("__cdecl"),  CPPKeyword("__fastcall"), CPPKeyword("inline"),
                                           CPPKeyword("__pascal"), CPPKeyword("__stdcall"),  CPPKeyword("virtual")};
inline constexpr TKindSet CPPTypeKinds{
    CPPKeyword("bool"),    CPPKeyword("char"),    CPPKeyword("double"),  CPPKeyword("float"),
    CPPKeyword("int"),     CPPKeyword("__int8"),  CPPKeyword("__int16"), CPPKeyword("__int32"),
    CPPKeyword("__int64"), CPPKeyword("long"),    CPPKeyword("short"),   CPPKeyword("signed"),
    CPPKeyword("unsigned"), CPPKeyword("void"),   CPPKeyword("wchar_t")};
inline constexpr TKindSet CPPDirectiveKinds = TKindSet::Range(CPPDirective("define"), CPPDirective("undef"));

class TCPPTokenizer : public TTokenizer {
public:
    // Comments are hooked and skipped, blanks and line breaks skipped;
    // character literals and strings may span lines and count them.
    TCPPTokenizer();
    void CommentHook(int32_t Position, int32_t Kind) override;
    void Tokenize() override;
    static std::unique_ptr<TTokenizer> Create();
};

// Finds a word in a C++ text, case-sensitively (Quick Search over byte
// codes), within the text its own tokenizer has tokenized. The search stops
// at the end token's start, so every offset it reports lies in a token.
class TCPPTFinder {
public:
    static constexpr int32_t MaxPatternLength = 255;

    TCPPTFinder();
    ~TCPPTFinder();
    TCPPTFinder(const TCPPTFinder&) = delete;
    TCPPTFinder& operator=(const TCPPTFinder&) = delete;

    // Hands the text to the tokenizer, which tokenizes it. Once per finder.
    void SetText(const char* Text, int32_t Length);
    // Sets the word and starts the next search at the beginning of the
    // text. An empty word, or one longer than MaxPatternLength, finds
    // nothing: AtEnd is True at once.
    void SetPattern(const std::string& Word);
    // The offset of the next occurrence after the previous one (occurrences
    // do not overlap), or -1.
    int32_t FindNext();
    bool AtEnd() const;

    std::unique_ptr<TCPPTokenizer> Tokenizer;  // callers read its tokens

private:
    const unsigned char* FText;
    std::string FPattern;
    int32_t FPosition = -1;     // last character of the current window
    int32_t FHalfLength = 0;
    int32_t FDefaultShift = 1;
    int32_t FTextLength = 0;    // searched up to here: the end token's start at most
    int32_t FShiftTable[256];
    int32_t FPatternLength = 0;
    bool FUsable = false;       // a word of 1..MaxPatternLength characters
};
