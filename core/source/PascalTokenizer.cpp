#include "core/source/PascalTokenizer.h"

#include <cstring>

#include "vcl/SysUtils.h"

namespace {

template <size_t N>
constexpr bool AllFilled(const std::array<TPascalWord, N>& table) {
    for (const TPascalWord& w : table)
        if (w.Text.empty() || w.Kind == 0) return false;
    return true;
}
static_assert(AllFilled(PascalReservedWords) && AllFilled(PascalDirectiveWords) && AllFilled(PascalSymbols),
              "a word table holds fewer entries than its size");

// Character classes of the first character of a token.
enum : uint8_t {
    ccNul = 0,
    ccBlank,   // codes 1-9, 11, 12, 14-32
    ccBreak,   // CR, LF
    ccLetter,  // A-Z, a-z, _
    ccDigit,
    ccOther,   // decided by the character itself
};

struct CharTables {
    uint8_t cls[256];
    bool word[256];        // letters, digits, "_"
    bool hex[256];         // 0-9, A-F, a-f
    bool stringStop[256];  // what ends a string: quote, CR, LF, NUL
    bool lineStop[256];    // what ends a line comment's text: CR, LF, NUL
    constexpr CharTables() : cls(), word(), hex(), stringStop(), lineStop() {
        for (int c = 0; c < 256; ++c) {
            if (c == 0) cls[c] = ccNul;
            else if (c == '\r' || c == '\n') cls[c] = ccBreak;
            else if (c <= 32) cls[c] = ccBlank;
            else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') cls[c] = ccLetter;
            else if (c >= '0' && c <= '9') cls[c] = ccDigit;
            else cls[c] = ccOther;
            word[c] = cls[c] == ccLetter || cls[c] == ccDigit;
            hex[c] = cls[c] == ccDigit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
            lineStop[c] = c == 0 || c == '\r' || c == '\n';
            stringStop[c] = lineStop[c] || c == '\'';
        }
    }
};
constexpr CharTables kChars;

// Reserved words and directives bucketed by the unsigned sum of their
// lower-case character codes: a word is compared only with the table words
// of its own sum, letter case folded. The sum of a word is taken over
// (code | 0x20), which is the lower-case code for a letter; digits keep
// their codes and "_" gets one no table word has, so such words simply miss.
class KeywordLookup {
public:
    static constexpr int kMaxLength = 14;  // "implementation", "initialization", "resourcestring"
    static constexpr uint32_t kMaxSum = kMaxLength * 0x7F;
    static constexpr size_t kWords = PascalReservedWords.size() + PascalDirectiveWords.size();

    constexpr KeywordLookup() : FFirst(), FEntries() {
        // Counting sort by sum: FFirst[s] .. FFirst[s + 1] are the words of sum s.
        uint16_t count[kMaxSum + 2] = {};
        for (const TPascalWord& w : PascalReservedWords) ++count[Sum(w.Text) + 1];
        for (const TPascalWord& w : PascalDirectiveWords) ++count[Sum(w.Text) + 1];
        for (uint32_t s = 0; s <= kMaxSum; ++s) FFirst[s + 1] = static_cast<uint16_t>(FFirst[s] + count[s + 1]);
        uint16_t fill[kMaxSum + 1] = {};
        for (const TPascalWord& w : PascalReservedWords) Place(w, fill);
        for (const TPascalWord& w : PascalDirectiveWords) Place(w, fill);
    }

    // The kind of the word (letter case folded), or pasIdentifier.
    int32_t Find(const unsigned char* text, size_t length, uint32_t sum) const {
        if (length > static_cast<size_t>(kMaxLength) || sum > kMaxSum) return pasIdentifier;
        for (uint32_t i = FFirst[sum]; i < FFirst[sum + 1]; ++i) {
            const TPascalWord& w = FEntries[i];
            if (w.Text.size() != length) continue;
            size_t k = 0;
            while (k < length && static_cast<unsigned char>(text[k] | 0x20) == static_cast<unsigned char>(w.Text[k])) ++k;
            if (k == length) return w.Kind;
        }
        return pasIdentifier;
    }

    static constexpr uint32_t Sum(std::string_view s) {
        uint32_t sum = 0;
        for (char c : s) sum += static_cast<unsigned char>(c) | 0x20u;
        return sum;
    }

private:
    constexpr void Place(const TPascalWord& w, uint16_t* fill) {
        const uint32_t s = Sum(w.Text);
        FEntries[FFirst[s] + fill[s]++] = w;
    }

    uint16_t FFirst[kMaxSum + 2];
    TPascalWord FEntries[kWords];
};

constexpr bool AllLowerLetters() {
    for (const TPascalWord& w : PascalReservedWords)
        for (char c : w.Text)
            if (c < 'a' || c > 'z' || w.Text.size() > static_cast<size_t>(KeywordLookup::kMaxLength)) return false;
    for (const TPascalWord& w : PascalDirectiveWords)
        for (char c : w.Text)
            if (c < 'a' || c > 'z' || w.Text.size() > static_cast<size_t>(KeywordLookup::kMaxLength)) return false;
    return true;
}
static_assert(AllLowerLetters(), "the folded lookup needs lower-case words of at most kMaxLength letters");

constexpr KeywordLookup kKeywords;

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
    if (Kind != pasParenComment && Kind != pasBraceComment && Kind != pasLineComment) return;
    // Visit calls this for the token at the cursor as a rule; any other
    // token is found by its start.
    const int32_t start = Position - 1;
    const int32_t i = (Index >= 0 && Index < LastIndex() && TokenStart(Index) == start) ? Index : IndexOfPosition(start);
    MoveLineOver(i);
}

void TPascalTokenizer::Tokenize() {
    Starts->SetCount(0);
    Kinds->SetCount(0);
    TIList& starts = *Starts;
    TIList& kinds = *Kinds;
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
        const unsigned char c = *p;
        int32_t kind;
        switch (kChars.cls[c]) {
        case ccBlank:
            do ++p; while (kChars.cls[*p] == ccBlank);
            kind = tkBlanks;
            break;
        case ccBreak:
            // CR LF and LF CR are one token each.
            ++p;
            if ((c == '\r' && *p == '\n') || (c == '\n' && *p == '\r')) ++p;
            kind = tkLineBreak;
            break;
        case ccLetter: {
            uint32_t sum = c | 0x20u;
            ++p;
            while (kChars.word[*p]) sum += *p++ | 0x20u;
            kind = kKeywords.Find(s, static_cast<size_t>(p - s), sum);
            break;
        }
        case ccDigit:
            do ++p; while (kChars.cls[*p] == ccDigit);
            kind = pasNumber;
            break;
        default:
            ++p;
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
                    kind = 142;
                } else {
                    kind = 138;
                }
                break;
            case '.':
                if (*p == ')') { ++p; kind = 141; }
                else if (*p == '.') { ++p; kind = 122; }
                else kind = 136;
                break;
            case '/':
                if (*p == '/') {
                    // To and including the line break that ends it: a CR with
                    // one LF behind it, or an LF alone.
                    ++p;
                    while (!kChars.lineStop[*p]) ++p;
                    if (*p == '\r') {
                        ++p;
                        if (*p == '\n') ++p;
                    } else if (*p == '\n') {
                        ++p;
                    }
                    kind = pasLineComment;
                } else {
                    kind = 146;
                }
                break;
            case ':':
                if (*p == '=') { ++p; kind = 116; } else kind = 119;
                break;
            case '<':
                if (*p == '=') { ++p; kind = 130; }
                else if (*p == '>') { ++p; kind = 133; }
                else kind = 129;
                break;
            case '>':
                if (*p == '=') { ++p; kind = 126; } else kind = 125;
                break;
            case '#':
                while (kChars.cls[*p] == ccDigit) ++p;
                kind = pasCharCode;
                break;
            case '$':
                while (kChars.hex[*p]) ++p;
                kind = pasHexNumber;
                break;
            case ')': kind = 137; break;
            case '*': kind = 143; break;
            case '+': kind = 135; break;
            case ',': kind = 120; break;
            case '-': kind = 131; break;
            case ';': kind = 139; break;
            case '=': kind = 123; break;
            case '@': kind = 148; break;
            case '[': kind = 142; break;
            case ']': kind = 141; break;
            case '^': kind = 149; break;
            case '&': kind = 147; break;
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
        starts.Add(static_cast<int32_t>(s - text));
        kinds.Add(kind);
    }
    starts.Add(static_cast<int32_t>(p - text));
    kinds.Add(tkEnd);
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
    // Never past the end token: a NUL inside the text ends the search there.
    const int32_t last = Tokenizer->LastIndex();
    const int32_t end = last >= 0 ? Tokenizer->TokenStart(last) : 0;
    FTextLength = Tokenizer->TextLength < 0 ? 0 : (Tokenizer->TextLength < end ? Tokenizer->TextLength : end);

    std::memcpy(FFoldTable, AnsiFoldTable(), sizeof FFoldTable);
    FPattern = Word;
    // A longer word is no identifier; matching its first 255 characters
    // would report places where it does not stand.
    FUsable = !Word.empty() && Word.size() <= static_cast<size_t>(MaxPatternLength);
    FPatternLength = FUsable ? static_cast<int32_t>(Word.size()) : 0;
    FHalfLength = FPatternLength / 2;
    FDefaultShift = FPatternLength + 1;
    for (int32_t& shift : FShiftTable) shift = FDefaultShift;
    for (int32_t i = 0; i < FPatternLength; ++i) {
        FFolded[i] = FFoldTable[static_cast<unsigned char>(FPattern[static_cast<size_t>(i)])];
        FShiftTable[FFolded[i]] = FPatternLength - i;
    }
    FPosition = -1;
}

int32_t TPascalTFinder::FindNext() {
    if (!FUsable) return -1;
    const int32_t last = FPatternLength - 1;
    // 64-bit so that a shift near the largest text cannot wrap.
    int64_t position = static_cast<int64_t>(FPosition) + FPatternLength;
    while (position < FTextLength) {
        const unsigned char* window = FText + position - last;
        int32_t i = last;
        while (i >= 0 && FFoldTable[window[i]] == FFolded[i]) --i;
        if (i < 0) {
            FPosition = static_cast<int32_t>(position);
            return FPosition - last;
        }
        // The character behind the window is at most the one at FTextLength,
        // which is readable (the NUL or a character before it).
        position += FShiftTable[FFoldTable[FText[position + 1]]];
    }
    FPosition = FTextLength;
    return -1;
}

bool TPascalTFinder::AtEnd() const {
    return !FUsable || FPosition >= FTextLength - 1 || FPatternLength > FTextLength;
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
