#include "core/source/Tokenizer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "vcl/SysUtils.h"

namespace {
constexpr int32_t kCapacityStep = 1024;
const char kEmptyText[1] = {0};
}  // namespace

// ---------------------------------------------------------------- TIList

void TIList::Reallocate(int64_t Entries) {
    if (Entries == 0) {
        FItems.reset();
        FAllocated = 0;
        return;
    }
    void* p = std::realloc(FItems.get(), static_cast<size_t>(Entries) * sizeof(int32_t));
    if (!p) throw EOutOfMemory("Out of memory");
    (void)FItems.release();
    FItems.reset(static_cast<int32_t*>(p));
    FAllocated = Entries;
}

void TIList::Grow() {
    if (FCapacity > std::numeric_limits<int32_t>::max() - kCapacityStep)
        throw EOutOfMemory("Out of memory");
    const int32_t wanted = FCapacity + kCapacityStep;
    if (wanted > FAllocated)
        Reallocate(std::max<int64_t>(wanted, FAllocated * 2));
    FCapacity = wanted;
}

void TIList::SetCapacity(int32_t N) {
    N = std::max<int32_t>(N, 0);
    if (N < FCount) FCount = N;
    Reallocate(N);
    FCapacity = N;
}

void TIList::SetCount(int32_t N) {
    N = std::max<int32_t>(N, 0);
    if (N > FCapacity) {
        if (N > FAllocated) Reallocate(N);
        FCapacity = N;
    }
    if (N > FCount)
        std::memset(FItems.get() + FCount, 0, static_cast<size_t>(N - FCount) * sizeof(int32_t));
    FCount = N;
}

void TIList::Clear() {
    FCount = 0;
    FCapacity = 0;
    Reallocate(0);
}

int32_t TIList::FindSegment(int32_t Value) const {
    if (FCount == 0) return -1;
    const int32_t* items = FItems.get();
    if (Value < items[0] || Value > items[FCount - 1]) return -1;
    if (Value == items[FCount - 1]) return FCount - 1;
    // Here items[0] <= Value < items[FCount - 1], so a middle whose entry is
    // not above Value always has a successor.
    int32_t low = 0;
    int32_t high = FCount - 1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        if (items[middle] <= Value) {
            low = middle + 1;
            if (items[middle + 1] > Value) return middle;
        } else {
            high = middle - 1;
        }
    }
    return -1;
}

// ------------------------------------------------------------ TTokenizer

TTokenizer::TTokenizer()
    : Starts(std::make_unique<TIList>()), Kinds(std::make_unique<TIList>()), Text(kEmptyText) {}

TTokenizer::~TTokenizer() = default;

void TTokenizer::CommentHook(int32_t, int32_t) {}

void TTokenizer::Tokenize() {}

std::unique_ptr<TTokenizer> TTokenizer::Create() { return std::make_unique<TTokenizer>(); }

void TTokenizer::SetText(const char* AText, int32_t ALength) {
    Text = AText ? AText : kEmptyText;
    TextLength = ALength;
    Index = 0;
    Tokenize();
    Index = 0;
}

std::string TTokenizer::TokenText(int32_t I) const {
    if (I < 0 || I >= LastIndex()) return std::string();
    const int32_t start = Starts->Items(I);
    return std::string(Text + start, static_cast<size_t>(Starts->Items(I + 1) - start));
}

int32_t TTokenizer::Visit(int32_t I) {
    const int32_t last = LastIndex();
    if (last < 0) return tkEnd;  // nothing tokenized yet
    if (I > last) I = last;
    if (I < 0) I = 0;
    const int32_t kind = Kinds->Items(I);
    if (I == LastVisited) return kind;
    if (kind == tkLineBreak || LineKinds.Contains(kind))
        MoveLineOver(I);
    else if (HookKinds.Contains(kind))
        CommentHook(Starts->Items(I) + 1, kind);
    LastVisited = I;
    return kind;
}

void TTokenizer::Next() {
    Forward = true;
    do {
        if (Visit(Index) == tkEnd) return;
        ++Index;
    } while (SkipKinds.Contains(Visit(Index)));
}

void TTokenizer::Prev() {
    Forward = false;
    do {
        if (Index <= 0) return;
        --Index;
    } while (SkipKinds.Contains(Visit(Index)));
}

void TTokenizer::NextOverComments() {
    Forward = true;
    do {
        if (Visit(Index) == tkEnd) return;
        ++Index;
    } while (HookKinds.Contains(Visit(Index)));
}

void TTokenizer::StepForward() {
    Forward = true;
    if (Index < LastIndex()) ++Index;
}

int32_t TTokenizer::LineBreaks(int32_t From, int32_t To) const {
    const unsigned char* p = Bytes();
    int32_t breaks = 0;
    // p[i + 1] is readable: To is at most the NUL's offset.
    for (int32_t i = From; i < To; ++i) {
        if (p[i] == '\n')
            ++breaks;
        else if (p[i] == '\r' && p[i + 1] != '\n')
            ++breaks;
    }
    return breaks;
}

int32_t TTokenizer::TokenLineBreaks(int32_t I) const {
    if (I < 0 || I >= LastIndex()) return 0;
    return LineBreaks(Starts->Items(I), Starts->Items(I + 1));
}

void TTokenizer::MoveLineOver(int32_t I) {
    const int32_t breaks = TokenLineBreaks(I);
    Line += Forward ? breaks : -breaks;
}

int32_t TTokenizer::LineOfPosition(int32_t Position) const {
    const int32_t last = LastIndex();
    if (Position < 0 || last < 0 || Position > Starts->Items(last)) return -1;
    return 1 + LineBreaks(0, Position);
}
