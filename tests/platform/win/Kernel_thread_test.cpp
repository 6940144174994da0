/*
 * Tests the kernel calls where several threads take part: hand-over of objects, waits on a
 * replaced clock, APCs, suspension, reuse of parked system threads, processor binding and
 * priorities. Typically a Worker runs a lambda that leaves its findings in atomics or in its exit
 * code, and the test reads them after Join. Events put the steps of both sides in order where the
 * outcome depends on it. The clock, the priority applier, the thread counts and the g-prefixed
 * counters are process-wide, so tests restore or reset what they change. Several checks compare
 * the Win32 view with the Linux thread id, nice value and affinity.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "win/Clock.h"
#include "win/Kernel.h"

namespace {

// Tests declare it before their workers, so it is destroyed after them: a worker still waiting is
// joined while the test's clock is in use.
struct ClockGuard {
    ~ClockGuard() { mirvane::SetClock(nullptr); }
};

// A platform thread running a function; joined when it goes out of scope.
class Worker {
public:
    // The thread receives this and may run before the constructor returns. FBody is set in the
    // initialiser list, before CreateThread, so Run finds it ready. The object must keep its
    // address, which is why tests that hold many workers keep them behind unique_ptr.
    explicit Worker(std::function<DWORD()> body, DWORD flags = 0) : FBody(std::move(body)) {
        FHandle = CreateThread(nullptr, 0, &Worker::Run, this, flags, &FId);
        FStarted = (flags & CREATE_SUSPENDED) == 0;
    }
    ~Worker() {
        // A worker that was never resumed is not waited for, since that wait would not end.
        // Closing its handle drops the start, so FBody is not called after the object is gone.
        if (FStarted) WaitForSingleObject(FHandle, INFINITE);
        CloseHandle(FHandle);
    }
    // Undoes the single suspension of CREATE_SUSPENDED. From here on the destructor waits, so a
    // worker suspended once more would hold it up.
    void Resume() {
        ResumeThread(FHandle);
        FStarted = true;
    }
    // May be followed by the destructor's wait: the handle of an ended thread stays signalled, so
    // a second wait returns at once.
    DWORD Join() {
        EXPECT_EQ(WaitForSingleObject(FHandle, INFINITE), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeThread(FHandle, &code));
        return code;
    }
    // Stays owned by the Worker; callers must not close it.
    HANDLE handle() const { return FHandle; }
    DWORD id() const { return FId; }

private:
    static DWORD Run(LPVOID self) { return static_cast<Worker*>(self)->FBody(); }
    std::function<DWORD()> FBody;
    HANDLE FHandle = nullptr;
    DWORD FId = 0;
    bool FStarted = false;
};

// Advances a manual clock until an event is set; the worker's own readings
// of the clock show how much time its wait saw pass.
void AdvanceUntil(mirvane::ManualClock& clock, HANDLE done) {
    // The zero timeout lets this poll return without the clock it is moving itself. Steps made
    // before the worker reads the clock do no harm: if it reads 1040, its wait of 100 ends at 1140
    // or later.
    while (WaitForSingleObject(done, 0) == WAIT_TIMEOUT) {
        clock.Advance(10);
        std::this_thread::yield();
    }
}

TEST(KernelThreads, SemaphoreHandsOverAcrossThreads) {
    HANDLE s = CreateSemaphoreA(nullptr, 0, 3, "KernelThreads.Handover");
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < 3; ++i) {
        workers.push_back(std::make_unique<Worker>([] {
            // The name resolves whenever the worker gets here, because the test keeps s open until
            // all workers are joined.
            HANDLE mine = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "KernelThreads.Handover");
            const DWORD r = WaitForSingleObject(mine, INFINITE);
            CloseHandle(mine);
            // The 7 marks success, since WAIT_OBJECT_0 itself is 0 and would look like a plain
            // exit code.
            return r == WAIT_OBJECT_0 ? 7u : 0u;
        }));
    }
    LONG previous = -1;
    // The previous count is 0 whether or not the workers are waiting yet, as nothing was released
    // before. Units released early stay in the count for late workers.
    ASSERT_TRUE(ReleaseSemaphore(s, 3, &previous));
    EXPECT_EQ(previous, 0);
    for (auto& w : workers) EXPECT_EQ(w->Join(), 7u);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);  // each took exactly one
    CloseHandle(s);
}

TEST(KernelThreads, ATimedWaitOnAManualClockEndsWhenTheClockPassesItsDeadline) {
    ClockGuard guard;
    mirvane::ManualClock clock(1000);
    mirvane::SetClock(&clock);
    HANDLE s = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<uint64_t> began{0}, ended{0};
    std::atomic<DWORD> result{0};
    Worker w([&] {
        began = mirvane::NowMs();
        // Nobody releases s, so only the clock can end this wait.
        result = WaitForSingleObject(s, 100);
        ended = mirvane::NowMs();
        SetEvent(done);
        return 0u;
    });
    AdvanceUntil(clock, done);
    w.Join();
    EXPECT_EQ(result.load(), WAIT_TIMEOUT);
    // There is no upper bound, because the clock keeps moving until the test sees the event.
    EXPECT_GE(ended - began, 100u);
    CloseHandle(s);
    CloseHandle(done);
}

TEST(KernelThreads, AWaitOnAManualClockObtainsTheObjectWithoutAnyAdvance) {
    ClockGuard guard;
    mirvane::ManualClock clock;
    mirvane::SetClock(&clock);
    HANDLE s = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    Worker w([&] { return WaitForSingleObject(s, 100); });
    // May come before or after the worker starts waiting; the unit stays in the count, so the wait
    // obtains it either way.
    ReleaseSemaphore(s, 1, nullptr);
    EXPECT_EQ(w.Join(), WAIT_OBJECT_0);
    // Still at its start value, so the wait did not need the clock to move.
    EXPECT_EQ(clock.NowMs(), 0u);
    CloseHandle(s);
}

TEST(KernelThreads, SleepFollowsTheManualClock) {
    ClockGuard guard;
    mirvane::ManualClock clock;
    mirvane::SetClock(&clock);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<uint64_t> slept{0};
    Worker w([&] {
        const uint64_t start = mirvane::NowMs();
        // Takes at least 50 steps of 10 from AdvanceUntil to return.
        Sleep(500);
        slept = mirvane::NowMs() - start;
        SetEvent(done);
        return 0u;
    });
    AdvanceUntil(clock, done);
    w.Join();
    EXPECT_GE(slept.load(), 500u);
    CloseHandle(done);
}

TEST(KernelThreads, SleepersMoveAManualClockThatAdvancesForThem) {
    ClockGuard guard;
    mirvane::ManualClock clock(1000);
    clock.SetAdvanceForSleepers(true);
    mirvane::SetClock(&clock);
    // A plain vector is enough: the worker fills it, and the test reads it only after Join.
    std::vector<uint64_t> seen;
    Worker sleeper([&] {
        for (DWORD ms : {300u, 0u, 50u}) {
            // The readings run 1000 + 300 = 1300, then 1300 again after the zero sleep, then 1350.
            // The alertable sleep of 20 moves the clock to 1370 and answers 0, because no call is
            // queued.
            Sleep(ms);
            seen.push_back(mirvane::NowMs());
        }
        return SleepEx(20, TRUE);
    });
    EXPECT_EQ(sleeper.Join(), 0u);  // nobody moved the clock for it
    EXPECT_EQ(seen, (std::vector<uint64_t>{1300, 1300, 1350}));
    EXPECT_EQ(clock.NowMs(), 1370u);

    // A timed wait on an object is no sleep: it waits for the object.
    HANDLE s = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    std::atomic<bool> returned{false};
    Worker waiter([&] {
        const DWORD r = WaitForSingleObject(s, 100);
        returned = true;
        return r;
    });
    // Real time in which a wait that wrongly moved the clock would return. A worker that starts
    // slowly cannot make the check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(returned.load());
    ReleaseSemaphore(s, 1, nullptr);
    EXPECT_EQ(waiter.Join(), WAIT_OBJECT_0);
    EXPECT_EQ(clock.NowMs(), 1370u);
    CloseHandle(s);
}

TEST(KernelThreads, OnlyTheOwnerReleasesAMutex) {
    HANDLE m = CreateMutexA(nullptr, TRUE, "KernelThreads.Owned");
    HANDLE checked = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Worker w([&] {
        HANDLE mine = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "KernelThreads.Owned");
        // One bit for each step, so a wrong exit code tells which step failed; all four make 15.
        DWORD code = 0;
        if (WaitForSingleObject(mine, 0) == WAIT_TIMEOUT) code |= 1;
        if (!ReleaseMutex(mine) && GetLastError() == ERROR_NOT_OWNER) code |= 2;
        // Set only after both refused attempts, and the test holds the mutex until then. A release
        // any earlier could let the first wait succeed.
        SetEvent(checked);
        if (WaitForSingleObject(mine, INFINITE) == WAIT_OBJECT_0) code |= 4;
        if (ReleaseMutex(mine)) code |= 8;
        CloseHandle(mine);
        return code;
    });
    ASSERT_EQ(WaitForSingleObject(checked, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(w.Join(), 15u);
    CloseHandle(m);
    CloseHandle(checked);
}

TEST(KernelThreads, AMutexLeftOwnedByAnEndedThreadIsAbandoned) {
    HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
    // A std::thread, not one made by CreateThread, so abandonment has to be noticed for threads
    // started by other means too.
    std::thread owner([m] {
        WaitForSingleObject(m, 0);
        WaitForSingleObject(m, 0);  // recursion 2, never released
    });
    owner.join();
    // WAIT_ABANDONED still hands over the mutex. It is reported once: the wait further down gets a
    // plain WAIT_OBJECT_0.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED);
    // The waiter owns it now, once; the abandoned recursion is gone.
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST(KernelThreads, AWaiterBlockedOnAMutexGetsItAbandonedWhenTheOwnerEnds) {
    HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
    HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Worker owner([&] {
        WaitForSingleObject(m, INFINITE);
        SetEvent(taken);
        WaitForSingleObject(go, INFINITE);
        return 0u;  // ends still owning the mutex
    });
    // Makes sure the owner holds the mutex before the waiter exists, or the waiter could take it
    // first.
    ASSERT_EQ(WaitForSingleObject(taken, INFINITE), WAIT_OBJECT_0);
    Worker waiter([&] {
        const DWORD r = WaitForSingleObject(m, INFINITE);
        ReleaseMutex(m);
        return r;
    });
    // Whether the waiter is blocked already does not matter. The owner ends without releasing, so
    // the mutex reaches the waiter as abandoned either way.
    SetEvent(go);
    owner.Join();
    EXPECT_EQ(waiter.Join(), WAIT_ABANDONED);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // released cleanly by the waiter
    ReleaseMutex(m);
    for (HANDLE h : {m, taken, go}) CloseHandle(h);
}

// Atomic because the call runs on a worker while the test reads the values from its own thread.
std::atomic<DWORD> gApcThread{0};
std::atomic<int> gApcRuns{0};
void RecordApc(ULONG_PTR data) {
    gApcThread = GetCurrentThreadId();
    // Adds the argument instead of counting, so a single call with 5 can be told from one with 1.
    gApcRuns += static_cast<int>(data);
}

TEST(KernelThreads, AnApcEndsAnAlertableWaitOnTheTargetThread) {
    gApcThread = 0;
    gApcRuns = 0;
    // Nobody releases it, so only the queued call can end the worker's wait.
    HANDLE never = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    HANDLE running = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Worker w([&] {
        SetEvent(running);  // calls queued before the start would run at the start
        return WaitForSingleObjectEx(never, INFINITE, TRUE);
    });
    ASSERT_EQ(WaitForSingleObject(running, INFINITE), WAIT_OBJECT_0);
    // The worker may not have reached its wait yet. The call then stays queued and ends the wait
    // as soon as it begins.
    ASSERT_NE(QueueUserAPC(&RecordApc, w.handle(), 1), 0u);
    EXPECT_EQ(w.Join(), WAIT_IO_COMPLETION);
    EXPECT_EQ(gApcThread.load(), w.id());
    EXPECT_EQ(gApcRuns.load(), 1);
    // An ended thread takes no more calls.
    EXPECT_EQ(QueueUserAPC(&RecordApc, w.handle(), 1), 0u);
    CloseHandle(never);
    CloseHandle(running);
}

TEST(KernelThreads, APlainWaitIsNotInterruptedByAnApc) {
    gApcRuns = 0;
    HANDLE s = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    std::atomic<int> runsAfterWait{-1};
    HANDLE running = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Worker w([&] {
        SetEvent(running);
        const DWORD r = WaitForSingleObject(s, INFINITE);
        // Read before the alertable sleep, which is the first point where the queued call may run.
        runsAfterWait = gApcRuns.load();
        return r == WAIT_OBJECT_0 && SleepEx(0, TRUE) == WAIT_IO_COMPLETION ? 1u : 0u;
    });
    ASSERT_EQ(WaitForSingleObject(running, INFINITE), WAIT_OBJECT_0);
    // Queued before the release, so the call is already pending when the wait succeeds. In the
    // other order, a count of 0 after the wait would prove nothing.
    ASSERT_NE(QueueUserAPC(&RecordApc, w.handle(), 1), 0u);
    ReleaseSemaphore(s, 1, nullptr);
    EXPECT_EQ(w.Join(), 1u);
    EXPECT_EQ(runsAfterWait.load(), 0);
    EXPECT_EQ(gApcRuns.load(), 1);
    CloseHandle(s);
    CloseHandle(running);
}

TEST(KernelThreads, ApcsQueuedBeforeTheStartRunFirst) {
    gApcRuns = 0;
    // The body only returns the counter, so an exit code of 5 means the call ran before it.
    // Starting suspended leaves time to queue it.
    Worker w([] { return static_cast<DWORD>(gApcRuns.load()); }, CREATE_SUSPENDED);
    ASSERT_NE(QueueUserAPC(&RecordApc, w.handle(), 5), 0u);
    w.Resume();
    EXPECT_EQ(w.Join(), 5u);
}

TEST(KernelThreads, TheLastErrorBelongsToEachThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    // Starts at a value other than ERROR_SUCCESS, so the check passes only if the thread really
    // read a clear last error.
    std::atomic<DWORD> seen{1};
    std::thread t([&] {
        seen = GetLastError();
        SetLastError(ERROR_FILE_NOT_FOUND);
    });
    t.join();
    EXPECT_EQ(seen.load(), ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(KernelThreads, ACriticalSectionExcludesOtherThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    long counter = 0;  // plain: ThreadSanitizer flags any access outside the section
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                EnterCriticalSection(&cs);
                // Entered twice, so the first leave must keep the others out: the owner still
                // holds one level.
                EnterCriticalSection(&cs);
                ++counter;
                LeaveCriticalSection(&cs);
                LeaveCriticalSection(&cs);
            }
        });
    }
    for (auto& t : threads) t.join();
    // 4 threads with 2000 rounds each; a lost update would make it less.
    EXPECT_EQ(counter, 8000);

    EnterCriticalSection(&cs);
    std::atomic<int> before{-1}, afterForeignLeave{-1};
    std::thread other([&] {
        before = TryEnterCriticalSection(&cs);
        LeaveCriticalSection(&cs);  // not the owner: changes nothing
        // If the leave above had taken effect, this try would succeed.
        afterForeignLeave = TryEnterCriticalSection(&cs);
    });
    other.join();
    EXPECT_EQ(before.load(), FALSE);
    EXPECT_EQ(afterForeignLeave.load(), FALSE);
    // One leave matches the one enter. That another thread can get in afterwards shows the foreign
    // leave did not disturb the level.
    LeaveCriticalSection(&cs);
    std::atomic<int> free{-1};
    std::thread third([&] {
        free = TryEnterCriticalSection(&cs);
        if (free) LeaveCriticalSection(&cs);
    });
    third.join();
    EXPECT_EQ(free.load(), TRUE);
    DeleteCriticalSection(&cs);
}

std::atomic<int> gStarts{0};
DWORD CountStart(LPVOID) {
    ++gStarts;
    return 3;
}

// Suspend and resume answer the count from before the call. Creation makes 1, the suspension
// answers 1 and makes 2, the first resume answers 2 and makes 1, and the second answers 1, reaches
// 0 and starts the thread.
TEST(KernelThreads, ASuspendedThreadStartsWhenItsSuspendCountReachesZero) {
    gStarts = 0;
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, &CountStart, nullptr, CREATE_SUSPENDED, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0u);
    // A thread that has not started does not count as live.
    EXPECT_EQ(mirvane::LiveThreadCount(), 0);
    EXPECT_EQ(SuspendThread(t), 1u);
    EXPECT_EQ(ResumeThread(t), 2u);
    EXPECT_EQ(mirvane::LiveThreadCount(), 0);  // still one suspension left
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(gStarts.load(), 1);
    // Resuming an ended thread answers 0 and starts nothing, so gStarts stays at 1.
    EXPECT_EQ(ResumeThread(t), 0u);
    EXPECT_EQ(mirvane::LiveThreadCount(), 0);
    // This event is signalled while the live count is 0.
    EXPECT_EQ(WaitForSingleObject(mirvane::detail::NoLiveThreadsEvent(), 0), WAIT_OBJECT_0);
    CloseHandle(t);
}

DWORD WaitForItsEvent(LPVOID Event) { return WaitForSingleObject(static_cast<HANDLE>(Event), INFINITE); }

TEST(KernelThreads, AThreadAtIdlePriorityIsLiveButNotAboveIdle) {
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE t = CreateThread(nullptr, 0, &WaitForItsEvent, go, 0, nullptr);
    ASSERT_NE(t, nullptr);
    // The thread has to be counted by the time CreateThread returns, as nothing here waits for its
    // body to begin.
    EXPECT_EQ(mirvane::LiveThreadCount(), 1);
    EXPECT_EQ(mirvane::LiveThreadCountAboveIdle(), 1);
    // Changing the priority of a running thread moves it out of the above-idle count at once, and
    // the next change brings it back. The total stays 1.
    ASSERT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_IDLE));
    EXPECT_EQ(mirvane::LiveThreadCount(), 1);
    EXPECT_EQ(mirvane::LiveThreadCountAboveIdle(), 0);
    ASSERT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_LOWEST));
    EXPECT_EQ(mirvane::LiveThreadCountAboveIdle(), 1);
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    // Gives the live count up to five seconds of real time to fall after the handle is signalled.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (mirvane::LiveThreadCount() > 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(mirvane::LiveThreadCountAboveIdle(), 0);
    CloseHandle(t);
    CloseHandle(go);
}

TEST(KernelThreads, AThreadClosedBeforeItsStartNeverRuns) {
    gStarts = 0;
    HANDLE t = CreateThread(nullptr, 0, &CountStart, nullptr, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(CloseHandle(t));
    EXPECT_EQ(mirvane::LiveThreadCount(), 0);
    // The handle went with the close, so this answers the failure value and not a count.
    EXPECT_EQ(ResumeThread(t), static_cast<DWORD>(-1));
    EXPECT_EQ(gStarts.load(), 0);
}

TEST(KernelThreads, AThreadThatSuspendsItselfWaitsForAResume) {
    std::atomic<bool> after{false};
    Worker w([&] {
        SuspendThread(GetCurrentThread());
        after = true;
        return 0u;
    });
    // The previous count answered by a suspension of our own shows when the
    // worker has suspended itself.
    for (;;) {
        // The pair cancels out. A worker not yet suspended goes 0, 1, 0 and answers 0; one that
        // has suspended itself goes 1, 2, 1 and answers 1.
        const DWORD previous = SuspendThread(w.handle());
        ResumeThread(w.handle());
        if (previous >= 1) break;
        std::this_thread::yield();
    }
    EXPECT_FALSE(after.load());
    // Only the worker's own suspension is left, so this resume takes the count from 1 to 0 and
    // lets it go on.
    EXPECT_EQ(ResumeThread(w.handle()), 1u);
    w.Join();
    EXPECT_TRUE(after.load());
}

TEST(KernelThreads, WakeEndsAWaitOfTheMainThread) {
    const DWORD main = GetCurrentThreadId();
    Worker w([main] {
        mirvane::WakeThread(main);
        return 0u;
    });
    // The wake may come before or after this wait begins, since an early one is kept.
    EXPECT_EQ(mirvane::WaitForObjectOrWake(nullptr, INFINITE), mirvane::WAIT_WOKEN);
    w.Join();
    // A wait on an object that is signalled answers the object.
    EXPECT_EQ(mirvane::WaitForObjectOrWake(w.handle(), INFINITE), WAIT_OBJECT_0);
}

// Waits (real time, bounded) until a system thread more than Before is
// parked for reuse.
bool WaitParked(int Before) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Needs a rise above Before, so Before has to be read while the awaited thread is not parked
    // yet. A later reading would include it, and the wait would run into its limit.
    while (mirvane::ParkedThreadCount() <= Before) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Lets the system threads of threads that have ended finish parking, so
// that the next one to park is the one a test is about.
void SettlePool() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (mirvane::LiveThreadCount() > 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Zero live threads does not yet mean that all of them are parked, so a fixed pause follows.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Runs a short thread and waits until its system thread is parked, so the
// next start is a hand-off to that system thread. Answers its system id.
long RunAndPark(const std::function<void()>& Body = [] {}) {
    SettlePool();
    std::atomic<int> before{0};  // counted while this one runs, so not parked
    std::atomic<long> systemId{0};
    {
        Worker w([&] {
            systemId = gettid();
            // With two parked, a worker on a new system thread reads 2 and one taken from the pool
            // reads 1. Either way its own parking lifts the count above the reading.
            before = mirvane::ParkedThreadCount();
            Body();
            return 0u;
        });
        w.Join();
    }
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and this function has
    // one to return.
    EXPECT_TRUE(WaitParked(before.load())) << "the system thread was not parked";
    return systemId.load();
}

// A thread started on a reused system thread is a new thread in every way
// a program can see: its own id, no last error, the priority it was given,
// and it counts as live only while it runs.
TEST(KernelThreads, AThreadOnAReusedSystemThreadStartsAfresh) {
    DWORD firstId = 0;
    const long firstSystem = RunAndPark([&] {
        firstId = GetCurrentThreadId();
        SetLastError(1234);
    });
    // The fields start at values that the checks below reject, so one that was never filled in
    // fails. The worker writes them and the test reads them after Join.
    struct Seen {
        long systemId = 0;
        DWORD id = 0;
        DWORD lastError = 99;
        int priority = -99;
        int live = -1;
    } seen;
    Worker w([&] {
        seen.systemId = gettid();
        seen.id = GetCurrentThreadId();
        seen.lastError = GetLastError();
        seen.priority = GetThreadPriority(GetCurrentThread());
        seen.live = mirvane::LiveThreadCount();
        return 5u;
    });
    EXPECT_EQ(w.Join(), 5u);
    // The checks on fresh state below mean little unless this holds.
    EXPECT_EQ(seen.systemId, firstSystem);  // the start was a hand-off
    EXPECT_NE(seen.id, firstId);
    EXPECT_NE(seen.id, 0u);
    EXPECT_EQ(seen.lastError, 0u);
    EXPECT_EQ(seen.priority, THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(seen.live, 1);
    EXPECT_EQ(mirvane::LiveThreadCount(), 0);
}

// A lowered priority is the system thread's nice value; the next thread on
// that system thread must not inherit it. Putting it back needs the right
// to raise a nice value: without it the system thread is not reused.
TEST(KernelThreads, APriorityDoesNotPassToTheNextThreadOnTheSystemThread) {
    // On Linux a nice value belongs to a single thread, and a thread id given with PRIO_PROCESS
    // reads just that one.
    const int baseNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    SettlePool();
    std::atomic<int> before{0};
    std::atomic<long> lowSystem{0};
    std::atomic<int> lowNice{-100};
    {
        Worker low([&] {
            lowSystem = gettid();
            before = mirvane::ParkedThreadCount();
            lowNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
            return 0u;
        }, CREATE_SUSPENDED);
        // Set while the worker is suspended, so the priority is in force before its body reads the
        // nice value.
        ASSERT_TRUE(SetThreadPriority(low.handle(), THREAD_PRIORITY_LOWEST));
        low.Resume();
        low.Join();
    }
    // A larger nice value means a lower priority.
    EXPECT_GT(lowNice.load(), baseNice);
    // Root (or a nice limit that allows it) may raise a nice value again.
    const bool mayRaise = geteuid() == 0;
    // The lowering has been checked by now. Without the right to undo it the system thread is not
    // parked, so the wait below would use up its ten seconds and fail.
    if (!mayRaise) GTEST_SKIP() << "raising a nice value needs privileges here";
    ASSERT_TRUE(WaitParked(before.load()));
    std::atomic<long> nextSystem{0};
    std::atomic<int> nextNice{-100};
    Worker next([&] {
        nextSystem = gettid();
        nextNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        return 0u;
    });
    next.Join();
    // The nice value below says something about inheritance only if both ran on the same system
    // thread.
    EXPECT_EQ(nextSystem.load(), lowSystem.load());
    EXPECT_EQ(nextNice.load(), baseNice);
}

TEST(KernelThreads, AThreadStartsOnItsIdealProcessorAndMayLeaveItAfterwards) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int ideal = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) ideal = cpu;  // the last one: rarely where this thread runs
    ASSERT_GE(ideal, 0);
    // Leaves a parked system thread, so the worker's start is a hand-off and the processor has to
    // be applied to an existing thread.
    RunAndPark();
    std::atomic<int> startedOn{-1};
    std::atomic<bool> free{false};
    Worker w([&] {
        // Read first, because the thread is free to move by the time its body runs.
        startedOn = sched_getcpu();
        cpu_set_t now;
        free = sched_getaffinity(0, sizeof now, &now) == 0 && CPU_EQUAL(&now, &allowed);
        return 0u;
    }, CREATE_SUSPENDED);
    const DWORD processor = static_cast<DWORD>(ideal);
    EXPECT_EQ(SetThreadIdealProcessor(w.handle(), processor), 0u);  // none before
    EXPECT_EQ(SetThreadIdealProcessor(w.handle(), processor), processor);
    // MAXIMUM_PROCESSORS answers the current choice without changing it, so the earlier one still
    // holds at the start.
    EXPECT_EQ(SetThreadIdealProcessor(w.handle(), MAXIMUM_PROCESSORS), processor);  // asks only
    SetLastError(0);
    // Failure answers all ones, because 0 is also a valid answer.
    EXPECT_EQ(SetThreadIdealProcessor(w.handle(), CPU_SETSIZE + 1), 0xFFFFFFFFu);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_EQ(SetThreadIdealProcessor(reinterpret_cast<HANDLE>(0x7), processor), 0xFFFFFFFFu);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    w.Resume();
    w.Join();
    EXPECT_EQ(startedOn.load(), ideal);
    EXPECT_TRUE(free.load()) << "the thread stays bound to its ideal processor";
    // Only the range is checked, as this thread may change processors at any moment.
    EXPECT_LT(GetCurrentProcessorNumber(), static_cast<DWORD>(CPU_SETSIZE));
}

// A bound thread runs on its processors only, and its system thread is
// free again for the next thread it runs.
TEST(KernelThreads, AnAffinityMaskBindsAThreadForItsRunOnly) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int last = -1;
    DWORD_PTR processMask = 0;
    // Stops at the number of bits in the mask; processors beyond it cannot be named by one.
    for (int cpu = 0; cpu < int(sizeof(DWORD_PTR) * 8); ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            last = cpu;
            // The 1 is widened before the shift, since shifting a plain int would overflow for the
            // higher processors.
            processMask |= DWORD_PTR(1) << cpu;
        }
    ASSERT_GE(last, 0);
    const DWORD_PTR one = DWORD_PTR(1) << last;
    RunAndPark();
    std::atomic<bool> bound{false};
    std::atomic<int> ranOn{-1};
    {
        Worker w([&] {
            cpu_set_t now;
            bound = sched_getaffinity(0, sizeof now, &now) == 0 && CPU_COUNT(&now) == 1 && CPU_ISSET(last, &now);
            ranOn = sched_getcpu();
            return 0u;
        }, CREATE_SUSPENDED);
        SetLastError(0);
        // An empty mask would leave the thread no processor to run on.
        EXPECT_EQ(SetThreadAffinityMask(w.handle(), 0), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        // The answer is the mask from before the call. With processors 0 to 3 allowed, processMask
        // is 0xF and one is 0x8: the first call answers 0xF, the second 0x8.
        EXPECT_EQ(SetThreadAffinityMask(w.handle(), one), processMask);  // none before: the process's
        EXPECT_EQ(SetThreadAffinityMask(w.handle(), one), one);
        SetLastError(0);
        EXPECT_EQ(SetThreadAffinityMask(reinterpret_cast<HANDLE>(0x7), one), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        w.Resume();
        w.Join();
    }
    EXPECT_TRUE(bound.load());
    EXPECT_EQ(ranOn.load(), last);
    // The same system thread, parked again, runs the next thread unbound.
    std::atomic<bool> free{false};
    Worker next([&] {
        cpu_set_t now;
        free = sched_getaffinity(0, sizeof now, &now) == 0 && CPU_EQUAL(&now, &allowed);
        return 0u;
    });
    next.Join();
    EXPECT_TRUE(free.load());

    // A thread that binds itself while it runs gives its system thread back
    // free as well.
    const long boundSystem = RunAndPark([&] { EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), one), processMask); });
    std::atomic<long> againSystem{0};
    // Still true from the worker above, so it has to be cleared before it is used again.
    free = false;
    Worker again([&] {
        againSystem = gettid();
        cpu_set_t now;
        free = sched_getaffinity(0, sizeof now, &now) == 0 && CPU_EQUAL(&now, &allowed);
        return 0u;
    });
    again.Join();
    EXPECT_EQ(againSystem.load(), boundSystem);
    EXPECT_TRUE(free.load());
}

// A thread that binds itself can widen its binding again, and threads it
// makes meanwhile may run on all of the process's processors.
TEST(KernelThreads, ABindingOfTheCallerNarrowsNeitherItsNextBindingNorItsNewThreads) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    DWORD_PTR processMask = 0;
    int first = -1;
    for (int cpu = 0; cpu < int(sizeof(DWORD_PTR) * 8); ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            if (first < 0) first = cpu;
            processMask |= DWORD_PTR(1) << cpu;
        }
    ASSERT_GE(first, 0);
    const DWORD_PTR one = DWORD_PTR(1) << first;
    std::atomic<int> narrowed{0};
    std::atomic<bool> widened{false};
    std::atomic<DWORD_PTR> previous{0};
    // Runs on a thread of its own, so the binding never touches the test's main thread and ends
    // with this one.
    std::thread caller([&] {
        previous = SetThreadAffinityMask(GetCurrentThread(), one);
        // More threads at once than the pool parks: some get new system
        // threads, made by this bound thread.
        HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        {
            std::vector<std::unique_ptr<Worker>> many;
            for (int j = 0; j < 24; ++j)
                many.push_back(std::make_unique<Worker>([&] {
                    // All 24 block here until the event is set, so none can end early and lend its
                    // system thread to a later one.
                    WaitForSingleObject(go, INFINITE);
                    cpu_set_t now;
                    // On Linux a new thread inherits the affinity of the thread that creates it,
                    // so the binding would show up here if it were not undone. A failed query
                    // counts as narrowed too.
                    if (sched_getaffinity(0, sizeof now, &now) != 0 || !CPU_EQUAL(&now, &allowed)) ++narrowed;
                    return 0u;
                }));
            SetEvent(go);
            for (auto& w : many) w->Join();
        }
        CloseHandle(go);
        // Answers the narrow mask, which shows that it was in force, and puts back the one saved
        // before.
        widened = SetThreadAffinityMask(GetCurrentThread(), previous.load()) == one;
        cpu_set_t now;
        widened = widened && sched_getaffinity(0, sizeof now, &now) == 0 && CPU_EQUAL(&now, &allowed);
    });
    caller.join();
    EXPECT_EQ(previous.load(), processMask);
    EXPECT_TRUE(widened.load());
    EXPECT_EQ(narrowed.load(), 0);
}

std::atomic<int> gRefusals{0};
std::atomic<int> gBaseNice{0};
// Refuses what an unprivileged process may not do: raise above its own.
bool RefuseRaising(long, int nice) {
    // A smaller nice value is a higher priority. With a base of 0, a negative value is refused,
    // while 0 and anything above it pass.
    if (nice < gBaseNice.load()) {
        ++gRefusals;
        return false;
    }
    return true;
}

TEST(KernelThreads, APriorityTheSystemRefusesFailsOnARunningThreadAndFallsBackAtStart) {
    // Removes the applier also when an ASSERT leaves the test early. It is declared before the
    // worker, so the worker is joined first.
    struct Restore {
        ~Restore() { mirvane::SetPriorityApplier(nullptr); }
    } restore;
    gRefusals = 0;
    // Read before the applier is installed, because RefuseRaising compares against it.
    gBaseNice = getpriority(PRIO_PROCESS, 0);
    mirvane::SetPriorityApplier(&RefuseRaising);
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> atStart{99};
    Worker w([&] {
        atStart = GetThreadPriority(GetCurrentThread());
        SetEvent(started);
        WaitForSingleObject(go, INFINITE);
        return 0u;
    }, CREATE_SUSPENDED);
    // Before the start the wish is only recorded...
    EXPECT_TRUE(SetThreadPriority(w.handle(), THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(GetThreadPriority(w.handle()), THREAD_PRIORITY_HIGHEST);
    w.Resume();
    // ...and at the start a refused one becomes normal.
    ASSERT_EQ(WaitForSingleObject(started, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(atStart.load(), THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(GetThreadPriority(w.handle()), THREAD_PRIORITY_NORMAL);

    SetLastError(0);
    // On a running thread the refusal is reported at once and the old priority stays, unlike the
    // silent fallback at the start.
    EXPECT_FALSE(SetThreadPriority(w.handle(), THREAD_PRIORITY_ABOVE_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetThreadPriority(w.handle()), THREAD_PRIORITY_NORMAL);
    // Lowering gives a nice value above the base, which the applier accepts.
    EXPECT_TRUE(SetThreadPriority(w.handle(), THREAD_PRIORITY_LOWEST));
    EXPECT_EQ(GetThreadPriority(w.handle()), THREAD_PRIORITY_LOWEST);
    // One refusal came from the start with the highest priority and one from the change while
    // running. It is a lower bound, so further attempts are allowed.
    EXPECT_GE(gRefusals.load(), 2);
    SetEvent(go);
    w.Join();
    CloseHandle(go);
    CloseHandle(started);
}

}  // namespace
