// Kernel objects with the Win32 semantics: semaphores, mutexes and events
// (named ones are shared by name inside the process), threads with suspend
// counts, priorities and APCs, waits with timeouts on the process clock,
// critical sections and the per-thread last error.
//
// Everything is built on std::mutex and std::condition_variable, so
// ThreadSanitizer sees every hand-over. Handles are pointer-sized and never
// reused within a process.
#pragma once

#include <cstddef>

#include "win/Windows.h"

// The calling thread's last error code.
DWORD GetLastError();
void SetLastError(DWORD code);

DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
// Pseudo-handles: they name the calling process or thread wherever a handle
// is taken and need not be closed.
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();

BOOL CloseHandle(HANDLE object);
constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x1;
constexpr DWORD DUPLICATE_SAME_ACCESS = 0x2;
// Only this process exists, so both process handles must name it. A
// pseudo-handle of the current thread duplicates into a real one.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target,
                     DWORD access, BOOL inherit, DWORD options);

// Objects are named process-wide; semaphores, mutexes and events share one
// namespace. A null or empty name makes an unnamed object. Creating under
// an existing name of the same kind opens that object and leaves
// ERROR_ALREADY_EXISTS as the last error (0 when the object is new); a name
// held by another kind fails with ERROR_INVALID_HANDLE. An object lives as
// long as any handle to it is open.
HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount,
                        LPCSTR name);
HANDLE OpenSemaphoreA(DWORD access, BOOL inherit, LPCSTR name);
// Fails with ERROR_TOO_MANY_POSTS, the count unchanged, when the count
// would pass the maximum. previousCount (may be null) gets the count
// before a successful release.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);

// A mutex has an owner thread and a recursion count. A mutex whose owner
// ended without releasing it is abandoned: the next wait that obtains it
// answers WAIT_ABANDONED and owns it.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
HANDLE OpenMutexA(DWORD access, BOOL inherit, LPCSTR name);
// Fails with ERROR_NOT_OWNER when the caller does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                    LPCSTR name);
HANDLE OpenEventA(DWORD access, BOOL inherit, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Timeouts are milliseconds of the process clock (win/Clock.h); on a
// manual clock a timed wait ends when the clock is advanced past its
// deadline. An alertable wait first runs the APCs queued to the calling
// thread and then answers WAIT_IO_COMPLETION.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
DWORD WaitForSingleObjectEx(HANDLE object, DWORD milliseconds, BOOL alertable);
void Sleep(DWORD milliseconds);
// 0 when the time has passed, WAIT_IO_COMPLETION when APCs ran.
DWORD SleepEx(DWORD milliseconds, BOOL alertable);

using PAPCFUNC = void (*)(ULONG_PTR);
// Queues a call to a thread; it runs on that thread in its next alertable
// wait (or before its start routine, when it has not started yet).
DWORD QueueUserAPC(PAPCFUNC function, HANDLE thread, ULONG_PTR data);

// Threads. A thread created suspended has no system thread until its
// suspend count first drops to 0; one closed before that never runs. A
// system thread whose thread has ended may run a later one (see
// ParkedThreadCount); each thread still starts with its own id, no last
// error and its own priority.
// Suspending another running thread takes effect at its next wait or sleep
// (a thread cannot be stopped safely between two instructions here); a
// thread that suspends itself stops at once.
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
constexpr DWORD CREATE_SUSPENDED = 0x4;
constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD MAXIMUM_SUSPEND_COUNT = 127;
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, size_t stackSize,
                    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD creationFlags,
                    LPDWORD threadId);
// Both answer the previous suspend count, or 0xFFFFFFFF on failure.
DWORD ResumeThread(HANDLE thread);
DWORD SuspendThread(HANDLE thread);
// Priorities map to the system's nice values relative to the process's. A
// priority the system refuses (raising one needs privileges on Linux)
// fails with ERROR_ACCESS_DENIED on a running thread; on a thread not yet
// started it is tried at the start and becomes normal when refused.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

// The processor the calling thread runs on (0 when the system cannot say).
DWORD GetCurrentProcessorNumber();
// MAXIMUM_PROCESSORS as the processor only asks for the current value.
constexpr DWORD MAXIMUM_PROCESSORS = 64;
// A hint, as on Windows: a thread that has not started yet starts on its
// ideal processor when the system lets it; once it runs, the system places
// it as it sees fit. Answers the previous ideal processor (0 while none was
// set), or 0xFFFFFFFF on failure: a processor the system does not have
// fails with ERROR_INVALID_PARAMETER.
DWORD SetThreadIdealProcessor(HANDLE thread, DWORD idealProcessor);
// Binds a thread to the processors of the mask (bit n: processor n), at
// once when it runs, else from its start, until it ends. Answers the
// previous mask (the process's while none was set), or 0 on failure: an
// empty mask or one naming a processor the process may not use fails with
// ERROR_INVALID_PARAMETER.
DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask);

// Critical sections: recursive for the owning thread. The structure holds
// the section's state, created by Initialize and freed by Delete.
namespace mirvane::detail {
struct CriticalSectionState;
}
struct CRITICAL_SECTION {
    mirvane::detail::CriticalSectionState* State = nullptr;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
// Leaving a section the caller does not hold changes nothing.
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

namespace mirvane {

// The main thread: the thread that loaded the platform, unless a thread
// claims the role with SetMainThread.
void SetMainThread();
DWORD MainThreadId();
bool IsMainThread();

// Waits for an object (or, with a null handle, only) until the thread is
// woken by WakeThread, which answers WAIT_WOKEN. A wake that comes while
// the thread is not waiting is kept for its next such wait, so none is lost.
constexpr DWORD WAIT_WOKEN = WAIT_OBJECT_0 + 1;
DWORD WaitForObjectOrWake(HANDLE object, DWORD milliseconds);
void WakeThread(DWORD threadId);

// Threads created by CreateThread whose system thread runs and has not yet
// finished its start routine.
int LiveThreadCount();
// Of those, the ones above idle priority: a thread at idle priority runs
// only when nothing else would, so it is no work that a wait for an idle
// machine waits out.
int LiveThreadCountAboveIdle();
// System threads that have run a thread and wait for the next one to start
// on them (a start is then a hand-off, not a new system thread). They are
// no threads of LiveThreadCount, and each ends after a while unused.
int ParkedThreadCount();

// Applies a nice value to a system thread; answers false when refused. The
// default calls setpriority; tests install one that refuses, to reach the
// fallback paths. nullptr restores the default.
using PriorityApplier = bool (*)(long systemThreadId, int niceValue);
void SetPriorityApplier(PriorityApplier applier);

namespace detail {
// A manual-reset event, set while no thread counted by LiveThreadCount
// lives. Owned by the kernel; never closed.
HANDLE NoLiveThreadsEvent();
}  // namespace detail

}  // namespace mirvane
