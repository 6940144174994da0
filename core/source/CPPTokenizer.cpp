#include "core/source/CPPTokenizer.h"

#include <cstring>

#include "core/source/TextSearch.h"

namespace {

using namespace mirvane::source;

static_assert(AllFilled(CPPKeywords) && AllFilled(CPPDirectives) && AllFilled(CPPSymbols),
              "a word table holds fewer entries than its size");

// Letters without "_": the words behind "#".
struct LetterTable {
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
    HookKinds = {cppBlockComment, cppLineComment};
    SkipKinds = {tkBlanks, tkLineBreak, cppBlockComment, cppLineComment};
    LineKinds = {cppCharLiteral, cppString};
}

std::unique_ptr<TTokenizer> TCPPTokenizer::Create() { return std::make_unique<TCPPTokenizer>(); }

void TCPPTokenizer::CommentHook(int32_t Position, int32_t Kind) {
    if (Kind == cppBlockComment || Kind == cppLineComment)
        MoveLineOver(TokenAt(Position - 1));
}

void TCPPTokenizer::Tokenize() {
    TTokenSink sink(*Starts, *Kinds, TextLength);
    const unsigned char* const text = Bytes();
    const unsigned char* p = text;
    // The NUL's place, which bounds the word scan's wide reads.
    const unsigned char* const end = text + std::strlen(reinterpret_cast<const char*>(text));

    // Every look-ahead compares the character before it reads the next, so
    // nothing is read behind the NUL.
    while (*p) {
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
            p = ScanWordAt<false>(s, end, sum);
            kind = kKeywords.Find(s, static_cast<size_t>(p - s), sum, cppIdentifier);
            break;
        }
        case ccDigit:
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
                p = q ? reinterpret_cast<const unsigned char*>(q) + 1 : p + std::strlen(reinterpret_cast<const char*>(p));
                kind = c == '"' ? cppString : cppCharLiteral;
                break;
            }
            case '{':
                if (*p == '}') { ++p; kind = 147; } else kind = 146;
                break;
            case '}': kind = 145; break;
            case '#':
                if (*p == '#') {
                    ++p;
                    kind = 144;
                } else if (kLetters.letter[*p]) {
                    uint32_t sum = 0;
                    const unsigned char* w = p;
                    while (kLetters.letter[*p]) sum += *p++;
                    kind = kDirectives.Find(w, static_cast<size_t>(p - w), sum, cppUnknown);
                } else {
                    kind = 165;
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
                    p = ScanLineComment(p + 1);
                    kind = cppLineComment;
                } else if (*p == '=') {
                    ++p;
                    kind = 132;
                } else {
                    kind = 197;
                }
                break;
            case '-':
                if (*p == '-') { ++p; kind = 181; }
                else if (*p == '=') { ++p; kind = 138; }
                else if (*p == '>') {
                    ++p;
                    if (*p == '*') { ++p; kind = 154; } else kind = 193;
                } else kind = 180;
                break;
            case '.':
                if (*p == '*') { ++p; kind = 153; }
                else if (*p == '.') {
                    ++p;
                    if (*p == '.') { ++p; kind = 205; } else kind = 189;
                } else kind = 188;
                break;
            case '<':
                if (*p == '<') {
                    ++p;
                    if (*p == '=') { ++p; kind = 140; } else kind = 195;
                } else if (*p == '=') { ++p; kind = 179; }
                else kind = 178;
                break;
            case '>':
                if (*p == '=') { ++p; kind = 171; }
                else if (*p == '>') {
                    ++p;
                    if (*p == '=') { ++p; kind = 141; } else kind = 196;
                } else kind = 170;
                break;
            case '&':
                if (*p == '&') { ++p; kind = 176; }
                else if (*p == '=') { ++p; kind = 131; }
                else kind = 142;
                break;
            case '|':
                if (*p == '=') { ++p; kind = 134; }
                else if (*p == '|') { ++p; kind = 177; }
                else kind = 174;
                break;
            case '+':
                if (*p == '+') { ++p; kind = 187; }
                else if (*p == '=') { ++p; kind = 139; }
                else kind = 186;
                break;
            case '?':
                if (*p == ':') { ++p; kind = 152; } else kind = cppOther;
                break;
            case '(':
                if (*p == ')') { ++p; kind = 192; } else kind = 191;
                break;
            case '[':
                if (*p == ']') { ++p; kind = 201; } else kind = 200;
                break;
            case ':':
                if (*p == ':') { ++p; kind = 151; } else kind = 150;
                break;
            case '!':
                if (*p == '=') { ++p; kind = 184; } else kind = 183;
                break;
            case '=':
                if (*p == '=') { ++p; kind = 169; } else kind = 135;
                break;
            case '*':
                if (*p == '=') { ++p; kind = 137; } else kind = 202;
                break;
            case '%':
                if (*p == '=') { ++p; kind = 136; } else kind = 182;
                break;
            case '^':
                if (*p == '=') { ++p; kind = 133; } else kind = 173;
                break;
            case ';': kind = 194; break;
            case ',': kind = 149; break;
            case ')': kind = 190; break;
            case ']': kind = 199; break;
            case '~': kind = 207; break;
            case '@':
            case '\\':
            case '`': kind = cppOther; break;
            default: kind = cppUnknown; break;  // "$" and codes 127-255
            }
            break;
        }
        sink.Add(static_cast<int32_t>(s - text), kind);
    }
    sink.Add(static_cast<int32_t>(p - text), tkEnd);
}

// ----------------------------------------------------------- TCPPTFinder

TCPPTFinder::TCPPTFinder()
    : Tokenizer(std::make_unique<TCPPTokenizer>()), FText(reinterpret_cast<const unsigned char*>("")) {
    for (int32_t& shift : FShiftTable) shift = 1;
}

TCPPTFinder::~TCPPTFinder() = default;

void TCPPTFinder::SetText(const char* Text, int32_t Length) { Tokenizer->SetText(Text, Length); }

void TCPPTFinder::SetPattern(const std::string& Word) {
    FText = reinterpret_cast<const unsigned char*>(Tokenizer->Text);
    FTextLength = mirvane::source::SearchLimit(*Tokenizer);
    FPattern = Word;
    FPatternLength = mirvane::source::PatternLength(Word, MaxPatternLength);
    FUsable = FPatternLength > 0;
    FHalfLength = FPatternLength / 2;
    FDefaultShift = FPatternLength + 1;
    mirvane::source::FillShifts(reinterpret_cast<const unsigned char*>(FPattern.data()), FPatternLength, FShiftTable);
    FPosition = -1;
}

int32_t TCPPTFinder::FindNext() {
    if (!FUsable) return -1;
    return mirvane::source::SearchNext(FText, FTextLength, FPosition,
                                       reinterpret_cast<const unsigned char*>(FPattern.data()), FPatternLength,
                                       FShiftTable, mirvane::source::TSameCode{});
}

bool TCPPTFinder::AtEnd() const {
    return mirvane::source::SearchAtEnd(FUsable, FPosition, FTextLength, FPatternLength);
}
