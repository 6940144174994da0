#include "toolsapi/VirtIntf.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "win/Kernel.h"

namespace {

mirvane::ToolsThreadHandler& ThreadHandler() {
    static mirvane::ToolsThreadHandler handler;
    return handler;
}

mirvane::InterfaceObserver* Observer = nullptr;
int CallDepth = 0;
bool Draining = false;

// Interfaces released to 0 under a running tool call, freed in order of
// release when the outermost call returns.
std::vector<TInterface*>& Parked() {
    static std::vector<TInterface*> parked;
    return parked;
}

void FreeParked() {
    if (Draining) return;  // the loop below picks up what a destructor parks
    Draining = true;
    auto& parked = Parked();
    // A destructor may make tool calls of its own and park more objects;
    // take them one at a time.
    while (!parked.empty()) {
        TInterface* intf = parked.front();
        parked.erase(parked.begin());
        delete intf;
    }
    Draining = false;
}

}  // namespace

TInterface::TInterface() {
    mirvane::CheckToolsThread("TInterface.Create");
    if (Observer) Observer->Created(this);
}

TInterface::~TInterface() {
    if (Observer) Observer->Destroyed(this);
}

int32_t TInterface::AddRef() {
    mirvane::CheckToolsThread("TInterface.AddRef");
    return ++FRefCount;
}

int32_t TInterface::Release() {
    mirvane::CheckToolsThread("TInterface.Release");
    if (FRefCount <= 0) {
        if (Observer) Observer->ReleasedTooOften(this);
        return 0;
    }
    if (--FRefCount > 0) return FRefCount;
    if (Observer) Observer->ReleasedToZero(this);
    Parked().push_back(this);
    if (CallDepth == 0) FreeParked();
    return 0;
}

int32_t TInterface::GetVersion() {
    mirvane::CheckToolsThread("TInterface.GetVersion");
    return mirvane::ToolsInterfaceVersion;
}

void TInterface::Free(TInterface* Intf) {
    if (Intf) Intf->Release();
}

namespace mirvane {

bool CheckToolsThread(const char* Operation) {
    if (IsMainThread()) return true;
    auto& handler = ThreadHandler();
    if (handler) {
        handler(Operation);
    } else {
        std::fprintf(stderr, "Open Tools call %s off the IDE's main thread\n", Operation);
        std::abort();
    }
    return false;
}

ToolsThreadHandler SetToolsThreadHandler(ToolsThreadHandler Handler) {
    return std::exchange(ThreadHandler(), std::move(Handler));
}

// Off-thread calls are reported and then left out of the depth count: the
// count belongs to the main thread.
TToolCall::TToolCall(const char* Operation) {
    if (CheckToolsThread(Operation)) ++CallDepth;
}

TToolCall::~TToolCall() {
    if (!IsMainThread()) return;
    if (CallDepth > 0 && --CallDepth == 0) FreeParked();
}

int ToolCallDepth() { return CallDepth; }

InterfaceObserver* SetInterfaceObserver(InterfaceObserver* NewObserver) {
    return std::exchange(Observer, NewObserver);
}

}  // namespace mirvane
