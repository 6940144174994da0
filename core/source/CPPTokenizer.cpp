#include "core/source/CPPTokenizer.h"

#include <cstring>

namespace {

template <size_t N>
constexpr bool AllFilled(const std::array<TCPPWord, N>& table) {
    for (const TCPPWord& w : table)
        if (w.Text.empty() || w.Kind == 0) return false;
    return true;
}
static_assert(AllFilled(CPPKeywords) && AllFilled(CPPDirectives) && AllFilled(CPPSymbols),
              "a word table holds fewer entries than its size");

// Character classes of the first character and of word runs.
enum : uint8_t {
    ccNul = 0,
    ccBlank,
    ccBreak,
    ccLetter,  // A-Z, a-z, _
    ccDigit,
    ccOther,  // everything else: decided by the character itself
};

struct CharTables {
    uint8_t cls[256];
    bool word[256];    // letters, digits, "_"
    bool letter[256];  // A-Z, a-z (directive words)
    constexpr CharTables() : cls(), word(), letter() {
        for (int c = 0; c < 256; ++c) {
            if (c == 0) cls[c] = ccNul;
            else if (c == '\r' || c == '\n') cls[c] = ccBreak;
            else if (c <= 32) cls[c] = ccBlank;
            else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') cls[c] = ccLetter;
            else if (c >= '0' && c <= '9') cls[c] = ccDigit;
            else cls[c] = ccOther;
            word[c] = cls[c] == ccLetter || cls[c] == ccDigit;
            letter[c] = cls[c] == ccLetter && c != '_';
        }
    }
};
constexpr CharTables kChars;

// A word table bucketed by the unsigned sum of its words' character codes:
// a word is compared only with the table words of its own sum, and a word
// whose sum no table word has is decided without any comparison.
template <size_t N>
class SumLookup {
public:
    static constexpr int kMaxLength = 16;
    static constexpr uint32_t kMaxSum = kMaxLength * 255;

    explicit constexpr SumLookup(const std::array<TCPPWord, N>& table) : FFirst(), FEntries() {
        // Counting sort by sum: FFirst[s] .. FFirst[s + 1] are the words of sum s.
        uint16_t count[kMaxSum + 2] = {};
        for (const TCPPWord& w : table) ++count[Sum(w.Text) + 1];
        for (uint32_t s = 0; s <= kMaxSum; ++s) FFirst[s + 1] = static_cast<uint16_t>(FFirst[s] + count[s + 1]);
        uint16_t fill[kMaxSum + 1] = {};
        for (const TCPPWord& w : table) {
            const uint32_t s = Sum(w.Text);
            FEntries[FFirst[s] + fill[s]++] = w;
        }
    }

    // The kind of the word, or Default when it is none of the table's.
    int32_t Find(const unsigned char* text, size_t length, uint32_t sum, int32_t Default) const {
        if (length > static_cast<size_t>(kMaxLength) || sum > kMaxSum) return Default;
        for (uint32_t i = FFirst[sum]; i < FFirst[sum + 1]; ++i) {
            const TCPPWord& w = FEntries[i];
            if (w.Text.size() == length && std::memcmp(w.Text.data(), text, length) == 0) return w.Kind;
        }
        return Default;
    }

private:
    static constexpr uint32_t Sum(std::string_view s) {
        uint32_t sum = 0;
        for (char c : s) sum += static_cast<unsigned char>(c);
        return sum;
    }

    uint16_t FFirst[kMaxSum + 2];
    TCPPWord FEntries[N];
};

constexpr SumLookup<CPPKeywords.size()> kKeywords(CPPKeywords);
constexpr SumLookup<CPPDirectives.size()> kDirectives(CPPDirectives);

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
        MoveLineOver(IndexOfPosition(Position - 1));
}

void TCPPTokenizer::Tokenize() {
    Starts->SetCount(0);
    Kinds->SetCount(0);
    TIList& starts = *Starts;
    TIList& kinds = *Kinds;
    const unsigned char* const text = Bytes();
    const unsigned char* p = text;

    // Every look-ahead compares the character before it reads the next, so
    // nothing is read behind the NUL.
    while (*p) {
        const unsigned char* const s = p;
        int32_t kind;
        const unsigned char c = *p;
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
            uint32_t sum = c;
            ++p;
            while (kChars.word[*p]) sum += *p++;
            kind = kKeywords.Find(s, static_cast<size_t>(p - s), sum, cppIdentifier);
            break;
        }
        case ccDigit:
            do ++p; while (kChars.cls[*p] == ccDigit);
            kind = cppNumber;
            break;
        default:
            ++p;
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
                } else if (kChars.letter[*p]) {
                    uint32_t sum = 0;
                    const unsigned char* w = p;
                    while (kChars.letter[*p]) sum += *p++;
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
                    // To and including the first line break: a CR with one LF
                    // behind it, or an LF alone.
                    ++p;
                    while (*p && *p != '\r' && *p != '\n') ++p;
                    if (*p == '\r') {
                        ++p;
                        if (*p == '\n') ++p;
                    } else if (*p == '\n') {
                        ++p;
                    }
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
        starts.Add(static_cast<int32_t>(s - text));
        kinds.Add(kind);
    }
    starts.Add(static_cast<int32_t>(p - text));
    kinds.Add(tkEnd);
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
    // Never past the end token: a NUL inside the text ends the search there.
    const int32_t last = Tokenizer->LastIndex();
    const int32_t end = last >= 0 ? Tokenizer->TokenStart(last) : 0;
    FTextLength = Tokenizer->TextLength < 0 ? 0 : (Tokenizer->TextLength < end ? Tokenizer->TextLength : end);

    FPattern = Word;
    FUsable = !Word.empty() && Word.size() <= static_cast<size_t>(MaxPatternLength);
    FPatternLength = FUsable ? static_cast<int32_t>(Word.size()) : 0;
    FHalfLength = FPatternLength / 2;
    FDefaultShift = FPatternLength + 1;
    for (int32_t& shift : FShiftTable) shift = FDefaultShift;
    for (int32_t i = 0; i < FPatternLength; ++i)
        FShiftTable[static_cast<unsigned char>(FPattern[static_cast<size_t>(i)])] = FPatternLength - i;
    FPosition = -1;
}

int32_t TCPPTFinder::FindNext() {
    if (!FUsable) return -1;
    const unsigned char* const pattern = reinterpret_cast<const unsigned char*>(FPattern.data());
    const int32_t last = FPatternLength - 1;
    // 64-bit so that a shift near the largest text cannot wrap.
    int64_t position = static_cast<int64_t>(FPosition) + FPatternLength;
    while (position < FTextLength) {
        const unsigned char* window = FText + position - last;
        int32_t i = last;
        while (i >= 0 && window[i] == pattern[i]) --i;
        if (i < 0) {
            FPosition = static_cast<int32_t>(position);
            return FPosition - last;
        }
        // The character behind the window is at most the one at FTextLength,
        // which is readable (the NUL or a character before it).
        position += FShiftTable[FText[position + 1]];
    }
    FPosition = FTextLength;
    return -1;
}

bool TCPPTFinder::AtEnd() const {
    return !FUsable || FPosition >= FTextLength - 1 || FPatternLength > FTextLength;
}
