// The Pascal tokenizer (lexical only; reserved words and directives matched
// without regard to letter case) and the case-insensitive text finder over a
// tokenized Pascal text. Whatever the tokenizer does not place becomes a
// one-character token of kind 144 or 145; it never fails.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/source/PlainLineSteps.h"
#include "core/source/Tokenizer.h"

// Token kinds whose text varies (the fixed texts have PascalKeyword and
// PascalSymbol below).
constexpr int32_t pasParenComment = 113;           // "(*" .. "*)" or to the end
constexpr int32_t pasCharCode = 114;               // "#" and the digits behind it
constexpr int32_t pasBraceComment = 118;           // "{" .. "}" or to the end
constexpr int32_t pasCompilerDirective = 121;      // "{$" .. "}" or to the end
constexpr int32_t pasIdentifier = 127;             // a word of no reserved word or directive
constexpr int32_t pasHexNumber = 128;              // "$" and the hexadecimal digits behind it
constexpr int32_t pasNumber = 134;                 // a run of decimal digits
constexpr int32_t pasLineComment = 140;            // "//" up to and including the line break
constexpr int32_t pasOther = 144;                  // ! " % ? \ ` ~
constexpr int32_t pasUnknown = 145;                // "|", a stray "}", codes 127-255
constexpr int32_t pasString = 150;                 // "'" .. "'", or up to the line end

struct TPascalWord {
    std::string_view Text;  // lower case for the words
    int32_t Kind;
};

// The reserved words, kinds 10-73.
inline constexpr std::array<TPascalWord, 64> PascalReservedWords{{
    {"and", 10}, {"array", 11}, {"as", 12}, {"begin", 13}, {"case", 14}, {"class", 15},
    {"const", 16}, {"constructor", 17}, {"destructor", 18}, {"dispinterface", 19},
    {"div", 20}, {"do", 21}, {"downto", 22}, {"else", 23}, {"end", 24}, {"except", 25},
    {"exports", 26}, {"file", 27}, {"finalization", 28}, {"finally", 29}, {"for", 30},
    {"function", 31}, {"goto", 32}, {"if", 33}, {"implementation", 34}, {"in", 35},
    {"inherited", 36}, {"initialization", 37}, {"inline", 38}, {"interface", 39},
    {"is", 40}, {"label", 41}, {"library", 42}, {"mod", 43}, {"nil", 44}, {"not", 45},
    {"object", 46}, {"of", 47}, {"or", 48}, {"out", 49}, {"packed", 50},
    {"procedure", 51}, {"program", 52}, {"property", 53}, {"raise", 54}, {"record", 55},
    {"repeat", 56}, {"resourcestring", 57}, {"set", 58}, {"shl", 59}, {"shr", 60},
    {"string", 61}, {"then", 62}, {"threadvar", 63}, {"to", 64}, {"try", 65},
    {"type", 66}, {"unit", 67}, {"until", 68}, {"uses", 69}, {"var", 70},
    {"while", 71}, {"with", 72}, {"xor", 73},
}};

// The directives, kinds 74-112: ordinary identifiers outside their place.
inline constexpr std::array<TPascalWord, 39> PascalDirectiveWords{{
    {"absolute", 74}, {"abstract", 75}, {"assembler", 76}, {"automated", 77},
    {"cdecl", 78}, {"contains", 79}, {"default", 80}, {"dispid", 81}, {"dynamic", 82},
    {"export", 83}, {"external", 84}, {"far", 85}, {"forward", 86}, {"implements", 87},
    {"index", 88}, {"message", 89}, {"name", 90}, {"near", 91}, {"nodefault", 92},
    {"overload", 93}, {"override", 94}, {"package", 95}, {"pascal", 96},
    {"private", 97}, {"protected", 98}, {"public", 99}, {"published", 100},
    {"read", 101}, {"readonly", 102}, {"register", 103}, {"reintroduce", 104},
    {"requires", 105}, {"resident", 106}, {"safecall", 107}, {"stdcall", 108},
    {"stored", 109}, {"virtual", 110}, {"write", 111}, {"writeonly", 112},
}};

// Symbols of fixed text. ".)" and "(." are the alternative brackets.
inline constexpr std::array<TPascalWord, 25> PascalSymbols{{
    {":=", 116}, {":", 119}, {",", 120}, {"..", 122}, {"=", 123}, {">", 125},
    {">=", 126}, {"<", 129}, {"<=", 130}, {"-", 131}, {"<>", 133}, {"+", 135},
    {".", 136}, {")", 137}, {"(", 138}, {";", 139}, {"]", 141}, {".)", 141},
    {"[", 142}, {"(.", 142}, {"*", 143}, {"/", 146}, {"&", 147}, {"@", 148},
    {"^", 149},
}};

namespace mirvane::detail {
template <size_t N>
consteval int32_t FindPascalWord(const std::array<TPascalWord, N>& table, std::string_view text) {
    for (const TPascalWord& w : table)
        if (w.Text == text) return w.Kind;
    return -1;
}
consteval int32_t PascalKeywordKind(std::string_view text) {
    const int32_t kind = FindPascalWord(PascalReservedWords, text);
    if (kind >= 0) return kind;
    if (FindPascalWord(PascalDirectiveWords, text) < 0)
        throw "no such word";  // a compile-time error: the word is in neither table
    return FindPascalWord(PascalDirectiveWords, text);
}
consteval int32_t PascalSymbolKind(std::string_view text) {
    if (FindPascalWord(PascalSymbols, text) < 0) throw "no such symbol";
    return FindPascalWord(PascalSymbols, text);
}
}  // namespace mirvane::detail

// The kind of a reserved word or directive (in lower case) or of a symbol,
// for readers that test kinds: PascalKeyword("end") is 24,
// PascalSymbol(";") is 139. Unknown texts do not compile.
consteval int32_t PascalKeyword(std::string_view text) { return mirvane::detail::PascalKeywordKind(text); }
consteval int32_t PascalSymbol(std::string_view text) { return mirvane::detail::PascalSymbolKind(text); }

// The kinds that can stand where an identifier is expected: the directives
// and the identifier.
inline constexpr TKindSet PascalIdentifierKinds =
    TKindSet::Range(PascalKeyword("absolute"), PascalKeyword("writeonly")) + TKindSet{pasIdentifier};

class TPascalTokenizer : public TTokenizer {
public:
    // The three comment kinds are hooked and skipped, blanks and line breaks
    // skipped. Compiler directives are neither: the parsers see them, but
    // the cursor counts the lines one spans.
    TPascalTokenizer();
    void CommentHook(int32_t Position, int32_t Kind) override;
    void Tokenize() override;
    static std::unique_ptr<TTokenizer> Create();

    // Reading on demand, for the file parser, which passes most of a unit
    // without a look and stops at the implementation part: with Lazy set
    // before SetText, the list holds a first stretch of tokens and ends in a
    // provisional end token (kind 0 at the offset where reading stopped)
    // until the text is read through. Tokens once read keep their index.
    bool Lazy = false;
    bool Partial() const { return FReadTo >= 0; }
    // Replaces the provisional end with the next stretch of tokens.
    void More();
    // Reads the rest of the text.
    void Finish();

    // From the provisional end, statements passed as text, as the file
    // parser passes them: up to the first token that it stops at, the end
    // of the text at the latest. It stops at a compiler directive, at a
    // word of a kind in StopWords, and at a word of PascalIdentifierKinds
    // that "=" follows (the next token other than a comment, blank or line
    // break) when the token behind the "=" is a word of a kind in
    // DeclarationWords or the end; with another token there, the three are
    // passed. What was passed becomes one token of kind 118 (a comment to
    // the cursor: Next passes it, a visit counts its lines), then the next
    // stretch is read from the token the pass stopped at. Nothing when the
    // text is read through.
    void PassStatements(const TKindSet& StopWords, const TKindSet& DeclarationWords);

private:
    static constexpr int32_t kStretch = 32;  // tokens per read on demand
    void Read(int32_t MaxTokens);
    void DropProvisionalEnd();
    int32_t FReadTo = -1;  // the provisional end's offset, or -1
    int32_t FEnd = 0;      // the NUL's offset
    // The word lengths that PassStatements looks up, for its last StopWords.
    TKindSet FStopWords;
    TKindSet FDeclarationWords;
    uint32_t FStopLengths = 0;
    // What a vector step looks for to pass plain lines whole, for the last
    // two sets.
    mirvane::source::TPlainLineKeys FPlainLines;
};

// Finds a word in a Pascal text without regard to case (Quick Search over
// byte codes folded to lower case by the ANSI code page), within the text
// its own tokenizer has tokenized, and finds the first token equal to a
// word. The search stops at the end token's start, so every offset it
// reports lies in a token.
class TPascalTFinder {
public:
    static constexpr int32_t MaxPatternLength = 255;

    TPascalTFinder();
    virtual ~TPascalTFinder();
    TPascalTFinder(const TPascalTFinder&) = delete;
    TPascalTFinder& operator=(const TPascalTFinder&) = delete;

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

    // The index of the first token whose whole text equals Word (ASCII
    // letters compared in upper case), or -1. Words inside comments,
    // strings and longer identifiers do not count.
    int32_t FindToken(const std::string& Word);
    // LineOfToken of what FindToken finds, or -1.
    int32_t FindTokenLine(const std::string& Word);
    // The token of the reserved word that starts the implementation part,
    // or -1.
    int32_t FindImplementationToken();

    std::unique_ptr<TPascalTokenizer> Tokenizer;  // callers read its tokens

protected:
    const unsigned char* FText;
    std::string FPattern;
    int32_t FPosition = -1;     // last character of the current window
    int32_t FHalfLength = 0;
    int32_t FDefaultShift = 1;
    int32_t FTextLength = 0;    // searched up to here: the end token's start at most
    int32_t FShiftTable[256];
    unsigned char FFoldTable[256];
    int32_t FPatternLength = 0;

private:
    unsigned char FFolded[MaxPatternLength];  // the pattern through the fold table
    bool FUsable = false;                     // a word of 1..MaxPatternLength characters
};
