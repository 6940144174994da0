#include "core/model/ObjectPool.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define MIRVANE_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIRVANE_POOL_BYPASS 1
#endif
#endif

namespace mirvane::model {

namespace {
// Slabs are carved from regions mapped this size at a time.
constexpr std::size_t kRegionBytes = 64 * SlabPool::kSlabBytes;
constexpr std::size_t kClassCount = SlabPool::kMaxObject / SlabPool::kGranule;
}  // namespace

// The header at the start of every slab; the cells follow it. A cell's slab
// is found by rounding its address down to the slab size.
struct SlabPool::Slab {
    SizeClass* Owner;
    Slab* Prev;      // in the owner's list of slabs with room
    Slab* Next;
    void* Free;      // cells given back, linked through their first word
    uint32_t Live;   // cells in use
    uint32_t Fresh;  // offset of the first cell never handed out
    bool HasRoom;    // in the owner's list
};

namespace {
// Where the cells of a slab begin, behind its header.
constexpr uint32_t kFirstCell = 48;
}  // namespace

struct SlabPool::SizeClass {
    std::mutex Mutex;
    uint32_t CellSize = 0;
    Slab* Rooms = nullptr;  // slabs with a free cell, empty ones included
    uint32_t Empty = 0;     // empty slabs kept in Rooms (at most one)
    bool Bulk = false;      // has had a slab: the next ones are populated

    void Unlink(Slab* s) {
        if (s->Prev) s->Prev->Next = s->Next;
        else Rooms = s->Next;
        if (s->Next) s->Next->Prev = s->Prev;
        s->Prev = s->Next = nullptr;
        s->HasRoom = false;
    }

    void LinkFront(Slab* s) {
        s->Prev = nullptr;
        s->Next = Rooms;
        if (Rooms) Rooms->Prev = s;
        Rooms = s;
        s->HasRoom = true;
    }
};

// The slabs of all size classes.
struct SlabPool::Store {
    std::mutex Mutex;
    std::vector<char*> Regions;
    char* Next = nullptr;  // the part of the newest region not yet carved
    char* End = nullptr;
    std::vector<Slab*> Unused;  // handed back, their pages given up (lazily)
    std::size_t Carved = 0;

    // Populate: map the pages of a new slab in one call rather than one
    // fault each as its cells are first written (loading a large model
    // spent a fifth of its time in those faults). Asked for size classes
    // in bulk use only, so that a few objects of a size do not hold a whole
    // slab's pages.
    Slab* Take(bool Populate) {
        Slab* s;
        {
            std::lock_guard<std::mutex> guard(Mutex);
            if (!Unused.empty()) {
                s = Unused.back();
                Unused.pop_back();
                return s;
            }
            if (Next == End) MapRegion();
            s = reinterpret_cast<Slab*>(Next);
            Next += kSlabBytes;
            ++Carved;
        }
#ifdef MADV_POPULATE_WRITE
        // Only a hint: kernels before 5.14 refuse it and the pages fault in.
        if (Populate) madvise(s, kSlabBytes, MADV_POPULATE_WRITE);
#else
        (void)Populate;
#endif
        return s;
    }

    void Give(Slab* s) noexcept {
        // The pages go back to the system when it needs them; the address
        // range stays ours. Until then a slab taken again is written without
        // a page fault per page: a model freed and loaded again (a project
        // reopened, the external classes re-read) would spend a third of
        // the load faulting pages in. Kernels without lazy freeing drop the
        // pages at once.
        if (madvise(s, kSlabBytes, MADV_FREE) != 0) madvise(s, kSlabBytes, MADV_DONTNEED);
        std::lock_guard<std::mutex> guard(Mutex);
        Unused.push_back(s);  // never grows: capacity covers every carved slab
    }

    void MapRegion() {
        // Room first, so that nothing fails once the region is mapped, and
        // Give never has to grow the list.
        Grow(Regions, Regions.size() + 1);
        Grow(Unused, Carved + kRegionBytes / kSlabBytes);
        // Map one slab more than needed and trim, so the region starts on a
        // slab boundary.
        std::size_t length = kRegionBytes + kSlabBytes;
        void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        auto* base = static_cast<char*>(p);
        auto address = reinterpret_cast<uintptr_t>(base);
        auto* aligned = reinterpret_cast<char*>((address + kSlabBytes - 1) & ~(uintptr_t{kSlabBytes} - 1));
        if (aligned > base) munmap(base, static_cast<std::size_t>(aligned - base));
        char* tail = aligned + kRegionBytes;
        if (tail < base + length) munmap(tail, static_cast<std::size_t>(base + length - tail));
        Regions.push_back(aligned);
        Next = aligned;
        End = tail;
    }

    template <typename V>
    static void Grow(V& v, std::size_t n) {
        if (v.capacity() < n) v.reserve(std::max(n, 2 * v.capacity()));
    }

    ~Store() {
        for (char* r : Regions) munmap(r, kRegionBytes);
    }
};

SlabPool::SlabPool() : FClasses(new SizeClass[kClassCount]), FStore(new Store) {
    static_assert(sizeof(Slab) <= kFirstCell && kFirstCell % kGranule == 0);
    for (std::size_t i = 0; i < kClassCount; ++i) FClasses[i].CellSize = static_cast<uint32_t>((i + 1) * kGranule);
}

SlabPool::~SlabPool() {
    delete FStore;
    delete[] FClasses;
}

void* SlabPool::Allocate(std::size_t Size) {
    if (Size == 0) Size = 1;
    if (Size > kMaxObject) return ::operator new(Size);
    SizeClass& c = FClasses[(Size + kGranule - 1) / kGranule - 1];
    std::lock_guard<std::mutex> guard(c.Mutex);
    Slab* s = c.Rooms;
    if (!s) {
        s = FStore->Take(c.Bulk);
        c.Bulk = true;
        s->Owner = &c;
        s->Free = nullptr;
        s->Live = 0;
        s->Fresh = kFirstCell;
        c.LinkFront(s);
        ++c.Empty;
    }
    if (s->Live == 0) --c.Empty;
    void* cell;
    if (s->Free) {
        cell = s->Free;
        s->Free = *static_cast<void**>(cell);
    } else {
        cell = reinterpret_cast<char*>(s) + s->Fresh;
        s->Fresh += c.CellSize;
    }
    ++s->Live;
    if (!s->Free && s->Fresh + c.CellSize > kSlabBytes) c.Unlink(s);
    return cell;
}

void SlabPool::Release(void* Block, std::size_t Size) noexcept {
    if (!Block) return;
    if (Size == 0) Size = 1;
    if (Size > kMaxObject) {
        ::operator delete(Block);
        return;
    }
    auto* s = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(Block) & ~(uintptr_t{kSlabBytes} - 1));
    SizeClass& c = *s->Owner;
    std::lock_guard<std::mutex> guard(c.Mutex);
    *static_cast<void**>(Block) = s->Free;
    s->Free = Block;
    --s->Live;
    if (!s->HasRoom) c.LinkFront(s);
    if (s->Live != 0) return;
    // One empty slab stays for the next objects; more go back.
    if (c.Empty == 0) {
        ++c.Empty;
        return;
    }
    c.Unlink(s);
    FStore->Give(s);
}

std::size_t SlabPool::SlabCount() const {
    std::lock_guard<std::mutex> guard(FStore->Mutex);
    return FStore->Carved - FStore->Unused.size();
}

// ---------------------------------------------------------------------------

namespace {
#ifndef MIRVANE_POOL_BYPASS
SlabPool& ModelPool() {
    static SlabPool* const pool = new SlabPool;
    return *pool;
}
#endif
}  // namespace

void* PoolAllocate(std::size_t Size) {
#ifdef MIRVANE_POOL_BYPASS
    return ::operator new(Size);
#else
    return ModelPool().Allocate(Size);
#endif
}

void PoolRelease(void* Block, std::size_t Size) noexcept {
#ifdef MIRVANE_POOL_BYPASS
    (void)Size;
    ::operator delete(Block);
#else
    ModelPool().Release(Block, Size);
#endif
}

}  // namespace mirvane::model
