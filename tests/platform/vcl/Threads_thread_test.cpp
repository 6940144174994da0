/*
 * Takes TThread through its life from the main thread: made suspended, resumed, then waited for or
 * left to free itself, with Synchronize carrying calls back to the main thread. FnThread runs a
 * lambda as the body, and locals the lambda uses are declared before the thread so that they
 * outlive it. Events and blocked Synchronize calls hold a worker at a known point, so the checks
 * need no sleeps. The live thread count is shared by the process, so a test must leave no thread
 * running for the next one.
 */
#include "vcl/Threads.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A thread whose body is a function. Its destructor stops the body before
// the members it uses go away.
class FnThread : public TThread {
public:
    using Body = std::function<void(FnThread&)>;
    FnThread(bool suspended, Body body, std::atomic<bool>* destroyed = nullptr)
        : TThread(suspended), FBody(std::move(body)), FDestroyed(destroyed) {}
    ~FnThread() override {
        // A wait for a thread still suspended, or by a thread for itself, could not end. The
        // second case can arise when the object is freed on its own thread.
        if (!Suspended() && GetCurrentThreadId() != ThreadID()) {
            Terminate();
            WaitFor();
        }
        // Set after any wait, so true means the body is over. The pointer may be null, and the
        // flag must outlive the object.
        if (FDestroyed) FDestroyed->store(true);
    }
    using TThread::SetReturnValue;
    using TThread::Synchronize;

protected:
    void Execute() override { FBody(*this); }

private:
    Body FBody;
    std::atomic<bool>* FDestroyed;
};

struct Event {
    // Manual reset and unset at first: once Set, each later Wait passes at once, so it does not
    // matter which side arrives first.
    HANDLE h = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ~Event() { CloseHandle(h); }
    void Set() { SetEvent(h); }
    bool Wait() { return WaitForSingleObject(h, INFINITE) == WAIT_OBJECT_0; }
};

TEST(TThread, ASuspendedThreadFreedWithoutResumeLeavesNoSystemThread) {
    std::atomic<bool> ran{false}, destroyed{false};
    auto t = std::make_unique<FnThread>(true, [&](FnThread&) { ran = true; }, &destroyed);
    EXPECT_NE(t->Handle(), nullptr);
    EXPECT_NE(t->ThreadID(), 0u);
    EXPECT_TRUE(t->Suspended());
    // A thread made suspended has a handle and an ID but is not counted as live until it is
    // resumed.
    EXPECT_EQ(mirvane::LiveThreadCount(), 0);
    t.reset();
    EXPECT_TRUE(destroyed.load());
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(mirvane::LiveThreadCount(), 0);
}

TEST(TThread, WaitForAnswersTheReturnValueOfABodyRunOnItsOwnThread) {
    std::atomic<DWORD> ranOn{0};
    FnThread t(true, [&](FnThread& self) {
        ranOn = GetCurrentThreadId();
        self.SetReturnValue(42);
    });
    t.Resume();
    EXPECT_FALSE(t.Suspended());
    EXPECT_EQ(t.WaitFor(), 42u);
    EXPECT_EQ(t.ReturnValue(), 42);
    EXPECT_EQ(ranOn.load(), t.ThreadID());
    EXPECT_NE(ranOn.load(), GetCurrentThreadId());
    EXPECT_EQ(t.WaitFor(), 42u);  // an ended thread answers at once
}

TEST(TThread, AThreadNotCreatedSuspendedStartsOnceBuilt) {
    std::atomic<bool> ran{false};
    // Begun from the base constructor, a thread could reach Execute before FBody is set, so this
    // one is made through NewThread and not built directly.
    std::unique_ptr<FnThread> t(mirvane::NewThread<FnThread>(false, [&](FnThread&) { ran = true; }));
    t->WaitFor();
    EXPECT_TRUE(ran.load());
}

TEST(TThread, TerminatedBeforeTheStartSkipsExecute) {
    std::atomic<bool> ran{false};
    FnThread t(true, [&](FnThread&) { ran = true; });
    // The flag is set while the thread is still suspended, so it is certain to be seen before
    // Execute would run.
    t.Terminate();
    t.Resume();
    t.WaitFor();
    EXPECT_TRUE(t.Terminated());
    EXPECT_FALSE(ran.load());
}

TEST(TThread, AnExceptionEscapingExecuteIsKeptNotFatal) {
    FnThread t(true, [](FnThread&) { throw EConvertError("not a number"); });
    t.Resume();
    t.WaitFor();
    // The exception is kept as a pointer that can be rethrown with its type, so the waiting side
    // can still read the message.
    ASSERT_TRUE(t.FatalException());
    try {
        std::rethrow_exception(t.FatalException());
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "not a number");
    }
}

TEST(TThread, WaitForOnTheMainThreadRunsSynchronizeCallsAndOnTerminateInOrder) {
    std::vector<int> order;  // touched on the main thread only
    std::vector<bool> onMain;
    FnThread t(true, [&](FnThread& self) {
        for (int i = 1; i <= 3; ++i)
            self.Synchronize([&, i] {
                order.push_back(i);
                onMain.push_back(mirvane::IsMainThread());
            });
    });
    t.OnTerminate = [&](TObject* sender) {
        EXPECT_EQ(sender, static_cast<TObject*>(&t));
        order.push_back(99);
        onMain.push_back(mirvane::IsMainThread());
    };
    t.Resume();
    // The worker blocks in each Synchronize until the main thread runs the call, so a WaitFor that
    // only waited would never return. It has to run the queue, and OnTerminate, recorded as 99,
    // comes after the three calls.
    t.WaitFor();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 99}));
    EXPECT_EQ(onMain, (std::vector<bool>{true, true, true, true}));
}

TEST(TThread, SynchronizeBlocksTheWorkerUntilTheMainThreadRunsTheCall) {
    std::atomic<bool> returned{false};
    // A plain DWORD will do, since the queued call runs on the main thread, where it is also read.
    DWORD ranOn = 0;
    FnThread t(true, [&](FnThread& self) {
        self.Synchronize([&] { ranOn = GetCurrentThreadId(); });
        returned = true;
    });
    t.Resume();
    // The queued call wakes the main thread; the worker is still inside it.
    ASSERT_EQ(mirvane::WaitForObjectOrWake(nullptr, INFINITE), mirvane::WAIT_WOKEN);
    // The call is queued but has not run: one is pending, the worker is held and ranOn is still 0.
    // The first CheckSynchronize runs it and answers true; the second finds an empty queue and
    // answers false.
    EXPECT_EQ(mirvane::PendingSynchronizeCount(), 1);
    EXPECT_FALSE(returned.load());
    EXPECT_EQ(ranOn, 0u);
    EXPECT_TRUE(CheckSynchronize());
    EXPECT_FALSE(CheckSynchronize());
    t.WaitFor();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(ranOn, mirvane::MainThreadId());
}

TEST(TThread, AFailureInASynchronizedCallIsRaisedInTheWorker) {
    std::string caught;
    FnThread t(true, [&](FnThread& self) {
        try {
            self.Synchronize([] { throw EConvertError("bad call"); });
        } catch (const EConvertError& e) {
            caught = e.Message();
        }
    });
    t.Resume();
    t.WaitFor();
    EXPECT_EQ(caught, "bad call");
    // The worker caught the error itself, so nothing escaped Execute.
    EXPECT_FALSE(t.FatalException());
}

TEST(TThread, SynchronizeOnTheMainThreadRunsDirectly) {
    bool ran = false;
    mirvane::Synchronize([&] { ran = true; });
    EXPECT_TRUE(ran);
    // A call from the main thread must not be queued, as it would wait for itself to run it.
    EXPECT_EQ(mirvane::PendingSynchronizeCount(), 0);
}

TEST(TThread, CheckSynchronizeOffTheMainThreadRaises) {
    std::atomic<bool> raised{false};
    FnThread t(true, [&](FnThread&) {
        try {
            CheckSynchronize();
        } catch (const EThread&) {
            raised = true;
        }
    });
    t.Resume();
    t.WaitFor();
    EXPECT_TRUE(raised.load());
}

TEST(TThread, WaitForOnASelfFreeingThreadDoesNotTouchTheFreedObject) {
    std::atomic<bool> destroyed{false};
    auto* t = new FnThread(true, [](FnThread& self) {
        // Holds the thread until the main thread is inside WaitFor.
        self.Synchronize([] {});
        self.SetReturnValue(5);
    }, &destroyed);
    // Must come before Resume, since a running thread could end before the flag is set.
    t->SetFreeOnTerminate(true);
    t->Resume();
    EXPECT_EQ(t->WaitFor(), 5u);
    // The object is gone here, so the test asks the local flag and no longer uses t.
    EXPECT_TRUE(destroyed.load());
}

TEST(TThread, ASelfFreeingThreadIsCountedUntilItEnds) {
    std::atomic<bool> destroyed{false};
    Event go;
    auto* t = new FnThread(true, [&](FnThread&) { go.Wait(); }, &destroyed);
    t->SetFreeOnTerminate(true);
    t->Resume();
    // The body is held by go, so the count is 1 for certain and a wait of 0 fails at once.
    EXPECT_EQ(mirvane::LiveThreadCount(), 1);
    EXPECT_FALSE(mirvane::WaitForLiveThreads(0));
    go.Set();
    // After go.Set() the object may be freed at any moment, so the wait goes through the count and
    // not through t. It also keeps go and destroyed alive until the thread is done with them.
    EXPECT_TRUE(mirvane::WaitForLiveThreads(INFINITE));
    EXPECT_EQ(mirvane::LiveThreadCount(), 0);
    EXPECT_TRUE(destroyed.load());
}

std::atomic<bool> gSpinnerEnded{false};
HANDLE gSpinnerStarted = nullptr;
// Uses no members of its own, so the base destructor alone stops it.
class Spinner : public TThread {
public:
    Spinner() : TThread(true) {}

protected:
    void Execute() override {
        SetEvent(gSpinnerStarted);
        while (!Terminated()) std::this_thread::yield();
        gSpinnerEnded = true;
    }
};

TEST(TThread, FreeingARunningThreadTerminatesItAndWaits) {
    gSpinnerEnded = false;
    gSpinnerStarted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    auto t = std::make_unique<Spinner>();
    t->Resume();
    // The start has to be seen first: a thread terminated before it starts skips Execute, and
    // gSpinnerEnded would stay false.
    ASSERT_EQ(WaitForSingleObject(gSpinnerStarted, INFINITE), WAIT_OBJECT_0);
    t.reset();
    EXPECT_TRUE(gSpinnerEnded.load());
    EXPECT_EQ(mirvane::LiveThreadCount(), 0);
    CloseHandle(gSpinnerStarted);
}

TEST(TThread, ResumeBalancesSuspend) {
    FnThread t(true, [](FnThread&) {});
    // The count goes from 1 to 2 here, then to 1 at the first Resume and to 0 at the second, which
    // starts the thread.
    t.Suspend();
    t.Resume();
    EXPECT_TRUE(t.Suspended());
    EXPECT_EQ(mirvane::LiveThreadCount(), 0);  // one suspension still holds it
    t.Resume();
    EXPECT_FALSE(t.Suspended());
    t.WaitFor();
}

TEST(TThread, AThreadThatSuspendsItselfRunsOnAfterResume) {
    std::atomic<bool> after{false};
    FnThread t(true, [&](FnThread& self) {
        self.Suspend();
        after = true;
    });
    t.Resume();
    // SuspendThread answers the count before the call: 0 while the worker still runs, 1 once it
    // has suspended itself. ResumeThread takes the probe's own suspension back each time, so the
    // count is left as it was found.
    for (;;) {  // until the worker's own suspension shows in the count
        const DWORD previous = SuspendThread(t.Handle());
        ResumeThread(t.Handle());
        if (previous >= 1) break;
        std::this_thread::yield();
    }
    EXPECT_TRUE(t.Suspended());
    EXPECT_FALSE(after.load());
    t.Resume();
    t.WaitFor();
    EXPECT_TRUE(after.load());
}

std::atomic<int> gBaseNice{0};
// A lower nice value means a higher priority, so anything below the starting value is a raise and
// is refused.
bool RefuseRaising(long, int nice) { return nice >= gBaseNice.load(); }
bool AcceptAll(long, int) { return true; }

struct ApplierGuard {
    // The starting value is stored before the applier that compares with it is put in place. Tests
    // declare the guard before the thread, so the thread is gone when the applier is taken out.
    explicit ApplierGuard(mirvane::PriorityApplier applier) {
        gBaseNice = getpriority(PRIO_PROCESS, 0);
        mirvane::SetPriorityApplier(applier);
    }
    ~ApplierGuard() { mirvane::SetPriorityApplier(nullptr); }
};

// Pairs a priority with the one left when raising is refused: levels up to tpNormal stay, and
// those above it become tpNormal.
struct PriorityCase {
    TThreadPriority wanted;
    TThreadPriority whenRaisingIsRefused;
};
const PriorityCase kPriorityCases[] = {
    {tpIdle, tpIdle},       {tpLowest, tpLowest},   {tpLower, tpLower},
    {tpNormal, tpNormal},   {tpHigher, tpNormal},   {tpHighest, tpNormal},
    {tpTimeCritical, tpNormal},
};

TEST(TThread, APriorityTheSystemRefusesOnARunningThreadBecomesNormal) {
    ApplierGuard guard(&RefuseRaising);
    Event go, running;
    FnThread t(true, [&](FnThread&) {
        running.Set();
        go.Wait();
    });
    t.Resume();
    ASSERT_TRUE(running.Wait());
    for (const PriorityCase& c : kPriorityCases) {
        SCOPED_TRACE(c.wanted);
        // Each case starts from normal, so its result does not hang on what the case before left
        // behind.
        t.SetPriority(tpNormal);
        t.SetPriority(c.wanted);
        EXPECT_EQ(t.Priority(), c.whenRaisingIsRefused);
    }
    go.Set();
    t.WaitFor();
}

TEST(TThread, APriorityTheSystemRefusesBeforeTheStartBecomesNormalAtTheStart) {
    ApplierGuard guard(&RefuseRaising);
    for (const PriorityCase& c : kPriorityCases) {
        SCOPED_TRACE(c.wanted);
        std::atomic<int> seen{-1};
        // Read inside the body, because before the start Priority only answers what was recorded:
        // tpHighest reads as tpHighest outside and as tpNormal here. A seen of -1 would mean the
        // body never ran.
        FnThread t(true, [&](FnThread& self) { seen = self.Priority(); });
        t.SetPriority(c.wanted);
        EXPECT_EQ(t.Priority(), c.wanted);  // only recorded so far
        t.Resume();
        t.WaitFor();
        EXPECT_EQ(seen.load(), c.whenRaisingIsRefused);
    }
}

TEST(TThread, EveryPriorityIsKeptWhenTheSystemAllowsIt) {
    ApplierGuard guard(&AcceptAll);
    Event go, running;
    FnThread t(true, [&](FnThread&) {
        running.Set();
        go.Wait();
    });
    t.Resume();
    ASSERT_TRUE(running.Wait());
    for (const PriorityCase& c : kPriorityCases) {
        t.SetPriority(c.wanted);
        // With nothing refused even tpTimeCritical stays, so the fall to tpNormal in the tests
        // above comes from the refusal.
        EXPECT_EQ(t.Priority(), c.wanted);
    }
    go.Set();
    t.WaitFor();
}

TEST(TThread, LoweringThePriorityWorksOnTheRealSystem) {
    Event go, running;
    FnThread t(true, [&](FnThread&) {
        running.Set();
        go.Wait();
    });
    t.Resume();
    ASSERT_TRUE(running.Wait());
    // No applier is set here. Lowering is the direction to test, as an ordinary user may do it
    // while raising usually needs extra rights.
    t.SetPriority(tpLowest);
    EXPECT_EQ(t.Priority(), tpLowest);
    go.Set();
    t.WaitFor();
}

}  // namespace
