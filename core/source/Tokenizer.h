// The token model shared by every reader of source text: a growable list of
// 32-bit integers and the tokenizer base, which splits one NUL-terminated text
// into tokens (start offset + kind), keeps a cursor over them and counts
// lines as the cursor moves. The language tokenizers derive from TTokenizer.
//
// Line counting. A line break is an LF, or a CR that is not directly followed
// by an LF (so CR LF, LF and CR texts each count one break per line end, and
// LF CR counts two). `LineOfPosition` counts this way, and so does the cursor:
// whenever `Visit` reaches a token that can hold line breaks, `Line` moves by
// exactly the breaks `LineBreaks` counts between the token's start and the
// next token's start, up in a forward move and down in a backward one. A
// CR directly before the end of a token is followed by the next token's first
// character, which decides whether it counts. So:
//   - a line-break token (kind 2) moves `Line` by `TokenLineBreaks`: 1 for
//     CR LF, CR or LF; 2 for LF CR, or 1 when an LF follows right behind it
//     (LF CR LF is the token LF CR, counting 1, then the token LF);
//   - a token of a kind in `LineKinds` (strings, character literals,
//     directives that may span lines) moves `Line` the same way in `Visit`;
//   - the language comment hooks call `MoveLineOver` for the comment token,
//     so a line comment that ends the text without a break moves nothing.
// The result: after the tokens between two cursor positions have been
// visited once each, in order, `Line` at a token that holds no line break
// equals `LineOfToken` of it.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A set of token kinds 0..255 (256 bits). Kinds outside that range are never
// members.
class TKindSet {
public:
    constexpr TKindSet() = default;
    constexpr TKindSet(std::initializer_list<int> kinds) {
        for (int k : kinds) Include(k);
    }
    // The kinds First..Last, both included.
    static constexpr TKindSet Range(int First, int Last) {
        TKindSet s;
        for (int k = First; k <= Last; ++k) s.Include(k);
        return s;
    }

    constexpr bool Contains(int Kind) const {
        return static_cast<unsigned>(Kind) < 256u &&
               ((FBits[static_cast<unsigned>(Kind) >> 6] >> (static_cast<unsigned>(Kind) & 63u)) & 1u) != 0;
    }
    constexpr TKindSet& Include(int Kind) {
        if (static_cast<unsigned>(Kind) < 256u)
            FBits[static_cast<unsigned>(Kind) >> 6] |= uint64_t{1} << (static_cast<unsigned>(Kind) & 63u);
        return *this;
    }
    constexpr TKindSet& Exclude(int Kind) {
        if (static_cast<unsigned>(Kind) < 256u)
            FBits[static_cast<unsigned>(Kind) >> 6] &= ~(uint64_t{1} << (static_cast<unsigned>(Kind) & 63u));
        return *this;
    }
    constexpr bool Empty() const { return (FBits[0] | FBits[1] | FBits[2] | FBits[3]) == 0; }

    // Union, difference and intersection.
    constexpr TKindSet operator+(const TKindSet& o) const {
        TKindSet r;
        for (int i = 0; i < 4; ++i) r.FBits[i] = FBits[i] | o.FBits[i];
        return r;
    }
    constexpr TKindSet operator-(const TKindSet& o) const {
        TKindSet r;
        for (int i = 0; i < 4; ++i) r.FBits[i] = FBits[i] & ~o.FBits[i];
        return r;
    }
    constexpr TKindSet operator*(const TKindSet& o) const {
        TKindSet r;
        for (int i = 0; i < 4; ++i) r.FBits[i] = FBits[i] & o.FBits[i];
        return r;
    }
    constexpr bool operator==(const TKindSet& o) const = default;

private:
    uint64_t FBits[4]{};
};

// A growable array of signed 32-bit integers.
//
// `Count` and `Capacity` read as the documented list gives them: `Add` raises
// `Capacity` by 1024 whenever `Count` + 1 is not below it, so `Count` stays
// below `Capacity` once anything has been added. The block underneath grows
// geometrically (at least doubling), so adding n values copies O(n) entries
// in all; `Capacity` is the number of entries the list promises, the block
// may hold more. `SetCapacity` sizes the block to exactly N.
class TIList {
public:
    TIList() = default;  // Create: Capacity 0, Count 0
    ~TIList();
    TIList(const TIList&) = delete;
    TIList& operator=(const TIList&) = delete;

    int32_t Count() const { return FCount; }
    int32_t Capacity() const { return FCapacity; }

    // Stores Value at Count and answers its index.
    int32_t Add(int32_t Value) {
        if (FCount + 1 >= FCapacity) Grow();
        FItems.get()[FCount] = Value;
        return FCount++;
    }
    // Stores N values at Count; Count and Capacity end as N calls of Add
    // leave them. Inline where they fit below Capacity: a text read on
    // demand adds a few dozen tokens at a time.
    void AddBlock(const int32_t* Values, int32_t N) {
        if (N > 0 && static_cast<int64_t>(FCount) + N < FCapacity) {
            std::memcpy(FItems.get() + FCount, Values, static_cast<size_t>(N) * sizeof(int32_t));
            FCount += N;
            return;
        }
        AddBlockGrowing(Values, N);
    }
    // The value at an index in 0..Count-1; the range is the caller's to keep.
    int32_t Items(int32_t Index) const { return FItems.get()[Index]; }
    // The entries 0..Count-1 in one block (nil before the first add).
    const int32_t* Data() const { return FItems.get(); }
    // Fewer entries than Count cut the list; the block gets exactly N entries.
    void SetCapacity(int32_t N);
    // Grows the block to N entries when N exceeds Capacity (new entries are
    // 0), then sets Count to N.
    void SetCount(int32_t N) {
        if (N >= 0 && N <= FCount) FCount = N;  // a cut: nothing to clear or grow
        else SetCountGrowing(N);
    }
    // Count 0, Capacity 0, block released.
    void Clear();
    // Sizes the block for at least N entries ahead of the adds that will
    // fill them, when the memory is there; Count and Capacity stay.
    void Reserve(int64_t N);
    // For a list sorted in ascending order: -1 when Value lies below the first
    // entry or above the last (or the list is empty); the last index when
    // Value equals the last entry; otherwise the index i with
    // Items(i) <= Value < Items(i+1).
    int32_t FindSegment(int32_t Value) const;

private:
    struct FreeBlock {
        void operator()(int32_t* p) const { std::free(p); }
    };
    void Grow();
    void AddBlockGrowing(const int32_t* Values, int32_t N);
    void SetCountGrowing(int32_t N);
    void Reallocate(int64_t Entries);
    // A block of at least N entries for a list that has none; false when
    // there is no memory.
    bool Acquire(int64_t N);
    // Gives the block up (Count and Capacity are the caller's).
    void Release() noexcept;

    std::unique_ptr<int32_t, FreeBlock> FItems;
    int32_t FCount = 0;
    int32_t FCapacity = 0;   // the documented capacity
    int64_t FAllocated = 0;  // entries in the block, at least FCapacity
};

// Sizes the token lists of a text at once for one token in two bytes
// (sources hold one in five, dense ones one in two), and Extra more, so a
// text seldom grows them: grown by doubling, they were copied again and
// again into fresh memory. The part of a block that stays unused is never
// touched.
inline void ReserveTokensFor(TIList& Starts, TIList& Kinds, int64_t TextLength, int64_t Extra) {
    const int64_t expected = TextLength / 2 + Extra;
    Starts.Reserve(expected);
    Kinds.Reserve(expected);
}

// Takes the tokens of a language tokenizer in a small local block and
// moves them into two lists in bulk: adding to the lists one by one makes
// every store reload the lists' counts. Flushed when full and when done.
class TTokenSink {
public:
    TTokenSink(TIList& AStarts, TIList& AKinds, int64_t TextLength) : FStarts(AStarts), FKinds(AKinds) {
        FStarts.SetCount(0);
        FKinds.SetCount(0);
        ReserveTokensFor(FStarts, FKinds, TextLength, kBlock);
    }
    ~TTokenSink() { Flush(); }
    TTokenSink(const TTokenSink&) = delete;
    TTokenSink& operator=(const TTokenSink&) = delete;

    void Add(int32_t Start, int32_t Kind) {
        FBlockStarts[FCount] = Start;
        FBlockKinds[FCount] = Kind;
        if (++FCount == kBlock) Flush();
    }
    void Flush() {
        FStarts.AddBlock(FBlockStarts, FCount);
        FKinds.AddBlock(FBlockKinds, FCount);
        FCount = 0;
    }

private:
    static constexpr int32_t kBlock = 512;
    TIList& FStarts;
    TIList& FKinds;
    int32_t FCount = 0;
    int32_t FBlockStarts[kBlock];
    int32_t FBlockKinds[kBlock];
};

class TTokenizer;
// A tokenizer class reference: answers a fresh tokenizer of one class
// (TTokenizer::Create, TCPPTokenizer::Create, TPascalTokenizer::Create).
using TTokenizerClass = std::unique_ptr<TTokenizer> (*)();

// Kinds common to every language.
constexpr int32_t tkEnd = 0;        // end of text, at the NUL
constexpr int32_t tkBlanks = 1;     // codes 1-9, 11, 12, 14-32
constexpr int32_t tkLineBreak = 2;  // CR LF, LF CR, CR or LF

class TTokenizer {
public:
    TTokenizer();
    virtual ~TTokenizer();
    TTokenizer(const TTokenizer&) = delete;
    TTokenizer& operator=(const TTokenizer&) = delete;

    // Virtual operations in their slot order. The hook is called by Visit for
    // a token whose kind is in HookKinds, with Position = the token's start
    // + 1; the base does nothing.
    virtual void CommentHook(int32_t Position, int32_t Kind);
    // Fills Starts and Kinds by the rules of the language; the base adds
    // nothing.
    virtual void Tokenize();
    // The class reference of this class (a fresh, empty tokenizer).
    static std::unique_ptr<TTokenizer> Create();

    // Fields, in the documented order.
    std::unique_ptr<TIList> Starts;  // start offset of each token
    std::unique_ptr<TIList> Kinds;   // kind of each token, 0..255
    const char* Text;                // the NUL-terminated text, not owned
    int32_t TextLength = 0;          // as handed to SetText
    int32_t Index = 0;               // the cursor
    int32_t LastVisited = -1;        // token visited last
    bool Forward = true;             // direction of the last move
    int32_t Line = 1;                // line counter of the cursor
    TKindSet HookKinds;              // visiting these calls CommentHook
    TKindSet SkipKinds;              // Next and Prev pass over these
    // Kinds other than line breaks and hooked comments whose tokens may hold
    // line breaks; Visit moves Line over them (see the top of this file).
    TKindSet LineKinds;

    // Stores text and length (a null text reads as empty), tokenizes, puts
    // the cursor on token 0. Line, LastVisited and Forward stay as they are:
    // a tokenizer serves one text.
    void SetText(const char* AText, int32_t ALength);

    int32_t LastIndex() const { return Starts->Count() - 1; }
    int32_t TokenStart(int32_t I) const { return Starts->Items(I); }
    int32_t TokenKind(int32_t I) const { return Kinds->Items(I); }
    // From token I's start up to token I+1's start; empty for the end token
    // and for an index outside the list.
    std::string TokenText(int32_t I) const { return std::string(TokenView(I)); }
    // The same bytes in place in the text.
    std::string_view TokenView(int32_t I) const {
        if (I < 0 || I >= LastIndex()) return {};
        const int32_t start = Starts->Items(I);
        return {Text + start, static_cast<size_t>(Starts->Items(I + 1) - start)};
    }

    // The kind of token I (clamped to 0..LastIndex), with line counting.
    int32_t Visit(int32_t I);
    int32_t CurrentKind() { return Visit(Index); }
    int32_t CurrentStart() const { return TokenStart(Index); }
    std::string CurrentText() const { return TokenText(Index); }

    void Next();
    void Prev();
    void NextOverComments();
    void StepForward();

    void SetIndex(int32_t I) { Index = I; }
    int32_t GetLine() const { return Line; }
    void SetLine(int32_t N) { Line = N; }

    // The 1-based line of an offset, from the text; -1 when Position is
    // negative or beyond the end token's start.
    int32_t LineOfPosition(int32_t Position) const;
    int32_t LineOfToken(int32_t I) const { return LineOfPosition(TokenStart(I)); }
    // The token that holds an offset; the end token for the NUL's offset; -1
    // outside 0..that offset.
    int32_t IndexOfPosition(int32_t Position) const { return Starts->FindSegment(Position); }

    // Line breaks between offsets From and To (To not included), counted as
    // LineOfPosition counts them. Both lie in 0..the end token's start.
    int32_t LineBreaks(int32_t From, int32_t To) const;
    // The line breaks that token I holds; 0 for the end token.
    int32_t TokenLineBreaks(int32_t I) const;

protected:
    // Moves Line over token I's line breaks in the direction of the move;
    // the comment hooks call it (an index of -1 moves nothing).
    void MoveLineOver(int32_t I);
    // The token that holds offset Start, for a comment hook given a token's
    // start + 1: the token being visited is taken without a search.
    int32_t TokenAt(int32_t Start) const;
    // Token I holds Breaks line breaks, counted as LineBreaks counts them by
    // the reader that made it as it read its bytes: a visit then does not
    // count them again (a passed body is most of a unit's text). One token
    // at a time; a new text forgets it.
    void KnowBreaks(int32_t I, int32_t Breaks) {
        FKnownToken = I;
        FKnownBreaks = Breaks;
    }

    const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(Text); }

private:
    // One step forward, then on over tokens of Kinds (to the end at most).
    void ForwardOver(const TKindSet& Kinds);
    // Visit's work for a token that moves Line or is hooked.
    void VisitSpecial(int32_t I, int32_t Kind);
    // LineBreaks over a span longer than a line-break token.
    int32_t CountBreaks(int32_t From, int32_t To) const;

    int32_t FHooked = -1;  // the token whose hook runs
    int32_t FKnownToken = -1;  // see KnowBreaks; -1: none
    int32_t FKnownBreaks = 0;
};

// Visit and the moves are inline: the parsers call them once or more per
// token, and most tokens need no more than the kind and the skip test.

inline int32_t TTokenizer::Visit(int32_t I) {
    const int32_t last = Starts->Count() - 1;
    if (last < 0) return tkEnd;  // nothing tokenized yet
    // One test for an index in range, the common case.
    if (static_cast<uint32_t>(I) > static_cast<uint32_t>(last)) I = I < 0 ? 0 : last;
    const int32_t kind = Kinds->Items(I);
    if (I == LastVisited) return kind;
    if (kind == tkLineBreak || LineKinds.Contains(kind) || HookKinds.Contains(kind))
        VisitSpecial(I, kind);
    else
        LastVisited = I;
    return kind;
}

inline void TTokenizer::ForwardOver(const TKindSet& Kinds) {
    Forward = true;
    do {
        if (Visit(Index) == tkEnd) return;
        ++Index;
    } while (Kinds.Contains(Visit(Index)));
}

inline void TTokenizer::Next() { ForwardOver(SkipKinds); }

inline void TTokenizer::Prev() {
    Forward = false;
    do {
        if (Index <= 0) return;
        --Index;
    } while (SkipKinds.Contains(Visit(Index)));
}

inline void TTokenizer::NextOverComments() { ForwardOver(HookKinds); }

inline void TTokenizer::StepForward() {
    Forward = true;
    if (Index < LastIndex()) ++Index;
}

inline int32_t TTokenizer::LineBreaks(int32_t From, int32_t To) const {
    if (To - From > 2) return CountBreaks(From, To);
    const unsigned char* p = Bytes();
    int32_t breaks = 0;
    // p[i + 1] is readable: To is at most the NUL's offset.
    for (int32_t i = From; i < To; ++i)
        breaks += (p[i] == '\n') | ((p[i] == '\r') & (p[i + 1] != '\n'));
    return breaks;
}

inline int32_t TTokenizer::TokenLineBreaks(int32_t I) const {
    if (I < 0 || I >= LastIndex()) return 0;
    if (I == FKnownToken) return FKnownBreaks;
    return LineBreaks(Starts->Items(I), Starts->Items(I + 1));
}

inline void TTokenizer::MoveLineOver(int32_t I) {
    const int32_t breaks = TokenLineBreaks(I);
    Line += Forward ? breaks : -breaks;
}

// What the language tokenizers share: the character classes, the scans
// that are the same in both languages and the keyword lookup.
namespace mirvane::source {

// The class of a token's first character.
enum : uint8_t {
    ccNul = 0,
    ccBlank,   // codes 1-9, 11, 12, 14-32
    ccBreak,   // CR, LF
    ccLetter,  // A-Z, a-z, _
    ccDigit,
    ccOther,   // decided by the character itself
};

struct TCharClasses {
    uint8_t Class[256];
    bool Word[256];  // letters, digits, "_"
    constexpr TCharClasses() : Class(), Word() {
        for (int c = 0; c < 256; ++c) {
            if (c == 0) Class[c] = ccNul;
            else if (c == '\r' || c == '\n') Class[c] = ccBreak;
            else if (c <= 32) Class[c] = ccBlank;
            else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') Class[c] = ccLetter;
            else if (c >= '0' && c <= '9') Class[c] = ccDigit;
            else Class[c] = ccOther;
            Word[c] = Class[c] == ccLetter || Class[c] == ccDigit;
        }
    }
};
inline constexpr TCharClasses CharClasses;

// Each scan starts behind the token's first character and answers where
// the token ends. A look-ahead tests a character before it reads the next,
// so nothing is read behind the NUL.
inline const unsigned char* ScanBlanks(const unsigned char* p) {
    while (CharClasses.Class[*p] == ccBlank) ++p;
    return p;
}
inline const unsigned char* ScanDigits(const unsigned char* p) {
    while (CharClasses.Class[*p] == ccDigit) ++p;
    return p;
}
// CR LF and LF CR are one token each; First is the CR or LF before p.
inline const unsigned char* ScanLineBreak(const unsigned char* p, unsigned char First) {
    if ((First == '\r' && *p == '\n') || (First == '\n' && *p == '\r')) ++p;
    return p;
}
// A line comment's rest, to and including the first line break: a CR with
// one LF behind it, or an LF alone. End is the NUL's place; sixteen bytes
// before it are looked at in one step.
inline const unsigned char* ScanLineComment(const unsigned char* p, const unsigned char* End) {
#if defined(__SSE2__)
    for (; End - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int breaks = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
        if (breaks != 0) {
            p += __builtin_ctz(static_cast<unsigned>(breaks));
            break;
        }
    }
#else
    (void)End;
#endif
    while (*p && *p != '\r' && *p != '\n') ++p;
    if (*p == '\r') {
        ++p;
        if (*p == '\n') ++p;
    } else if (*p == '\n') {
        ++p;
    }
    return p;
}
// The rest of a word of letters, digits and "_", adding the codes (with
// FoldCase, each code | 0x20, the lower case of a letter) to Sum.
template <bool FoldCase>
inline const unsigned char* ScanWord(const unsigned char* p, uint32_t& Sum) {
    uint32_t sum = Sum;
    while (CharClasses.Word[*p]) sum += FoldCase ? (*p++ | 0x20u) : *p++;
    Sum = sum;
    return p;
}

// A whole word from its first character at S, which is a letter: where it
// ends, and in Sum the sum that ScanWord gives. End is the NUL's place; a
// word that ends within the sixteen bytes from S is measured at once, in
// one vector step, when those bytes lie before the NUL.
template <bool FoldCase>
inline const unsigned char* ScanWordAt(const unsigned char* S, const unsigned char* End, uint32_t& Sum) {
#if defined(__SSE2__)
    if (End - S >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S));
        const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
        // Signed compares: codes from 128 up are negative and match no range.
        const __m128i letter =
            _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(folded, _mm_set1_epi8('z' + 1)));
        const __m128i digit =
            _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
        const __m128i under = _mm_cmpeq_epi8(v, _mm_set1_epi8('_'));
        const unsigned word = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), under)));
        const unsigned stop = ~word & 0xFFFFu;
        if (stop != 0) {
            const int n = __builtin_ctz(stop);
            const __m128i keep = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(n)),
                                                 _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
            const __m128i codes = _mm_and_si128(FoldCase ? folded : v, keep);
            const __m128i sums = _mm_sad_epu8(codes, _mm_setzero_si128());
            Sum = static_cast<uint32_t>(_mm_cvtsi128_si32(sums)) +
                  static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
            return S + n;
        }
    }
#else
    (void)End;
#endif
    uint32_t sum = FoldCase ? (*S | 0x20u) : *S;
    const unsigned char* p = ScanWord<FoldCase>(S + 1, sum);
    Sum = sum;
    return p;
}

// A table of words ({Text, Kind} entries, Text in lower case when FoldCase)
// bucketed by the unsigned sum of their codes: a word is compared only with
// the table words of its own sum, and a word whose sum no table word has is
// decided without any comparison. With FoldCase, sums and comparisons take
// each code | 0x20; digits keep their codes and "_" gets one no table word
// has, so such words simply miss.
template <class Word, size_t N, int MaxLength, bool FoldCase>
class TWordLookup {
public:
    static constexpr uint32_t kMaxSum = MaxLength * 255u;

    explicit constexpr TWordLookup(const std::array<Word, N>& Table) : FQuick(), FFirst(), FEntries(), FBytes() {
        // Counting sort by sum: FFirst[s] .. FFirst[s + 1] are the words of sum s.
        uint16_t count[kMaxSum + 2] = {};
        for (const Word& w : Table) {
            // Compile-time errors: a word the lookup could never match.
            if (w.Text.size() > static_cast<size_t>(MaxLength)) throw "a word longer than MaxLength";
            if (FoldCase)
                for (char c : w.Text)
                    if ((static_cast<unsigned char>(c) | 0x20u) != static_cast<unsigned char>(c))
                        throw "a folded word must be in lower case";
            ++count[Sum(w.Text) + 1];
            FQuick[w.Text.size()][Low5(w.Text.front())] |= uint32_t{1} << Low5(w.Text.back());
        }
        for (uint32_t s = 0; s <= kMaxSum; ++s) FFirst[s + 1] = static_cast<uint16_t>(FFirst[s] + count[s + 1]);
        uint16_t fill[kMaxSum + 1] = {};
        for (const Word& w : Table) {
            const uint32_t s = Sum(w.Text);
            const uint32_t at = FFirst[s] + fill[s]++;
            FEntries[at] = w;
            if constexpr (kWide)
                for (size_t k = 0; k < w.Text.size(); ++k)
                    FBytes[at][k / 8] |= uint64_t{static_cast<unsigned char>(w.Text[k])} << (8 * (k % 8));
        }
    }

    // The kind of the word of Length codes at Text whose sum is Sum, or
    // Default when it is none of the table's. With Room, the sixteen bytes
    // from Text may be read (they lie before the text's end), and a word is
    // compared in two steps of eight bytes.
    int32_t Find(const unsigned char* Text, size_t Length, uint32_t Sum, int32_t Default, bool Room = false) const {
        if (Length == 0 || Length > static_cast<size_t>(MaxLength) || Sum > kMaxSum) return Default;
        // Most words are no table word: their length, first and last code
        // already tell.
        if (((FQuick[Length][Low5(Text[0])] >> Low5(Text[Length - 1])) & 1u) == 0) return Default;
        if constexpr (kWide) {
            if (Room) {
                constexpr uint64_t fold = FoldCase ? 0x2020202020202020u : 0;
                uint64_t low, high;
                std::memcpy(&low, Text, 8);
                std::memcpy(&high, Text + 8, 8);
                low = (low | fold) & (Length >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * Length)) - 1);
                high = Length <= 8 ? 0
                       : (high | fold) & (Length >= 16 ? ~uint64_t{0} : (uint64_t{1} << (8 * (Length - 8))) - 1);
                for (uint32_t i = FFirst[Sum]; i < FFirst[Sum + 1]; ++i)
                    if (FEntries[i].Text.size() == Length && FBytes[i][0] == low && FBytes[i][1] == high)
                        return FEntries[i].Kind;
                return Default;
            }
        }
        for (uint32_t i = FFirst[Sum]; i < FFirst[Sum + 1]; ++i) {
            const Word& w = FEntries[i];
            if (w.Text.size() == Length && Same(w.Text, Text)) return w.Kind;
        }
        return Default;
    }

    static constexpr uint32_t Sum(std::string_view S) {
        uint32_t sum = 0;
        for (char c : S) sum += FoldCase ? (static_cast<unsigned char>(c) | 0x20u) : static_cast<unsigned char>(c);
        return sum;
    }

private:
    // The low five bits of a code: the same for both cases of a letter.
    static constexpr unsigned Low5(unsigned char c) { return c & 31u; }
    static constexpr unsigned Low5(char c) { return static_cast<unsigned char>(c) & 31u; }

    static bool Same(std::string_view W, const unsigned char* Text) {
        if constexpr (!FoldCase) {
            return std::memcmp(W.data(), Text, W.size()) == 0;
        } else {
            for (size_t k = 0; k < W.size(); ++k)
                if (static_cast<unsigned char>(Text[k] | 0x20) != static_cast<unsigned char>(W[k])) return false;
            return true;
        }
    }

    // By length and first code's low bits: a bit for each last code's low
    // bits that some table word of that length and start has.
    // Words of up to sixteen codes, in the order of the bytes in memory.
    static constexpr bool kWide = MaxLength <= 16 && std::endian::native == std::endian::little;

    uint32_t FQuick[MaxLength + 1][32];
    uint16_t FFirst[kMaxSum + 2];
    Word FEntries[N];
    // Each entry's codes as two words of eight bytes, unused bytes 0.
    uint64_t FBytes[N][2];
};

// Every entry of a word table is filled: no empty text, no kind 0.
template <class Word, size_t N>
constexpr bool AllFilled(const std::array<Word, N>& Table) {
    for (const Word& w : Table)
        if (w.Text.empty() || w.Kind == 0) return false;
    return true;
}

// Two word tables as one.
template <class Word, size_t N, size_t M>
constexpr std::array<Word, N + M> JoinWords(const std::array<Word, N>& A, const std::array<Word, M>& B) {
    std::array<Word, N + M> all{};
    for (size_t i = 0; i < N; ++i) all[i] = A[i];
    for (size_t i = 0; i < M; ++i) all[N + i] = B[i];
    return all;
}

}  // namespace mirvane::source
