// The root of the IDE's Open Tools interfaces: a reference-counted object,
// and the rules that keep such objects safe to call between the IDE and its
// add-ins.
//
// Lifetime. An interface is created with a count of 1, owned by whoever
// asked for it. AddRef and Release move the count; Release to 0 frees the
// object, but never under a running tool call: while any call guarded by
// TToolCall is on the stack (the IDE dispatching a notification, an add-in
// inside an IDE operation), the object is parked and freed when the
// outermost call returns. So a notifier may release itself from inside its
// own notification, and the IDE may go on touching it until the dispatch
// ends.
//
// Late release. The IDE hands out interfaces that refer to its own objects
// (a module, a view, a menu item). Such an interface stays callable until
// its last Release, also after the object behind it has gone (the file was
// closed, the IDE is shutting down): its operations then answer nil, False,
// empty or 0. The IDE's implementations keep a weak link to their object for
// that; nothing here frees an interface that is still counted.
//
// Threads. The interfaces belong to the IDE's main thread. AddRef, Release
// and every guarded call check it; a call from another thread is reported
// to the thread-check handler (by default: a message on stderr and abort,
// as continuing would race with the IDE).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "vcl/Classes.h"

class TInterface : public TObject {
public:
    TInterface();
    ~TInterface() override;
    TInterface(const TInterface&) = delete;
    TInterface& operator=(const TInterface&) = delete;

    // Slot order as the IDE declares them.
    virtual int32_t AddRef();
    virtual int32_t Release();
    virtual int32_t GetVersion();

    // Releases Intf; nil is ignored.
    static void Free(TInterface* Intf);

    int32_t RefCount() const { return FRefCount; }

private:
    int32_t FRefCount = 1;
};

namespace mirvane {

// The version every interface of this IDE answers.
inline constexpr int32_t ToolsInterfaceVersion = 3;

// Checks that the calling thread is the main thread (win/Kernel.h) and
// reports the operation to the thread-check handler when it is not.
// Answers whether the thread was right.
bool CheckToolsThread(const char* Operation);

// Replaces the thread-check handler; an empty handler restores the default
// (report on stderr and abort). Answers the previous one.
using ToolsThreadHandler = std::function<void(const std::string& Operation)>;
ToolsThreadHandler SetToolsThreadHandler(ToolsThreadHandler Handler);

// One call across the IDE boundary: checks the thread and, while alive,
// keeps interfaces released to 0 from being freed. Every operation of an
// IDE-side implementation opens one, and so does the IDE around every call
// into an add-in's interface.
class TToolCall {
public:
    explicit TToolCall(const char* Operation);
    ~TToolCall();
    TToolCall(const TToolCall&) = delete;
    TToolCall& operator=(const TToolCall&) = delete;
};

// Tool calls on the stack right now.
int ToolCallDepth();

// Watches interface lifetimes; the test helper that reports interfaces left
// unreleased installs one. Calls come on the main thread.
class InterfaceObserver {
public:
    virtual ~InterfaceObserver() = default;
    virtual void Created(TInterface* Intf) = 0;
    // The count reached 0 (the object may still be parked).
    virtual void ReleasedToZero(TInterface* Intf) = 0;
    virtual void Destroyed(TInterface* Intf) = 0;
    // Release on an interface whose count is already 0: a fault of the
    // caller; the count stays 0.
    virtual void ReleasedTooOften(TInterface* Intf) = 0;
};
// Answers the previous observer; nil removes it.
InterfaceObserver* SetInterfaceObserver(InterfaceObserver* Observer);

// Holds one count of an interface and releases it when it goes, on every
// path. Taking a raw result of an IDE call adopts its count.
template <class T>
class InterfacePtr {
public:
    InterfacePtr() = default;
    explicit InterfacePtr(T* Intf) : FIntf(Intf) {}
    ~InterfacePtr() { reset(); }
    InterfacePtr(const InterfacePtr&) = delete;
    InterfacePtr& operator=(const InterfacePtr&) = delete;
    InterfacePtr(InterfacePtr&& Other) noexcept : FIntf(Other.release()) {}
    InterfacePtr& operator=(InterfacePtr&& Other) noexcept {
        if (this != &Other) reset(Other.release());
        return *this;
    }

    T* get() const { return FIntf; }
    T* operator->() const { return FIntf; }
    explicit operator bool() const { return FIntf != nullptr; }
    // Gives the count up to the caller.
    T* release() {
        T* intf = FIntf;
        FIntf = nullptr;
        return intf;
    }
    void reset(T* Intf = nullptr) {
        T* old = FIntf;
        FIntf = Intf;
        TInterface::Free(old);
    }

private:
    T* FIntf = nullptr;
};

}  // namespace mirvane
