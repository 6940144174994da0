// The dump's pages taken ahead: a helper thread does so only where it can
// run beside the parser.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/mvdump/HeapPages.h"

namespace {

int ThreadCount() {
    int count = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++count;
        closedir(d);
    }
    return count;
}

// Grows the heap well past the size from which a run counts as large (the
// blocks kept in Blocks, so that the next run grows it again; freed blocks
// of the process serve first), advising the pages at each step; answers
// the threads the process then has.
int ThreadsOfALargeRun(const cpu_set_t& cpus, std::vector<void*>& blocks) {
    cpu_set_t saved;
    EXPECT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(sched_setaffinity(0, sizeof cpus, &cpus), 0);
    int threads = 0;
    {
        const char* const start = static_cast<const char*>(sbrk(0));
        mvdump::THeapPages heap;
        for (int i = 0; i < 100000 && static_cast<const char*>(sbrk(0)) - start < (16 << 20); ++i) {
            blocks.push_back(std::malloc(32 << 10));  // below the mmap threshold: from the heap
            std::memset(blocks.back(), 1, 32 << 10);
            heap.Advise();
        }
        EXPECT_GE(static_cast<const char*>(sbrk(0)) - start, 16 << 20);
        threads = ThreadCount();
    }
    EXPECT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    return threads;
}

TEST(HeapPages, NoHelperWhereTheProcessHoldsOneProcessor) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    const int before = ThreadCount();
    std::vector<void*> blocks;
    EXPECT_EQ(ThreadsOfALargeRun(one, blocks), before);
    if (CPU_COUNT(&all) >= 2) EXPECT_EQ(ThreadsOfALargeRun(all, blocks), before + 1);
    for (void* b : blocks) std::free(b);
}

}  // namespace
