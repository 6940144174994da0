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

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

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
    ~TIList() = default;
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
    // The value at an index in 0..Count-1; the range is the caller's to keep.
    int32_t Items(int32_t Index) const { return FItems.get()[Index]; }
    // Fewer entries than Count cut the list; the block gets exactly N entries.
    void SetCapacity(int32_t N);
    // Grows the block to N entries when N exceeds Capacity (new entries are
    // 0), then sets Count to N.
    void SetCount(int32_t N);
    // Count 0, Capacity 0, block released.
    void Clear();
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
    void Reallocate(int64_t Entries);

    std::unique_ptr<int32_t, FreeBlock> FItems;
    int32_t FCount = 0;
    int32_t FCapacity = 0;   // the documented capacity
    int64_t FAllocated = 0;  // entries in the block, at least FCapacity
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
    std::string TokenText(int32_t I) const;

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

    const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(Text); }
};
