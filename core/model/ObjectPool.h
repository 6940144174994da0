// Storage for the model's small objects. A project model holds millions of
// members, parameters and per-window records of a few dozen bytes each; the
// general heap spends a header and rounding on every one of them and is slow
// to free them one by one in a sweep. Here objects of one size share 64 KiB
// slabs without per-object headers. Slabs are carved from 4 MiB regions; a
// slab that empties is kept for reuse, and a region none of whose slabs is
// in use hands its pages back to the system in one step (lazily: they stay
// until the system needs them, so a model freed and built again reuses them
// without page faults).
// Thread-safe: parse workers create objects that the main thread frees.
// The model's pool hands each thread a few cells of a size at a time; up to
// fifteen of a size wait with the thread unused, and keep their slab.
//
// Classes take part by deriving from PooledObject (which adds no bytes).
// Under AddressSanitizer the pool steps aside and every object comes from
// the ordinary heap, so that a use after free is still caught.
//
// InlineOwnedArray holds the short lists of such objects (a method's
// parameters, an object's window records) without a heap block of their own.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace mirvane::model {

class SlabPool {
public:
    // Objects up to this size come from slabs; larger ones from the heap.
    static constexpr std::size_t kMaxObject = 512;
    // Every block is aligned to this.
    static constexpr std::size_t kGranule = 8;
    static constexpr std::size_t kSlabBytes = 64 * 1024;

    SlabPool();
    ~SlabPool();  // hands every slab back; the caller frees its objects first
    SlabPool(const SlabPool&) = delete;
    SlabPool& operator=(const SlabPool&) = delete;

    // Raises std::bad_alloc when the system has no memory left.
    void* Allocate(std::size_t Size);
    // Count cells of one size (at most kMaxObject) under one lock; on
    // failure none is taken.
    void AllocateMany(std::size_t Size, void** Cells, std::size_t Count);
    // Size is the one given to Allocate.
    void Release(void* Block, std::size_t Size) noexcept;

    // Slabs in use, or kept as the one spare of a size (a region being
    // reserved counts until its pages are in).
    std::size_t SlabCount() const;
    // Times a region's pages went back to the system.
    std::size_t HandBacks() const;
    // Maps a region and pages it in whole, its slabs set aside for the
    // sizes that need slabs next. For a helper thread of a run that builds
    // a large model: the pages are taken (and cleared by the system) while
    // the builder works, not as it writes its objects. Raises
    // std::bad_alloc when the system has no memory left.
    void Reserve();
    // Bytes of the slabs set aside or given back, ready to be taken again.
    std::size_t UnusedBytes() const;

private:
    struct SizeClass;
    struct Slab;
    struct Store;
    static Slab* SlabOf(void* Block) {
        return reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(Block) & ~(uintptr_t{kSlabBytes} - 1));
    }
    void ReleaseLocked(SizeClass& c, void* Block) noexcept;
    SizeClass* FClasses;
    Store* FStore;
};

// The pool of the model's objects (never destroyed: objects freed by static
// destructors still find it).
void* PoolAllocate(std::size_t Size);
void PoolRelease(void* Block, std::size_t Size) noexcept;
// Reserve and UnusedBytes of that pool; under AddressSanitizer, where the
// pool steps aside, false (nothing reserved) and 0.
bool PoolReserve();
std::size_t PoolUnusedBytes();

// Objects of a class derived from this come from the model's pool. Deleting
// through a base pointer needs a virtual destructor, as every TObject has;
// the blocks are aligned to 8 bytes, enough for pointers and strings.
struct PooledObject {
    static void* operator new(std::size_t Size) { return PoolAllocate(Size); }
    static void operator delete(void* Block, std::size_t Size) noexcept { PoolRelease(Block, Size); }
};

// An owning array of object pointers (nil allowed) that keeps up to N of
// them in itself and only more in an array of its own, from the model's pool
// like the objects: most parameter lists and record sets are that short, and
// a heap block per list would cost more than the pointers. Declare it
// [[no_unique_address]] so the holder's next small field fills its tail
// padding.
template <typename T, uint32_t N>
class InlineOwnedArray {
    static_assert(N >= 1);

public:
    InlineOwnedArray() = default;
    ~InlineOwnedArray() { Clear(); }
    InlineOwnedArray(const InlineOwnedArray&) = delete;
    InlineOwnedArray& operator=(const InlineOwnedArray&) = delete;
    InlineOwnedArray(InlineOwnedArray&& Other) noexcept { Take(Other); }
    InlineOwnedArray& operator=(InlineOwnedArray&& Other) noexcept {
        if (this != &Other) {
            Clear();
            Take(Other);
        }
        return *this;
    }

    uint32_t Count() const { return FCount; }
    T* const* begin() const { return Items(); }
    T* const* end() const { return Items() + FCount; }
    T* operator[](std::size_t Index) const { return Items()[Index]; }
    // The place of an entry, to fill a nil one.
    T*& At(std::size_t Index) { return Items()[Index]; }

    // Takes the object over (nil for an empty entry); on failure to grow the
    // object is freed with the pointer.
    void Append(std::unique_ptr<T> Item) {
        if (FCount == N || (FCount > N && FCount == CapacityOf(FHeap))) {
            T** grown = NewArray(std::bit_ceil(FCount + 1));
            std::memcpy(grown, Items(), FCount * sizeof(T*));
            if (FCount > N) FreeArray(FHeap);
            FHeap = grown;
        }
        ++FCount;  // first: where the entries are depends on the count
        Items()[FCount - 1] = Item.release();
    }

    // Frees the entry and closes the gap.
    void EraseAt(uint32_t Index) noexcept {
        T** items = Items();
        delete items[Index];
        std::memmove(items + Index, items + Index + 1, (FCount - Index - 1) * sizeof(T*));
        if (FCount == N + 1) {
            // Back into the array itself; a larger array keeps its room.
            T** heap = FHeap;
            std::memcpy(FInline, heap, N * sizeof(T*));
            FreeArray(heap);
        }
        --FCount;
    }

    // Grows with nil entries or shrinks, freeing what it drops.
    void Resize(uint32_t Count) {
        while (FCount > Count) EraseAt(FCount - 1);
        while (FCount < Count) Append(nullptr);
    }

    // Frees every entry.
    void Clear() noexcept {
        T** items = Items();
        for (uint32_t i = 0; i < FCount; ++i) delete items[i];
        if (FCount > N) FreeArray(FHeap);
        FCount = 0;
    }

private:
    void Take(InlineOwnedArray& Other) noexcept {
        FCount = Other.FCount;
        if (FCount > N) FHeap = Other.FHeap;
        else std::memcpy(FInline, Other.FInline, FCount * sizeof(T*));
        Other.FCount = 0;
    }

    // Beyond N entries the entries are in an array from the model's pool
    // that starts with its capacity (a shrunk array keeps its room).
    static T** NewArray(std::size_t Capacity) {
        auto* head = static_cast<std::size_t*>(PoolAllocate(sizeof(std::size_t) + Capacity * sizeof(T*)));
        *head = Capacity;
        return reinterpret_cast<T**>(head + 1);
    }
    static std::size_t CapacityOf(T* const* Array) { return reinterpret_cast<const std::size_t*>(Array)[-1]; }
    static void FreeArray(T** Array) noexcept {
        std::size_t* head = reinterpret_cast<std::size_t*>(Array) - 1;
        PoolRelease(head, sizeof(std::size_t) + *head * sizeof(T*));
    }

    T* const* Items() const { return FCount > N ? FHeap : FInline; }
    T** Items() { return FCount > N ? FHeap : FInline; }

    union {
        T* FInline[N];
        T** FHeap;
    };
    uint32_t FCount = 0;
};

}  // namespace mirvane::model
