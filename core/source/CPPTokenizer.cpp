/*
 * Cuts C++ text into a token list and searches such text for a word. Tokenize walks from the first
 * byte to the NUL and hands its sink the start offset and kind of each token, so a token's end is
 * the start of the one behind it. Blanks, line breaks and comments become tokens too, and the kind
 * sets filled in the constructor mark those that need separate treatment. The finder reads through
 * a tokenizer of its own: SetText comes first, then SetPattern, which picks up the text and
 * restarts the search, then repeated FindNext calls.
 */
#include "core/source/CPPTokenizer.h"

#include <cstring>

#include "core/source/TextSearch.h"

namespace {

using namespace mirvane::source;

static_assert(AllFilled(CPPKeywords) && AllFilled(CPPDirectives) && AllFilled(CPPSymbols),
              "a word table holds fewer entries than its size");

// Letters without "_": the words behind "#".
struct LetterTable {
    // Indexed by an unsigned byte, so 256 entries cover all codes. The NUL's entry is false, which
    // stops the directive scan at the end of the text. Digits are false as well: "#if0" gives the
    // word "if" and leaves "0" to the next token.
    bool letter[256];
    constexpr LetterTable() : letter() {
        for (int c = 0; c < 256; ++c) letter[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }
};
constexpr LetterTable kLetters;

constexpr TWordLookup<TCPPWord, CPPKeywords.size(), 16, false> kKeywords(CPPKeywords);
constexpr TWordLookup<TCPPWord, CPPDirectives.size(), 16, false> kDirectives(CPPDirectives);

}  // namespace

// --------------------------------------------------------- TCPPTokenizer

TCPPTokenizer::TCPPTokenizer() {
    // Quoted literals can run over several lines, since Tokenize ends them only at the next
    // matching quote; comments get their lines moved through CommentHook instead.
    HookKinds = {cppBlockComment, cppLineComment};
    SkipKinds = {tkBlanks, tkLineBreak, cppBlockComment, cppLineComment};
    LineKinds = {cppCharLiteral, cppString};
}

std::unique_ptr<TTokenizer> TCPPTokenizer::Create() { return std::make_unique<TCPPTokenizer>(); }

// Handles the token one before Position: with Position 5 the line moves over the text of
// TokenAt(4). Other kinds are left alone.
void TCPPTokenizer::CommentHook(int32_t Position, int32_t Kind) {
    if (Kind == cppBlockComment || Kind == cppLineComment)
        MoveLineOver(TokenAt(Position - 1));
}

void TCPPTokenizer::Tokenize() {
    TTokenSink sink(*Starts, *Kinds, TextLength);
    const unsigned char* const text = Bytes();
    // The first NUL ends the text even when TextLength is larger, since both the length taken
    // below and the loop stop there.
    const unsigned char* p = text;
    // The NUL's place, which bounds the word scan's wide reads.
    const unsigned char* const end = text + std::strlen(reinterpret_cast<const char*>(text));

    // Every look-ahead compares the character before it reads the next, so
    // nothing is read behind the NUL.
    while (*p) {
        // The token's start is kept while p moves on. p passes at least one character per round,
        // so no token before the end entry is empty and the loop always advances.
        const unsigned char* const s = p;
        int32_t kind;
        const unsigned char c = *p++;
        switch (CharClasses.Class[c]) {
        case ccBlank:
            p = ScanBlanks(p);
            kind = tkBlanks;
            break;
        case ccBreak:
            p = ScanLineBreak(p, c);
            kind = tkLineBreak;
            break;
        case ccLetter: {
            uint32_t sum;
            // Starts again at s, not p, so that the first letter is part of the sum the keyword
            // lookup needs.
            p = ScanWordAt<false>(s, end, sum);
            // The last argument tells whether 16 bytes from the word's start still lie before the
            // NUL; a word starting 10 bytes before it passes false. A word outside the table
            // becomes cppIdentifier.
            kind = kKeywords.Find(s, static_cast<size_t>(p - s), sum, cppIdentifier, end - s >= 16);
            break;
        }
        case ccDigit:
            // A sign is not part of the number: "-5" gives "-" and then a number.
            p = ScanDigits(p);
            kind = cppNumber;
            break;
        default:
            switch (c) {
            case '\'':
            case '"': {
                // Up to and including the next quote of the same kind, which may
                // lie lines further; no escapes.
                const char* q = std::strchr(reinterpret_cast<const char*>(p), c);
                // Without a closing quote the literal takes the rest of the text; p then stands on
                // the NUL and the outer loop ends.
                p = q ? reinterpret_cast<const unsigned char*>(q) + 1 : p + std::strlen(reinterpret_cast<const char*>(p));
                kind = c == '"' ? cppString : cppCharLiteral;
                break;
            }
            case '{':
                // One token only when the braces touch: "{ }" gives "{", blanks and "}". The same
                // holds for "()" and "[]" below, so a parser has to expect both forms.
                if (*p == '}') { ++p; kind = CPPSymbol("{}"); } else kind = CPPSymbol("{");
                break;
            case '}': kind = CPPSymbol("}"); break;
            case '#':
                if (*p == '#') {
                    ++p;
                    kind = CPPSymbol("##");
                } else if (kLetters.letter[*p]) {
                    uint32_t sum = 0;
                    const unsigned char* w = p;
                    while (kLetters.letter[*p]) sum += *p++;
                    // The lookup word starts behind "#", while the token itself, starting at s,
                    // includes it. An unlisted word makes the whole token cppUnknown.
                    kind = kDirectives.Find(w, static_cast<size_t>(p - w), sum, cppUnknown);
                } else {
                    // Also reached for "# define": the blank ends the token, and "define" follows
                    // as a word of its own.
                    kind = CPPSymbol("#");
                }
                break;
            case '/':
                if (*p == '*') {
                    // From behind "/*" to the first "*/", so "/*/" does not close.
                    ++p;
                    for (;;) {
                        const char* q = std::strchr(reinterpret_cast<const char*>(p), '*');
                        if (!q) { p += std::strlen(reinterpret_cast<const char*>(p)); break; }
                        p = reinterpret_cast<const unsigned char*>(q) + 1;
                        if (*p == '/') { ++p; break; }
                    }
                    kind = cppBlockComment;
                } else if (*p == '/') {
                    p = ScanLineComment(p + 1, end);
                    kind = cppLineComment;
                } else if (*p == '=') {
                    ++p;
                    kind = CPPSymbol("/=");
                } else {
                    kind = CPPSymbol("/");
                }
                break;
            case '-':
                if (*p == '-') { ++p; kind = CPPSymbol("--"); }
                else if (*p == '=') { ++p; kind = CPPSymbol("-="); }
                else if (*p == '>') {
                    ++p;
                    if (*p == '*') { ++p; kind = CPPSymbol("->*"); } else kind = CPPSymbol("->");
                } else kind = CPPSymbol("-");
                break;
            case '.':
                if (*p == '*') { ++p; kind = CPPSymbol(".*"); }
                else if (*p == '.') {
                    ++p;
                    if (*p == '.') { ++p; kind = CPPSymbol("..."); } else kind = CPPSymbol("..");
                } else kind = CPPSymbol(".");
                break;
            case '<':
                if (*p == '<') {
                    ++p;
                    if (*p == '=') { ++p; kind = CPPSymbol("<<="); } else kind = CPPSymbol("<<");
                } else if (*p == '=') { ++p; kind = CPPSymbol("<="); }
                else kind = CPPSymbol("<");
                break;
            case '>':
                // Two closing template brackets that touch, as in "A<B<int>>", come out as the
                // single token ">>", so code matching "<" groups meets one token there, not two.
                if (*p == '=') { ++p; kind = CPPSymbol(">="); }
                else if (*p == '>') {
                    ++p;
                    if (*p == '=') { ++p; kind = CPPSymbol(">>="); } else kind = CPPSymbol(">>");
                } else kind = CPPSymbol(">");
                break;
            case '&':
                if (*p == '&') { ++p; kind = CPPSymbol("&&"); }
                else if (*p == '=') { ++p; kind = CPPSymbol("&="); }
                else kind = CPPSymbol("&");
                break;
            case '|':
                if (*p == '=') { ++p; kind = CPPSymbol("|="); }
                else if (*p == '|') { ++p; kind = CPPSymbol("||"); }
                else kind = CPPSymbol("|");
                break;
            case '+':
                if (*p == '+') { ++p; kind = CPPSymbol("++"); }
                else if (*p == '=') { ++p; kind = CPPSymbol("+="); }
                else kind = CPPSymbol("+");
                break;
            case '?':
                // A "?" standing alone has no symbol of its own: "a ? b : c" gives cppOther and,
                // later, ":".
                if (*p == ':') { ++p; kind = CPPSymbol("?:"); } else kind = cppOther;
                break;
            case '(':
                if (*p == ')') { ++p; kind = CPPSymbol("()"); } else kind = CPPSymbol("(");
                break;
            case '[':
                if (*p == ']') { ++p; kind = CPPSymbol("[]"); } else kind = CPPSymbol("[");
                break;
            case ':':
                if (*p == ':') { ++p; kind = CPPSymbol("::"); } else kind = CPPSymbol(":");
                break;
            case '!':
                if (*p == '=') { ++p; kind = CPPSymbol("!="); } else kind = CPPSymbol("!");
                break;
            case '=':
                if (*p == '=') { ++p; kind = CPPSymbol("=="); } else kind = CPPSymbol("=");
                break;
            case '*':
                if (*p == '=') { ++p; kind = CPPSymbol("*="); } else kind = CPPSymbol("*");
                break;
            case '%':
                if (*p == '=') { ++p; kind = CPPSymbol("%="); } else kind = CPPSymbol("%");
                break;
            case '^':
                if (*p == '=') { ++p; kind = CPPSymbol("^="); } else kind = CPPSymbol("^");
                break;
            case ';': kind = CPPSymbol(";"); break;
            case ',': kind = CPPSymbol(","); break;
            case ')': kind = CPPSymbol(")"); break;
            case ']': kind = CPPSymbol("]"); break;
            case '~': kind = CPPSymbol("~"); break;
            // A backslash is a token of its own and does not swallow the line break behind it.
            case '@':
            case '\\':
            case '`': kind = cppOther; break;
            default: kind = cppUnknown; break;  // "$" and codes 127-255
            }
            break;
        }
        sink.Add(static_cast<int32_t>(s - text), kind);
    }
    // The end entry gives the last real token its end. An empty text yields just this entry, at
    // offset 0.
    sink.Add(static_cast<int32_t>(p - text), tkEnd);
}

// ----------------------------------------------------------- TCPPTFinder

TCPPTFinder::TCPPTFinder()
    : Tokenizer(std::make_unique<TCPPTokenizer>()), FText(reinterpret_cast<const unsigned char*>("")) {
    // Until SetPattern runs, the text is an empty literal and each shift is one, so the fields
    // never hold indeterminate values.
    for (int32_t& shift : FShiftTable) shift = 1;
}

TCPPTFinder::~TCPPTFinder() = default;

// Reaches only the tokenizer. FText and FTextLength keep what the last SetPattern took, so
// SetPattern must follow before the next FindNext.
void TCPPTFinder::SetText(const char* Text, int32_t Length) { Tokenizer->SetText(Text, Length); }

// FText is borrowed from the tokenizer, while the word is copied. A pattern length of zero leaves
// the finder unusable. For a length of 5 the half length is 2 and the default shift 6.
void TCPPTFinder::SetPattern(const std::string& Word) {
    FText = reinterpret_cast<const unsigned char*>(Tokenizer->Text);
    FTextLength = mirvane::source::SearchLimit(*Tokenizer);
    FPattern = Word;
    FPatternLength = mirvane::source::PatternLength(Word, MaxPatternLength);
    FUsable = FPatternLength > 0;
    FHalfLength = FPatternLength / 2;
    FDefaultShift = FPatternLength + 1;
    // The shifts belong to exactly this pattern and length, which FindNext passes along with them;
    // changing one without the others breaks the search.
    mirvane::source::FillShifts(reinterpret_cast<const unsigned char*>(FPattern.data()), FPatternLength, FShiftTable);
    // Stands before the first character, so a match at offset 0 can still be found.
    FPosition = -1;
}

// Continues from FPosition, so repeated calls walk through the text. Without a usable pattern it
// answers -1 and leaves the position alone.
int32_t TCPPTFinder::FindNext() {
    if (!FUsable) return -1;
    return mirvane::source::SearchNext(FText, FTextLength, FPosition,
                                       reinterpret_cast<const unsigned char*>(FPattern.data()), FPatternLength,
                                       FShiftTable, mirvane::source::TSameCode{});
}

// Judged from the current FPosition and the lengths SetPattern stored, without searching ahead.
bool TCPPTFinder::AtEnd() const {
    return mirvane::source::SearchAtEnd(FUsable, FPosition, FTextLength, FPatternLength);
}
