/*
 * Exercises the Win32-style kernel calls of win/Kernel.h from one thread. Most tests create an
 * object, move its state with zero-timeout waits that cannot block, and check the returned value
 * together with the last error. The last error is shared by successive calls on a thread, so
 * several tests overwrite it first to show that the call under test set it. Names are shared
 * between tests in the process, so each test uses names of its own and closes its handles; a
 * handle left open would turn a later create into ERROR_ALREADY_EXISTS.
 */
#include "win/Kernel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "win/Clock.h"

namespace {

// Closes the handles a test opened, also when an assertion fails.
struct Handles {
    std::vector<HANDLE> items;
    // Passes the handle through, so a create can be wrapped in place. A null is not kept, so a
    // failed create leaves nothing to close.
    HANDLE add(HANDLE h) {
        if (h) items.push_back(h);
        return h;
    }
    ~Handles() {
        for (HANDLE h : items) CloseHandle(h);
    }
};

// Holds only while no other thread uses the semaphore, because the count is one higher for a
// moment. With a count of 2 and a maximum of 5 the release answers 2 and makes 3, and the wait
// brings it back to 2. The -2 for a full semaphore differs from the -1 that previous starts with.
LONG CountOf(HANDLE semaphore) {
    // Releasing one and taking it back reads the count without changing it.
    LONG previous = -1;
    if (!ReleaseSemaphore(semaphore, 1, &previous)) return -2;  // at its maximum
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    return previous;
}

TEST(KernelSemaphore, CreateOrOpenSharesTheObjectAndKeepsItsCounts) {
    Handles h;
    // A non-zero value beforehand shows that creating a new object clears the last error instead
    // of leaving it alone.
    SetLastError(12345);
    HANDLE first = h.add(CreateSemaphoreA(nullptr, 2, 5, "Kernel.Test.Shared"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    // Both counts differ from those of the first create, so the checks below can tell which pair
    // is in force.
    HANDLE second = h.add(CreateSemaphoreA(nullptr, 0, 1, "Kernel.Test.Shared"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_NE(first, second);

    // The second create neither reset the count nor the maximum.
    EXPECT_EQ(CountOf(second), 2);
    LONG previous = -1;
    // 2 + 3 reaches the first create's maximum of 5 exactly; a maximum of 1 would refuse this
    // release.
    EXPECT_TRUE(ReleaseSemaphore(second, 3, &previous));
    EXPECT_EQ(previous, 2);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);  // one object behind both

    HANDLE opened = h.add(OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, TRUE, "Kernel.Test.Shared"));
    ASSERT_NE(opened, nullptr);
    // The wait through the first handle took one of the five. That also keeps the count below the
    // maximum, which CountOf needs.
    EXPECT_EQ(CountOf(opened), 4);
}

TEST(KernelSemaphore, InvalidCountsAreRefused) {
    struct Case {
        // The pairs cover a negative initial count, an initial count above the maximum, a zero
        // maximum and a negative one.
        LONG initial, maximum;
    } cases[] = {{-1, 1}, {2, 1}, {0, 0}, {0, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.initial) + "/" + std::to_string(c.maximum));
        SetLastError(0);
        EXPECT_EQ(CreateSemaphoreA(nullptr, c.initial, c.maximum, "Kernel.Test.Invalid"), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // Nothing was left behind under the name.
    EXPECT_EQ(OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "Kernel.Test.Invalid"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(KernelSemaphore, ReleasePastTheMaximumFailsAndKeepsTheCount) {
    Handles h;
    HANDLE s = h.add(CreateSemaphoreA(nullptr, 1, 3, nullptr));
    ASSERT_NE(s, nullptr);
    // A marker that cannot be a count here, since the maximum is 3.
    LONG previous = 77;
    SetLastError(0);
    // 1 + 3 would make 4. The release is refused as a whole, not cut down to the two that would
    // fit.
    EXPECT_FALSE(ReleaseSemaphore(s, 3, &previous));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(previous, 77);  // untouched on failure
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 1);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    // Three takes and then a timeout show that the count was exactly 3, so neither refused release
    // added anything.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);

    // The count is 0 by now, so the refusal comes from the zero argument and not from the maximum.
    EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(KernelNamedObjects, ANameHeldByAnotherKindFails) {
    // The holders stay open for the whole loop. If one were closed, its name would be free and the
    // creates below would succeed.
    Handles h;
    ASSERT_NE(h.add(CreateSemaphoreA(nullptr, 0, 1, "Kernel.Test.KindS")), nullptr);
    ASSERT_NE(h.add(CreateMutexA(nullptr, FALSE, "Kernel.Test.KindM")), nullptr);
    ASSERT_NE(h.add(CreateEventA(nullptr, TRUE, FALSE, "Kernel.Test.KindE")), nullptr);

    struct Case {
        const char* what;
        // A lambda without captures converts to this plain function pointer, so the attempts refer
        // to the objects by name and not through h.
        HANDLE (*attempt)();
    } cases[] = {
        {"mutex on semaphore", [] { return CreateMutexA(nullptr, FALSE, "Kernel.Test.KindS"); }},
        {"event on semaphore", [] { return CreateEventA(nullptr, FALSE, FALSE, "Kernel.Test.KindS"); }},
        {"semaphore on mutex", [] { return CreateSemaphoreA(nullptr, 0, 1, "Kernel.Test.KindM"); }},
        {"semaphore on event", [] { return CreateSemaphoreA(nullptr, 0, 1, "Kernel.Test.KindE"); }},
        {"open mutex on semaphore", [] { return OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Kernel.Test.KindS"); }},
        {"open semaphore on mutex",
         [] { return OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "Kernel.Test.KindM"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        HANDLE got = c.attempt();
        EXPECT_EQ(got, nullptr);
        if (got) CloseHandle(got);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
}

TEST(KernelNamedObjects, AnObjectLivesWhileAnyHandleIsOpen) {
    // These handles are closed by hand because the checks depend on the moment of each close.
    HANDLE a = CreateSemaphoreA(nullptr, 1, 1, "Kernel.Test.Life");
    ASSERT_NE(a, nullptr);
    HANDLE b = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "Kernel.Test.Life");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(CloseHandle(a));

    // Asks for a count of 0, so the wait below can succeed at once only on the first object's
    // count of 1.
    HANDLE c = CreateSemaphoreA(nullptr, 0, 9, "Kernel.Test.Life");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(c, 0), WAIT_OBJECT_0);  // still the first object's count
    EXPECT_TRUE(CloseHandle(b));
    EXPECT_TRUE(CloseHandle(c));

    // The last handle closed: the name is free and a new object starts fresh.
    EXPECT_EQ(OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "Kernel.Test.Life"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    HANDLE d = CreateSemaphoreA(nullptr, 0, 9, "Kernel.Test.Life");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // The same arguments as for c now give a timeout, because this time they built a new object.
    EXPECT_EQ(WaitForSingleObject(d, 0), WAIT_TIMEOUT);
    CloseHandle(d);
}

TEST(KernelNamedObjects, NullAndEmptyNamesMakeSeparateObjects) {
    Handles h;
    HANDLE a = h.add(CreateSemaphoreA(nullptr, 1, 1, nullptr));
    HANDLE b = h.add(CreateSemaphoreA(nullptr, 0, 1, ""));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // The empty object is tried first. If both handles led to one object with a count of 1, this
    // wait would succeed and fail the test; taking from a first would leave 0 and hide the
    // sharing.
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    // An empty name can create an object but cannot open one, and the error differs from the one
    // for an unknown name.
    EXPECT_EQ(OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, ""), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(KernelNamedObjects, NamesAreCaseSensitive) {
    Handles h;
    ASSERT_NE(h.add(CreateMutexA(nullptr, FALSE, "Kernel.Test.Case")), nullptr);
    ASSERT_NE(h.add(CreateMutexA(nullptr, FALSE, "kernel.test.case")), nullptr);
    // Success instead of ERROR_ALREADY_EXISTS shows that the second spelling made its own mutex.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

TEST(KernelHandles, AreNeverReusedAndClosedOnesAreInvalid) {
    // Keeps the values of handles already closed, so a value handed out twice makes the insert
    // fail.
    std::set<HANDLE> seen;
    for (int i = 0; i < 50; ++i) {
        HANDLE s = CreateSemaphoreA(nullptr, 0, 1, nullptr);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(seen.insert(s).second);
        EXPECT_TRUE(CloseHandle(s));
        SetLastError(0);
        // A closed handle has to fail in waiting, closing and releasing alike.
        EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(CloseHandle(s));
        EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    // Pseudo-handles need no closing.
    EXPECT_TRUE(CloseHandle(GetCurrentThread()));
    EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
}

TEST(KernelHandles, ADuplicateKeepsTheObjectAfterTheOriginalIsClosed) {
    HANDLE s = CreateSemaphoreA(nullptr, 1, 1, "Kernel.Test.Dup");
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), s, GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    EXPECT_NE(copy, s);
    CloseHandle(s);
    EXPECT_EQ(WaitForSingleObject(copy, 0), WAIT_OBJECT_0);
    // The name still resolves through the copy alone. Opening does not depend on the count, which
    // the wait has just brought to 0.
    HANDLE again = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "Kernel.Test.Dup");
    EXPECT_NE(again, nullptr);
    CloseHandle(again);
    CloseHandle(copy);
}

TEST(KernelMutex, TracksOwnerAndRecursion) {
    Handles h;
    // The TRUE makes the calling thread the owner at recursion 1, so the wait below adds a second
    // level and two releases are needed.
    HANDLE m = h.add(CreateMutexA(nullptr, TRUE, "Kernel.Test.Owned"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // recursion 2
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

    // Opening an existing mutex ignores the owner flag.
    HANDLE again = h.add(CreateMutexA(nullptr, TRUE, "Kernel.Test.Owned"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // If the flag had been honoured, this thread would own the mutex and the release would
    // succeed.
    EXPECT_FALSE(ReleaseMutex(again));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
}

TEST(KernelEvent, ManualAndAutoReset) {
    Handles h;
    // The first flag selects manual reset, the second the initial state: this event starts unset,
    // the next one starts set.
    HANDLE manual = h.add(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    HANDLE autoReset = h.add(CreateEventA(nullptr, FALSE, TRUE, nullptr));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    // A manual-reset event stays set through waits until ResetEvent; the auto-reset one below is
    // used up by its first wait.
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT);
    HANDLE semaphore = h.add(CreateSemaphoreA(nullptr, 0, 1, nullptr));
    EXPECT_FALSE(SetEvent(semaphore));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(KernelWait, TimeoutOnTheSystemClock) {
    Handles h;
    HANDLE s = h.add(CreateSemaphoreA(nullptr, 0, 1, nullptr));
    const uint64_t start = mirvane::NowMs();
    EXPECT_EQ(WaitForSingleObject(s, 30), WAIT_TIMEOUT);
    // Only a lower bound is checked, because a busy machine may return from the wait later.
    EXPECT_GE(mirvane::NowMs() - start, 30u);
}

int gApcCalls = 0;
ULONG_PTR gApcData = 0;
// Keeps the last argument, so the order of several queued calls can be seen.
void CountApc(ULONG_PTR data) {
    ++gApcCalls;
    gApcData = data;
}

TEST(KernelApc, AnAlertableWaitRunsQueuedCallsAndReportsIoCompletion) {
    Handles h;
    HANDLE s = h.add(CreateSemaphoreA(nullptr, 1, 1, nullptr));
    gApcCalls = 0;
    ASSERT_NE(QueueUserAPC(&CountApc, GetCurrentThread(), 42), 0u);
    ASSERT_NE(QueueUserAPC(&CountApc, GetCurrentThread(), 43), 0u);

    // A plain wait leaves them queued, even when it obtains the object.
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(SleepEx(0, FALSE), 0u);
    EXPECT_EQ(gApcCalls, 0);

    // The count is 0 since the plain wait, so this endless wait can end only through the queue.
    // Both calls run in it, oldest first, which leaves 43 as the last data.
    EXPECT_EQ(WaitForSingleObjectEx(s, INFINITE, TRUE), WAIT_IO_COMPLETION);
    EXPECT_EQ(gApcCalls, 2);
    EXPECT_EQ(gApcData, 43u);

    ASSERT_NE(QueueUserAPC(&CountApc, GetCurrentThread(), 7), 0u);
    EXPECT_EQ(SleepEx(INFINITE, TRUE), WAIT_IO_COMPLETION);
    EXPECT_EQ(gApcCalls, 3);
    // Nothing queued: an alertable wait times out as usual.
    EXPECT_EQ(WaitForSingleObjectEx(s, 0, TRUE), WAIT_TIMEOUT);

    EXPECT_EQ(QueueUserAPC(nullptr, GetCurrentThread(), 0), 0u);
    EXPECT_EQ(QueueUserAPC(&CountApc, s, 0), 0u);  // not a thread
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(KernelCriticalSection, IsRecursiveForItsOwner) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    // Enter, try and enter build three levels, so three of the four leaves below are matched.
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    EnterCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);  // one too many: changes nothing
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
}

TEST(KernelThreads, PriorityValuesOutsideTheWin32SetAreRefused) {
    // Win32 accepts -2 to 2 and the two extremes -15 and 15; these values lie just beside them.
    for (int bad : {-3, 3, 14, 16, -16}) {
        SetLastError(0);
        EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
}

TEST(KernelThreads, IdsAndProcessId) {
    EXPECT_NE(GetCurrentThreadId(), 0u);
    EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
    // Holds only if the test runner calls the test bodies on the process's main thread.
    EXPECT_TRUE(mirvane::IsMainThread());
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

TEST(KernelWake, AWakeBeforeTheWaitIsKept) {
    mirvane::WakeThread(GetCurrentThreadId());
    // With no object given, only a wake or the timeout can end the wait. One wake ends one wait,
    // so the next call times out.
    EXPECT_EQ(mirvane::WaitForObjectOrWake(nullptr, INFINITE), mirvane::WAIT_WOKEN);
    EXPECT_EQ(mirvane::WaitForObjectOrWake(nullptr, 0), WAIT_TIMEOUT);
}

}  // namespace
