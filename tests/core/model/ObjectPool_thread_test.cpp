// Parse workers create model objects that the main thread frees: blocks of
// one pool taken on several threads and given back on another.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/ObjectPool.h"

using mirvane::model::SlabPool;

namespace {

// Each worker keeps every fourth block and releases it itself at the end; the other three go
// through a locked queue to the main thread, which checks and releases them while allocation goes
// on. Taking and giving back thus overlap in time, and a cell handed out while still live can show
// as a wrong fill byte.
TEST(SlabPoolThreads, WorkersAllocateWhileAnotherThreadReleases) {
    SlabPool pool;
    constexpr int kWorkers = 4;
    constexpr int kPerWorker = 20000;
    struct Handed {
        void* Address;
        size_t Size;
        unsigned char Fill;
    };
    std::mutex queueMutex;
    std::vector<Handed> queue;
    std::atomic<int> working{kWorkers};
    std::atomic<long> damaged{0};

    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            std::vector<Handed> own;
            for (int i = 0; i < kPerWorker; ++i) {
                // As 7 and 200 have no common factor, a worker meets every size from 8 to 207 once
                // in 200 rounds; worker 1 starts at 8 + 13 = 21.
                size_t size = 8 + static_cast<size_t>((i * 7 + w * 13) % 200);
                auto fill = static_cast<unsigned char>(w * 50 + i);
                void* p = pool.Allocate(size);
                std::memset(p, fill, size);
                if (i % 4 == 0) {
                    own.push_back({p, size, fill});  // freed here, later
                } else {
                    std::lock_guard<std::mutex> guard(queueMutex);
                    queue.push_back({p, size, fill});
                }
            }
            for (const Handed& h : own) pool.Release(h.Address, h.Size);
            // Counted down only after the last push and after the worker's own blocks are back, so
            // at zero the queue can no longer grow.
            --working;
        });
    }
    long released = 0;
    auto drain = [&] {
        std::vector<Handed> batch;
        {
            std::lock_guard<std::mutex> guard(queueMutex);
            // The swap keeps the lock short: checks and releases run outside it while workers go
            // on. The lock also makes the bytes written before the push visible here.
            batch.swap(queue);
        }
        for (const Handed& h : batch) {
            const auto* bytes = static_cast<const unsigned char*>(h.Address);
            for (size_t j = 0; j < h.Size; ++j)
                if (bytes[j] != h.Fill) {
                    ++damaged;
                    break;
                }
            pool.Release(h.Address, h.Size);
            ++released;
        }
    };
    while (working > 0) {
        drain();
        std::this_thread::yield();
    }
    for (auto& t : workers) t.join();
    // Blocks can be queued between the loop's last drain and the moment the count reaches zero;
    // this call picks them up.
    drain();
    EXPECT_EQ(damaged.load(), 0);
    // Three blocks of four take the queue: 4 * 20000 * 3 / 4 = 60000.
    EXPECT_EQ(released, static_cast<long>(kWorkers) * kPerWorker * 3 / 4);
    // Everything is back.
    EXPECT_EQ(pool.SlabCount(), 0u);
}

// A helper thread reserves regions while workers take and give back cells:
// the reserved slabs join the others without a cell handed out twice.
TEST(SlabPoolThreads, RegionsReservedWhileWorkersAllocate) {
    SlabPool pool;
    constexpr int kWorkers = 3;
    constexpr int kPerWorker = 30000;
    constexpr int kRegions = 6;
    std::atomic<long> damaged{0};
    // Sized before the threads start, so each worker fills its own element without a lock and the
    // main thread reads them after the joins.
    std::vector<std::vector<void*>> kept(kWorkers);
    std::vector<std::thread> threads;
    threads.emplace_back([&pool] {
        for (int i = 0; i < kRegions; ++i) pool.Reserve();
    });
    for (int w = 0; w < kWorkers; ++w) {
        threads.emplace_back([&, w] {
            const size_t size = 32 + static_cast<size_t>(w) * 56;
            std::vector<void*> own;
            for (int i = 0; i < kPerWorker; ++i) {
                void* p = pool.Allocate(size);
                std::memset(p, w + 1, size);
                own.push_back(p);
                if (i % 3 == 2) {
                    // The last but one goes back, not the newest: at i = 2 that is cell 1, at i =
                    // 5 cell 4. Each worker ends with 20000 of its 30000 cells.
                    pool.Release(own[own.size() - 2], size);
                    own.erase(own.end() - 2);
                }
            }
            for (void* p : own) {
                const auto* bytes = static_cast<const unsigned char*>(p);
                for (size_t j = 0; j < size; ++j)
                    if (bytes[j] != w + 1) {
                        ++damaged;
                        break;
                    }
            }
            kept[static_cast<size_t>(w)] = std::move(own);
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(damaged.load(), 0);
    std::vector<void*> all;
    for (const auto& own : kept) all.insert(all.end(), own.begin(), own.end());
    // Two cells of one worker hold the same byte, so the fill check cannot tell a cell given
    // twice; sorting puts equal addresses side by side.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    for (int w = 0; w < kWorkers; ++w)
        for (void* p : kept[static_cast<size_t>(w)]) pool.Release(p, 32 + static_cast<size_t>(w) * 56);
    EXPECT_EQ(pool.SlabCount(), 0u);
    // A lower bound: the six reserved regions, 384 slabs, are unused again, and depending on
    // timing the workers may have made the pool take further ones.
    EXPECT_GE(pool.UnusedBytes(), kRegions * 64 * SlabPool::kSlabBytes);
}

// Model objects come through each thread's few cells of a size: objects
// built on workers that have ended, and freed on another thread, keep what
// was written into them, and no cell is handed out twice.
struct Pooled : mirvane::model::PooledObject {
    // The bytes follow from Value, so a reader can check an object without a list kept beside it:
    // 5004 gives 5004 & 0xFF = 140.
    explicit Pooled(int v) : Value(v) { std::memset(Bytes, v & 0xFF, sizeof Bytes); }
    int Value;
    unsigned char Bytes[52];
};

TEST(SlabPoolThreads, ObjectsOfEndedWorkersAreFreedElsewhere) {
    constexpr int kWorkers = 4;
    constexpr int kPerWorker = 5000;
    std::vector<std::vector<Pooled*>> made(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&made, w] {
            for (int i = 0; i < kPerWorker; ++i) {
                made[static_cast<size_t>(w)].push_back(new Pooled(w * kPerWorker + i));
                // Some freed at once, on the thread that made them.
                if (i % 3 == 0) {
                    // The freed cell may serve a later object, so its pointer must leave the list
                    // too, or the search for duplicates would report a proper reuse.
                    delete made[static_cast<size_t>(w)].back();
                    made[static_cast<size_t>(w)].pop_back();
                }
            }
        });
    }
    for (auto& t : workers) t.join();
    std::vector<Pooled*> all;
    for (const auto& list : made) all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "one cell given twice";
    std::thread freer([&all] {
        for (Pooled* p : all) {
            for (unsigned char b : p->Bytes) ASSERT_EQ(b, p->Value & 0xFF);
            delete p;
        }
    });
    freer.join();
}

}  // namespace
