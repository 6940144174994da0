// The window manager's own state, shared by the Window*.cpp files only.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "win/Window.h"

namespace mirvane::wnd {

struct WndClass {
    std::string name;
    WNDCLASSA wc{};
    ATOM atom = 0;
};

// One of a window's scroll bars.
struct ScrollBarState {
    int min = 0, max = 100, page = 0, pos = 0, trackPos = 0;
    UINT disabled = 0;  // ESB_DISABLE_* of the arrows
    bool tracking = false;
};

struct Wnd {
    HWND handle = nullptr;
    WndClass* cls = nullptr;
    WNDPROC proc = nullptr;
    std::string text;
    DWORD style = 0;  // without WS_VISIBLE, which `visible` keeps
    DWORD exStyle = 0;
    bool visible = false;
    HWND parent = nullptr;  // child windows only
    HWND owner = nullptr;   // top-level windows only
    std::vector<HWND> children;  // Z order, front first
    RECT rect{};    // in the parent's client coordinates (screen for top level)
    RECT client{};  // client area relative to the window's top-left corner
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    bool created = false;
    bool destroying = false;
    bool dead = false;
    int showState = 0;  // 0 normal, 1 minimised, 2 maximised
    RECT restoreRect{};
    bool activeCaption = false;
    bool redraw = true;
    // Painting
    bool needPaint = false;
    bool erase = false;
    RECT update{};  // client coordinates
    bool ncDirty = false;
    std::unique_ptr<Surface> surface;  // top-level windows
    LRESULT pressedCaptionButton = HTNOWHERE;
    HICON icons[2] = {nullptr, nullptr};
    void* font = nullptr;
    ScrollBarState bars[2];  // SB_HORZ, SB_VERT
    std::vector<mirvane::MenuBarItem> menuBar;
    int menuPressed = -1;
};

// The part of a scroll bar being held down with the mouse.
enum class ScrollPart { None, LineUp, PageUp, Thumb, PageDown, LineDown };
struct ScrollTrack {
    HWND hwnd = nullptr;
    int bar = SB_VERT;
    ScrollPart part = ScrollPart::None;
    bool over = true;      // the pointer is still over the part held
    int grab = 0;          // thumb drag: pointer offset into the thumb
    int startThumb = 0;    // thumb drag: where the thumb began
    UINT_PTR timer = 0;    // auto-repeat of arrows and track
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT interval = 0;
    TIMERPROC proc = nullptr;
    uint64_t due = 0;
    uint64_t seq = 0;
};

using KeyState = std::array<BYTE, 256>;

struct QueuedMsg {
    MSG msg{};
    std::shared_ptr<const KeyState> keys;  // input messages: the key state then
    LRESULT hit = HTCLIENT;                // input messages: the hit test then
    bool input = false;
};

struct HeldDC {
    HDC dc = nullptr;
    HWND hwnd = nullptr;
    bool window = false;  // whole window (GetWindowDC), else client area
    RECT extraClip{};     // window coordinates of the paint area, when set
    bool hasExtraClip = false;
};

struct State {
    std::vector<std::unique_ptr<WndClass>> classes;
    std::unordered_map<uintptr_t, std::shared_ptr<Wnd>> windows;
    uintptr_t nextHandle = 0x10020;
    uintptr_t desktopHandle = 0x10010;
    std::vector<HWND> topLevel;  // Z order, front first
    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    int activating = 0;
    int sendDepth = 0;
    DWORD lastError = 0;
    std::vector<Timer> timers;
    uint64_t timerSeq = 0;
    UINT_PTR nextThreadTimerId = 0x7FFF0000;
    // The queue: the only part other threads touch.
    std::mutex queueLock;
    std::deque<QueuedMsg> posted;
    std::unordered_set<uintptr_t> liveHandles;
    bool quitPosted = false;
    int quitCode = 0;
    // Input
    KeyState keys{};       // as of the input message last taken from the queue
    KeyState asyncKeys{};  // as of the input given so far
    POINT cursor{0, 0};
    HCURSOR cursorHandle = nullptr;
    DWORD messageTime = 0;
    POINT messagePos{0, 0};
    DWORD lastClickTime = 0;
    HWND lastClickWnd = nullptr;
    UINT lastClickMsg = 0;
    POINT lastClickPt{0, 0};
    bool lastClickValid = false;
    // Screen
    int screenW = 1024;
    int screenH = 768;
    Surface desktop;
    std::vector<HeldDC> dcs;
    HWND lockedUpdate = nullptr;
    DWORD ccMajor = 4;
    DWORD ccMinor = 71;
    ScrollTrack scrollTrack;
};

State& S();
Wnd* Find(HWND h);
std::shared_ptr<Wnd> Hold(HWND h);
bool IsChildStyle(const Wnd* w);
Wnd* Root(Wnd* w);
std::vector<HWND>& SiblingList(Wnd* w);
POINT WindowScreenPos(const Wnd* w);
POINT ClientScreenPos(const Wnd* w);
RECT WindowScreenRect(const Wnd* w);
bool VisibleNow(const Wnd* w);
bool InTree(HWND root, HWND h);
void CollectTree(Wnd* w, std::vector<HWND>& out);  // pre-order, back to front
// Calls the window's current procedure (keeping the window alive meanwhile).
LRESULT Call(Wnd* w, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT Send(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
void ActivateNext(HWND leaving);

struct FrameMetrics {
    int frame = 0;    // sizing, dialog or thin frame, each side
    int edge = 0;     // client or static edge, each side
    int caption = 0;  // caption height
};
FrameMetrics Frame(DWORD style, DWORD exStyle);
struct CaptionButtons {
    RECT close{}, max{}, min{}, help{};
};
CaptionButtons CaptionButtonRects(const Wnd* w);

// WindowScroll.cpp
// Width of a window's menu bar rows (window coordinates) and its height
// for a window of that width; 0 without a menu bar.
int MenuBarHeight(const Wnd* w, int windowWidth);
RECT MenuBarRect(const Wnd* w);  // window coordinates
void PaintScrollBars(Wnd* w, HDC windowDC);
void PaintMenuBar(Wnd* w, HDC windowDC);
// WM_NCLBUTTONDOWN (and double-click) on a scroll bar or the menu bar.
void ScrollBarPress(Wnd* w, int bar, POINT screen);
void MenuBarPress(Wnd* w, POINT screen);
// Alt+character: drops the menu bar entry whose accelerator it is.
bool MenuBarKey(Wnd* w, char ch);
// While a scroll bar is held, mouse input goes to it (the modal tracking
// loop of a real scroll bar); answers true when it took the message.
bool ScrollTrackInput(const MSG& m);
void EndScrollTrack();

// WindowPaint.cpp
void ForgetDCs(HWND h);
void RetargetDCs();
void ResizeDesktop();
LRESULT DefNcHitTest(Wnd* w, POINT screen);
void DefNcPaint(Wnd* w);
void DefEraseBackground(Wnd* w, HDC dc);
// The first window waiting for WM_PAINT (filtered), or null.
HWND NextWindowToPaint(HWND filter);
void PaintTree(HWND h);
// WM_NCPAINT when the frame is due, then WM_PAINT when the client is.
LRESULT DispatchPaint(HWND h);

}  // namespace mirvane::wnd
