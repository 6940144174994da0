// The dump's pages taken ahead: a helper thread does so only where it can
// run beside the parser.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <unistd.h>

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

// Grows the heap (its break, as the allocator does) well past the size
// from which a run counts as large, advising the pages at each step, and
// answers the threads the process then has. The break stays where it is:
// the allocator may have grown the heap behind it.
int ThreadsOfALargeRun(const cpu_set_t& cpus) {
    cpu_set_t saved;
    EXPECT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(sched_setaffinity(0, sizeof cpus, &cpus), 0);
    int threads = -1;
    {
        mvdump::THeapPages heap;
        bool grown = true;
        for (int i = 0; i < 16 && grown; ++i) {
            grown = sbrk(1 << 20) != reinterpret_cast<void*>(-1);
            heap.Advise();
        }
        if (grown) threads = ThreadCount();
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
    EXPECT_EQ(ThreadsOfALargeRun(one), before);
    if (CPU_COUNT(&all) >= 2) EXPECT_EQ(ThreadsOfALargeRun(all), before + 1);
}

}  // namespace
