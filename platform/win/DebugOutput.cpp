#include "win/DebugOutput.h"

#include <mutex>

namespace {

std::mutex& ObserverMutex() {
    static std::mutex m;
    return m;
}
mirvane::DebugStringObserver& ObserverSlot() {
    static mirvane::DebugStringObserver observer;
    return observer;
}

}  // namespace

void OutputDebugStringA(LPCSTR OutputString) {
    mirvane::DebugStringObserver observer;
    {
        std::lock_guard<std::mutex> guard(ObserverMutex());
        observer = ObserverSlot();
    }
    if (observer && OutputString) observer(OutputString);
}

namespace mirvane {

DebugStringObserver SetDebugStringObserver(DebugStringObserver Observer) {
    std::lock_guard<std::mutex> guard(ObserverMutex());
    DebugStringObserver previous = std::move(ObserverSlot());
    ObserverSlot() = std::move(Observer);
    return previous;
}

}  // namespace mirvane
