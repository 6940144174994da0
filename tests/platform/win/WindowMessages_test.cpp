/*
 * Drives the message queue, sends, timers and mouse capture through two windows, a and b, and
 * compares the order in which messages reach them. TestProc logs each message it has a name for
 * into the vector behind gSeen, and some user messages make it send, post or destroy in turn. A
 * test fills the queue, moves a manual clock and then pumps, so timer results do not depend on
 * real time. SetUp pumps the first paints and clears the log before the test body starts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/Clock.h"
#include "win/Window.h"

namespace {

// What the windows saw, as "<window>:<message>" and "<window>:<message>/end"
// around the handlers that send on.
std::vector<std::string>* gSeen = nullptr;
// Set by the fixture. TestProc needs both handles: to name the window in the log and to reach b
// from a's handler.
HWND gA = nullptr;
HWND gB = nullptr;
// Number of kDepth handlers now on the stack; 0 again once the nested sends have returned.
int gDepth = 0;

std::string Name(HWND h) { return h == gA ? "a" : h == gB ? "b" : "?"; }

// An empty result keeps a message out of the log, so system messages without a name here do not
// disturb the expected lists. WM_USER + 0 to WM_USER + 99 become u0 to u99: kSendOn, WM_USER + 10,
// is logged as u10.
std::string Msg(UINT m) {
    switch (m) {
    case WM_TIMER: return "timer";
    case WM_PAINT: return "paint";
    case WM_MOUSEMOVE: return "move";
    case WM_LBUTTONDOWN: return "down";
    case WM_LBUTTONUP: return "up";
    case WM_CAPTURECHANGED: return "capturechanged";
    default: break;
    }
    if (m >= WM_USER && m < WM_USER + 100) return "u" + std::to_string(m - WM_USER);
    return std::string();
}

// Logs nothing while gSeen is null, which covers window creation in SetUp and ResetWindows in
// TearDown.
void Note(HWND h, UINT m, const char* suffix = "") {
    if (gSeen == nullptr) return;
    std::string s = Msg(m);
    if (!s.empty()) gSeen->push_back(Name(h) + ":" + s + suffix);
}

constexpr UINT kSendOn = WM_USER + 10;     // sends u11 to b and u12 to itself
constexpr UINT kPostOn = WM_USER + 20;     // posts u21 to b, then sends u22 to b
constexpr UINT kDestroyB = WM_USER + 30;   // destroys b
constexpr UINT kDepth = WM_USER + 40;      // sends itself kDepth while wParam > 0

LRESULT TestProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Note(h, m);
    switch (m) {
    // Both sends return before the /end note is made, and their results add up: 5 from b and 7
    // from this window give 12.
    case kSendOn: {
        LRESULT r = SendMessageA(gB, WM_USER + 11, 0, 0);
        r += SendMessageA(h, WM_USER + 12, 0, 0);
        Note(h, m, "/end");
        return r;
    }
    case WM_USER + 11: return 5;
    case WM_USER + 12: return 7;
    // The post only queues u21, while the send runs u22 before this handler returns, so b sees u22
    // first.
    case kPostOn:
        PostMessageA(gB, WM_USER + 21, 0, 0);
        SendMessageA(gB, WM_USER + 22, 0, 0);
        Note(h, m, "/end");
        return 0;
    case kDestroyB:
        DestroyWindow(gB);
        return 0;
    case kDepth: {
        ++gDepth;
        // Each level adds 1 to the result of the level below, and wParam 0 ends the chain with 0.
        // Starting at 50 makes 51 nested calls and returns 50.
        LRESULT r = w > 0 ? SendMessageA(h, kDepth, w - 1, 0) + 1 : 0;
        --gDepth;
        return r;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint clears the update region. If the handler returned 0 without it, WM_PAINT
        // would keep coming and Pump would not end.
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    default: break;
    }
    return DefWindowProcA(h, m, w, l);
}

// Subclass chain: the outer hook swallows u1, the inner one u2; both
// report what they pass on.
WNDPROC gInnerOld = nullptr;
WNDPROC gOuterOld = nullptr;
// u3 reaches TestProc, gets 0 from DefWindowProcA and comes back as 1000, which shows that results
// travel back through the chain.
LRESULT InnerHook(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER + 2) return 200;
    if (m == WM_USER + 3) return CallWindowProcA(gInnerOld, h, m, w, l) + 1000;
    return CallWindowProcA(gInnerOld, h, m, w, l);
}
LRESULT OuterHook(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER + 1) return 100;
    return CallWindowProcA(gOuterOld, h, m, w, l);
}

int gTimerProcCalls = 0;
void CountingTimerProc(HWND, UINT, UINT_PTR, DWORD) { ++gTimerProcCalls; }

class WindowMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = TestProc;
        wc.lpszClassName = "MirvaneMessagesWindow";
        RegisterClassA(&wc);
        mirvane::SetClock(&clock);
        // The windows are 200 wide, so a ends at x 210 and b starts at x 300: they do not overlap,
        // and a point belongs to one at most.
        gA = Make(10, 10);
        gB = Make(300, 10);
        gSeen = &seen;
        Pump();  // first paints
        seen.clear();
    }
    void TearDown() override {
        // Logging stops first, so nothing sent during the reset is recorded. The clock is taken
        // out because it is a member of the fixture, which is destroyed next.
        gSeen = nullptr;
        mirvane::ResetWindows();
        mirvane::SetClock(nullptr);
        gA = gB = nullptr;
        gTimerProcCalls = 0;
    }
    static HWND Make(int x, int y, DWORD visible = WS_VISIBLE) {
        return CreateWindowExA(0, "MirvaneMessagesWindow", "w", WS_POPUP | visible, x, y, 200, 150, nullptr,
                               nullptr, nullptr, nullptr);
    }
    // Goes on until the queue is empty, so what a handler posts is run in the same call. The clock
    // stands still meanwhile, so a timer that has fired is not due again and the loop ends.
    static void Pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    // Takes one message from the queue and runs it; false when none.
    static bool PumpOne() {
        MSG m;
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) return false;
        DispatchMessageA(&m);
        return true;
    }
    std::vector<std::string> seen;
    mirvane::ManualClock clock{5000};
};

using Seen = std::vector<std::string>;

TEST_F(WindowMessagesTest, PostedMessagesComeInOrderAndSentOnesRunAtOnce) {
    PostMessageA(gA, WM_USER + 1, 0, 0);
    PostMessageA(gB, WM_USER + 2, 0, 0);
    PostMessageA(gA, WM_USER + 3, 0, 0);
    SendMessageA(gB, WM_USER + 4, 0, 0);  // ahead of everything posted
    EXPECT_EQ(seen, Seen{"b:u4"});
    Pump();
    EXPECT_EQ(seen, (Seen{"b:u4", "a:u1", "b:u2", "a:u3"}));
}

TEST_F(WindowMessagesTest, SendingInsideAHandlerRunsToTheEndBeforeTheHandlerGoesOn) {
    EXPECT_EQ(SendMessageA(gA, kSendOn, 0, 0), 12);
    EXPECT_EQ(seen, (Seen{"a:u10", "b:u11", "a:u12", "a:u10/end"}));
}

TEST_F(WindowMessagesTest, AMessagePostedByAHandlerWaitsBehindThoseAlreadyQueued) {
    PostMessageA(gA, kPostOn, 0, 0);
    PostMessageA(gA, WM_USER + 5, 0, 0);
    Pump();
    // When the first handler returns, u5 is already queued and u21 stands behind it. u22 was sent,
    // so it falls between u20 and its /end.
    EXPECT_EQ(seen, (Seen{"a:u20", "b:u22", "a:u20/end", "a:u5", "b:u21"}));
}

TEST_F(WindowMessagesTest, DeepReentrantSendsUnwindWithTheirResults) {
    EXPECT_EQ(SendMessageA(gA, kDepth, 50, 0), 50);
    EXPECT_EQ(gDepth, 0);
}

TEST_F(WindowMessagesTest, AChainOfSubclassesEachSwallowsItsOwnMessage) {
    // The inner hook goes in first. Each call returns the procedure it replaces, and that becomes
    // the hook's next link: OuterHook, InnerHook, TestProc.
    gInnerOld = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(gA, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(InnerHook)));
    gOuterOld = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(gA, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OuterHook)));
    EXPECT_EQ(gInnerOld, TestProc);
    EXPECT_EQ(gOuterOld, InnerHook);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(gA, GWLP_WNDPROC)), OuterHook);

    // u1 stops in OuterHook and u2 in InnerHook. Neither reaches TestProc, so neither is logged,
    // and u4 alone shows up below.
    EXPECT_EQ(SendMessageA(gA, WM_USER + 1, 0, 0), 100);
    EXPECT_EQ(SendMessageA(gA, WM_USER + 2, 0, 0), 200);
    // Posted messages go through the hooks too.
    PostMessageA(gA, WM_USER + 1, 0, 0);
    PostMessageA(gA, WM_USER + 4, 0, 0);
    Pump();
    EXPECT_EQ(seen, Seen{"a:u4"});
    EXPECT_EQ(SendMessageA(gA, WM_USER + 3, 0, 0), 1000);

    // Unhooking the outer one gives the message back to the inner chain.
    SetWindowLongPtrA(gA, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gOuterOld));
    seen.clear();
    SendMessageA(gA, WM_USER + 1, 0, 0);
    EXPECT_EQ(seen, Seen{"a:u1"});
    // Another window of the class is untouched.
    seen.clear();
    EXPECT_EQ(SendMessageA(gB, WM_USER + 2, 0, 0), 0);
    EXPECT_EQ(seen, Seen{"b:u2"});
}

TEST_F(WindowMessagesTest, PostsToAWindowFreedWhileTheyWaitAreDropped) {
    PostMessageA(gA, kDestroyB, 0, 0);
    PostMessageA(gB, WM_USER + 1, 0, 0);
    PostMessageA(gA, WM_USER + 2, 0, 0);
    PostMessageA(gB, WM_USER + 3, 0, 0);
    EXPECT_EQ(mirvane::PostedMessageCount(), 4);
    ASSERT_TRUE(PumpOne());  // b goes
    // Of the four posts one has been run, and b's u1 and u3 went with their window, which leaves
    // a's u2.
    EXPECT_EQ(mirvane::PostedMessageCount(), 1);
    // A new window must not take over b's handle value, or a late post meant for b would reach it.
    // It is made without WS_VISIBLE and so adds no paint to the log.
    HWND fresh = Make(10, 300, 0);
    EXPECT_NE(fresh, gB);
    Pump();
    EXPECT_EQ(seen, (Seen{"a:u30", "a:u2"}));
    EXPECT_FALSE(PostMessageA(gB, WM_USER + 4, 0, 0));
    // TestProc answers u11 with 5, so 0 shows that the send did not reach it.
    EXPECT_EQ(SendMessageA(gB, WM_USER + 11, 0, 0), 0);
}

TEST_F(WindowMessagesTest, TimersWaitForPostsAndPaintsAndComeEarliestFirst) {
    SetTimer(gA, 1, 200, nullptr);
    SetTimer(gB, 2, 100, nullptr);
    // Both timers are now overdue, b's since 100 ms and a's since 200 ms, so b's comes first
    // although it was set second. Each gives one message, however many intervals have passed.
    clock.Advance(500);
    PostMessageA(gA, WM_USER + 1, 0, 0);
    InvalidateRect(gB, nullptr, TRUE);
    Pump();
    EXPECT_EQ(seen, (Seen{"a:u1", "b:paint", "b:timer", "a:timer"}));
}

TEST_F(WindowMessagesTest, ATimerDoesNotRunWhileAHandlerKeepsPosting) {
    SetTimer(gA, 1, 10, nullptr);
    // The timer is due from here on, but each PumpOne takes a waiting post first; the timer gets
    // the third call, when no post is left.
    clock.Advance(10);
    PostMessageA(gB, WM_USER + 1, 0, 0);
    ASSERT_TRUE(PumpOne());
    // A new post during the pump still goes first.
    PostMessageA(gB, WM_USER + 2, 0, 0);
    ASSERT_TRUE(PumpOne());
    ASSERT_TRUE(PumpOne());
    EXPECT_FALSE(PumpOne());
    EXPECT_EQ(seen, (Seen{"b:u1", "b:u2", "a:timer"}));
}

struct TimerCase {
    UINT interval;
    uint64_t advance;  // one jump of the clock
    int fired;         // WM_TIMER messages for that jump
    uint64_t next;     // how much later the next one comes
};

TEST_F(WindowMessagesTest, TimersGiveOneMessagePerJumpAndRestartFromNow) {
    // Intervals below 10 act as 10: 0 stays silent after 9 and fires at 10. A jump of 100000 over
    // an interval of 100 gives one message, not 1000. After {250, 251} the next comes 250 later,
    // not 249, as it counts from the jump. The last case puts the due time above 0x7FFFFFFF,
    // because the clock starts at 5000.
    const TimerCase cases[] = {
        {100, 99, 0, 1},         {100, 100, 1, 100},    {100, 100000, 1, 100}, {0, 9, 0, 1},
        {0, 10, 1, 10},          {5, 10, 1, 10},        {1, 1000, 1, 10},      {250, 251, 1, 250},
        {0x7FFFFFFF, 1000, 0, 0x7FFFFFFF - 1000},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE("interval " + std::to_string(c.interval) + ", advance " + std::to_string(c.advance));
        ASSERT_EQ(SetTimer(gA, 7, c.interval, nullptr), 7u);
        seen.clear();
        clock.Advance(c.advance);
        Pump();
        EXPECT_EQ(static_cast<int>(seen.size()), c.fired);
        seen.clear();
        // Two steps pin the due time to the millisecond: nothing at next - 1, one message at next.
        // Where next is 1 the first step is 0.
        clock.Advance(c.next - 1);
        Pump();
        EXPECT_TRUE(seen.empty());
        clock.Advance(1);
        Pump();
        EXPECT_EQ(seen, Seen{"a:timer"});
        KillTimer(gA, 7);
    }
}

TEST_F(WindowMessagesTest, ResettingAKilledAndAFreedWindowsTimers) {
    SetTimer(gA, 1, 50, nullptr);
    SetTimer(gA, 1, 80, nullptr);  // the same timer, new interval from now
    // The second SetTimer replaced the 50 ms by 80 ms, so nothing comes at 50 and the message
    // comes at 50 + 30.
    clock.Advance(50);
    Pump();
    EXPECT_TRUE(seen.empty());
    clock.Advance(30);
    Pump();
    EXPECT_EQ(seen, Seen{"a:timer"});
    EXPECT_TRUE(KillTimer(gA, 1));
    EXPECT_FALSE(KillTimer(gA, 1));
    SetTimer(gB, 3, 10, nullptr);
    // A timer ends with its window: the one set above stays silent, and setting another for the
    // dead handle returns 0.
    DestroyWindow(gB);
    seen.clear();
    clock.Advance(1000);
    Pump();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(SetTimer(gB, 4, 10, nullptr), 0u);
}

TEST_F(WindowMessagesTest, ATimerProcedureIsCalledInsteadOfTheWindow) {
    SetTimer(gA, 1, 10, CountingTimerProc);
    // Without a window the id passed in is ignored; the returned one is needed to kill the timer.
    // DispatchMessageA calls the procedure for this timer as for a's, hence two calls.
    UINT_PTR threadTimer = SetTimer(nullptr, 0, 10, CountingTimerProc);
    EXPECT_NE(threadTimer, 0u);
    clock.Advance(1000);
    Pump();
    EXPECT_EQ(gTimerProcCalls, 2);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(KillTimer(nullptr, threadTimer));
}

TEST_F(WindowMessagesTest, UnderCaptureCoordinatesOutsideAreSignExtended) {
    SetCapture(gB);
    // Left of and above b, over a.
    POINT p{290, 5};
    mirvane::InputMouseMove(p);
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, gB);
    EXPECT_EQ(m.message, WM_MOUSEMOVE);
    // b's corner is at (300, 10), so (290, 5) becomes (-10, -5). LOWORD would give 65526 for the
    // x; the GET_ macros restore the sign.
    EXPECT_EQ(GET_X_LPARAM(m.lParam), -10);
    EXPECT_EQ(GET_Y_LPARAM(m.lParam), -5);
    DispatchMessageA(&m);
    // Without capture the same point goes to a, in a's coordinates.
    ReleaseCapture();
    mirvane::InputMouseMove(POINT{20, 15});
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, gA);
    EXPECT_EQ(GET_X_LPARAM(m.lParam), 10);
    EXPECT_EQ(GET_Y_LPARAM(m.lParam), 5);
}

TEST_F(WindowMessagesTest, CaptureChangedTellsTheLoserWhoGotIt) {
    struct Got {
        HWND wnd;
        LPARAM newOwner;
    };
    // A lambda converts to a WNDPROC only if it captures nothing, so the data it uses is static.
    // Static data lasts beyond one run of the test, hence the clear.
    static std::vector<Got> got;
    got.clear();
    static WNDPROC old = nullptr;
    old = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(gA, GWLP_WNDPROC));
    auto hook = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_CAPTURECHANGED) got.push_back(Got{h, l});
        return CallWindowProcA(old, h, m, w, l);
    };
    SetWindowLongPtrA(gA, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+hook));
    SetCapture(gA);
    SetCapture(gA);  // no change, no message
    EXPECT_TRUE(got.empty());
    SetCapture(gB);
    ASSERT_EQ(got.size(), 1u);
    // lParam of WM_CAPTURECHANGED carries the window that gains the capture.
    EXPECT_EQ(got[0].newOwner, reinterpret_cast<LPARAM>(gB));
    SetCapture(gA);
    DestroyWindow(gA);  // gone with the capture: nobody holds it
    EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
