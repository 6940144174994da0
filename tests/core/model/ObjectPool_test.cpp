#include "core/model/ObjectPool.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

using mirvane::model::InlineOwnedArray;
using mirvane::model::SlabPool;

namespace {

struct Block {
    void* Address;
    size_t Size;
    unsigned char Fill;
};

// Every block is writable over its whole size and keeps what was written
// until it is released: no two live blocks overlap.
TEST(SlabPool, LiveBlocksAreAlignedAndKeepTheirContents) {
    SlabPool pool;
    std::mt19937 rng(7);
    std::vector<Block> live;
    for (int i = 0; i < 20000; ++i) {
        size_t size = 1 + rng() % SlabPool::kMaxObject;
        void* p = pool.Allocate(size);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % SlabPool::kGranule, 0u);
        auto fill = static_cast<unsigned char>(i);
        std::memset(p, fill, size);
        live.push_back({p, size, fill});
        if (rng() % 3 == 0) {
            size_t k = rng() % live.size();
            Block b = live[k];
            const auto* bytes = static_cast<const unsigned char*>(b.Address);
            for (size_t j = 0; j < b.Size; ++j) ASSERT_EQ(bytes[j], b.Fill) << "block " << k << " byte " << j;
            pool.Release(b.Address, b.Size);
            live[k] = live.back();
            live.pop_back();
        }
    }
    for (const Block& b : live) {
        const auto* bytes = static_cast<const unsigned char*>(b.Address);
        for (size_t j = 0; j < b.Size; ++j) ASSERT_EQ(bytes[j], b.Fill);
        pool.Release(b.Address, b.Size);
    }
}

TEST(SlabPool, ReleasedCellsAreReusedBeforeNewSlabsAreTaken) {
    SlabPool pool;
    std::vector<void*> blocks;
    for (int i = 0; i < 5000; ++i) blocks.push_back(pool.Allocate(40));
    size_t slabs = pool.SlabCount();
    for (void* p : blocks) pool.Release(p, 40);
    blocks.clear();
    for (int i = 0; i < 5000; ++i) blocks.push_back(pool.Allocate(40));
    EXPECT_LE(pool.SlabCount(), slabs);
    std::set<void*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(distinct.size(), blocks.size());
    for (void* p : blocks) pool.Release(p, 40);
}

TEST(SlabPool, EmptiedSlabsGoBackToTheStore) {
    SlabPool pool;
    std::vector<void*> small;
    std::vector<void*> large;
    for (int i = 0; i < 20000; ++i) {
        small.push_back(pool.Allocate(24));
        large.push_back(pool.Allocate(160));
    }
    const size_t all = pool.SlabCount();
    EXPECT_GT(all, 40u);
    // Free in an order that empties slabs while others are still in use:
    // the eight slabs of the small ones (2728 cells each) go, none kept.
    std::mt19937 rng(3);
    std::shuffle(small.begin(), small.end(), rng);
    for (void* p : small) pool.Release(p, 24);
    EXPECT_EQ(pool.SlabCount(), all - 8);
    for (void* p : large) pool.Release(p, 160);
    EXPECT_EQ(pool.SlabCount(), 0u);
    // The slabs given back serve again.
    void* p = pool.Allocate(88);
    std::memset(p, 1, 88);
    pool.Release(p, 88);
}

TEST(SlabPool, PagesGoBackOnlyWhenAWholeRegionIsFree) {
    // 70000 cells of 200 bytes fill a little over three 4 MiB regions.
    SlabPool pool;
    std::vector<void*> blocks;
    for (int i = 0; i < 70000; ++i) {
        blocks.push_back(pool.Allocate(200));
        std::memset(blocks.back(), 0x5A, 200);
    }
    void* first = blocks.front();
    std::vector<void*> rest(blocks.begin() + 1, blocks.end());
    std::mt19937 rng(11);
    std::shuffle(rest.begin(), rest.end(), rng);
    // Half of them freed at random: slabs empty here and there, but every
    // region still has objects in use, so no page goes back.
    const size_t half = rest.size() / 2;
    for (size_t i = 0; i < half; ++i) pool.Release(rest[i], 200);
    EXPECT_EQ(pool.HandBacks(), 0u);
    for (size_t i = half; i < rest.size(); ++i) pool.Release(rest[i], 200);
    // The first region still holds one object; of the wholly free ones one
    // stays as the spare and the others went back, one call each.
    const size_t back = pool.HandBacks();
    EXPECT_GE(back, 2u);
    EXPECT_LE(back, 3u);
    pool.Release(first, 200);
    EXPECT_EQ(pool.HandBacks(), back + 1);
    // Slabs of regions handed back serve again as new.
    std::vector<void*> again;
    for (int i = 0; i < 30000; ++i) {
        again.push_back(pool.Allocate(104));
        std::memset(again.back(), i & 0xFF, 104);
    }
    for (int i = 0; i < 30000; ++i) {
        const auto* bytes = static_cast<const unsigned char*>(again[static_cast<size_t>(i)]);
        for (size_t j = 0; j < 104; ++j) ASSERT_EQ(bytes[j], i & 0xFF) << i;
    }
    for (void* p : again) pool.Release(p, 104);
}

TEST(SlabPool, SlabsHandedBackServeAnotherSizeWholly) {
    // The pages of an emptied slab go back to the system lazily; the slab
    // taken again for another size must serve every cell as new.
    SlabPool pool;
    std::vector<void*> blocks;
    for (int i = 0; i < 20000; ++i) {
        blocks.push_back(pool.Allocate(40));
        std::memset(blocks.back(), 0xAB, 40);
    }
    const size_t slabs = pool.SlabCount();
    for (void* p : blocks) pool.Release(p, 40);
    EXPECT_EQ(pool.SlabCount(), 0u);
    blocks.clear();
    const int count = 20000 * 40 / 200;
    for (int i = 0; i < count; ++i) {
        blocks.push_back(pool.Allocate(200));
        std::memset(blocks.back(), i & 0xFF, 200);
    }
    EXPECT_LE(pool.SlabCount(), slabs + 2);
    for (int i = 0; i < count; ++i) {
        const auto* bytes = static_cast<const unsigned char*>(blocks[static_cast<size_t>(i)]);
        for (size_t j = 0; j < 200; ++j) ASSERT_EQ(bytes[j], i & 0xFF) << i;
    }
    for (void* p : blocks) pool.Release(p, 200);
}

TEST(SlabPool, CellsTakenManyAtOnceAreDistinctAndGoBackOneByOne) {
    SlabPool pool;
    std::vector<void*> cells(3000);
    for (size_t i = 0; i < cells.size(); i += 16)
        pool.AllocateMany(72, cells.data() + i, std::min<size_t>(16, cells.size() - i));
    std::set<void*> distinct(cells.begin(), cells.end());
    EXPECT_EQ(distinct.size(), cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        ASSERT_EQ(reinterpret_cast<uintptr_t>(cells[i]) % SlabPool::kGranule, 0u);
        std::memset(cells[i], static_cast<int>(i & 0xFF), 72);
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto* bytes = static_cast<const unsigned char*>(cells[i]);
        for (size_t j = 0; j < 72; ++j) ASSERT_EQ(bytes[j], i & 0xFF) << i;
    }
    for (void* p : cells) pool.Release(p, 72);
    EXPECT_EQ(pool.SlabCount(), 0u);
}

TEST(SlabPool, OneRequestForMoreCellsThanASlabHoldsTakesGivenBackCellsFirst) {
    SlabPool pool;
    constexpr size_t kSize = 136;
    std::vector<void*> cells(2000);  // more than one slab of this size holds
    pool.AllocateMany(kSize, cells.data(), cells.size());
    const auto inItsSlab = [](void* p) {
        const auto offset = reinterpret_cast<uintptr_t>(p) % SlabPool::kSlabBytes;
        return offset >= sizeof(void*) && offset + kSize <= SlabPool::kSlabBytes;
    };
    std::set<void*> distinct;
    for (size_t i = 0; i < cells.size(); ++i) {
        ASSERT_TRUE(inItsSlab(cells[i])) << i;
        ASSERT_TRUE(distinct.insert(cells[i]).second) << i;
        std::memset(cells[i], static_cast<int>(i & 0xFF), kSize);
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto* bytes = static_cast<const unsigned char*>(cells[i]);
        for (size_t j = 0; j < kSize; ++j) ASSERT_EQ(bytes[j], i & 0xFF) << i;
    }
    // Every third cell back: the next request takes those before new ones.
    std::set<void*> back;
    for (size_t i = 0; i < cells.size(); i += 3) {
        pool.Release(cells[i], kSize);
        back.insert(cells[i]);
    }
    std::vector<void*> again(back.size() + 500);
    pool.AllocateMany(kSize, again.data(), again.size());
    size_t reused = 0;
    for (void* p : again) {
        ASSERT_TRUE(inItsSlab(p));
        if (back.count(p) != 0) {
            ++reused;
        } else {
            ASSERT_EQ(distinct.count(p), 0u) << "a live cell handed out twice";
        }
    }
    EXPECT_EQ(reused, back.size());
    EXPECT_EQ(std::set<void*>(again.begin(), again.end()).size(), again.size());
    for (size_t i = 0; i < cells.size(); ++i)
        if (i % 3 != 0) pool.Release(cells[i], kSize);
    for (void* p : again) pool.Release(p, kSize);
    EXPECT_EQ(pool.SlabCount(), 0u);
}

TEST(SlabPool, LargeAndEmptyRequestsAreServed) {
    SlabPool pool;
    void* large = pool.Allocate(SlabPool::kMaxObject + 1);
    std::memset(large, 0, SlabPool::kMaxObject + 1);
    pool.Release(large, SlabPool::kMaxObject + 1);
    EXPECT_EQ(pool.SlabCount(), 0u);
    void* none = pool.Allocate(0);
    EXPECT_NE(none, nullptr);
    pool.Release(none, 0);
    pool.Release(nullptr, 16);
}

// Whether this system pages in ahead when asked (kernels before 5.14 do not).
bool CanPageInAhead() {
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const bool can = p != MAP_FAILED && madvise(p, page, MADV_POPULATE_WRITE) == 0;
    if (p != MAP_FAILED) munmap(p, page);
    return can;
#else
    return false;
#endif
}

// How many pages of the range the process holds.
size_t ResidentPages(void* Start, size_t Length) {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in((Length + page - 1) / page);
    if (mincore(Start, Length, in.data()) != 0) return 0;
    return static_cast<size_t>(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
}

TEST(SlabPool, AReservedRegionIsPagedInAndServesTheNextSlabsOfEverySize) {
    constexpr size_t kRegion = 64 * SlabPool::kSlabBytes;
    SlabPool pool;
    void* before = pool.Allocate(24);  // a region of its own, carved as needed
    pool.Reserve();
    EXPECT_EQ(pool.UnusedBytes(), kRegion);
    EXPECT_EQ(pool.SlabCount(), 1u);
    // The next slab taken is the reserved region's lowest.
    void* first = pool.Allocate(48);
    auto* base = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(first) & ~(uintptr_t{SlabPool::kSlabBytes} - 1));
    if (CanPageInAhead()) {
        const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        EXPECT_EQ(ResidentPages(base, kRegion), kRegion / page);
    }
    // Two sizes take slabs in turn until the reserve is used up: every
    // cell lies in the region, none twice.
    std::vector<Block> live{{first, 48, 1}};
    std::memset(first, 1, 48);
    for (int i = 0; pool.UnusedBytes() > 0; ++i) {
        const size_t size = i % 2 ? 200 : 48;
        void* p = pool.Allocate(size);
        const auto fill = static_cast<unsigned char>(i);
        std::memset(p, fill, size);
        live.push_back({p, size, fill});
        ASSERT_GE(static_cast<char*>(p), base);
        ASSERT_LE(static_cast<char*>(p) + size, base + kRegion);
    }
    EXPECT_EQ(pool.SlabCount(), 65u);
    std::set<void*> distinct;
    for (const Block& b : live) distinct.insert(b.Address);
    EXPECT_EQ(distinct.size(), live.size());
    for (const Block& b : live) {
        const auto* bytes = static_cast<const unsigned char*>(b.Address);
        for (size_t j = 0; j < b.Size; ++j) ASSERT_EQ(bytes[j], b.Fill);
        pool.Release(b.Address, b.Size);
    }
    pool.Release(before, 24);
    EXPECT_EQ(pool.SlabCount(), 0u);
    EXPECT_EQ(pool.HandBacks(), 1u);  // one of the two regions stays as the spare
}

// ---------------------------------------------------------------------------

// Counts live instances, so a leak or a double free shows.
struct Counted {
    explicit Counted(int v) : Value(v) { ++Live; }
    ~Counted() { --Live; }
    int Value;
    static int Live;
};
int Counted::Live = 0;

std::vector<int> Values(const InlineOwnedArray<Counted, 2>& a) {
    std::vector<int> out;
    for (Counted* c : a) out.push_back(c ? c->Value : -1);
    return out;
}

TEST(InlineOwnedArray, GrowsPastTheInlineRoomAndShrinksBack) {
    {
        InlineOwnedArray<Counted, 2> a;
        for (int i = 0; i < 9; ++i) a.Append(std::make_unique<Counted>(i));
        EXPECT_EQ(a.Count(), 9u);
        EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
        a.EraseAt(0);
        a.EraseAt(3);
        EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 5, 6, 7, 8}));
        while (a.Count() > 2) a.EraseAt(a.Count() - 1);
        EXPECT_EQ(Values(a), (std::vector<int>{1, 2}));
        a.Append(std::make_unique<Counted>(10));
        a.Append(nullptr);
        EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 10, -1}));
        EXPECT_EQ(Counted::Live, 3);
        a.At(3) = new Counted(11);
        a.EraseAt(1);
        EXPECT_EQ(Values(a), (std::vector<int>{1, 10, 11}));
        a.Resize(1);
        EXPECT_EQ(Values(a), (std::vector<int>{1}));
        a.Resize(4);
        EXPECT_EQ(Values(a), (std::vector<int>{1, -1, -1, -1}));
        EXPECT_EQ(Counted::Live, 1);
    }
    EXPECT_EQ(Counted::Live, 0);
}

TEST(InlineOwnedArray, MovesTakeTheEntriesOver) {
    {
        InlineOwnedArray<Counted, 2> small;
        small.Append(std::make_unique<Counted>(1));
        InlineOwnedArray<Counted, 2> big;
        for (int i = 0; i < 5; ++i) big.Append(std::make_unique<Counted>(i));
        InlineOwnedArray<Counted, 2> a(std::move(small));
        InlineOwnedArray<Counted, 2> b(std::move(big));
        EXPECT_EQ(small.Count(), 0u);
        EXPECT_EQ(big.Count(), 0u);
        EXPECT_EQ(Values(a), (std::vector<int>{1}));
        EXPECT_EQ(Values(b), (std::vector<int>{0, 1, 2, 3, 4}));
        a = std::move(b);
        EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 2, 3, 4}));
        EXPECT_EQ(Counted::Live, 5);
        a.Clear();
        EXPECT_EQ(a.Count(), 0u);
        EXPECT_EQ(Counted::Live, 0);
        a.Append(std::make_unique<Counted>(7));
        EXPECT_EQ(Values(a), (std::vector<int>{7}));
    }
    EXPECT_EQ(Counted::Live, 0);
}

}  // namespace

TEST(InlineOwnedArray, GrowsPastThePoolsLargestCellAndShrinksBack) {
    // Arrays with room for up to 32 entries come from the model's pool,
    // larger ones from the heap; an array keeps its room as it shrinks and
    // goes back where it came from (here a heap array of 256 holding 3).
    {
        InlineOwnedArray<Counted, 2> a;
        std::vector<int> expected;
        for (int i = 0; i < 200; ++i) {
            a.Append(std::make_unique<Counted>(i));
            expected.push_back(i);
        }
        EXPECT_EQ(Values(a), expected);
        while (a.Count() > 40) {
            a.EraseAt(0);
            expected.erase(expected.begin());
        }
        EXPECT_EQ(Values(a), expected);
        for (int i = 0; i < 100; ++i) {
            a.Append(std::make_unique<Counted>(1000 + i));
            expected.push_back(1000 + i);
        }
        EXPECT_EQ(Values(a), expected);
        EXPECT_EQ(Counted::Live, 140);
        a.Resize(3);
        expected.resize(3);
        EXPECT_EQ(Values(a), expected);
        InlineOwnedArray<Counted, 2> b(std::move(a));
        EXPECT_EQ(Values(b), expected);
        EXPECT_EQ(Counted::Live, 3);
    }
    EXPECT_EQ(Counted::Live, 0);
}
