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
constexpr std::size_t kSlabsPerRegion = 64;
constexpr std::size_t kRegionBytes = kSlabsPerRegion * SlabPool::kSlabBytes;
constexpr std::size_t kClassCount = SlabPool::kMaxObject / SlabPool::kGranule;
// The size class of a block of 1 to kMaxObject bytes.
constexpr std::size_t ClassOf(std::size_t Size) { return (Size - 1) / SlabPool::kGranule; }
// The system's huge page, on x86-64 and most others.
constexpr std::size_t kHugePageBytes = 2 << 20;
static_assert(kRegionBytes % kHugePageBytes == 0 && kHugePageBytes % SlabPool::kSlabBytes == 0);
// Pages of new slabs in bulk use are mapped in this much at a time.
constexpr std::size_t kPopulateBytes = 16 * SlabPool::kSlabBytes;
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
    Slab* Rooms = nullptr;  // slabs with a free cell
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

// The slabs of all size classes, carved from regions. Pages go back to the
// system a whole region at a time, once none of its slabs is in use: a
// model freed object by object empties its slabs one after another, and a
// call per emptied slab (and the faults of taking it again) cost a large
// share of a short run such as a dump.
struct SlabPool::Store {
    struct Region {
        char* Base;
        uint32_t Live = 0;  // slabs taken and not given back
    };
    // A region wholly free whose pages are kept: a size whose last object
    // comes and goes at a region's edge would otherwise hand pages back and
    // fault them in again each time.
    char* Spare = nullptr;
    std::mutex Mutex;
    std::vector<Region> Regions;  // in address order
    char* Next = nullptr;  // the part of the newest region not yet carved
    char* End = nullptr;
    char* Populated = nullptr;  // the newest region's pages mapped in up to here
    std::vector<Slab*> Unused;  // given back, ready to be taken again
    std::size_t Carved = 0;
    std::size_t HandBacks = 0;

    Region& RegionOf(const void* p) {
        auto it = std::upper_bound(Regions.begin(), Regions.end(), static_cast<const char*>(p),
                                   [](const char* a, const Region& r) { return a < r.Base; });
        return *(it - 1);
    }

    // Populate: map the pages of new slabs a stretch at a time rather than
    // one fault each as their cells are first written (loading a large
    // model spent a fifth of its time in those faults). Asked for size
    // classes in bulk use only, so that a few objects of a size do not hold
    // a stretch of pages.
    Slab* Take(bool Populate) {
        char* populate = nullptr;
        std::size_t length = 0;
        Slab* s;
        {
            std::lock_guard<std::mutex> guard(Mutex);
            if (!Unused.empty()) {
                s = Unused.back();
                Unused.pop_back();
                Region& r = RegionOf(s);
                if (r.Live++ == 0 && Spare == r.Base) Spare = nullptr;
                return s;
            }
            if (Next == End) MapRegion();
            s = reinterpret_cast<Slab*>(Next);
            Next += kSlabBytes;
            ++Carved;
            ++RegionOf(s).Live;
            if (Populate && Populated < Next) {
                populate = std::max(Populated, reinterpret_cast<char*>(s));
                length = std::min<std::size_t>(kPopulateBytes, static_cast<std::size_t>(End - populate));
                Populated = populate + length;
            }
        }
#ifdef MADV_POPULATE_WRITE
        // Only a hint: kernels before 5.14 refuse it and the pages fault in.
        if (populate) madvise(populate, length, MADV_POPULATE_WRITE);
#else
        (void)populate;
        (void)length;
#endif
        return s;
    }

    void Give(Slab* s) noexcept {
        std::lock_guard<std::mutex> guard(Mutex);
        Unused.push_back(s);  // never grows: capacity covers every carved slab
        Region& r = RegionOf(s);
        if (--r.Live != 0) return;
        if (!Spare) {
            Spare = r.Base;
            return;
        }
        // The pages go back when the system needs them; the address range
        // stays ours, and until then a slab taken again is written without
        // a fault per page. Kernels without lazy freeing drop them at once.
        char* carvedEnd = (Next > r.Base && Next <= r.Base + kRegionBytes) ? Next : r.Base + kRegionBytes;
        const auto length = static_cast<std::size_t>(carvedEnd - r.Base);
        if (madvise(r.Base, length, MADV_FREE) != 0) madvise(r.Base, length, MADV_DONTNEED);
        ++HandBacks;
    }

    void MapRegion() {
        char* base = MapAligned();
        Next = Populated = base;
        End = base + kRegionBytes;
    }

    // A region whose slabs wait, paged in, among the unused ones.
    void Reserve() {
        char* base;
        {
            std::lock_guard<std::mutex> guard(Mutex);
            base = MapAligned();
            Carved += kSlabsPerRegion;
        }
#ifdef MADV_POPULATE_WRITE
        madvise(base, kRegionBytes, MADV_POPULATE_WRITE);
#endif
        std::lock_guard<std::mutex> guard(Mutex);
        // Taken from the back: the lowest address first.
        for (std::size_t i = kSlabsPerRegion; i-- > 0;)
            Unused.push_back(reinterpret_cast<Slab*>(base + i * kSlabBytes));
    }

    // Maps a region on a boundary of huge pages (and so of slabs) and
    // enters it in the list.
    char* MapAligned() {
        // Room first, so that nothing fails once the region is mapped, and
        // Give never has to grow the list.
        Grow(Regions, Regions.size() + 1);
        Grow(Unused, Carved + kSlabsPerRegion);
        // Map more than needed and trim.
        std::size_t length = kRegionBytes + kHugePageBytes;
        void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        auto* base = static_cast<char*>(p);
        auto address = reinterpret_cast<uintptr_t>(base);
        auto* aligned =
            reinterpret_cast<char*>((address + kHugePageBytes - 1) & ~(uintptr_t{kHugePageBytes} - 1));
        if (aligned > base) munmap(base, static_cast<std::size_t>(aligned - base));
        char* tail = aligned + kRegionBytes;
        if (tail < base + length) munmap(tail, static_cast<std::size_t>(base + length - tail));
#ifdef MADV_HUGEPAGE
        // A large model is millions of small objects: in huge pages their
        // faults and TLB misses are a fraction. Only a hint.
        madvise(aligned, kRegionBytes, MADV_HUGEPAGE);
#endif
        Regions.insert(std::upper_bound(Regions.begin(), Regions.end(), aligned,
                                        [](const char* a, const Region& r) { return a < r.Base; }),
                       Region{aligned});
        return aligned;
    }

    template <typename V>
    static void Grow(V& v, std::size_t n) {
        if (v.capacity() < n) v.reserve(std::max(n, 2 * v.capacity()));
    }

    ~Store() {
        for (const Region& r : Regions) munmap(r.Base, kRegionBytes);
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
    void* cell;
    AllocateMany(Size, &cell, 1);
    return cell;
}

void SlabPool::AllocateMany(std::size_t Size, void** Cells, std::size_t Count) {
    if (Size == 0) Size = 1;
    SizeClass& c = FClasses[ClassOf(Size)];
    std::lock_guard<std::mutex> guard(c.Mutex);
    for (std::size_t i = 0; i < Count; ++i) {
        Slab* s = c.Rooms;
        if (!s) {
            try {
                s = FStore->Take(c.Bulk);
            } catch (...) {
                // None half given: the cells taken so far go back.
                for (std::size_t j = 0; j < i; ++j) ReleaseLocked(c, Cells[j]);
                throw;
            }
            c.Bulk = true;
            s->Owner = &c;
            s->Free = nullptr;
            s->Live = 0;
            s->Fresh = kFirstCell;
            c.LinkFront(s);
        }
        if (s->Free) {
            void* cell = s->Free;
            s->Free = *static_cast<void**>(cell);
            ++s->Live;
            Cells[i] = cell;
        } else {
            // A run of cells never handed out, as many as the slab has.
            const std::size_t room = (kSlabBytes - s->Fresh) / c.CellSize;
            const std::size_t run = std::min(room, Count - i);
            char* cell = reinterpret_cast<char*>(s) + s->Fresh;
            for (std::size_t k = 0; k < run; ++k, cell += c.CellSize) Cells[i + k] = cell;
            s->Fresh += static_cast<uint32_t>(run * c.CellSize);
            s->Live += static_cast<uint32_t>(run);
            i += run - 1;
        }
        if (!s->Free && s->Fresh + c.CellSize > kSlabBytes) c.Unlink(s);
    }
}

void SlabPool::Release(void* Block, std::size_t Size) noexcept {
    if (!Block) return;
    if (Size == 0) Size = 1;
    if (Size > kMaxObject) {
        ::operator delete(Block);
        return;
    }
    SizeClass& c = *SlabOf(Block)->Owner;
    std::lock_guard<std::mutex> guard(c.Mutex);
    ReleaseLocked(c, Block);
}

void SlabPool::ReleaseLocked(SizeClass& c, void* Block) noexcept {
    Slab* s = SlabOf(Block);
    *static_cast<void**>(Block) = s->Free;
    s->Free = Block;
    --s->Live;
    if (!s->HasRoom) c.LinkFront(s);
    if (s->Live != 0) return;
    // Back to the store, which serves it to any size next.
    c.Unlink(s);
    FStore->Give(s);
}

std::size_t SlabPool::SlabCount() const {
    std::lock_guard<std::mutex> guard(FStore->Mutex);
    return FStore->Carved - FStore->Unused.size();
}

void SlabPool::Reserve() { FStore->Reserve(); }

std::size_t SlabPool::UnusedBytes() const {
    std::lock_guard<std::mutex> guard(FStore->Mutex);
    return FStore->Unused.size() * kSlabBytes;
}

std::size_t SlabPool::HandBacks() const {
    std::lock_guard<std::mutex> guard(FStore->Mutex);
    return FStore->HandBacks;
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

#ifndef MIRVANE_POOL_BYPASS
namespace {
// A few cells of each size, taken from the pool under one lock for this
// thread: a lock per object made its atomic exchange wait for the stores
// of the objects just built (a model load builds a hundred thousand).
// Objects go back to the pool one by one; the cells a thread has not used
// go back when it ends.
struct ThreadCells {
    static constexpr uint32_t kBatch = 16;
    struct Bin {
        uint32_t Count = 0;
        void* Cells[kBatch];
    };
    Bin Bins[kClassCount];
};
thread_local ThreadCells* tCells = nullptr;
thread_local bool tCellsGone = false;

struct ThreadCellsOwner {
    ~ThreadCellsOwner() {
        ThreadCells* t = tCells;
        tCells = nullptr;
        tCellsGone = true;  // what this thread still makes comes from the pool itself
        if (!t) return;
        for (std::size_t i = 0; i < kClassCount; ++i)
            for (uint32_t j = 0; j < t->Bins[i].Count; ++j)
                ModelPool().Release(t->Bins[i].Cells[j], (i + 1) * SlabPool::kGranule);
        delete t;
    }
};

ThreadCells* CellsOfThisThread() {
    if (ThreadCells* t = tCells) return t;
    if (tCellsGone) return nullptr;
    static thread_local ThreadCellsOwner owner;
    (void)owner;
    tCells = new ThreadCells;
    return tCells;
}
}  // namespace
#endif

#ifndef MIRVANE_POOL_BYPASS
namespace {
// Everything but a cell from this thread's bin: kept out of line, so that
// the common case saves no registers.
[[gnu::noinline]] void* PoolAllocateSlow(std::size_t Size) {
    if (Size == 0) Size = 1;
    if (Size > SlabPool::kMaxObject) return ::operator new(Size);
    ThreadCells* t = CellsOfThisThread();
    if (!t) return ModelPool().Allocate(Size);
    ThreadCells::Bin& b = t->Bins[ClassOf(Size)];
    if (b.Count == 0) {
        ModelPool().AllocateMany(Size, b.Cells, ThreadCells::kBatch);
        std::reverse(b.Cells, b.Cells + ThreadCells::kBatch);  // handed out in address order
        b.Count = ThreadCells::kBatch;
    }
    return b.Cells[--b.Count];
}
}  // namespace
#endif

void* PoolAllocate(std::size_t Size) {
#ifdef MIRVANE_POOL_BYPASS
    return ::operator new(Size);
#else
    if (ThreadCells* t = tCells; t && Size - 1 < SlabPool::kMaxObject) {
        ThreadCells::Bin& b = t->Bins[ClassOf(Size)];
        if (b.Count != 0) return b.Cells[--b.Count];
    }
    return PoolAllocateSlow(Size);
#endif
}

bool PoolReserve() {
#ifdef MIRVANE_POOL_BYPASS
    return false;
#else
    ModelPool().Reserve();
    return true;
#endif
}

std::size_t PoolUnusedBytes() {
#ifdef MIRVANE_POOL_BYPASS
    return 0;
#else
    return ModelPool().UnusedBytes();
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
