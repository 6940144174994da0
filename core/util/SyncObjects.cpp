/*
 * Wraps kernel semaphores, mutexes and critical sections in objects that release the system
 * resource on destruction. The named objects get their handle in the constructor, which raises if
 * none is obtained, and the base class closes it. Threads then pair a successful Wait or Enter
 * with Release or Leave.
 */
#include "core/util/SyncObjects.h"

THandledObject::~THandledObject() {
    if (FHandle != nullptr) CloseHandle(FHandle);
}

DWORD TSemaphore::LastError() const { return GetLastError(); }

TSemaphore::TSemaphore(const std::string& Name, LONG InitialCount, LONG MaximumCount) {
    FHandle = CreateSemaphoreA(nullptr, InitialCount, MaximumCount, Name.c_str());
    if (FHandle == nullptr) throw ESemaphoreError("Cannot create semaphore.");
    FName = Name;
}

TSemaphore::TSemaphore(const std::string& Name) : FName(Name) {
    // TRUE lets child processes inherit the handle.
    FHandle = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, TRUE, Name.c_str());
    if (FHandle == nullptr) Abort();
}

bool TSemaphore::Wait(DWORD Timeout, bool Alertable) {
    FLastWaitResult = WaitForSingleObjectEx(FHandle, Timeout, Alertable ? TRUE : FALSE);
    return FLastWaitResult != WAIT_FAILED && FLastWaitResult != WAIT_ABANDONED &&
           FLastWaitResult != WAIT_TIMEOUT;
}

LONG TSemaphore::Release(LONG Count) {
    LONG previous = 0;
    // Zero is a success: releasing a semaphore whose count was 0 returns 0, so callers must test
    // for -1.
    return ReleaseSemaphore(FHandle, Count, &previous) ? previous : -1;
}

TMutex::TMutex(const std::string& Name) : FName(Name) {
    // FALSE leaves the mutex unowned, so even its creator must call Wait before Release.
    FHandle = CreateMutexA(nullptr, FALSE, Name.c_str());
    if (FHandle == nullptr) Abort();
}

bool TMutex::Wait(DWORD Timeout) {
    const DWORD result = WaitForSingleObject(FHandle, Timeout);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

bool TMutex::Release() { return ReleaseMutex(FHandle) != FALSE; }

TCriticalSection::TCriticalSection() { InitializeCriticalSection(&FSection); }

TCriticalSection::~TCriticalSection() { DeleteCriticalSection(&FSection); }

void TCriticalSection::Enter() { EnterCriticalSection(&FSection); }

bool TCriticalSection::TryEnter() { return TryEnterCriticalSection(&FSection) != FALSE; }

void TCriticalSection::Leave() { LeaveCriticalSection(&FSection); }
