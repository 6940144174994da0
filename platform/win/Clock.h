// The one process clock. Every timeout, timer and pacing step reads it, so
// a test can replace it with a manual clock and move time by hand instead
// of sleeping. By default it is the system's monotonic clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "win/Windows.h"

namespace mirvane {

// A source of monotonic milliseconds.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t NowMs() const = 0;
};

// Moves only when told. Advancing wakes every timed wait whose deadline has
// come, so waits and timers behave as if that much time had passed.
//
// With SetAdvanceForSleepers a thread that sleeps (Sleep, SleepEx) moves
// the clock on by its sleep instead of waiting for someone to: a test whose
// code under test sleeps, while the test's own thread waits for that code,
// goes on without a thread that moves the clock. Waits on objects still wait
// for the object or for an advance.
class ManualClock : public Clock {
public:
    explicit ManualClock(uint64_t startMs = 0) : FNow(startMs) {}
    uint64_t NowMs() const override { return FNow.load(std::memory_order_acquire); }
    void Advance(uint64_t ms);
    void SetAdvanceForSleepers(bool value) { FAdvanceForSleepers.store(value); }
    bool AdvanceForSleepers() const { return FAdvanceForSleepers.load(); }

private:
    std::atomic<uint64_t> FNow;
    std::atomic<bool> FAdvanceForSleepers{false};
};

// Installs a clock for the whole process (not owned; it must outlive its
// use); nullptr restores the system clock. Waits in progress re-read it.
void SetClock(Clock* clock);
Clock& CurrentClock();
// True while the system clock is in use; any other clock announces its
// moves through NotifyClockChanged.
bool UsingSystemClock();
uint64_t NowMs();

// Listeners hear every move of time that is not its plain passing: an
// advance of an installed clock or a change of clock. A listener must not
// add or remove listeners or move the clock itself.
int AddClockListener(std::function<void()> listener);
void RemoveClockListener(int id);
void NotifyClockChanged();

}  // namespace mirvane

// Milliseconds of the process clock, wrapping at 2^32 as on Windows.
DWORD GetTickCount();
// The multimedia timer's millisecond clock: the same clock here.
DWORD timeGetTime();
