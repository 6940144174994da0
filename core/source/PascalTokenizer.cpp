#include "core/source/PascalTokenizer.h"

#include <cstring>

#include "core/source/TextSearch.h"
#include "vcl/SysUtils.h"

namespace {

using namespace mirvane::source;

static_assert(AllFilled(PascalReservedWords) && AllFilled(PascalDirectiveWords) && AllFilled(PascalSymbols),
              "a word table holds fewer entries than its size");

struct CharTables {
    bool hex[256];         // 0-9, A-F, a-f
    bool stringStop[256];  // what ends a string: quote, CR, LF, NUL
    constexpr CharTables() : hex(), stringStop() {
        for (int c = 0; c < 256; ++c) {
            hex[c] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
            stringStop[c] = c == 0 || c == '\r' || c == '\n' || c == '\'';
        }
    }
};
constexpr CharTables kChars;

// Reserved words and directives in one lookup, letter case folded; the
// longest are "implementation", "initialization" and "resourcestring".
constexpr auto kWords = JoinWords(PascalReservedWords, PascalDirectiveWords);
constexpr TWordLookup<TPascalWord, kWords.size(), 14, true> kKeywords(kWords);

// The lower-case form of each code under the ANSI code page, built once.
const unsigned char* AnsiFoldTable() {
    static const struct Table {
        unsigned char fold[256];
        Table() {
            for (int c = 0; c < 256; ++c) {
                const std::string lower = AnsiLowerCase(std::string(1, static_cast<char>(c)));
                fold[c] = lower.empty() ? static_cast<unsigned char>(c) : static_cast<unsigned char>(lower[0]);
            }
        }
    } table;
    return table.fold;
}

}  // namespace

// ------------------------------------------------------ TPascalTokenizer

TPascalTokenizer::TPascalTokenizer() {
    HookKinds = {pasParenComment, pasBraceComment, pasLineComment};
    SkipKinds = {tkBlanks, tkLineBreak, pasParenComment, pasBraceComment, pasLineComment};
    LineKinds = {pasCompilerDirective};
}

std::unique_ptr<TTokenizer> TPascalTokenizer::Create() { return std::make_unique<TPascalTokenizer>(); }

void TPascalTokenizer::CommentHook(int32_t Position, int32_t Kind) {
    if (Kind == pasParenComment || Kind == pasBraceComment || Kind == pasLineComment)
        MoveLineOver(TokenAt(Position - 1));
}

void TPascalTokenizer::Tokenize() {
    TTokenSink sink(*Starts, *Kinds, TextLength);
    const unsigned char* const text = Bytes();
    const unsigned char* p = text;
    // The NUL, found once: the comment scans search up to it with memchr,
    // which (unlike strchr) never looks at more than the rest of the text.
    const unsigned char* const end = text + std::strlen(reinterpret_cast<const char*>(text));
    const auto find = [end](const unsigned char* q, unsigned char c) {
        const void* hit = std::memchr(q, c, static_cast<size_t>(end - q));
        return hit ? static_cast<const unsigned char*>(hit) : nullptr;
    };

    // Every look-ahead tests the character before it reads the next one, so
    // nothing is read behind the NUL.
    while (*p) {
        const unsigned char* const s = p;
        const unsigned char c = *p++;
        int32_t kind;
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
            p = ScanWordAt<true>(s, end, sum);
            kind = kKeywords.Find(s, static_cast<size_t>(p - s), sum, pasIdentifier);
            break;
        }
        case ccDigit:
            p = ScanDigits(p);
            kind = pasNumber;
            break;
        default:
            switch (c) {
            case '\'':
                // To the closing quote; a line end or the end of the text ends
                // it first and stays outside.
                while (!kChars.stringStop[*p]) ++p;
                if (*p == '\'') ++p;
                kind = pasString;
                break;
            case '{': {
                kind = *p == '$' ? pasCompilerDirective : pasBraceComment;
                const unsigned char* q = find(p, '}');
                p = q ? q + 1 : end;
                break;
            }
            case '(':
                if (*p == '*') {
                    // From behind "(*" to the first "*)", so "(*)" does not close.
                    ++p;
                    for (;;) {
                        const unsigned char* q = find(p, '*');
                        if (!q) { p = end; break; }
                        p = q + 1;
                        if (*p == ')') { ++p; break; }
                    }
                    kind = pasParenComment;
                } else if (*p == '.') {
                    ++p;
                    kind = PascalSymbol("(.");
                } else {
                    kind = PascalSymbol("(");
                }
                break;
            case '.':
                if (*p == ')') { ++p; kind = PascalSymbol(".)"); }
                else if (*p == '.') { ++p; kind = PascalSymbol(".."); }
                else kind = PascalSymbol(".");
                break;
            case '/':
                if (*p == '/') {
                    p = ScanLineComment(p + 1);
                    kind = pasLineComment;
                } else {
                    kind = PascalSymbol("/");
                }
                break;
            case ':':
                if (*p == '=') { ++p; kind = PascalSymbol(":="); } else kind = PascalSymbol(":");
                break;
            case '<':
                if (*p == '=') { ++p; kind = PascalSymbol("<="); }
                else if (*p == '>') { ++p; kind = PascalSymbol("<>"); }
                else kind = PascalSymbol("<");
                break;
            case '>':
                if (*p == '=') { ++p; kind = PascalSymbol(">="); } else kind = PascalSymbol(">");
                break;
            case '#':
                p = ScanDigits(p);
                kind = pasCharCode;
                break;
            case '$':
                while (kChars.hex[*p]) ++p;
                kind = pasHexNumber;
                break;
            case ')': kind = PascalSymbol(")"); break;
            case '*': kind = PascalSymbol("*"); break;
            case '+': kind = PascalSymbol("+"); break;
            case ',': kind = PascalSymbol(","); break;
            case '-': kind = PascalSymbol("-"); break;
            case ';': kind = PascalSymbol(";"); break;
            case '=': kind = PascalSymbol("="); break;
            case '@': kind = PascalSymbol("@"); break;
            case '[': kind = PascalSymbol("["); break;
            case ']': kind = PascalSymbol("]"); break;
            case '^': kind = PascalSymbol("^"); break;
            case '&': kind = PascalSymbol("&"); break;
            case '!':
            case '"':
            case '%':
            case '?':
            case '\\':
            case '`':
            case '~': kind = pasOther; break;
            default: kind = pasUnknown; break;  // "|", "}" and codes 127-255
            }
            break;
        }
        sink.Add(static_cast<int32_t>(s - text), kind);
    }
    sink.Add(static_cast<int32_t>(p - text), tkEnd);
}

// -------------------------------------------------------- TPascalTFinder

TPascalTFinder::TPascalTFinder()
    : Tokenizer(std::make_unique<TPascalTokenizer>()), FText(reinterpret_cast<const unsigned char*>("")) {
    for (int32_t& shift : FShiftTable) shift = 1;
    for (int c = 0; c < 256; ++c) FFoldTable[c] = static_cast<unsigned char>(c);
}

TPascalTFinder::~TPascalTFinder() = default;

void TPascalTFinder::SetText(const char* Text, int32_t Length) { Tokenizer->SetText(Text, Length); }

void TPascalTFinder::SetPattern(const std::string& Word) {
    FText = reinterpret_cast<const unsigned char*>(Tokenizer->Text);
    FTextLength = mirvane::source::SearchLimit(*Tokenizer);
    std::memcpy(FFoldTable, AnsiFoldTable(), sizeof FFoldTable);
    FPattern = Word;
    FPatternLength = mirvane::source::PatternLength(Word, MaxPatternLength);
    FUsable = FPatternLength > 0;
    FHalfLength = FPatternLength / 2;
    FDefaultShift = FPatternLength + 1;
    for (int32_t i = 0; i < FPatternLength; ++i)
        FFolded[i] = FFoldTable[static_cast<unsigned char>(FPattern[static_cast<size_t>(i)])];
    mirvane::source::FillShifts(FFolded, FPatternLength, FShiftTable);
    FPosition = -1;
}

int32_t TPascalTFinder::FindNext() {
    if (!FUsable) return -1;
    return mirvane::source::SearchNext(FText, FTextLength, FPosition, FFolded, FPatternLength, FShiftTable,
                                       mirvane::source::TFoldedCode{FFoldTable});
}

bool TPascalTFinder::AtEnd() const {
    return mirvane::source::SearchAtEnd(FUsable, FPosition, FTextLength, FPatternLength);
}

int32_t TPascalTFinder::FindToken(const std::string& Word) {
    const std::string word = UpperCase(Word);
    SetPattern(word);
    const TPascalTokenizer& t = *Tokenizer;
    while (!AtEnd()) {
        const int32_t at = FindNext();
        if (at < 0) continue;
        const int32_t i = t.IndexOfPosition(at);
        if (i < 0 || i >= t.LastIndex() || t.TokenStart(i) != at) continue;
        if (t.TokenStart(i + 1) - at != FPatternLength) continue;
        // The token's text in upper case (ASCII letters) against the word.
        const unsigned char* token = FText + at;
        int32_t k = 0;
        while (k < FPatternLength) {
            unsigned char ch = token[k];
            if (ch >= 'a' && ch <= 'z') ch = static_cast<unsigned char>(ch - 32);
            if (ch != static_cast<unsigned char>(word[static_cast<size_t>(k)])) break;
            ++k;
        }
        if (k == FPatternLength) return i;
    }
    return -1;
}

int32_t TPascalTFinder::FindTokenLine(const std::string& Word) {
    const int32_t i = FindToken(Word);
    return i < 0 ? -1 : Tokenizer->LineOfToken(i);
}

int32_t TPascalTFinder::FindImplementationToken() { return FindToken("IMPLEMENTATION"); }
