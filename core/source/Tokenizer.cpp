#include "core/source/Tokenizer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/source/PlainLineSteps.h"
#include "vcl/SysUtils.h"

#if defined(__SANITIZE_ADDRESS__)
#define MIRVANE_SPARE_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIRVANE_SPARE_BYPASS 1
#endif
#endif

namespace {
constexpr int32_t kCapacityStep = 1024;
const char kEmptyText[1] = {0};

// The blocks of the lists freed last on this thread, for the next lists to
// take: a parser per file sizes two lists for its text and frees them at its
// end, and a fresh large block each time cost a search of the heap and was
// written in memory that the cache did not hold. A few blocks of moderate
// size are kept, so that an idle thread holds little; under
// AddressSanitizer every block is freed, so that a use after free is caught.
class TSpareBlocks {
public:
    static constexpr int kSlots = 2;
    static constexpr int64_t kMaxEntries = int64_t{1} << 18;  // 1 MB a block
#ifdef MIRVANE_SPARE_BYPASS
    static constexpr bool kBypass = true;
#else
    static constexpr bool kBypass = false;
#endif

    ~TSpareBlocks() {
        for (int32_t* b : FBlock) std::free(b);
        // Lists freed later in the thread's end free their blocks.
        FGone = true;
    }

    // The smallest kept block of at least N entries, or nil; Entries gets
    // its size.
    int32_t* Take(int64_t N, int64_t& Entries) {
        int best = -1;
        if (FGone) return nullptr;
        for (int i = 0; i < kSlots; ++i)
            if (FBlock[i] && FEntries[i] >= N && (best < 0 || FEntries[i] < FEntries[best])) best = i;
        if (best < 0) return nullptr;
        int32_t* b = FBlock[best];
        Entries = FEntries[best];
        FBlock[best] = nullptr;
        FEntries[best] = 0;
        return b;
    }

    // Keeps the block in place of an empty or smaller one, or frees it.
    void Keep(int32_t* Block, int64_t Entries) noexcept {
        if (!kBypass && !FGone && Entries <= kMaxEntries) {
            int slot = 0;
            for (int i = 1; i < kSlots; ++i)
                if (FEntries[i] < FEntries[slot]) slot = i;
            if (FEntries[slot] < Entries) {
                std::free(FBlock[slot]);
                FBlock[slot] = Block;
                FEntries[slot] = Entries;
                return;
            }
        }
        std::free(Block);
    }

private:
    int32_t* FBlock[kSlots] = {};
    int64_t FEntries[kSlots] = {};
    bool FGone = false;
};

thread_local TSpareBlocks Spares;
}  // namespace

// ---------------------------------------------------------------- TIList

TIList::~TIList() { Release(); }

void TIList::Release() noexcept {
    if (FItems) Spares.Keep(FItems.release(), FAllocated);
    FAllocated = 0;
}

bool TIList::Acquire(int64_t N) {
    int64_t entries = 0;
    int32_t* b = Spares.Take(N, entries);
    if (!b) {
        b = static_cast<int32_t*>(std::malloc(static_cast<size_t>(N) * sizeof(int32_t)));
        if (!b) return false;
        entries = N;
    }
    FItems.reset(b);
    FAllocated = entries;
    return true;
}

void TIList::Reallocate(int64_t Entries) {
    if (Entries == 0) {
        Release();
        return;
    }
    if (!FItems) {
        if (!Acquire(Entries)) throw EOutOfMemory("Out of memory");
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

void TIList::AddBlockGrowing(const int32_t* Values, int32_t N) {
    if (N <= 0) return;
    if (FCount > std::numeric_limits<int32_t>::max() - N) throw EOutOfMemory("Out of memory");
    const int64_t count = static_cast<int64_t>(FCount) + N;
    if (count >= FCapacity) {
        // Each Add that finds Count + 1 not below Capacity raises it by one
        // step, so the steps are those that put Count below it again.
        const int64_t wanted = FCapacity + ((count - FCapacity) / kCapacityStep + 1) * kCapacityStep;
        if (wanted > std::numeric_limits<int32_t>::max()) throw EOutOfMemory("Out of memory");
        if (wanted > FAllocated) Reallocate(std::max<int64_t>(wanted, FAllocated * 2));
        FCapacity = static_cast<int32_t>(wanted);
    }
    std::memcpy(FItems.get() + FCount, Values, static_cast<size_t>(N) * sizeof(int32_t));
    FCount = static_cast<int32_t>(count);
}

void TIList::SetCapacity(int32_t N) {
    N = std::max<int32_t>(N, 0);
    if (N < FCount) FCount = N;
    // Exactly N: a kept block may be larger.
    if (!FItems && N > 0) {
        void* p = std::malloc(static_cast<size_t>(N) * sizeof(int32_t));
        if (!p) throw EOutOfMemory("Out of memory");
        FItems.reset(static_cast<int32_t*>(p));
        FAllocated = N;
    } else {
        Reallocate(N);
    }
    FCapacity = N;
}

void TIList::SetCountGrowing(int32_t N) {
    N = std::max<int32_t>(N, 0);
    if (N > FCapacity) {
        if (N > FAllocated) Reallocate(N);
        FCapacity = N;
    }
    if (N > FCount)
        std::memset(FItems.get() + FCount, 0, static_cast<size_t>(N - FCount) * sizeof(int32_t));
    FCount = N;
}

void TIList::Reserve(int64_t N) {
    if (N <= FAllocated || N > std::numeric_limits<int32_t>::max()) return;
    // Only a hint: without the memory the list grows as it fills.
    if (!FItems) {
        (void)Acquire(N);
        return;
    }
    void* p = std::realloc(FItems.get(), static_cast<size_t>(N) * sizeof(int32_t));
    if (!p) return;
    (void)FItems.release();
    FItems.reset(static_cast<int32_t*>(p));
    FAllocated = N;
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
    FKnownToken = -1;
    Tokenize();
    Index = 0;
}

void TTokenizer::VisitSpecial(int32_t I, int32_t Kind) {
    if (Kind == tkLineBreak || LineKinds.Contains(Kind)) {
        MoveLineOver(I);
    } else {
        const int32_t outer = FHooked;
        FHooked = I;
        CommentHook(Starts->Items(I) + 1, Kind);
        FHooked = outer;
    }
    LastVisited = I;
}

int32_t TTokenizer::TokenAt(int32_t Start) const {
    if (FHooked >= 0 && FHooked < LastIndex() && Starts->Items(FHooked) == Start) return FHooked;
    return IndexOfPosition(Start);
}

int32_t TTokenizer::CountBreaks(int32_t From, int32_t To) const {
    const unsigned char* p = Bytes();
    int32_t breaks = 0;
    // A long comment in steps of thirty-two bytes where the processor has
    // them; the rest without branches, which the compiler counts in wide
    // steps too. p[i + 1] is readable: To is at most the NUL's offset.
    if (To - From >= 64)
        if (const mirvane::source::TBreakStepsFn wide = mirvane::source::WideBreakSteps())
            breaks = wide(p, From, To);
    for (int32_t i = From; i < To; ++i)
        breaks += (p[i] == '\n') | ((p[i] == '\r') & (p[i + 1] != '\n'));
    return breaks;
}

int32_t TTokenizer::LineOfPosition(int32_t Position) const {
    const int32_t last = LastIndex();
    if (Position < 0 || last < 0 || Position > Starts->Items(last)) return -1;
    return 1 + LineBreaks(0, Position);
}
