#include <gtest/gtest.h>

#include <vector>

#include "win/Clock.h"
#include "win/Window.h"

namespace {

std::vector<UINT>* gLog = nullptr;

LRESULT LoggingProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (gLog != nullptr) gLog->push_back(msg);
    return DefWindowProcA(h, msg, w, l);
}

WNDPROC gOldProc = nullptr;
LRESULT SwallowTimers(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_USER + 1) return 77;  // swallowed
    return CallWindowProcA(gOldProc, h, msg, w, l);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = LoggingProc;
        wc.lpszClassName = "MirvaneTestWindow";
        RegisterClassA(&wc);
        gLog = &log;
        mirvane::SetClock(&clock);
    }
    void TearDown() override {
        mirvane::ResetWindows();
        gLog = nullptr;
        mirvane::SetClock(nullptr);
    }
    HWND Make(HWND parent = nullptr, DWORD style = WS_OVERLAPPED) {
        return CreateWindowExA(0, "MirvaneTestWindow", "w", style, 10, 20, 100, 80, parent, nullptr, nullptr, nullptr);
    }
    void Pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    std::vector<UINT> log;
    mirvane::ManualClock clock{1000};
};

TEST_F(WindowTest, CreationSendsTheWin32MessagesInOrder) {
    HWND h = Make();
    ASSERT_NE(h, nullptr);
    std::vector<UINT> expected{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
    EXPECT_EQ(log, expected);
}

TEST_F(WindowTest, DestroyRunsParentThenChildrenAndHandlesAreNeverReused) {
    HWND parent = Make();
    HWND child = Make(parent, WS_CHILD);
    log.clear();
    ASSERT_TRUE(DestroyWindow(parent));
    std::vector<UINT> expected{WM_DESTROY, WM_DESTROY, WM_NCDESTROY, WM_NCDESTROY};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    HWND again = Make();
    EXPECT_NE(again, parent);
    EXPECT_NE(again, child);
}

TEST_F(WindowTest, PostsToAFreedWindowAreDropped) {
    HWND a = Make();
    HWND b = Make();
    ASSERT_TRUE(PostMessageA(a, WM_USER + 5, 0, 0));
    ASSERT_TRUE(PostMessageA(b, WM_USER + 6, 0, 0));
    DestroyWindow(a);
    EXPECT_FALSE(PostMessageA(a, WM_USER + 7, 0, 0));
    log.clear();
    Pump();
    EXPECT_EQ(log, std::vector<UINT>{WM_USER + 6});
}

TEST_F(WindowTest, SubclassedProcedureSwallowsAMessageAndPassesTheRest) {
    HWND h = Make();
    gOldProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SwallowTimers)));
    EXPECT_EQ(gOldProc, LoggingProc);
    log.clear();
    EXPECT_EQ(SendMessageA(h, WM_USER + 1, 0, 0), 77);
    SendMessageA(h, WM_USER + 2, 0, 0);
    EXPECT_EQ(log, std::vector<UINT>{WM_USER + 2});
}

TEST_F(WindowTest, TimersFireOnceForALargeAdvanceAndOnlyWhenTheQueueIsEmpty) {
    HWND h = Make();
    SetTimer(h, 1, 100, nullptr);
    clock.Advance(1000);
    PostMessageA(h, WM_USER + 3, 0, 0);
    log.clear();
    Pump();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], WM_USER + 3u);
    EXPECT_EQ(log[1], WM_TIMER);
    log.clear();
    Pump();
    EXPECT_TRUE(log.empty());
    clock.Advance(100);
    Pump();
    EXPECT_EQ(log, std::vector<UINT>{WM_TIMER});
}

TEST_F(WindowTest, TimerIntervalZeroIsTenMilliseconds) {
    HWND h = Make();
    SetTimer(h, 2, 0, nullptr);
    clock.Advance(9);
    log.clear();
    Pump();
    EXPECT_TRUE(log.empty());
    clock.Advance(1);
    Pump();
    EXPECT_EQ(log, std::vector<UINT>{WM_TIMER});
}

TEST_F(WindowTest, MulDivRoundsHalvesAwayFromZero) {
    struct Case { int n, num, den, want; };
    const Case cases[] = {{5, 1, 2, 3}, {-5, 1, 2, -3}, {7, 2, 4, 4}, {1, 1, 3, 0}, {2, 1, 3, 1},
                          {10, 3, 0, -1}, {0x7FFFFFFF, 2, 1, -1}, {-7, 1, -2, 4}};
    for (const Case& c : cases) EXPECT_EQ(MulDiv(c.n, c.num, c.den), c.want) << c.n << "*" << c.num << "/" << c.den;
}

TEST_F(WindowTest, CaptureChangeIsReported) {
    HWND a = Make();
    HWND b = Make();
    SetCapture(a);
    log.clear();
    SetCapture(b);
    EXPECT_EQ(GetCapture(), b);
    EXPECT_EQ(log, std::vector<UINT>{WM_CAPTURECHANGED});
    log.clear();
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(log, std::vector<UINT>{WM_CAPTURECHANGED});
}

}  // namespace
