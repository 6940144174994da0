#include "win/Clock.h"

#include <gtest/gtest.h>

namespace {

struct ClockGuard {
    ~ClockGuard() { mirvane::SetClock(nullptr); }
};

TEST(Clock, SystemClockIsMonotonic) {
    EXPECT_TRUE(mirvane::UsingSystemClock());
    const uint64_t a = mirvane::NowMs();
    const uint64_t b = mirvane::NowMs();
    EXPECT_LE(a, b);
    EXPECT_LT(GetTickCount() - static_cast<DWORD>(a), 1000u);
}

TEST(Clock, AManualClockReplacesTheProcessClock) {
    ClockGuard guard;
    mirvane::ManualClock clock(5000);
    mirvane::SetClock(&clock);
    EXPECT_FALSE(mirvane::UsingSystemClock());
    EXPECT_EQ(GetTickCount(), 5000u);
    EXPECT_EQ(timeGetTime(), 5000u);
    clock.Advance(250);
    EXPECT_EQ(GetTickCount(), 5250u);
    EXPECT_EQ(mirvane::NowMs(), 5250u);
    mirvane::SetClock(nullptr);
    EXPECT_TRUE(mirvane::UsingSystemClock());
    EXPECT_NE(mirvane::NowMs(), 5250u);
}

TEST(Clock, TickCountWrapsAt32Bits) {
    ClockGuard guard;
    mirvane::ManualClock clock(0xFFFFFFF0u);
    mirvane::SetClock(&clock);
    clock.Advance(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u);
    EXPECT_EQ(mirvane::NowMs(), 0x100000010u);
}

TEST(Clock, ListenersHearAdvancesAndClockChanges) {
    ClockGuard guard;
    int heard = 0;
    const int id = mirvane::AddClockListener([&] { ++heard; });
    mirvane::ManualClock clock;
    mirvane::SetClock(&clock);
    EXPECT_EQ(heard, 1);
    clock.Advance(1);
    clock.Advance(1);
    EXPECT_EQ(heard, 3);
    mirvane::RemoveClockListener(id);
    clock.Advance(1);
    EXPECT_EQ(heard, 3);
}

}  // namespace
