#pragma once
// A dump of a large tree grows the heap and the model's pool to a hundred
// megabytes and more of small objects (names, parameter texts, members).
// In pages of 4 KB each page is a fault, and the faults and the TLB misses
// of so many pages were a fifth of such a run: the heap is made to grow in
// large steps, each advised for huge pages while most of it is untouched.
// Even so, the system clears every page the run takes, and on a virtual
// machine whose host backs memory only when it is first touched, that was
// a seventh of a run. Where the process may run on a second processor, a
// helper thread takes those pages ahead of the parser: each step the heap
// grew by, and a few regions of the pool, so that the parser mostly writes
// pages already there. Only hints: where the
// system has no transparent huge pages or cannot page in ahead, the heap
// and the pool work as before.
//
// A small run gains nothing from that: a thread, a heap step and pages
// taken ahead cost more than the faults they spare, and the pages ahead
// made most of such a run's memory. So nothing is taken ahead until the
// heap has grown by kLargeRun; only then do the steps and the helper start,
// and what they take ahead grows with the run: a step is at most a quarter
// of what the heap has grown by so far (with steps of the whole growth the
// dump of a class-dense 10 MB tree peaked at 47 MB, with quarters at 40 MB,
// and a 150 MB tree runs as fast with quarters). Until then the process also takes no huge pages (the model's pool
// asks for them): a huge page is 2 MB cleared at its first write, where a
// small run writes a few kilobytes of it.
#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/model/ObjectPool.h"

namespace mvdump {

class THeapPages {
public:
    // Growth of the heap per step, at most: far more than a file's worth,
    // so that a step is advised before its pages are written.
    static constexpr std::size_t kStep = 64 << 20;
    static constexpr std::size_t kMinStep = 4 << 20;
    static constexpr uintptr_t kHugePage = 2 << 20;
    // The pool's slabs kept paged in ahead of the parser.
    static constexpr std::size_t kPoolAhead = 8 << 20;
    // Units between two looks at the pool: a wake-up per unit would cost
    // more than it saves.
    static constexpr unsigned kUnitsPerLook = 16;

    // Heap growth from which a run counts as large: a tree of a thousand
    // small files grows it by 2 MB, a large class library by a hundred.
    static constexpr uintptr_t kLargeRun = 4 << 20;

    THeapPages() : FStart(Break()) { prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0); }

    ~THeapPages() {
        if (!FHelper.joinable()) return;
        {
            std::lock_guard<std::mutex> guard(FMutex);
            FStop = true;
        }
        FWake.notify_one();
        FHelper.join();
    }

    THeapPages(const THeapPages&) = delete;
    THeapPages& operator=(const THeapPages&) = delete;

    // Advises what the heap grew by since the last call and has the helper
    // page it in; now and then has it look at the pool.
    void Advise() {
        const uintptr_t end = Break();
        if (!FLarge) {
            if (end - FStart < kLargeRun) return;
            Start();
        }
        Pace(end);
        std::pair<uintptr_t, uintptr_t> grown{};
        if (end > FAdvised) {
            const uintptr_t from = (FAdvised + kHugePage - 1) & ~(kHugePage - 1);
            if (from < end) {
                madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
                grown = {from, end};
            }
            FAdvised = end;
        }
        if (FHelper.joinable() && (grown.first != grown.second || ++FUnits % kUnitsPerLook == 0)) Wake(grown);
    }

private:
    static uintptr_t Break() { return reinterpret_cast<uintptr_t>(sbrk(0)); }

    void Start() {
        FLarge = true;
        prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
        Pace(Break());
        FAdvised = Break();
        // Held to one processor, a helper would take its pages in the
        // parser's own time, and the pages ahead that the run never writes
        // as well: the parser takes its pages as it writes them.
        cpu_set_t cpus;
        if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) < 2) return;
        try {
            FHelper = std::thread([this] { Help(); });
        } catch (const std::system_error&) {
            return;  // no thread to spare: the parser takes its own pages
        }
        Wake({});
    }

    // The step for a run that has grown the heap to end, and the pool's
    // slabs kept ahead with it.
    void Pace(uintptr_t end) {
        const std::size_t step = std::clamp<std::size_t>(std::bit_floor(end - FStart) / 4, kMinStep, kStep);
        if (step <= FStep) return;
        FStep = step;
        mallopt(M_TOP_PAD, static_cast<int>(step));
        std::lock_guard<std::mutex> guard(FMutex);
        FPoolAhead = std::min(kPoolAhead, step);
    }

    void Wake(std::pair<uintptr_t, uintptr_t> grown) {
        {
            std::lock_guard<std::mutex> guard(FMutex);
            if (grown.first != grown.second) FRanges.push_back(grown);
            FLook = true;
        }
        FWake.notify_one();
    }

    void Help() {
        std::unique_lock<std::mutex> lock(FMutex);
        for (;;) {
            FWake.wait(lock, [this] { return FStop || FLook; });
            if (FStop) return;
            FLook = false;
            std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
            ranges.swap(FRanges);
            const std::size_t poolAhead = FPoolAhead;
            lock.unlock();
#ifdef MADV_POPULATE_WRITE
            // A huge page at a time, so that the end of the run does not
            // wait for a whole step.
            for (const auto& [from, end] : ranges)
                for (uintptr_t p = from; p < end && !Stopping(); p += kHugePage)
                    madvise(reinterpret_cast<void*>(p), std::min(kHugePage, end - p), MADV_POPULATE_WRITE);
#endif
            try {
                while (!Stopping() && mirvane::model::PoolUnusedBytes() < poolAhead)
                    if (!mirvane::model::PoolReserve()) break;  // no pool to fill
            } catch (const std::exception&) {
                // No memory to take ahead: the parser takes its own pages,
                // or fails, as without the helper.
            }
            lock.lock();
        }
    }

    bool Stopping() {
        std::lock_guard<std::mutex> guard(FMutex);
        return FStop;
    }

    const uintptr_t FStart;
    bool FLarge = false;
    std::size_t FStep = 0;
    std::size_t FPoolAhead = 0;  // under FMutex
    uintptr_t FAdvised = 0;
    unsigned FUnits = 0;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::vector<std::pair<uintptr_t, uintptr_t>> FRanges;
    bool FLook = false;
    bool FStop = false;
    std::thread FHelper;
};

}  // namespace mvdump
