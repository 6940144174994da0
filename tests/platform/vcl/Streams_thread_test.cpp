/*
 * Races six threads, 300 tries each, to open one file exclusively; a refused open throws
 * EFOpenError and is dropped, so only some opens need succeed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/TempDir.h"
#include "vcl/Classes.h"

namespace {

// Exclusive opens from many threads: never two holders at once.
TEST(TFileStreamThreads, ExclusiveOpenHasOneHolderAtATime) {
    mirvane::test::TempDir dir;
    const std::string path = dir.write("lock.dat", "x");
    std::atomic<int> holders{0}, maxHolders{0}, opened{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                try {
                    TFileStream s(path, fmOpenReadWrite | fmShareExclusive);
                    int now = ++holders;
                    int seen = maxHolders.load();
                    // A failed exchange reloads seen, so the loop ends once the stored maximum is
                    // at least now.
                    while (now > seen && !maxHolders.compare_exchange_weak(seen, now)) {
                    }
                    ++opened;
                    // Lowered while s is still open; lowered after the close, two threads could be
                    // counted at once.
                    --holders;
                } catch (const EFOpenError&) {
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(maxHolders.load(), 1);
    EXPECT_GT(opened.load(), 0);
}

}  // namespace
