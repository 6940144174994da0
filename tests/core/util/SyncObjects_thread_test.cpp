#include "core/util/SyncObjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "vcl/Threads.h"

namespace {

// The parse handshake's shape: the caller creates the named semaphore at
// count 0, the worker opens it by name and releases it when done.
class Releaser : public TThread {
public:
    Releaser(const std::string& name, std::atomic<int>& work)
        : TThread(true), FSemaphore(std::make_unique<TSemaphore>(name)), FWork(work) {
        SetFreeOnTerminate(true);
    }

protected:
    void Execute() override {
        FWork = 1;
        FSemaphore->Release(1);
    }

private:
    std::unique_ptr<TSemaphore> FSemaphore;
    std::atomic<int>& FWork;
};

TEST(TSemaphore, ACallerBlocksUntilItsWorkerReleases) {
    std::atomic<int> work{0};
    TSemaphore semaphore("SyncObjects.Thread.Handshake", 0, 1);
    (new Releaser("SyncObjects.Thread.Handshake", work))->Resume();
    EXPECT_TRUE(semaphore.Wait(INFINITE, true));
    EXPECT_EQ(work.load(), 1);
    EXPECT_TRUE(mirvane::WaitForLiveThreads(INFINITE));
}

TEST(TSemaphore, OpeningAMissingSemaphoreAbortsBeforeTheWorkerExists) {
    std::atomic<int> work{0};
    EXPECT_THROW(Releaser("SyncObjects.Thread.Nobody", work), EAbort);
    EXPECT_EQ(mirvane::LiveThreadCount(), 0);
}

TEST(TMutex, AWaitOnAnAbandonedMutexObtainsIt) {
    TMutex mutex("SyncObjects.Thread.Abandoned");
    std::thread owner([] {
        TMutex mine("SyncObjects.Thread.Abandoned");
        mine.Wait(INFINITE);
        // ends owning it
    });
    owner.join();
    EXPECT_TRUE(mutex.Wait(0));
    EXPECT_TRUE(mutex.Release());
    // Released properly, so every later waiter gets it too.
    std::atomic<bool> later{false};
    std::thread next([&] {
        TMutex mine("SyncObjects.Thread.Abandoned");
        later = mine.Wait(0);
        if (later) mine.Release();
    });
    next.join();
    EXPECT_TRUE(later.load());
}

TEST(TMutex, AWaitTimesOutWhileAnotherThreadOwnsIt) {
    TMutex mutex("SyncObjects.Thread.Busy");
    ASSERT_TRUE(mutex.Wait(INFINITE));
    std::atomic<int> got{-1};
    std::thread other([&] {
        TMutex mine("SyncObjects.Thread.Busy");
        got = mine.Wait(0) ? 1 : 0;
    });
    other.join();
    EXPECT_EQ(got.load(), 0);
    EXPECT_TRUE(mutex.Release());
}

TEST(TCriticalSection, TryEnterFailsWhileAnotherThreadHoldsIt) {
    TCriticalSection cs;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                cs.Enter();
                ++counter;
                cs.Leave();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 3000);

    cs.Enter();
    std::atomic<int> tried{-1};
    std::thread other([&] {
        tried = cs.TryEnter() ? 1 : 0;
        if (tried) cs.Leave();
    });
    other.join();
    EXPECT_EQ(tried.load(), 0);
    cs.Leave();
}

}  // namespace
