#include "win/Clock.h"

#include <chrono>
#include <map>
#include <mutex>

namespace mirvane {
namespace {

class SystemClock : public Clock {
public:
    uint64_t NowMs() const override {
        using namespace std::chrono;
        return static_cast<uint64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
};

SystemClock& TheSystemClock() {
    static SystemClock* clock = new SystemClock;
    return *clock;
}

std::atomic<Clock*>& Installed() {
    static std::atomic<Clock*> installed{nullptr};
    return installed;
}

struct Listeners {
    std::mutex lock;
    std::map<int, std::function<void()>> items;
    int next = 1;
};

// Never destroyed: threads may still ask the clock while the process ends.
Listeners& TheListeners() {
    static Listeners* listeners = new Listeners;
    return *listeners;
}

}  // namespace

void ManualClock::Advance(uint64_t ms) {
    FNow.fetch_add(ms, std::memory_order_acq_rel);
    NotifyClockChanged();
}

void SetClock(Clock* clock) {
    Installed().store(clock, std::memory_order_release);
    NotifyClockChanged();
}

Clock& CurrentClock() {
    Clock* clock = Installed().load(std::memory_order_acquire);
    return clock ? *clock : TheSystemClock();
}

bool UsingSystemClock() { return Installed().load(std::memory_order_acquire) == nullptr; }

uint64_t NowMs() { return CurrentClock().NowMs(); }

int AddClockListener(std::function<void()> listener) {
    Listeners& l = TheListeners();
    std::lock_guard<std::mutex> guard(l.lock);
    const int id = l.next++;
    l.items.emplace(id, std::move(listener));
    return id;
}

void RemoveClockListener(int id) {
    Listeners& l = TheListeners();
    std::lock_guard<std::mutex> guard(l.lock);
    l.items.erase(id);
}

void NotifyClockChanged() {
    Listeners& l = TheListeners();
    std::lock_guard<std::mutex> guard(l.lock);
    for (auto& item : l.items) item.second();
}

}  // namespace mirvane

DWORD GetTickCount() { return static_cast<DWORD>(mirvane::NowMs()); }

DWORD timeGetTime() { return static_cast<DWORD>(mirvane::NowMs()); }
