#pragma once
// A dump of a large tree grows the heap to tens of megabytes of small
// objects (names, parameter texts, token lists). In pages of 4 KB each page
// is a fault, and the faults and the TLB misses of so many pages were a
// fifth of such a run. The heap is made to grow in large steps, and each
// step is advised for huge pages while most of it is still untouched; the
// pages of a step nobody writes are never taken. Only a hint: where the
// system has no transparent huge pages the heap works as before.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace mvdump {

class THeapPages {
public:
    // Growth of the heap per step: far more than a file's worth, so that
    // a step is advised before its pages are written.
    static constexpr int kStep = 64 << 20;
    static constexpr uintptr_t kHugePage = 2 << 20;

    THeapPages() {
        mallopt(M_TOP_PAD, kStep);
        FAdvised = Break();
        Advise();
    }

    // Advises what the heap grew by since the last call.
    void Advise() {
        const uintptr_t end = Break();
        if (end <= FAdvised) return;
        const uintptr_t from = (FAdvised + kHugePage - 1) & ~(kHugePage - 1);
        if (from < end) madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
        FAdvised = end;
    }

private:
    static uintptr_t Break() { return reinterpret_cast<uintptr_t>(sbrk(0)); }
    uintptr_t FAdvised = 0;
};

}  // namespace mvdump
