// The main thread's message queue, timers and simulated input.
#include <algorithm>
#include <climits>
#include <cstring>

#include "win/SyncQueue.h"
#include "win/Clock.h"
#include "win/Kernel.h"
#include "win/WindowState.h"

using namespace mirvane::wnd;

namespace {

// A range of 0 to 0 means no filter. Otherwise both ends are included, so a caller can ask for one
// message by passing it as both lo and hi.
bool InFilter(UINT msg, UINT lo, UINT hi) {
    if (lo == 0 && hi == 0) return true;
    return msg >= lo && msg <= hi;
}

// A window filter also admits the descendants of that window. A null filter admits everything,
// including messages that have no window.
bool WindowFilter(HWND filter, HWND h) {
    if (filter == nullptr) return true;
    return h == filter || IsChild(filter, h);
}

// Double clicks count as presses because InputMouseButton queues them in place of the second down
// message, and that press must be able to activate a window too.
bool IsButtonDown(UINT m) {
    return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN ||
           m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN || m == WM_NCMBUTTONDOWN ||
           m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK;
}

// Two ranges are needed because the non-client mouse messages are numbered apart from the client
// ones. The client range takes in WM_MOUSEWHEEL as well.
bool IsMouseMessage(UINT m) {
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

// What happens when an input message is taken from the queue: the key state
// becomes that of the message, the cursor is set, and a press activates.
// Answers false when the message is to be eaten.
bool TakeInput(const QueuedMsg& q) {
    State& s = S();
    // The snapshot is applied before any early return, so GetKeyState follows the key changes even
    // when the message itself is eaten.
    if (q.keys) s.keys = *q.keys;
    const MSG& m = q.msg;
    if (!IsMouseMessage(m.message)) return true;
    // A scroll bar being tracked gets the first look at mouse messages, and what it consumes never
    // reaches the caller of PeekMessageA.
    if (s.scrollTrack.hwnd != nullptr && ScrollTrackInput(m)) return false;
    if (Find(m.hwnd) == nullptr) return false;
    // While a window holds the capture it is sent no WM_SETCURSOR, and a press does not activate.
    if (s.capture == nullptr) {
        Send(m.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m.hwnd), MAKELPARAM(static_cast<int>(q.hit), static_cast<int>(m.message)));
        // Send runs a window procedure, which may destroy the window. The handle is therefore
        // looked up again after the call, and no Wnd pointer is kept across it.
        if (Find(m.hwnd) == nullptr) return false;
    }
    // The capture is read afresh here, since the WM_SETCURSOR handler may have changed it.
    if (IsButtonDown(m.message) && s.capture == nullptr) {
        Wnd* w = Find(m.hwnd);
        HWND top = Root(w)->handle;
        if (top != s.active) {
            // The window under the mouse is asked, but it is its root window that becomes active.
            // A reply of 0 counts as MA_ACTIVATE. The two EAT replies drop the press whether or
            // not activation took place.
            LRESULT r = Send(m.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                             MAKELPARAM(static_cast<int>(q.hit), static_cast<int>(m.message)));
            if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT || r == 0) {
                if (IsWindowEnabled(top)) SetActiveWindow(top);
            }
            if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return false;
        }
    }
    // Activation can run handlers as well, so the message is handed out only if its window still
    // exists.
    return Find(m.hwnd) != nullptr;
}

// A due timer, earliest first; fires it (moves it on) when remove.
bool TakeTimer(MSG* msg, HWND filter, bool remove) {
    State& s = S();
    uint64_t now = mirvane::NowMs();
    Timer* best = nullptr;
    for (Timer& t : s.timers) {
        if (t.due > now) continue;
        // A timer whose window is gone is passed over here but not erased.
        if (t.hwnd != nullptr && (Find(t.hwnd) == nullptr || !WindowFilter(filter, t.hwnd))) continue;
        // A timer without a window is seen only by an unfiltered call.
        if (t.hwnd == nullptr && filter != nullptr) continue;
        // Among due timers the smallest due time wins, and equal times go by creation order. With
        // timers due at 100 and 90 and now at 120, the one due at 90 is taken. If its interval is
        // 50 it is next due at 170, not 140.
        if (best == nullptr || t.due < best->due || (t.due == best->due && t.seq < best->seq)) best = &t;
    }
    if (best == nullptr) return false;
    *msg = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), GetTickCount(),
               s.cursor};
    // However late, one WM_TIMER; the next comes a full interval from now.
    if (remove) best->due = now + best->interval;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sending and posting

LRESULT SendMessageA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!mirvane::IsMainThread()) {
        LRESULT result = 0;
        // The lambda writes to result by reference, so this relies on Synchronize returning only
        // after the call has run on the main thread.
        mirvane::Synchronize([&] { result = Send(wnd, msg, wParam, lParam); });
        return result;
    }
    return Send(wnd, msg, wParam, lParam);
}

// May be called from any thread. The target is checked against liveHandles under queueLock rather
// than with Find, so the check and the push form one step.
BOOL PostMessageA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    State& s = S();
    {
        std::lock_guard<std::mutex> guard(s.queueLock);
        if (wnd != nullptr && !s.liveHandles.count(reinterpret_cast<uintptr_t>(wnd))) return FALSE;
        QueuedMsg q;
        q.msg = MSG{wnd, msg, wParam, lParam, GetTickCount(), POINT{0, 0}};
        s.posted.push_back(std::move(q));
    }
    // The wake comes after the lock is released, so the main thread does not wake up just to block
    // on queueLock. When the main thread posts to itself it is not waiting, and needs no wake.
    if (!mirvane::IsMainThread()) mirvane::WakeThread(mirvane::MainThreadId());
    return TRUE;
}

// Quit is a flag and not a queue entry, which lets PeekMessageA hand out matching posted messages
// first. A second call before WM_QUIT is taken replaces the exit code.
void PostQuitMessage(int exitCode) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.queueLock);
    s.quitPosted = true;
    s.quitCode = exitCode;
}

// Sources are tried in a fixed order: posted and input messages, then quit, then painting, then
// timers. A steady flow of posted messages therefore holds back WM_PAINT and WM_TIMER. The loop
// goes round again only when TakeInput eats a message.
BOOL PeekMessageA(LPMSG msg, HWND wnd, UINT filterMin, UINT filterMax, UINT remove) {
    State& s = S();
    bool take = (remove & PM_REMOVE) != 0;
    for (;;) {
        QueuedMsg found;
        bool have = false;
        {
            std::lock_guard<std::mutex> guard(s.queueLock);
            for (auto it = s.posted.begin(); it != s.posted.end();) {
                HWND h = it->msg.hwnd;
                // Entries for dead windows are dropped during the scan whatever the filters say,
                // and even when the caller is only peeking.
                if (h != nullptr && !s.liveHandles.count(reinterpret_cast<uintptr_t>(h))) {
                    it = s.posted.erase(it);  // its window is gone
                    continue;
                }
                if ((wnd == nullptr || (h != nullptr && WindowFilter(wnd, h))) &&
                    InFilter(it->msg.message, filterMin, filterMax)) {
                    // The entry is copied before the erase, which would otherwise leave nothing to
                    // read.
                    found = *it;
                    have = true;
                    if (take) s.posted.erase(it);
                    break;
                }
                ++it;
            }
            // WM_QUIT belongs to no window, so a call filtered to a window does not see it.
            // Without PM_REMOVE the flag stays set and the next call finds it again.
            if (!have && s.quitPosted && wnd == nullptr && InFilter(WM_QUIT, filterMin, filterMax)) {
                found.msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, GetTickCount(), s.cursor};
                have = true;
                if (take) s.quitPosted = false;
            }
        }
        if (have) {
            // This must run outside the queueLock scope: TakeInput calls window procedures, and
            // these may post messages, which takes the same non-recursive mutex. A mere peek skips
            // it, so peeking changes neither the key state nor the activation.
            if (take && found.input) {
                if (!TakeInput(found)) continue;
            }
            if (take) {
                // GetMessageTime and GetMessagePos report these values. Paint and timer messages
                // return further down and leave them as they were.
                s.messageTime = found.msg.time;
                s.messagePos = found.msg.pt;
            }
            if (msg != nullptr) *msg = found.msg;
            return TRUE;
        }
        break;
    }
    if (InFilter(WM_PAINT, filterMin, filterMax)) {
        // Nothing is removed for a paint message, even with PM_REMOVE: the window is simply
        // reported as needing paint.
        if (HWND h = NextWindowToPaint(wnd)) {
            if (msg != nullptr) *msg = MSG{h, WM_PAINT, 0, 0, GetTickCount(), s.cursor};
            return TRUE;
        }
    }
    if (InFilter(WM_TIMER, filterMin, filterMax)) {
        MSG m{};
        if (TakeTimer(&m, wnd, take)) {
            if (msg != nullptr) *msg = m;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND wnd, UINT filterMin, UINT filterMax) {
    MSG m{};
    for (;;) {
        if (PeekMessageA(&m, wnd, filterMin, filterMax, PM_REMOVE)) break;
        // A waiting cross-thread call ends the wait with a WM_NULL that has no window. The
        // caller's loop thus keeps turning, and DispatchMessageA ignores the message.
        if (mirvane::PendingSynchronizeCount() > 0) {
            m = MSG{nullptr, WM_NULL, 0, 0, GetTickCount(), S().cursor};
            break;
        }
        WaitMessage();
    }
    if (msg != nullptr) *msg = m;
    // Only WM_QUIT gives FALSE. There is no -1 result here.
    return m.message == WM_QUIT ? FALSE : TRUE;
}

// Sleeps until there is work, a wake arrives or the next timer falls due. It may return with
// nothing to fetch, so callers must look at the queue again, as GetMessageA does in its loop.
BOOL WaitMessage() {
    if (mirvane::QueueHasWork()) return TRUE;
    uint64_t due = mirvane::NextTimerDue();
    uint64_t now = mirvane::NowMs();
    DWORD timeout = INFINITE;
    // The cap keeps a distant due time from being cut short by the cast to DWORD or from coming
    // out as INFINITE. With no timers at all the wait has no time limit.
    if (due != UINT64_MAX) timeout = due <= now ? 0 : static_cast<DWORD>(std::min<uint64_t>(due - now, 0x7FFFFFFF));
    if (timeout == 0) return TRUE;
    mirvane::WaitForObjectOrWake(nullptr, timeout);
    return TRUE;
}

// Reads s.keys, the state as of the last input message taken, and not the live one. Keys still
// waiting in the queue therefore cannot affect this character.
BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
    State& s = S();
    int vk = static_cast<int>(msg->wParam);
    bool shift = (s.keys[VK_SHIFT] & 0x80) != 0;
    bool ctrl = (s.keys[VK_CONTROL] & 0x80) != 0;
    bool alt = (s.keys[VK_MENU] & 0x80) != 0;
    // -1 stands for no character, in which case nothing is queued and the answer is FALSE.
    int ch = -1;
    // The characters of the US layout.
    static const char digitsShifted[] = ")!@#$%^&*(";
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives a control code: Ctrl+C is 'C' - 'A' + 1 = 3. With Ctrl and Alt
        // together the letter is treated as an ordinary one.
        if (ctrl && !alt) ch = vk - 'A' + 1;
        else ch = shift ? vk : vk - 'A' + 'a';
    } else if (vk >= '0' && vk <= '9') {
        // The shifted characters are indexed by digit, so Shift+2 gives '@', entry 2 of the table.
        if (!ctrl) ch = shift ? digitsShifted[vk - '0'] : vk;
    } else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) {
        ch = '0' + (vk - VK_NUMPAD0);
    } else {
        struct Pair { int vk; char plain, shifted; };
        static const Pair pairs[] = {
            {VK_SPACE, ' ', ' '}, {0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'},
            {0xBD, '-', '_'}, {0xBE, '.', '>'}, {0xBF, '/', '?'}, {0xC0, '`', '~'},
            {0xDB, '[', '{'}, {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'},
            {VK_MULTIPLY, '*', '*'}, {VK_ADD, '+', '+'}, {VK_SUBTRACT, '-', '-'},
            {VK_DECIMAL, '.', '.'}, {VK_DIVIDE, '/', '/'}};
        for (const Pair& p : pairs)
            if (p.vk == vk) ch = shift ? p.shifted : p.plain;
        // These checks follow the table and override it where both have an entry, as with
        // Ctrl+Space.
        if (vk == VK_RETURN) ch = ctrl ? '\n' : '\r';
        if (vk == VK_ESCAPE) ch = 0x1B;
        if (vk == VK_BACK) ch = ctrl ? 0x7F : 0x08;
        if (vk == VK_TAB && !ctrl) ch = '\t';
        if (ctrl && vk == VK_SPACE) ch = ' ';
    }
    if (ch < 0) return FALSE;
    UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    QueuedMsg q;
    q.msg = MSG{msg->hwnd, charMsg, static_cast<WPARAM>(static_cast<unsigned char>(ch)), msg->lParam,
                msg->time, msg->pt};
    std::lock_guard<std::mutex> guard(s.queueLock);
    // At the front, so that text comes out in typing order even when further key messages are
    // already queued.
    s.posted.push_front(std::move(q));  // the character comes next
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (msg == nullptr) return 0;
    // A timer with a callback bypasses the window procedure. This test precedes the null window
    // test because timers made without a window must still fire.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (msg->hwnd == nullptr) return 0;
    if (msg->message == WM_PAINT) return DispatchPaint(msg->hwnd);
    return Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessageTime() { return S().messageTime; }
// Coordinates are cut to 16 bits each, so negative ones need sign extension when unpacked: x = -5
// is stored as 0xFFFB.
DWORD GetMessagePos() {
    POINT p = S().messagePos;
    return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}
BOOL InSendMessage() { return FALSE; }

// Tells whether WaitMessage may return without sleeping. It applies no filters and takes nothing
// out. The lock covers only the queue fields, and the timers are read without it.
bool mirvane::QueueHasWork() {
    State& s = S();
    {
        std::lock_guard<std::mutex> guard(s.queueLock);
        if (!s.posted.empty() || s.quitPosted) return true;
    }
    if (mirvane::PendingSynchronizeCount() > 0) return true;
    if (NextWindowToPaint(nullptr) != nullptr) return true;
    uint64_t now = mirvane::NowMs();
    for (const Timer& t : s.timers)
        if (t.due <= now) return true;
    return false;
}

// Messages whose window is gone are left out of the count, though they stay in the queue until
// PeekMessageA scans past them.
int mirvane::PostedMessageCount() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.queueLock);
    int n = 0;
    for (const QueuedMsg& q : s.posted)
        if (q.msg.hwnd == nullptr || s.liveHandles.count(reinterpret_cast<uintptr_t>(q.msg.hwnd))) ++n;
    return n;
}

// UINT64_MAX means that there are no timers. A result in the past is possible and means one is
// already due.
uint64_t mirvane::NextTimerDue() {
    uint64_t best = UINT64_MAX;
    for (const Timer& t : S().timers) best = std::min(best, t.due);
    return best;
}

void mirvane::ResetWindows() {
    State& s = S();
    // Destroying windows can run handlers that create others, hence several rounds, limited to
    // four so that this ends. Each round walks a copy because topLevel may change underneath it.
    for (int round = 0; round < 4 && !s.topLevel.empty(); ++round) {
        std::vector<HWND> list = s.topLevel;
        for (HWND h : list) DestroyWindow(h);
    }
    {
        std::lock_guard<std::mutex> guard(s.queueLock);
        // Cleared after the windows are destroyed, so that whatever their handlers posted, a quit
        // included, goes as well.
        s.posted.clear();
        s.quitPosted = false;
    }
    s.timers.clear();
    s.scrollTrack = ScrollTrack{};
    s.active = nullptr;
    s.focus = nullptr;
    s.capture = nullptr;
    mirvane::ResetInputState();
}

// ---------------------------------------------------------------------------
// Timers

UINT_PTR SetTimer(HWND wnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    State& s = S();
    if (wnd != nullptr && Find(wnd) == nullptr) return 0;
    // The interval is forced into the allowed range, so an elapse of 0 becomes USER_TIMER_MINIMUM
    // and a timer cannot be due again at once.
    if (elapse < USER_TIMER_MINIMUM) elapse = USER_TIMER_MINIMUM;
    if (elapse > USER_TIMER_MAXIMUM) elapse = USER_TIMER_MAXIMUM;
    uint64_t due = mirvane::NowMs() + elapse;
    for (Timer& t : s.timers) {
        // Setting an existing timer restarts it in place and keeps its seq. No window together
        // with id 0 asks for a new timer each time, so that pair does not match.
        if (t.hwnd == wnd && t.id == id && (wnd != nullptr || id != 0)) {
            t.interval = elapse;
            t.proc = proc;
            t.due = due;
            return wnd != nullptr ? (id != 0 ? id : 1) : id;
        }
    }
    Timer t;
    t.hwnd = wnd;
    // A window timer keeps the id it was given, even 0. For id 0 the return value is 1, because 0
    // means failure, but KillTimer still has to be given 0.
    t.id = wnd != nullptr ? id : (id != 0 ? id : s.nextThreadTimerId++);
    t.interval = elapse;
    t.proc = proc;
    t.due = due;
    t.seq = s.timerSeq++;
    s.timers.push_back(t);
    if (wnd == nullptr) return t.id;
    return id != 0 ? id : 1;
}

BOOL KillTimer(HWND wnd, UINT_PTR id) {
    State& s = S();
    auto it = std::find_if(s.timers.begin(), s.timers.end(),
                           [&](const Timer& t) { return t.hwnd == wnd && t.id == id; });
    if (it == s.timers.end()) return FALSE;
    s.timers.erase(it);
    // A WM_TIMER already taken is not in the queue: nothing more to drop.
    return TRUE;
}

// ---------------------------------------------------------------------------
// Input

namespace {

bool Down(const KeyState& k, int vk) { return (k[static_cast<size_t>(vk)] & 0x80) != 0; }

// Builds the MK_ flags carried by mouse messages from a key state. Alt has no flag among them.
WPARAM MouseKeys(const KeyState& k) {
    WPARAM f = 0;
    if (Down(k, VK_LBUTTON)) f |= MK_LBUTTON;
    if (Down(k, VK_RBUTTON)) f |= MK_RBUTTON;
    if (Down(k, VK_MBUTTON)) f |= MK_MBUTTON;
    if (Down(k, VK_SHIFT)) f |= MK_SHIFT;
    if (Down(k, VK_CONTROL)) f |= MK_CONTROL;
    return f;
}

void PostInput(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT hit) {
    State& s = S();
    QueuedMsg q;
    q.msg = MSG{h, msg, wParam, lParam, GetTickCount(), s.cursor};
    // The live key state is copied at this moment, and TakeInput installs it when the message is
    // taken. This keeps GetKeyState in step with the messages however long they wait.
    q.keys = std::make_shared<const KeyState>(s.asyncKeys);
    q.hit = hit;
    q.input = true;
    std::lock_guard<std::mutex> guard(s.queueLock);
    s.posted.push_back(std::move(q));
}

// The window the mouse talks to at a point and the hit test there.
HWND MouseTarget(POINT screen, LRESULT& hit) {
    State& s = S();
    // The capture window gets the mouse wherever the cursor is. It is sent no WM_NCHITTEST and is
    // not checked for being disabled.
    if (s.capture != nullptr && Find(s.capture) != nullptr) {
        hit = HTCLIENT;
        return s.capture;
    }
    HWND h = WindowFromPoint(screen);
    if (h == nullptr) return nullptr;
    // A disabled window (a form behind a modal one) takes no mouse input.
    for (HWND p = h; p != nullptr && p != GetDesktopWindow(); p = GetAncestor(p, GA_PARENT))
        if (!IsWindowEnabled(p)) return nullptr;
    // The hit test runs a window procedure, so the window is looked up once more before it is
    // returned.
    hit = Send(h, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    return Find(h) != nullptr ? h : nullptr;
}

LPARAM ClientParam(HWND h, POINT screen) {
    POINT p = screen;
    ScreenToClient(h, &p);
    return MAKELPARAM(p.x, p.y);  // negative under capture: GET_X_LPARAM extends
}

}  // namespace

void mirvane::InputMouseMove(POINT screen) {
    State& s = S();
    // Set before the target is sought, because PostInput stamps messages with s.cursor. The
    // position changes even when no window takes the move.
    s.cursor = screen;
    LRESULT hit = HTNOWHERE;
    HWND h = MouseTarget(screen, hit);
    if (h == nullptr) return;
    if (hit == HTCLIENT)
        PostInput(h, WM_MOUSEMOVE, MouseKeys(s.asyncKeys), ClientParam(h, screen), hit);
    else if (hit != HTNOWHERE && hit != HTERROR)
        PostInput(h, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y), hit);
}

void mirvane::InputMouseButton(MouseButton button, bool down, POINT screen) {
    State& s = S();
    // A click at a new place first queues a move there, so the window sees the mouse arrive before
    // the button changes.
    if (screen.x != s.cursor.x || screen.y != s.cursor.y) InputMouseMove(screen);
    int vk = button == MouseButton::Left ? VK_LBUTTON : button == MouseButton::Right ? VK_RBUTTON : VK_MBUTTON;
    // The button state is recorded even if no window receives the message. It also comes before
    // MouseKeys, so a press carries its own MK_ flag and a release does not.
    s.asyncKeys[static_cast<size_t>(vk)] = down ? 0x80 : 0;
    LRESULT hit = HTNOWHERE;
    HWND h = MouseTarget(screen, hit);
    if (h == nullptr) return;
    UINT base = button == MouseButton::Left ? WM_LBUTTONDOWN
                : button == MouseButton::Right ? WM_RBUTTONDOWN
                                               : WM_MBUTTONDOWN;
    bool client = hit == HTCLIENT;
    // For each button the up and double click messages follow the down message by 1 and 2.
    UINT msg = down ? base : base + 1;
    if (down) {
        Wnd* w = Find(h);
        // In the client area double clicks need a class with CS_DBLCLKS. Outside it they are
        // always possible.
        bool dblClass = client ? (w->cls->wc.style & CS_DBLCLKS) != 0 : true;
        DWORD now = GetTickCount();
        int dx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, dy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        // The second press must match the first in window and button, and be near it in time and
        // place. The unsigned subtraction stays right when the tick count wraps.
        if (dblClass && s.lastClickValid && s.lastClickWnd == h && s.lastClickMsg == base &&
            now - s.lastClickTime <= GetDoubleClickTime() && std::abs(screen.x - s.lastClickPt.x) <= dx &&
            std::abs(screen.y - s.lastClickPt.y) <= dy) {
            msg = base + 2;
            // Forgetting the click makes a quick third press a plain down again: the sequence is
            // down, double, down.
            s.lastClickValid = false;
        } else {
            s.lastClickValid = true;
            s.lastClickWnd = h;
            s.lastClickMsg = base;
            s.lastClickTime = now;
            s.lastClickPt = screen;
        }
    }
    if (client)
        PostInput(h, msg, MouseKeys(s.asyncKeys), ClientParam(h, screen), hit);
    else if (hit != HTNOWHERE && hit != HTERROR)
        PostInput(h, msg - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit),
                  MAKELPARAM(screen.x, screen.y), hit);
}

void mirvane::InputKey(WORD virtKey, bool down) {
    State& s = S();
    BYTE& k = s.asyncKeys[virtKey & 0xFF];
    bool wasDown = (k & 0x80) != 0;
    if (down) {
        // A lock key toggles only on the change from up to down, so auto-repeat does not flip it.
        if (!wasDown && (virtKey == VK_CAPITAL || virtKey == VK_NUMLOCK || virtKey == VK_SCROLL)) k ^= 0x01;
        k |= 0x80;
    } else {
        k &= 0x7F;
    }
    HWND target = s.focus != nullptr ? s.focus : s.active;
    if (target == nullptr || Find(target) == nullptr) return;
    bool alt = Down(s.asyncKeys, VK_MENU);
    bool ctrl = Down(s.asyncKeys, VK_CONTROL);
    // When Alt itself is released, alt is already false here, so VK_MENU is tested by name to keep
    // its release a system message. Without a focus window the active window gets system keys
    // only.
    bool sys = (alt && !ctrl) || virtKey == VK_F10 || virtKey == VK_MENU || s.focus == nullptr;
    // The low word is a repeat count of 1. Bit 29 means Alt is held, bit 30 that the key was down
    // before, and a release sets bits 30 and 31. Releasing a key with Alt held gives 0xE0000001.
    LPARAM lp = 1;
    if (alt) lp |= 1 << 29;
    if (wasDown) lp |= 1 << 30;
    if (!down) lp |= static_cast<LPARAM>(3u << 30);
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    PostInput(target, msg, virtKey, lp, HTCLIENT);
}

// Queues the character directly, with no key messages and no change to the key state.
void mirvane::InputChar(char ch) {
    State& s = S();
    HWND target = s.focus != nullptr ? s.focus : s.active;
    if (target == nullptr || Find(target) == nullptr) return;
    PostInput(target, WM_CHAR, static_cast<unsigned char>(ch), 1, HTCLIENT);
}

void mirvane::InputMouseWheel(short delta) {
    State& s = S();
    HWND target = s.focus != nullptr ? s.focus : s.active;
    if (target == nullptr || Find(target) == nullptr) return;
    // The wheel goes to the focus window, not the one under the cursor, and its position is in
    // screen coordinates.
    PostInput(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(MouseKeys(s.asyncKeys)), static_cast<WORD>(delta)),
              MAKELPARAM(s.cursor.x, s.cursor.y), HTCLIENT);
}

void mirvane::ResetInputState() {
    State& s = S();
    s.keys.fill(0);
    s.asyncKeys.fill(0);
    s.lastClickValid = false;
    // The capture is dropped silently, without the WM_CAPTURECHANGED that ReleaseCapture sends.
    s.capture = nullptr;
}

void mirvane::ForgetDoubleClick() { S().lastClickValid = false; }

SHORT GetKeyState(int virtKey) {
    BYTE b = S().keys[static_cast<size_t>(virtKey & 0xFF)];
    // A key that is down sets bits 7 to 15, so the result is negative: -128, or -127 with the
    // toggle bit. Callers may test the sign or the bit 0x80.
    int v = ((b & 0x80) ? 0xFF80 : 0) | (b & 0x01);
    return static_cast<SHORT>(v);
}

SHORT GetAsyncKeyState(int virtKey) {
    // Reads the live state, which changes as soon as input is simulated, before the message is
    // taken. The toggle bit is not reported.
    BYTE b = S().asyncKeys[static_cast<size_t>(virtKey & 0xFF)];
    return static_cast<SHORT>((b & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* keyState) {
    if (keyState == nullptr) return FALSE;
    std::memcpy(keyState, S().keys.data(), 256);
    return TRUE;
}

// The low byte is the virtual key and the high byte the modifiers, 1 for Shift and 2 for Ctrl. 'a'
// gives 0x41, 'A' gives 0x141 and '!' gives 0x131.
SHORT VkKeyScanA(CHAR ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') return static_cast<SHORT>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return static_cast<SHORT>(0x100 | c);
    if (c >= '0' && c <= '9') return static_cast<SHORT>(c);
    static const char digitsShifted[] = ")!@#$%^&*(";
    for (int i = 0; i < 10; ++i)
        if (digitsShifted[i] == ch) return static_cast<SHORT>(0x100 | ('0' + i));
    struct Pair { int vk; char plain, shifted; };
    static const Pair pairs[] = {{0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'},
                                 {0xBE, '.', '>'}, {0xBF, '/', '?'}, {0xC0, '`', '~'}, {0xDB, '[', '{'},
                                 {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'}};
    for (const Pair& p : pairs) {
        if (p.plain == ch) return static_cast<SHORT>(p.vk);
        if (p.shifted == ch) return static_cast<SHORT>(0x100 | p.vk);
    }
    switch (c) {
    case ' ': return VK_SPACE;
    case '\r': return VK_RETURN;
    case '\t': return VK_TAB;
    case 0x08: return VK_BACK;
    case 0x1B: return VK_ESCAPE;
    default: break;
    }
    // Reached only by control codes without a key of their own above: 3 gives 0x243, Ctrl+C, while
    // 13 has already been answered as VK_RETURN.
    if (c >= 1 && c <= 26) return static_cast<SHORT>(0x200 | (c - 1 + 'A'));
    return -1;
}

BOOL GetCursorPos(LPPOINT point) {
    if (point == nullptr) return FALSE;
    *point = S().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    State& s = S();
    // Keeps the cursor on the screen: with a width of 800 the largest x is 799.
    x = std::clamp(x, 0, s.screenW - 1);
    y = std::clamp(y, 0, s.screenH - 1);
    mirvane::InputMouseMove(POINT{x, y});
    s.cursor = POINT{x, y};
    return TRUE;
}

HWND SetCapture(HWND wnd) {
    State& s = S();
    HWND old = s.capture;
    // An invalid handle leaves the capture as it is. A null one passes this check and clears it.
    if (wnd != nullptr && Find(wnd) == nullptr) return old;
    if (old == wnd) return old;
    // A scroll bar drag depends on the mouse, so it ends when a different window takes the
    // capture.
    if (s.scrollTrack.hwnd != nullptr && s.scrollTrack.hwnd != wnd) EndScrollTrack();
    // Assigned before the old owner is told, so its WM_CAPTURECHANGED handler already sees the new
    // owner.
    s.capture = wnd;
    if (old != nullptr && Find(old) != nullptr)
        Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(wnd));
    return old;
}

BOOL ReleaseCapture() {
    State& s = S();
    HWND old = s.capture;
    // Cleared before any call below, so code run by them finds no capture.
    s.capture = nullptr;
    if (s.scrollTrack.hwnd != nullptr) EndScrollTrack();
    if (old != nullptr && Find(old) != nullptr) Send(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    State& s = S();
    // A capture window that no longer exists is forgotten here, so callers do not receive a dead
    // handle.
    if (s.capture != nullptr && Find(s.capture) == nullptr) s.capture = nullptr;
    return s.capture;
}

UINT GetDoubleClickTime() { return 500; }
