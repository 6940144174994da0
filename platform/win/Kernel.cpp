#include "win/Kernel.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "win/Clock.h"

namespace {

enum class Kind { Semaphore, Mutex, Event, Thread };

struct ThreadRecord {
    DWORD id = 0;
    long systemId = 0;      // the system's id once a system thread runs it
    bool platform = false;  // made by CreateThread (else a thread that merely called in)
    bool started = false;
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
    DWORD suspendCount = 0;
    int priority = THREAD_PRIORITY_NORMAL;
    int idealProcessor = -1;  // -1: none
    DWORD_PTR affinityMask = 0;  // 0: none set, every processor
    bool niceChanged = false;    // its system thread's nice value was set for it
    bool woken = false;
    std::deque<std::pair<PAPCFUNC, ULONG_PTR>> apcs;
    LPTHREAD_START_ROUTINE start = nullptr;
    LPVOID parameter = nullptr;
};

struct KObject : std::enable_shared_from_this<KObject> {
    explicit KObject(Kind k) : kind(k) {}
    Kind kind;
    std::string name;
    int handles = 0;
    // semaphore
    LONG count = 0;
    LONG maximum = 0;
    // mutex
    DWORD owner = 0;
    uint32_t recursion = 0;
    bool abandoned = false;
    // event
    bool manualReset = false;
    bool signalled = false;
    // thread
    std::shared_ptr<ThreadRecord> thread;
};

// One lock guards all kernel state; every change that may end a wait wakes
// all waits, which then re-check their own condition. The process has a
// handful of threads, so this is cheap and leaves no room for lost wakes.
struct Kernel {
    std::mutex lock;
    std::condition_variable changed;
    std::unordered_map<uintptr_t, std::shared_ptr<KObject>> handles;
    std::unordered_map<std::string, std::weak_ptr<KObject>> names;
    std::unordered_set<KObject*> mutexes;
    std::unordered_map<DWORD, std::weak_ptr<ThreadRecord>> threads;
    uintptr_t nextHandle = 0x1000;
    DWORD nextThreadId = 4;
    std::atomic<DWORD> mainThread{0};
    int live = 0;
    std::shared_ptr<KObject> noLive;
    HANDLE noLiveHandle = nullptr;
    int baseNice = 0;
    // The processors the process may run on, read as it starts: Linux
    // keeps an affinity per thread only, and a thread that binds itself must
    // still be able to widen its binding again.
    cpu_set_t processAffinity;
    bool processAffinityKnown = false;
    std::atomic<mirvane::PriorityApplier> applier{nullptr};

    HANDLE AddHandle(const std::shared_ptr<KObject>& object) {
        const uintptr_t value = nextHandle;
        nextHandle += 4;
        handles.emplace(value, object);
        ++object->handles;
        return reinterpret_cast<HANDLE>(value);
    }

    std::shared_ptr<KObject> Find(HANDLE h) const {
        auto it = handles.find(reinterpret_cast<uintptr_t>(h));
        return it == handles.end() ? nullptr : it->second;
    }
};

HANDLE PseudoProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }
HANDLE PseudoThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

int CurrentNice(long systemId) {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(systemId));
    return errno == 0 ? nice : 0;
}

// Never destroyed: detached threads may still finish while the process ends.
Kernel& K() {
    static Kernel* kernel = [] {
        auto* k = new Kernel;
        k->baseNice = CurrentNice(gettid());
        CPU_ZERO(&k->processAffinity);
        k->processAffinityKnown = sched_getaffinity(0, sizeof k->processAffinity, &k->processAffinity) == 0;
        k->noLive = std::make_shared<KObject>(Kind::Event);
        k->noLive->manualReset = true;
        k->noLive->signalled = true;
        k->noLiveHandle = k->AddHandle(k->noLive);
        // An advance of a manual clock must reach timed waits that sleep on
        // the condition; taking the lock orders it after their last check.
        mirvane::AddClockListener([k] {
            std::lock_guard<std::mutex> guard(k->lock);
            k->changed.notify_all();
        });
        return k;
    }();
    return *kernel;
}

// The process's processors; false when they could not be read.
bool ProcessAffinity(cpu_set_t& Set) {
    const Kernel& k = K();
    Set = k.processAffinity;
    return k.processAffinityKnown;
}

struct ParkedThread;
void WakeParked(ParkedThread& parked);

// Declared before the kernel lock's guard: wakes the waits (and a parked
// system thread given work) once the lock is given up, so that a woken
// thread does not run only to block on the lock it was woken under.
struct WakeWaits {
    bool all = false;
    std::shared_ptr<ParkedThread> parked;
    WakeWaits() = default;
    WakeWaits(const WakeWaits&) = delete;
    WakeWaits& operator=(const WakeWaits&) = delete;
    ~WakeWaits() {
        if (all) K().changed.notify_all();
        if (parked) WakeParked(*parked);
    }
};

thread_local DWORD tLastError = 0;
thread_local bool tGone = false;  // this thread's record has been finished

void EndThreadLocked(Kernel& k, ThreadRecord& record, DWORD exitCode);

struct ThreadSlot {
    std::shared_ptr<ThreadRecord> record;
    ~ThreadSlot() {
        tGone = true;
        if (record && !record->platform) {
            Kernel& k = K();
            WakeWaits wake;
            std::lock_guard<std::mutex> guard(k.lock);
            EndThreadLocked(k, *record, 0);
            wake.all = true;
        }
    }
};
thread_local ThreadSlot tSlot;

std::shared_ptr<ThreadRecord> NewRecordLocked(Kernel& k) {
    auto record = std::make_shared<ThreadRecord>();
    record->id = k.nextThreadId;
    k.nextThreadId += 4;
    k.threads[record->id] = record;
    return record;
}

// The calling thread's record; never call it while holding the kernel lock.
const std::shared_ptr<ThreadRecord>& SelfPtr() {
    if (tGone) {
        // Calls from destructors that run after this thread's record was
        // finished get a record of their own that nothing else refers to.
        static std::shared_ptr<ThreadRecord>* ghost = [] {
            Kernel& k = K();
            std::lock_guard<std::mutex> guard(k.lock);
            auto* g = new std::shared_ptr<ThreadRecord>(NewRecordLocked(k));
            k.threads.erase((*g)->id);
            (*g)->started = true;
            return g;
        }();
        return *ghost;
    }
    if (!tSlot.record) {
        Kernel& k = K();
        std::lock_guard<std::mutex> guard(k.lock);
        tSlot.record = NewRecordLocked(k);
        tSlot.record->started = true;
        tSlot.record->systemId = gettid();
    }
    return tSlot.record;
}

ThreadRecord& Self() { return *SelfPtr(); }

void SetNoLiveLocked(Kernel& k, bool signalled) { k.noLive->signalled = signalled; }

void EndThreadLocked(Kernel& k, ThreadRecord& record, DWORD exitCode) {
    for (KObject* m : k.mutexes) {
        if (m->owner == record.id) {
            m->owner = 0;
            m->recursion = 0;
            m->abandoned = true;
        }
    }
    if (record.ended) return;
    record.ended = true;
    record.exitCode = exitCode;
    record.apcs.clear();
    k.threads.erase(record.id);
    if (record.platform && --k.live == 0) SetNoLiveLocked(k, true);
}

bool ApplyNice(Kernel& k, long systemId, int nice) {
    if (mirvane::PriorityApplier applier = k.applier.load()) return applier(systemId, nice);
    return setpriority(PRIO_PROCESS, static_cast<id_t>(systemId), nice) == 0;
}

bool ValidPriority(int priority) {
    switch (priority) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL:
        return true;
    default:
        return false;
    }
}

int NiceFor(const Kernel& k, int priority) {
    int offset = 0;
    switch (priority) {
    case THREAD_PRIORITY_IDLE: offset = 19; break;
    case THREAD_PRIORITY_LOWEST: offset = 10; break;
    case THREAD_PRIORITY_BELOW_NORMAL: offset = 5; break;
    case THREAD_PRIORITY_ABOVE_NORMAL: offset = -5; break;
    case THREAD_PRIORITY_HIGHEST: offset = -10; break;
    case THREAD_PRIORITY_TIME_CRITICAL: offset = -20; break;
    default: break;
    }
    return std::clamp(k.baseNice + offset, -20, 19);
}

void RunApcs(std::deque<std::pair<PAPCFUNC, ULONG_PTR>> apcs) {
    for (auto& apc : apcs) apc.first(apc.second);
}

// Binds a system thread (0: the calling one) to the processors of a mask.
bool ApplyAffinity(long systemId, DWORD_PTR mask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (unsigned cpu = 0; cpu < sizeof(DWORD_PTR) * 8; ++cpu)
        if (mask & (DWORD_PTR(1) << cpu)) CPU_SET(cpu, &set);
    return sched_setaffinity(static_cast<pid_t>(systemId), sizeof set, &set) == 0;
}

// What a system thread knows of itself when it takes a platform thread.
struct SystemThreadState {
    long systemId = 0;
    bool niceIsBase = false;    // its nice value is the process's base one
    DWORD_PTR boundMask = 0;    // the mask the hand-off bound it to, 0: none
};

// What a system thread must undo after a platform thread's end.
struct RunOutcome {
    bool niceRestored = true;  // false: it cannot run another platform thread
    bool bound = false;        // its affinity was narrowed for the platform thread
};

// Runs one platform thread on the calling system thread: its APCs, its
// start routine, its end. The outcome tells whether the system thread may
// run another platform thread afterwards (not when its nice value, changed
// for this one, cannot be put back) and whether its affinity must be given
// back. Nice values and affinity are only queried or set when they may
// differ from what the system thread needs: each call costs a system call,
// and a short thread's start is mostly such calls.
RunOutcome RunRecord(const std::shared_ptr<ThreadRecord>& record, const SystemThreadState& state) {
    // A fresh Win32 thread: its own record, no last error.
    tSlot.record = record;
    tLastError = 0;
    Kernel& k = K();
    RunOutcome outcome;
    std::deque<std::pair<PAPCFUNC, ULONG_PTR>> apcs;
    {
        std::lock_guard<std::mutex> guard(k.lock);
        record->systemId = state.systemId;
        if (record->affinityMask && record->affinityMask != state.boundMask)
            ApplyAffinity(0, record->affinityMask);
        // A new system thread inherits its creator's nice value and a reused
        // one keeps its last; a Win32 thread starts at its own priority.
        if (record->priority != THREAD_PRIORITY_NORMAL ||
            (!state.niceIsBase && CurrentNice(record->systemId) != k.baseNice)) {
            record->niceChanged = true;
            if (!ApplyNice(k, record->systemId, NiceFor(k, record->priority))) {
                record->priority = THREAD_PRIORITY_NORMAL;
                ApplyNice(k, record->systemId, k.baseNice);
            }
        }
        apcs.swap(record->apcs);
    }
    // Start routines and APCs are C frames: nothing may escape them.
    for (auto& apc : apcs) {
        try {
            apc.first(apc.second);
        } catch (...) {
        }
    }
    DWORD exitCode = static_cast<DWORD>(-1);
    try {
        exitCode = record->start(record->parameter);
    } catch (...) {
    }
    const long systemId = record->systemId;
    bool niceChanged;
    {
        WakeWaits wake;
        std::lock_guard<std::mutex> guard(k.lock);
        EndThreadLocked(k, *record, exitCode);
        wake.all = true;
        // Ended: nothing binds or reprioritises this system thread any more.
        // A mask, once set, is never taken back to none.
        outcome.bound = record->affinityMask != 0;
        niceChanged = record->niceChanged;
    }
    tSlot.record.reset();
    tLastError = 0;
    if (!niceChanged && state.niceIsBase) return outcome;
    if (CurrentNice(systemId) == k.baseNice) return outcome;
    std::lock_guard<std::mutex> guard(k.lock);
    outcome.niceRestored = ApplyNice(k, systemId, k.baseNice) && CurrentNice(systemId) == k.baseNice;
    return outcome;
}

// System threads that have run a platform thread park here for a while, so
// that starting the next one is a hand-off instead of a system thread's
// creation (which costs more than many a short thread's whole work, and
// leaves it with a cold allocator cache). A parked system thread is no
// platform thread: LiveThreadCount does not count it, and nothing can
// reach it through a handle.
struct ParkedThread {
    std::condition_variable wake;       // guarded by the pool's lock
    std::shared_ptr<ThreadRecord> job;  // set by the hand-off
    long systemId = 0;
    bool mayPlace = false;   // it knows the affinity to go back to
    DWORD_PTR placed = 0;    // the hand-off narrowed its affinity to these
    bool placedForAll = false;  // for the whole run (an affinity mask), not just its start
};

struct ThreadPool {
    std::mutex lock;
    std::vector<std::shared_ptr<ParkedThread>> idle;  // the most recently parked last
};

// Never destroyed: parked threads wait in it while the process ends.
ThreadPool& Pool() {
    static ThreadPool* pool = new ThreadPool;
    return *pool;
}

// The hand-off has set the job under the pool's lock; the wake-up comes
// after the locks are given up (the shared pointer keeps it alive).
void WakeParked(ParkedThread& parked) { parked.wake.notify_one(); }

// More parked threads than this end instead; a parked thread that gets no
// work for kParkTime (real time, whatever the process clock says) ends too.
constexpr size_t kMaxParked = 16;
constexpr auto kParkTime = std::chrono::seconds(10);

void PooledThreadMain(std::shared_ptr<ThreadRecord> job) {
    auto self = std::make_shared<ParkedThread>();
    self->systemId = gettid();
    SystemThreadState state;
    state.systemId = self->systemId;
    // A new thread may run on all of the process's processors, whatever
    // binds the thread that made it; it goes back to them after a placed
    // start.
    Kernel& k = K();
    const cpu_set_t affinity = k.processAffinity;
    self->mayPlace = k.processAffinityKnown;
    cpu_set_t inherited;
    if (self->mayPlace && (sched_getaffinity(0, sizeof inherited, &inherited) != 0 || !CPU_EQUAL(&inherited, &affinity)))
        sched_setaffinity(0, sizeof affinity, &affinity);
    ThreadPool& pool = Pool();
    for (;;) {
        const RunOutcome outcome = RunRecord(job, state);
        // A thread bound to some processors gives the binding back with
        // its end: the next thread this system thread runs starts free.
        if (self->mayPlace && outcome.bound) sched_setaffinity(0, sizeof affinity, &affinity);
        if (!outcome.niceRestored) return;
        state.niceIsBase = true;
        job.reset();
        std::unique_lock<std::mutex> lock(pool.lock);
        if (pool.idle.size() >= kMaxParked) return;
        pool.idle.push_back(self);
        if (!self->wake.wait_for(lock, kParkTime, [&] { return self->job != nullptr; })) {
            // Nobody took this thread (a hand-off removes it under the lock).
            pool.idle.erase(std::find(pool.idle.begin(), pool.idle.end(), self));
            return;
        }
        job = std::move(self->job);
        const DWORD_PTR placed = std::exchange(self->placed, 0);
        const bool forAll = std::exchange(self->placedForAll, false);
        lock.unlock();
        state.boundMask = forAll ? placed : 0;
        // Placed only to start where it was asked to: from here on it may go
        // anywhere.
        if (placed && !forAll) sched_setaffinity(0, sizeof affinity, &affinity);
    }
}

// Gives the platform thread a system thread: a parked one, else a new one.
// A parked thread is woken where the platform thread's affinity mask binds
// it, else on its ideal processor: a wake-up on another processor can cost
// more than a short thread's work. The parked thread is woken through Wake
// once the caller gives up its locks.
bool StartSystemThread(const std::shared_ptr<ThreadRecord>& record, WakeWaits& Wake) {
    {
        ThreadPool& pool = Pool();
        std::lock_guard<std::mutex> guard(pool.lock);
        if (!pool.idle.empty()) {
            std::shared_ptr<ParkedThread> parked = std::move(pool.idle.back());
            pool.idle.pop_back();
            DWORD_PTR place = record->affinityMask;
            const bool forAll = place != 0;
            if (!forAll && record->idealProcessor >= 0 &&
                static_cast<unsigned>(record->idealProcessor) < sizeof(DWORD_PTR) * 8)
                place = DWORD_PTR(1) << record->idealProcessor;
            if (place && parked->mayPlace && ApplyAffinity(parked->systemId, place)) {
                parked->placed = place;
                parked->placedForAll = forAll;
            }
            parked->job = record;
            Wake.parked = std::move(parked);
            return true;
        }
    }
    try {
        std::thread(PooledThreadMain, record).detach();
    } catch (...) {
        return false;
    }
    return true;
}

bool LaunchLocked(Kernel& k, const std::shared_ptr<ThreadRecord>& record, WakeWaits& Wake) {
    record->started = true;
    if (k.live++ == 0) SetNoLiveLocked(k, false);
    if (!StartSystemThread(record, Wake)) {
        record->started = false;
        if (--k.live == 0) SetNoLiveLocked(k, true);
        return false;
    }
    return true;
}

// The thread a handle names, or null.
std::shared_ptr<ThreadRecord> ThreadOfLocked(Kernel& k, HANDLE h,
                                             const std::shared_ptr<ThreadRecord>& self) {
    if (h == PseudoThread()) return self;
    auto object = k.Find(h);
    if (!object || object->kind != Kind::Thread) return nullptr;
    return object->thread;
}

bool TryAcquireLocked(KObject& object, DWORD self, DWORD& result) {
    switch (object.kind) {
    case Kind::Semaphore:
        if (object.count == 0) return false;
        --object.count;
        result = WAIT_OBJECT_0;
        return true;
    case Kind::Mutex:
        if (object.owner == self) {
            ++object.recursion;
            result = WAIT_OBJECT_0;
            return true;
        }
        if (object.owner != 0) return false;
        object.owner = self;
        object.recursion = 1;
        result = object.abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
        object.abandoned = false;
        return true;
    case Kind::Event:
        if (!object.signalled) return false;
        if (!object.manualReset) object.signalled = false;
        result = WAIT_OBJECT_0;
        return true;
    case Kind::Thread:
        if (!object.thread->ended) return false;
        result = WAIT_OBJECT_0;
        return true;
    }
    return false;
}

DWORD WaitCore(HANDLE h, DWORD milliseconds, bool alertable, bool wakeable) {
    const std::shared_ptr<ThreadRecord>& selfPtr = SelfPtr();
    ThreadRecord& self = *selfPtr;
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.lock);
    std::shared_ptr<KObject> object;
    std::shared_ptr<ThreadRecord> thread;
    if (h == PseudoThread()) {
        thread = selfPtr;  // never ends while it waits
    } else if (h != nullptr && h != PseudoProcess()) {
        object = k.Find(h);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    } else if (h == nullptr && !wakeable) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    const bool timed = milliseconds != INFINITE;
    const uint64_t deadline = timed ? mirvane::NowMs() + milliseconds : 0;
    for (;;) {
        if (self.suspendCount > 0) {
            k.changed.wait(lock);
            continue;
        }
        if (alertable && !self.apcs.empty()) {
            std::deque<std::pair<PAPCFUNC, ULONG_PTR>> apcs;
            apcs.swap(self.apcs);
            lock.unlock();
            RunApcs(std::move(apcs));
            return WAIT_IO_COMPLETION;
        }
        if (wakeable && self.woken) {
            self.woken = false;
            return mirvane::WAIT_WOKEN;
        }
        if (thread) {
            if (thread->ended) return WAIT_OBJECT_0;
        } else if (object) {
            DWORD result = WAIT_FAILED;
            if (TryAcquireLocked(*object, self.id, result)) return result;
        }
        if (!timed) {
            k.changed.wait(lock);
            continue;
        }
        const uint64_t now = mirvane::NowMs();
        if (now >= deadline) return WAIT_TIMEOUT;
        if (mirvane::UsingSystemClock())
            k.changed.wait_for(lock, std::chrono::milliseconds(deadline - now));
        else
            k.changed.wait(lock);  // the clock's listener wakes us when it moves
    }
}

template <typename Init>
HANDLE CreateNamed(Kind kind, LPCSTR name, Init init) {
    Kernel& k = K();
    std::lock_guard<std::mutex> guard(k.lock);
    const bool named = name != nullptr && *name != '\0';
    if (named) {
        auto it = k.names.find(name);
        if (it != k.names.end()) {
            auto existing = it->second.lock();
            if (existing) {
                if (existing->kind != kind) {
                    SetLastError(ERROR_INVALID_HANDLE);
                    return nullptr;
                }
                HANDLE h = k.AddHandle(existing);
                SetLastError(ERROR_ALREADY_EXISTS);
                return h;
            }
        }
    }
    auto object = std::make_shared<KObject>(kind);
    init(*object);
    if (named) {
        object->name = name;
        k.names[object->name] = object;
    }
    if (kind == Kind::Mutex) k.mutexes.insert(object.get());
    HANDLE h = k.AddHandle(object);
    SetLastError(ERROR_SUCCESS);
    return h;
}

HANDLE OpenNamed(Kind kind, LPCSTR name) {
    if (name == nullptr || *name == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Kernel& k = K();
    std::lock_guard<std::mutex> guard(k.lock);
    auto it = k.names.find(name);
    std::shared_ptr<KObject> existing = it == k.names.end() ? nullptr : it->second.lock();
    if (!existing) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (existing->kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return k.AddHandle(existing);
}

// The object behind a handle if it is of the kind; else sets the error.
std::shared_ptr<KObject> FindKindLocked(Kernel& k, HANDLE h, Kind kind) {
    auto object = k.Find(h);
    if (!object || object->kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return object;
}

// Claims the role of main thread for the thread that loads the platform.
const bool gMainClaimed = [] {
    mirvane::SetMainThread();
    return true;
}();

}  // namespace

DWORD GetLastError() { return tLastError; }

void SetLastError(DWORD code) { tLastError = code; }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

DWORD GetCurrentThreadId() { return Self().id; }

HANDLE GetCurrentProcess() { return PseudoProcess(); }

HANDLE GetCurrentThread() { return PseudoThread(); }

BOOL CloseHandle(HANDLE object) {
    if (object == PseudoProcess() || object == PseudoThread()) return TRUE;
    Kernel& k = K();
    std::shared_ptr<KObject> released;  // freed after the lock is left
    std::lock_guard<std::mutex> guard(k.lock);
    auto it = k.handles.find(reinterpret_cast<uintptr_t>(object));
    if (it == k.handles.end() || it->second == k.noLive) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    released = std::move(it->second);
    k.handles.erase(it);
    if (--released->handles == 0) {
        if (!released->name.empty()) k.names.erase(released->name);
        if (released->kind == Kind::Mutex) k.mutexes.erase(released.get());
        // A thread that never started never will: it leaves nothing behind.
        if (released->kind == Kind::Thread && !released->thread->started)
            k.threads.erase(released->thread->id);
    }
    return TRUE;
}

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target,
                     DWORD /*access*/, BOOL /*inherit*/, DWORD options) {
    if (sourceProcess != PseudoProcess() || targetProcess != PseudoProcess() || target == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const std::shared_ptr<ThreadRecord>& self = SelfPtr();
    Kernel& k = K();
    {
        std::lock_guard<std::mutex> guard(k.lock);
        if (source == PseudoThread()) {
            auto object = std::make_shared<KObject>(Kind::Thread);
            object->thread = self;
            *target = k.AddHandle(object);
            return TRUE;
        }
        auto object = k.Find(source);
        if (!object || object == k.noLive) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        *target = k.AddHandle(object);
    }
    if (options & DUPLICATE_CLOSE_SOURCE) CloseHandle(source);
    return TRUE;
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount,
                        LPCSTR name) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateNamed(Kind::Semaphore, name, [&](KObject& o) {
        o.count = initialCount;
        o.maximum = maximumCount;
    });
}

HANDLE OpenSemaphoreA(DWORD, BOOL, LPCSTR name) { return OpenNamed(Kind::Semaphore, name); }

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
    Kernel& k = K();
    WakeWaits wake;
    std::lock_guard<std::mutex> guard(k.lock);
    auto object = FindKindLocked(k, semaphore, Kind::Semaphore);
    if (!object) return FALSE;
    if (releaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (releaseCount > object->maximum - object->count) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    if (previousCount) *previousCount = object->count;
    object->count += releaseCount;
    wake.all = true;
    return TRUE;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
    const DWORD self = Self().id;
    return CreateNamed(Kind::Mutex, name, [&](KObject& o) {
        if (initialOwner) {
            o.owner = self;
            o.recursion = 1;
        }
    });
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) { return OpenNamed(Kind::Mutex, name); }

BOOL ReleaseMutex(HANDLE mutex) {
    const DWORD self = Self().id;
    Kernel& k = K();
    WakeWaits wake;
    std::lock_guard<std::mutex> guard(k.lock);
    auto object = FindKindLocked(k, mutex, Kind::Mutex);
    if (!object) return FALSE;
    if (object->owner != self) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--object->recursion == 0) {
        object->owner = 0;
        wake.all = true;
    }
    return TRUE;
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    return CreateNamed(Kind::Event, name, [&](KObject& o) {
        o.manualReset = manualReset != FALSE;
        o.signalled = initialState != FALSE;
    });
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) { return OpenNamed(Kind::Event, name); }

BOOL SetEvent(HANDLE event) {
    Kernel& k = K();
    WakeWaits wake;
    std::lock_guard<std::mutex> guard(k.lock);
    auto object = FindKindLocked(k, event, Kind::Event);
    if (!object) return FALSE;
    object->signalled = true;
    wake.all = true;
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    Kernel& k = K();
    std::lock_guard<std::mutex> guard(k.lock);
    auto object = FindKindLocked(k, event, Kind::Event);
    if (!object) return FALSE;
    object->signalled = false;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    return WaitCore(object, milliseconds, false, false);
}

DWORD WaitForSingleObjectEx(HANDLE object, DWORD milliseconds, BOOL alertable) {
    return WaitCore(object, milliseconds, alertable != FALSE, false);
}

void Sleep(DWORD milliseconds) { SleepEx(milliseconds, FALSE); }

DWORD SleepEx(DWORD milliseconds, BOOL alertable) {
    if (milliseconds != 0 && milliseconds != INFINITE) {
        auto* manual = dynamic_cast<mirvane::ManualClock*>(&mirvane::CurrentClock());
        if (manual && manual->AdvanceForSleepers()) {
            // The sleep has passed once the clock has moved by it.
            manual->Advance(milliseconds);
            milliseconds = 0;
        }
    }
    if (milliseconds == 0 && !alertable) {
        std::this_thread::yield();
        return 0;
    }
    const DWORD result = WaitCore(GetCurrentProcess(), milliseconds, alertable != FALSE, false);
    return result == WAIT_IO_COMPLETION ? WAIT_IO_COMPLETION : 0;
}

DWORD QueueUserAPC(PAPCFUNC function, HANDLE thread, ULONG_PTR data) {
    if (function == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::shared_ptr<ThreadRecord>& self = SelfPtr();
    Kernel& k = K();
    WakeWaits wake;
    std::lock_guard<std::mutex> guard(k.lock);
    auto target = ThreadOfLocked(k, thread, self);
    if (!target || target->ended) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    target->apcs.emplace_back(function, data);
    wake.all = true;
    return 1;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId) {
    if (start == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Kernel& k = K();
    WakeWaits wake;
    std::lock_guard<std::mutex> guard(k.lock);
    auto record = NewRecordLocked(k);
    record->platform = true;
    record->start = start;
    record->parameter = parameter;
    record->suspendCount = (creationFlags & CREATE_SUSPENDED) ? 1 : 0;
    auto object = std::make_shared<KObject>(Kind::Thread);
    object->thread = record;
    if (record->suspendCount == 0 && !LaunchLocked(k, record, wake)) {
        k.threads.erase(record->id);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    HANDLE h = k.AddHandle(object);
    if (threadId) *threadId = record->id;
    return h;
}

DWORD ResumeThread(HANDLE thread) {
    const std::shared_ptr<ThreadRecord>& self = SelfPtr();
    Kernel& k = K();
    WakeWaits wake;
    std::lock_guard<std::mutex> guard(k.lock);
    auto target = ThreadOfLocked(k, thread, self);
    if (!target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    const DWORD previous = target->suspendCount;
    if (previous == 0) return 0;
    if (previous == 1 && target->platform && !target->started && !LaunchLocked(k, target, wake)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return static_cast<DWORD>(-1);
    }
    --target->suspendCount;
    wake.all = true;
    return previous;
}

DWORD SuspendThread(HANDLE thread) {
    const std::shared_ptr<ThreadRecord>& self = SelfPtr();
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.lock);
    auto target = ThreadOfLocked(k, thread, self);
    if (!target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    if (target->ended) {
        SetLastError(ERROR_ACCESS_DENIED);
        return static_cast<DWORD>(-1);
    }
    if (target->suspendCount >= MAXIMUM_SUSPEND_COUNT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<DWORD>(-1);
    }
    const DWORD previous = target->suspendCount++;
    if (target == self) k.changed.wait(lock, [&] { return self->suspendCount == 0; });
    return previous;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
    if (!ValidPriority(priority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::shared_ptr<ThreadRecord>& self = SelfPtr();
    Kernel& k = K();
    std::lock_guard<std::mutex> guard(k.lock);
    auto target = ThreadOfLocked(k, thread, self);
    if (!target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (target->started && !target->ended && target->systemId != 0) {
        target->niceChanged = true;
        if (!ApplyNice(k, target->systemId, NiceFor(k, priority))) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    target->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    const std::shared_ptr<ThreadRecord>& self = SelfPtr();
    Kernel& k = K();
    std::lock_guard<std::mutex> guard(k.lock);
    auto target = ThreadOfLocked(k, thread, self);
    if (!target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    return target->priority;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    const std::shared_ptr<ThreadRecord>& self = SelfPtr();
    Kernel& k = K();
    std::lock_guard<std::mutex> guard(k.lock);
    auto target = ThreadOfLocked(k, thread, self);
    if (!target || exitCode == nullptr) {
        SetLastError(target ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = target->ended ? target->exitCode : STILL_ACTIVE;
    return TRUE;
}

DWORD GetCurrentProcessorNumber() {
    const int cpu = sched_getcpu();
    return cpu < 0 ? 0 : static_cast<DWORD>(cpu);
}

DWORD SetThreadIdealProcessor(HANDLE thread, DWORD idealProcessor) {
    const std::shared_ptr<ThreadRecord>& self = SelfPtr();
    cpu_set_t allowed;
    const bool query = idealProcessor == MAXIMUM_PROCESSORS;
    if (!query && (idealProcessor >= CPU_SETSIZE || !ProcessAffinity(allowed) ||
                   !CPU_ISSET(idealProcessor, &allowed))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<DWORD>(-1);
    }
    Kernel& k = K();
    std::lock_guard<std::mutex> guard(k.lock);
    auto target = ThreadOfLocked(k, thread, self);
    if (!target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    const DWORD previous = target->idealProcessor < 0 ? 0 : static_cast<DWORD>(target->idealProcessor);
    if (!query) target->idealProcessor = static_cast<int>(idealProcessor);
    return previous;
}

DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask) {
    const std::shared_ptr<ThreadRecord>& self = SelfPtr();
    cpu_set_t allowed;
    DWORD_PTR processMask = 0;
    if (ProcessAffinity(allowed))
        for (unsigned cpu = 0; cpu < sizeof(DWORD_PTR) * 8; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) processMask |= DWORD_PTR(1) << cpu;
    if (mask == 0 || (mask & ~processMask) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Kernel& k = K();
    std::lock_guard<std::mutex> guard(k.lock);
    auto target = ThreadOfLocked(k, thread, self);
    if (!target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A thread that runs is bound now; one that has not started is bound
    // as it starts.
    if (target == self) {
        if (!ApplyAffinity(0, mask)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    } else if (target->started && !target->ended && target->systemId != 0) {
        if (!ApplyAffinity(target->systemId, mask)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    }
    const DWORD_PTR previous = target->affinityMask ? target->affinityMask : processMask;
    target->affinityMask = mask;
    return previous;
}

namespace mirvane::detail {
struct CriticalSectionState {
    std::recursive_mutex lock;
    std::atomic<DWORD> owner{0};  // written only by the owner, so a thread reading its own id owns it
    uint32_t recursion = 0;
};
}  // namespace mirvane::detail

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    section->State = new mirvane::detail::CriticalSectionState;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    const DWORD self = GetCurrentThreadId();
    section->State->lock.lock();
    section->State->owner.store(self, std::memory_order_relaxed);
    ++section->State->recursion;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    const DWORD self = GetCurrentThreadId();
    if (!section->State->lock.try_lock()) return FALSE;
    section->State->owner.store(self, std::memory_order_relaxed);
    ++section->State->recursion;
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    auto* state = section->State;
    if (state->owner.load(std::memory_order_relaxed) != GetCurrentThreadId()) return;
    if (--state->recursion == 0) state->owner.store(0, std::memory_order_relaxed);
    state->lock.unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    delete section->State;
    section->State = nullptr;
}

namespace mirvane {

void SetMainThread() { K().mainThread.store(Self().id); }

DWORD MainThreadId() { return K().mainThread.load(); }

bool IsMainThread() { return GetCurrentThreadId() == MainThreadId(); }

DWORD WaitForObjectOrWake(HANDLE object, DWORD milliseconds) {
    return WaitCore(object, milliseconds, false, true);
}

void WakeThread(DWORD threadId) {
    Kernel& k = K();
    WakeWaits wake;
    std::lock_guard<std::mutex> guard(k.lock);
    auto it = k.threads.find(threadId);
    if (it == k.threads.end()) return;
    if (auto record = it->second.lock()) {
        record->woken = true;
        wake.all = true;
    }
}

int LiveThreadCount() {
    Kernel& k = K();
    std::lock_guard<std::mutex> guard(k.lock);
    return k.live;
}

int LiveThreadCountAboveIdle() {
    Kernel& k = K();
    std::lock_guard<std::mutex> guard(k.lock);
    int count = 0;
    for (const auto& entry : k.threads)
        if (auto record = entry.second.lock())
            if (record->platform && record->started && !record->ended && record->priority > THREAD_PRIORITY_IDLE)
                ++count;
    return count;
}

int ParkedThreadCount() {
    ThreadPool& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    return static_cast<int>(pool.idle.size());
}

void SetPriorityApplier(PriorityApplier applier) { K().applier.store(applier); }

namespace detail {
HANDLE NoLiveThreadsEvent() { return K().noLiveHandle; }
}  // namespace detail

}  // namespace mirvane
