// Parse workers create model objects that the main thread frees: blocks of
// one pool taken on several threads and given back on another.
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/ObjectPool.h"

using mirvane::model::SlabPool;

namespace {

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
            --working;
        });
    }
    long released = 0;
    auto drain = [&] {
        std::vector<Handed> batch;
        {
            std::lock_guard<std::mutex> guard(queueMutex);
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
    drain();
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(released, static_cast<long>(kWorkers) * kPerWorker * 3 / 4);
    // Everything is back: at most one spare slab per size is kept.
    EXPECT_LE(pool.SlabCount(), SlabPool::kMaxObject / SlabPool::kGranule);
}

}  // namespace
