#include "core/source/PascalTokenizer.h"

#include <algorithm>
#include <atomic>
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

// The scans that the tokenizer and the pass over statements share. Each
// starts behind what opened the token; End is the NUL's place. The comment
// scans search up to it with memchr, which (unlike strchr) never looks at
// more than the rest of the text.
inline const unsigned char* ScanUpTo(const unsigned char* p, const unsigned char* end, unsigned char c) {
    const void* hit = std::memchr(p, c, static_cast<size_t>(end - p));
    return hit ? static_cast<const unsigned char*>(hit) + 1 : end;
}
// Behind "(*": to and including the first "*)", so "(*)" does not close.
inline const unsigned char* ScanParenComment(const unsigned char* p, const unsigned char* end) {
    for (;;) {
        p = ScanUpTo(p, end, '*');
        if (p == end) return p;
        if (*p == ')') return p + 1;
    }
}
// Behind the quote: to the closing quote; a line end or the end of the text
// ends it first and stays outside.
inline const unsigned char* ScanString(const unsigned char* p) {
    while (!kChars.stringStop[*p]) ++p;
    return *p == '\'' ? p + 1 : p;
}
// A word from its first letter at S: where it ends, its kind in Kind.
inline const unsigned char* ScanPascalWord(const unsigned char* s, const unsigned char* end, int32_t& kind) {
    uint32_t sum;
    const unsigned char* p = ScanWordAt<true>(s, end, sum);
    kind = kKeywords.Find(s, static_cast<size_t>(p - s), sum, pasIdentifier, end - s >= 16);
    return p;
}

// One token from its first character at S, which is not the NUL: where it
// ends, and its kind in Kind. End is the NUL's place. Every look-ahead tests
// the character before it reads the next one, so nothing is read behind
// the NUL.
[[gnu::always_inline]] inline const unsigned char* LexToken(const unsigned char* s, const unsigned char* end,
                                                           int32_t& kind) {
    const unsigned char* p = s;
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
    case ccLetter:
        p = ScanPascalWord(s, end, kind);
        break;
    case ccDigit:
        p = ScanDigits(p);
        kind = pasNumber;
        break;
    default:
        switch (c) {
        case '\'':
            p = ScanString(p);
            kind = pasString;
            break;
        case '{':
            kind = *p == '$' ? pasCompilerDirective : pasBraceComment;
            p = ScanUpTo(p, end, '}');
            break;
        case '(':
            if (*p == '*') {
                p = ScanParenComment(p + 1, end);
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
                p = ScanLineComment(p + 1, end);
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
    return p;
}

#if defined(__SSE2__)
// The line breaks among sixteen bytes V, as LineBreaks counts them: 0xFF in
// each lane that holds an LF, or a CR whose next byte (that lane of Next,
// the bytes one further on) is no LF.
inline __m128i BreakLanes(__m128i V, __m128i Next) {
    const __m128i lf = _mm_set1_epi8('\n');
    return _mm_or_si128(_mm_cmpeq_epi8(V, lf),
                        _mm_andnot_si128(_mm_cmpeq_epi8(Next, lf), _mm_cmpeq_epi8(V, _mm_set1_epi8('\r'))));
}
// Adds the counts in Lanes (BreakLanes subtracted, at most 255 times) to
// Sum and clears them.
inline void AddLanes(__m128i& Lanes, int32_t& Sum) {
    const __m128i sums = _mm_sad_epu8(Lanes, _mm_setzero_si128());
    Sum += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
    Lanes = _mm_setzero_si128();
}

// The pass over statements spends most of its time on lines where it only
// counts line breaks: no comment, directive, stop word or "=" that may
// start a declaration begins in them. From P, the start of a line (a token
// boundary behind a line break, with no "=" waiting for its next token),
// Pass finds such lines sixteen bytes at a time and answers where reading
// token by token must go on. That is the first byte that may matter when
// only blanks lie between, or when the last token before it is neither a
// word nor "=" (NoWord is set then: no word waits for an "="); else the
// start of the line that holds that token, whose reading again sets the
// last word as the lines passed would have. Breaks gets the breaks passed,
// counted as LineBreaks counts them (CountIn, over a stretch before the
// NUL).
//
// A byte that may matter: "{", "(*" and "//" (a comment leaves the last
// word as it was, and the first two may span lines); an "=" behind none of
// ":", "<" and ">" (with a symbol before it, never a word) whose next byte,
// or the one behind a blank there, may start a declaration word (a blank,
// break, NUL or comment, or such a word's first letter); the first two
// letters of a stop word with its last one where that word would end; and
// the last thirty-two bytes before End, the NUL's place. A string needs
// no look: it ends on its line and is a token like any other. P - 1 is
// readable.
class TLinePasser {
public:
    explicit TLinePasser(const TPlainLineKeys& f) : FKeys(f), FWide(WidePlainSteps()), FCount(f.Count), FLeads(f.Leads) {
        for (int i = 0; i < FCount; ++i) {
            FLength[i] = f.Length[i];
            FFirst[i] = _mm_set1_epi8(static_cast<char>(f.First[i]));
            FSecond[i] = _mm_set1_epi8(static_cast<char>(f.Second[i]));
            FLast[i] = _mm_set1_epi8(static_cast<char>(f.Last[i]));
        }
        for (int i = 0; i < FLeads; ++i) FLead[i] = _mm_set1_epi8(static_cast<char>(f.Lead[i]));
    }

    template <class CountFn>
    const unsigned char* Pass(const unsigned char* p, const unsigned char* end, CountFn countIn, int32_t& Breaks,
                              bool& NoWord) const {
        const unsigned char* const from = p;
        // Breaks of whole steps, a byte's count in each lane (at most 255
        // steps between two sums).
        __m128i lanes = _mm_setzero_si128();
        int32_t counted = 0;
        int steps = 0;
        // Wide steps up to the one where something may matter, then these.
        if (FWide) p = FWide(p, end, FKeys, counted);
        const unsigned char* q = p;  // the first byte that may matter
        bool found = false;          // q is such a byte, not the tail
        while (end - p >= 32) {
            const __m128i v = Load(p);
            const __m128i next = Load(p + 1);
            const __m128i before = Load(p - 1);
            __m128i matter = Eq(v, '{');
            const __m128i symbol = _mm_or_si128(Eq(before, ':'), _mm_or_si128(Eq(before, '<'), Eq(before, '>')));
            if (const __m128i equal = _mm_andnot_si128(symbol, Eq(v, '=')); _mm_movemask_epi8(equal)) {
                const __m128i blank = Eq(next, ' ');
                const __m128i led =
                    _mm_or_si128(_mm_andnot_si128(blank, MayLead(next)), _mm_and_si128(blank, MayLead(Load(p + 2))));
                matter = _mm_or_si128(matter, _mm_and_si128(equal, led));
            }
            matter = _mm_or_si128(matter, _mm_and_si128(Eq(v, '('), Eq(next, '*')));
            matter = _mm_or_si128(matter, _mm_and_si128(Eq(v, '/'), Eq(next, '/')));
            const __m128i folded = Fold(v);
            const __m128i nextFolded = Fold(next);
            for (int i = 0; i < FCount; ++i) {
                const __m128i last = Fold(Load(p + FLength[i] - 1));
                matter = _mm_or_si128(matter, _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(folded, FFirst[i]),
                                                                           _mm_cmpeq_epi8(nextFolded, FSecond[i])),
                                                             _mm_cmpeq_epi8(last, FLast[i])));
            }
            if (const int bits = _mm_movemask_epi8(matter)) {
                q = p + __builtin_ctz(static_cast<unsigned>(bits));
                found = true;
                break;
            }
            lanes = _mm_sub_epi8(lanes, BreakLanes(v, next));
            if (++steps == 255) {
                AddLanes(lanes, counted);
                steps = 0;
            }
            p += 16;
            q = p;
        }
        if (q == from) return from;
        // Back from q over blanks and breaks to the last token's byte e;
        // mostly it lies in q's step or the one before (bit i: base[i]).
        const bool whole = p - from >= 16;  // the step before p lies behind from
        const unsigned char* const base = p - 16;
        uint32_t token = 0;
        uint32_t lineEnd = 0;
        uint32_t quote = 0;
        const auto classify = [&](const unsigned char* at, int shift) {
            const __m128i v = Load(at);
            const __m128i above = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(33)), v);  // no blank, break or NUL
            token |= static_cast<uint32_t>(_mm_movemask_epi8(above)) << shift;
            lineEnd |= static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(Eq(v, '\n'), Eq(v, '\r')))) << shift;
            quote |= static_cast<uint32_t>(_mm_movemask_epi8(Eq(v, '\''))) << shift;
        };
        classify(p, 16);
        if (whole) classify(base, 0);
        const uint32_t beforeQ = (uint32_t{1} << (16 + (q - p))) - 1;
        const uint32_t tokens = token & beforeQ;
        const unsigned char* e = nullptr;  // none: only blanks and breaks since from
        if (tokens) {
            e = base + (31 - __builtin_clz(tokens));
        } else if (whole) {
            const unsigned char* at = base;
            while (at > from && CharClasses.Class[at[-1]] <= ccBreak) --at;
            if (at > from) e = at - 1;
        }
        // Whether q starts a token: no letter (a stop word's may lie inside
        // a word) and no quote before it on its line (a string hides what
        // looks like a comment or "=").
        const auto startsToken = [&] {
            if (!found || CharClasses.Class[*q] == ccLetter) return false;
            if (const uint32_t ends = lineEnd & beforeQ) {
                const int last = 31 - __builtin_clz(ends);
                return (quote & beforeQ & ~((uint32_t{2} << last) - 1)) == 0;
            }
            return !whole && (quote & beforeQ) == 0;
        };
        const unsigned char* r = q;
        if (!e) {
            // Only blanks and breaks since from: reading goes on at q.
        } else if (!CharClasses.Word[*e] && *e != '=' && startsToken()) {
            // Behind a token that is neither a word nor an "=" that may wait
            // for one: no word waits for an "=".
            NoWord = true;
        } else if (const uint32_t ends = e >= base ? lineEnd & ((uint32_t{1} << (e - base)) - 1) : 0) {
            // e's line is read again.
            r = base + (32 - __builtin_clz(ends));
        } else {
            r = e;
            while (r > from && CharClasses.Class[r[-1]] != ccBreak) --r;
        }
        if (r == from) return from;
        AddLanes(lanes, counted);
        // The steps counted up to p; the bytes between p and r make up.
        Breaks += counted + (r >= p ? countIn(p, r) : -countIn(r, p));
        return r;
    }

private:
    static __m128i Load(const unsigned char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
    static __m128i Eq(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }
    static __m128i Fold(__m128i v) { return _mm_or_si128(v, _mm_set1_epi8(0x20)); }
    // Where v may start a declaration word, or the blanks or comments
    // before one. An "=" that is not looked at is read again only as the
    // first token of a line, with the last word of an earlier line unknown;
    // the token behind it must then be one that no declaration starts with.
    __m128i MayLead(__m128i v) const {
        if (FLeads < 0) return _mm_set1_epi8(-1);
        __m128i may = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(' ')), v);  // up to 32
        may = _mm_or_si128(may, _mm_or_si128(Eq(v, '{'), _mm_or_si128(Eq(v, '('), Eq(v, '/'))));
        const __m128i folded = Fold(v);
        for (int i = 0; i < FLeads; ++i) may = _mm_or_si128(may, _mm_cmpeq_epi8(folded, FLead[i]));
        return may;
    }

    static constexpr int kMax = TPlainLineKeys::kMax;
    static constexpr int kMaxLeads = TPlainLineKeys::kMaxLeads;
    const TPlainLineKeys& FKeys;
    const TPlainStepsFn FWide;
    int FCount;
    int FLeads;
    int FLength[kMax] = {};
    __m128i FFirst[kMax] = {};
    __m128i FSecond[kMax] = {};
    __m128i FLast[kMax] = {};
    __m128i FLead[kMaxLeads] = {};
};
#endif

std::atomic<bool> gWideSteps{true};

// Whether the AVX2 steps may run: the processor has them and no test has
// turned them off.
bool WideStepsOn() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool kAvx2 = __builtin_cpu_supports("avx2");
    return kAvx2 && gWideSteps.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

}  // namespace

namespace mirvane::source {

TPlainStepsFn WidePlainSteps() { return WideStepsOn() ? &PassPlainStepsAvx2 : nullptr; }

TBreakStepsFn WideBreakSteps() { return WideStepsOn() ? &CountBreakStepsAvx2 : nullptr; }

void UseWidePlainSteps(bool Use) { gWideSteps.store(Use, std::memory_order_relaxed); }

}  // namespace mirvane::source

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
    const unsigned char* const text = Bytes();
    // The NUL, found once.
    const unsigned char* const end = text + std::strlen(reinterpret_cast<const char*>(text));
    FEnd = static_cast<int32_t>(end - text);
    if (Lazy) {
        Starts->SetCount(0);
        Kinds->SetCount(0);
        // Read on demand, a unit's tokens are fewer: its statements pass as
        // one token each and its implementation part is seldom read. The
        // interface parts of the Free Pascal sources hold one token in seven
        // characters, their data tables one in two or three; sized for one
        // in eight, the lists of most units fit the blocks that the lists
        // freed before them, and a list that needs more doubles.
        ReserveTokensFor(*Starts, *Kinds, TextLength / 4, kStretch + 1);
        FReadTo = 0;
        Read(kStretch);
        return;
    }
    FReadTo = -1;
    TTokenSink sink(*Starts, *Kinds, TextLength);
    const unsigned char* p = text;
    while (*p) {
        const unsigned char* const s = p;
        int32_t kind;
        p = LexToken(s, end, kind);
        sink.Add(static_cast<int32_t>(s - text), kind);
    }
    sink.Add(static_cast<int32_t>(p - text), tkEnd);
}

void TPascalTokenizer::Read(int32_t MaxTokens) {
    const unsigned char* const text = Bytes();
    const unsigned char* const end = text + FEnd;
    DropProvisionalEnd();
    int32_t starts[kStretch + 1];
    int32_t kinds[kStretch + 1];
    int32_t n = 0;
    const unsigned char* p = text + FReadTo;
    while (*p && n < MaxTokens) {
        const unsigned char* const s = p;
        p = LexToken(s, end, kinds[n]);
        starts[n++] = static_cast<int32_t>(s - text);
    }
    starts[n] = static_cast<int32_t>(p - text);
    kinds[n++] = tkEnd;
    FReadTo = *p ? starts[n - 1] : -1;
    Starts->AddBlock(starts, n);
    Kinds->AddBlock(kinds, n);
}

void TPascalTokenizer::DropProvisionalEnd() {
    const int32_t count = Starts->Count();
    if (count > 0) {
        Starts->SetCount(count - 1);
        Kinds->SetCount(count - 1);
    }
}

void TPascalTokenizer::More() {
    if (Partial()) Read(kStretch);
}

void TPascalTokenizer::Finish() {
    while (Partial()) Read(kStretch);
}

void TPascalTokenizer::PassStatements(const TKindSet& StopWords, const TKindSet& DeclarationWords) {
    if (!Partial()) return;
    constexpr int32_t kEquals = PascalSymbol("=");
    constexpr int32_t kAny = -1;  // a token whose kind does not matter here
    const unsigned char* const text = Bytes();
    const unsigned char* const end = text + FEnd;
    const unsigned char* const from = text + FReadTo;
    const unsigned char* p = from;
    // The last token not passed over was this word, no reserved word when
    // its kind is known; or, with afterEquals, "=" followed it. A word's kind
    // is looked up only where it matters: most words are neither followed
    // by "=" nor as long as a word that stops.
    const unsigned char* word = nullptr;
    size_t wordLength = 0;  // 0: known to be no reserved word
    uint32_t wordSum = 0;
    bool afterEquals = false;
    // The line breaks passed, as LineBreaks counts them, and those before
    // word: the passed token's count, so that no visit counts them again.
    int32_t breaks = 0;
    int32_t wordBreaks = 0;
    const auto breaksIn = [this, text](const unsigned char* from, const unsigned char* to) {
        return LineBreaks(static_cast<int32_t>(from - text), static_cast<int32_t>(to - text));
    };
    if (!(StopWords == FStopWords) || !(DeclarationWords == FDeclarationWords)) {
        FStopWords = StopWords;
        FDeclarationWords = DeclarationWords;
        FStopLengths = 0;
        TPlainLineKeys& plain = FPlainLines;
        plain = TPlainLineKeys{};
        // A word that is no reserved word stops only when looked up.
        plain.Count = StopWords.Contains(pasIdentifier) ? -1 : 0;
        plain.Leads = DeclarationWords.Contains(pasIdentifier) || DeclarationWords.Contains(kEquals) ? -1 : 0;
        for (const TPascalWord& w : kWords) {
            if (DeclarationWords.Contains(w.Kind) && plain.Leads >= 0) {
                const auto lead = static_cast<uint8_t>(w.Text.front());
                if (std::find(plain.Lead, plain.Lead + plain.Leads, lead) == plain.Lead + plain.Leads) {
                    if (plain.Leads == TPlainLineKeys::kMaxLeads) plain.Leads = -1;
                    else plain.Lead[plain.Leads++] = lead;
                }
            }
            if (!StopWords.Contains(w.Kind)) continue;
            FStopLengths |= uint32_t{1} << w.Text.size();
            if (plain.Count < 0) continue;
            if (plain.Count == TPlainLineKeys::kMax || w.Text.size() < 2 || w.Text.size() > TPlainLineKeys::kMaxLength) {
                plain.Count = -1;
                continue;
            }
            plain.Length[plain.Count] = static_cast<uint8_t>(w.Text.size());
            plain.First[plain.Count] = static_cast<uint8_t>(w.Text[0]);
            plain.Second[plain.Count] = static_cast<uint8_t>(w.Text[1]);
            plain.Last[plain.Count] = static_cast<uint8_t>(w.Text.back());
            ++plain.Count;
        }
    }
#if defined(__SSE2__)
    const bool passLines = FPlainLines.Count >= 0;
    const TLinePasser passer(FPlainLines);
    // Where one line after another holds what matters, a look ahead finds
    // nothing to pass: after each such look, the next waits one line more,
    // up to eight.
    int wait = 0;
    int misses = 0;
#endif
    const uint32_t stopLengths = FStopLengths;
    const unsigned char* stop;
    // Only what starts a token matters here: where comments, strings and
    // words begin and end, "=" on its own, directives and the words that
    // stop. The symbols of two characters are read whole where the second
    // could start something else (":=", "<=", ">=", "(*", "//").
    for (;;) {
        const unsigned char* const s = p;
        const unsigned char c = *p++;
        int32_t kind = kAny;
        switch (CharClasses.Class[c]) {
        case ccNul:
            --p;
            kind = tkEnd;
            break;
        case ccBlank:
            p = ScanBlanks(p);
            continue;
        case ccBreak:
            p = ScanLineBreak(p, c);
            // A CR counts once, alone or before its LF; an LF with a CR
            // behind it counts that CR too unless an LF follows.
            breaks += 1 + (c == '\n' && p - s == 2 && *p != '\n');
#if defined(__SSE2__)
            if (passLines && !afterEquals && --wait < 0) {
                const unsigned char* const line = p;
                bool noWord = false;
                p = passer.Pass(p, end, breaksIn, breaks, noWord);
                if (noWord) word = nullptr;
                if (p != line) {
                    misses = 0;
                } else {
                    misses = std::min(misses + 1, 3);
                    wait = (1 << misses) - 1;
                }
            }
#endif
            continue;
        case ccLetter: {
            uint32_t sum;
            p = ScanWordAt<true>(s, end, sum);
            const size_t length = static_cast<size_t>(p - s);
            if (afterEquals || (length < 32 && ((stopLengths >> length) & 1u))) {
                kind = kKeywords.Find(s, length, sum, pasIdentifier, end - s >= 16);
                break;
            }
            // A word of no stopping length: its kind waits for a "=".
            word = s;
            wordLength = length;
            wordSum = sum;
            wordBreaks = breaks;
            continue;
        }
        case ccDigit:
            p = ScanDigits(p);
            break;
        default:
            switch (c) {
            case '\'':
                p = ScanString(p);
                break;
            case '{':
                if (*p == '$') kind = pasCompilerDirective;
                p = ScanUpTo(p, end, '}');
                if (kind != kAny) break;  // a stop: its breaks are not passed
                breaks += breaksIn(s, p);
                continue;
            case '(':
                if (*p == '*') {
                    p = ScanParenComment(p + 1, end);
                    breaks += breaksIn(s, p);
                    continue;
                }
                break;
            case '/':
                if (*p == '/') {
                    p = ScanLineComment(p + 1, end);
                    // Only its last two bytes can be a line break.
                    breaks += breaksIn(p - s > 2 ? p - 2 : s, p);
                    continue;
                }
                break;
            case '=':
                kind = kEquals;
                break;
            case ':':
            case '>':
                if (*p == '=') ++p;
                break;
            case '<':
                if (*p == '=' || *p == '>') ++p;
                break;
            case '#':
                p = ScanDigits(p);
                break;
            case '$':
                while (kChars.hex[*p]) ++p;
                break;
            default:
                break;
            }
            break;
        }
        // A token that is no comment, blank or line break.
        if (afterEquals) {
            // "Name = X": the declaration reader takes X and gives it back
            // when it starts no declaration; the pass goes on behind it.
            if (kind == tkEnd || DeclarationWords.Contains(kind)) {
                stop = word;
                breaks = wordBreaks;
                break;
            }
            // Passed here, a directive's breaks are the pass's too.
            if (kind == pasCompilerDirective) breaks += breaksIn(s, p);
            afterEquals = false;
            word = nullptr;
            continue;
        }
        if (kind == tkEnd || kind == pasCompilerDirective || StopWords.Contains(kind)) {
            stop = s;
            break;
        }
        if (kind == kEquals && word &&
            (wordLength == 0 ||
             PascalIdentifierKinds.Contains(kKeywords.Find(word, wordLength, wordSum, pasIdentifier, end - word >= 16)))) {
            afterEquals = true;
            continue;
        }
        word = nullptr;
        if (PascalIdentifierKinds.Contains(kind)) {
            word = s;
            wordLength = 0;
            wordBreaks = breaks;
        }
    }
    if (stop > from) {
        DropProvisionalEnd();
        Starts->Add(FReadTo);
        Kinds->Add(pasBraceComment);
        KnowBreaks(Starts->Count() - 1, breaks);
        FReadTo = static_cast<int32_t>(stop - text);
        // Read puts the provisional end back before it reads on.
        Starts->Add(FReadTo);
        Kinds->Add(tkEnd);
    }
    Read(kStretch);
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
