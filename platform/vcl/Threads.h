// The class library's thread object and the main-thread call queue.
//
// Synchronize queues a call for the main thread and blocks the calling
// thread until the main thread has run it; CheckSynchronize runs the queued
// calls (the message loop calls it). A call is never run on the thread that
// queued it, so code that needs the main thread gets it.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <utility>

#include "vcl/Classes.h"
#include "vcl/SysUtils.h"
#include "win/Kernel.h"
#include "win/SyncQueue.h"

MIRVANE_EXCEPTION_CLASS(EThread, Exception);

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

using TThreadMethod = std::function<void()>;

class TThread : public TObject {
public:
    // The system thread starts at the first Resume (or, when not created
    // suspended, at AfterConstruction): a thread freed before that leaves
    // no system thread behind.
    explicit TThread(bool CreateSuspended);
    // A thread still running is told to terminate and waited for. A
    // descendant whose Execute uses its own members stops the thread in its
    // own destructor, before those members go.
    ~TThread() override;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts a thread that was not created suspended, once the object is
    // whole (a thread must not run Execute on a half-built object).
    // mirvane::NewThread calls it.
    void AfterConstruction() override;

    void Resume();
    void Suspend();
    void Terminate();
    // Waits until the thread has ended and answers its ReturnValue. On the
    // main thread it runs queued Synchronize calls in order while it waits.
    // It does not touch the object once the thread has ended, so it may be
    // used on a thread that frees itself (kept alive until the wait begins).
    DWORD WaitFor();

    bool Terminated() const { return FTerminated.load(); }
    bool FreeOnTerminate() const { return FFreeOnTerminate.load(); }
    void SetFreeOnTerminate(bool value) { FFreeOnTerminate.store(value); }
    // A priority the system refuses becomes tpNormal.
    TThreadPriority Priority() const;
    void SetPriority(TThreadPriority value);
    bool Suspended() const { return FSuspended.load(); }
    void SetSuspended(bool value);
    HANDLE Handle() const { return FHandle; }
    DWORD ThreadID() const { return FThreadID; }
    int ReturnValue() const { return FReturnValue; }
    // The exception that escaped Execute, kept instead of ending the process.
    std::exception_ptr FatalException() const { return FFatalException; }

    // Runs on the main thread, through Synchronize, when the thread ends;
    // Sender is the thread.
    TNotifyEvent OnTerminate;

protected:
    virtual void DoTerminate();
    virtual void Execute() = 0;
    void Synchronize(TThreadMethod Method);
    void SetReturnValue(int value) { FReturnValue = value; }

private:
    static DWORD ThreadProc(LPVOID parameter);

    HANDLE FHandle = nullptr;
    DWORD FThreadID = 0;
    bool FCreateSuspended;
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FSuspended{false};
    std::atomic<bool> FFreeOnTerminate{false};
    std::atomic<bool> FFinished{false};
    int FReturnValue = 0;
    std::exception_ptr FFatalException;
};

// Runs the queued calls on the main thread in order; answers whether any
// ran. Raises EThread on another thread.
bool CheckSynchronize();

namespace mirvane {

// Builds a thread object and starts it unless it was created suspended.
template <typename T, typename... Args>
T* NewThread(Args&&... args) {
    T* thread = new T(std::forward<Args>(args)...);
    thread->AfterConstruction();
    return thread;
}

// Waits until no thread made by the platform is running (LiveThreadCount()
// is 0); on the main thread it runs queued Synchronize calls meanwhile.
// Answers false when the timeout passed first.
bool WaitForLiveThreads(DWORD milliseconds);

}  // namespace mirvane
