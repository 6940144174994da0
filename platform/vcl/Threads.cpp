#include "vcl/Threads.h"

#include "win/Clock.h"

namespace {

constexpr int kPriorities[] = {
    THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,  THREAD_PRIORITY_BELOW_NORMAL,
    THREAD_PRIORITY_NORMAL,       THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
    THREAD_PRIORITY_TIME_CRITICAL};

TThreadPriority PriorityOf(int value) {
    for (int p = tpIdle; p <= tpTimeCritical; ++p)
        if (kPriorities[p] == value) return static_cast<TThreadPriority>(p);
    return tpNormal;
}

// Waits on the main thread for an object, running queued calls meanwhile
// (a worker blocked in Synchronize would otherwise never end).
DWORD WaitServicing(HANDLE object, DWORD milliseconds) {
    const uint64_t start = mirvane::NowMs();
    for (;;) {
        CheckSynchronize();
        DWORD remaining = INFINITE;
        if (milliseconds != INFINITE) {
            const uint64_t elapsed = mirvane::NowMs() - start;
            remaining = elapsed >= milliseconds ? 0 : static_cast<DWORD>(milliseconds - elapsed);
        }
        const DWORD result = mirvane::WaitForObjectOrWake(object, remaining);
        if (result != mirvane::WAIT_WOKEN) return result;
    }
}

DWORD WaitHere(HANDLE object, DWORD milliseconds) {
    return mirvane::IsMainThread() ? WaitServicing(object, milliseconds)
                                   : WaitForSingleObject(object, milliseconds);
}

struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() { CloseHandle(handle); }
};

}  // namespace

TThread::TThread(bool CreateSuspended) : FCreateSuspended(CreateSuspended) {
    FSuspended.store(true);
    FHandle = CreateThread(nullptr, 0, &TThread::ThreadProc, this, CREATE_SUSPENDED, &FThreadID);
    if (FHandle == nullptr) throw EThread(Format("Thread creation error (%u)", GetLastError()));
}

TThread::~TThread() {
    // Wait for the system thread even when Execute has finished: it still
    // uses the object while it runs OnTerminate.
    if (FStarted.load() && GetCurrentThreadId() != FThreadID) {
        Terminate();
        try {
            if (FSuspended.load()) Resume();
            WaitFor();
        } catch (...) {
            // A destructor reports nothing; the thread has been told to stop.
        }
    }
    CloseHandle(FHandle);
}

void TThread::AfterConstruction() {
    if (!FCreateSuspended && !FStarted.load()) Resume();
}

void TThread::Resume() {
    // A thread that frees itself may be gone as soon as the resume lets it
    // run: record the running state first and touch nothing afterwards; only
    // a resume that leaves it suspended (or fails) puts the state back.
    const bool wasStarted = FStarted.exchange(true);
    const bool wasSuspended = FSuspended.exchange(false);
    const DWORD previous = ResumeThread(FHandle);
    if (previous == static_cast<DWORD>(-1)) {
        const DWORD error = GetLastError();
        FStarted.store(wasStarted);
        FSuspended.store(wasSuspended);
        throw EThread(Format("Thread error: cannot resume (%u)", error));
    }
    if (previous > 1) {
        FStarted.store(wasStarted);
        FSuspended.store(wasSuspended);
    }
}

void TThread::Suspend() {
    const bool was = FSuspended.exchange(true);
    if (SuspendThread(FHandle) == static_cast<DWORD>(-1)) {
        FSuspended.store(was);
        throw EThread(Format("Thread error: cannot suspend (%u)", GetLastError()));
    }
}

void TThread::SetSuspended(bool value) {
    if (value == FSuspended.load()) return;
    if (value)
        Suspend();
    else
        Resume();
}

void TThread::Terminate() { FTerminated.store(true); }

DWORD TThread::WaitFor() {
    if (GetCurrentThreadId() == FThreadID) throw EThread("Thread cannot wait for itself");
    // Wait on a handle of our own: a thread that frees itself closes FHandle.
    HANDLE handle = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), FHandle, GetCurrentProcess(), &handle, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        throw EThread(Format("Thread error: invalid handle (%u)", GetLastError()));
    HandleCloser closer{handle};
    WaitHere(handle, INFINITE);
    DWORD result = 0;
    GetExitCodeThread(handle, &result);
    return result;
}

TThreadPriority TThread::Priority() const { return PriorityOf(GetThreadPriority(FHandle)); }

void TThread::SetPriority(TThreadPriority value) {
    if (!SetThreadPriority(FHandle, kPriorities[value]))
        SetThreadPriority(FHandle, THREAD_PRIORITY_NORMAL);
}

void TThread::DoTerminate() {
    if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

void TThread::Synchronize(TThreadMethod Method) { mirvane::Synchronize(Method); }

DWORD TThread::ThreadProc(LPVOID parameter) {
    auto* thread = static_cast<TThread*>(parameter);
    try {
        if (!thread->Terminated()) thread->Execute();
    } catch (...) {
        thread->FFatalException = std::current_exception();
    }
    const bool freeThread = thread->FFreeOnTerminate.load();
    const DWORD result = static_cast<DWORD>(thread->FReturnValue);
    thread->FFinished.store(true);
    try {
        thread->DoTerminate();
    } catch (...) {
        if (!thread->FFatalException) thread->FFatalException = std::current_exception();
    }
    if (freeThread) delete thread;
    return result;
}

bool CheckSynchronize() {
    if (!mirvane::IsMainThread())
        throw EThread(Format("CheckSynchronize called from thread $%x, which is NOT the main thread",
                             GetCurrentThreadId()));
    return mirvane::RunSynchronizeCalls();
}

namespace mirvane {

bool WaitForLiveThreads(DWORD milliseconds) {
    return WaitHere(detail::NoLiveThreadsEvent(), milliseconds) == WAIT_OBJECT_0;
}

}  // namespace mirvane
