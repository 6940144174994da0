// Named kernel semaphores and mutexes and a critical-section object: the
// synchronisation primitives the model, the parse handshake and the idle
// thread share. They wrap the kernel calls and add no policy of their own.
#pragma once

#include <string>

#include "vcl/SysUtils.h"
#include "win/Kernel.h"

MIRVANE_EXCEPTION_CLASS(ESemaphoreError, Exception);

// Owns one kernel handle (0 when none) and closes it when destroyed.
class THandledObject {
public:
    THandledObject() = default;
    virtual ~THandledObject();
    THandledObject(const THandledObject&) = delete;
    THandledObject& operator=(const THandledObject&) = delete;

    HANDLE Handle() const { return FHandle; }

protected:
    HANDLE FHandle = nullptr;
};

class TSemaphore : public THandledObject {
public:
    // The calling thread's last system error code.
    virtual DWORD LastError() const;
    // Create: creates the named semaphore, or opens it when the name exists
    // (its counts stay as they are). Raises ESemaphoreError on failure.
    TSemaphore(const std::string& Name, LONG InitialCount, LONG MaximumCount);
    // Open: opens an existing named semaphore; raises the silent EAbort
    // when there is none.
    explicit TSemaphore(const std::string& Name);

    // False when the wait failed, timed out or found the object abandoned;
    // the wait's code is kept in LastWaitResult.
    bool Wait(DWORD Timeout, bool Alertable = false);
    // The previous count, or -1 when the release fails (past the maximum).
    LONG Release(LONG Count = 1);

    const std::string& Name() const { return FName; }
    DWORD LastWaitResult() const { return FLastWaitResult; }

private:
    std::string FName;
    DWORD FLastWaitResult = 0;
};

class TMutex : public THandledObject {
public:
    // Creates or opens the named mutex, not owned; raises the silent EAbort
    // on failure.
    explicit TMutex(const std::string& Name);

    // True when the mutex was obtained, also when its previous owner ended
    // without releasing it: the caller owns it then and must release it.
    bool Wait(DWORD Timeout);
    bool Release();

    const std::string& Name() const { return FName; }

private:
    std::string FName;
};

// A recursive lock shared by reference.
class TCriticalSection {
public:
    TCriticalSection();
    ~TCriticalSection();
    TCriticalSection(const TCriticalSection&) = delete;
    TCriticalSection& operator=(const TCriticalSection&) = delete;

    void Enter();
    // Enters when no other thread holds the section; never blocks.
    bool TryEnter();
    void Leave();

private:
    CRITICAL_SECTION FSection;
};
