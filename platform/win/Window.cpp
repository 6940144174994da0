// Window objects, their procedures, geometry, activation and focus.
// Everything here runs on the main thread, except PostMessage (and
// SendMessage, which marshals to the main thread); the queue lives in
// WindowQueue.cpp, painting and DCs in WindowPaint.cpp.
#include "win/Window.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "win/WindowState.h"
#include "base/SysBase.h"
#include "win/Resources.h"

namespace mirvane::wnd {

State& S() {
    // Never destroyed: windows may still be torn down by static destructors.
    static State* state = new State();
    return *state;
}

// Turns a handle into its Wnd, or null for a null, unknown or dead handle. The pointer is borrowed
// from the windows map. A message handler may destroy the window, so after a Call or Send the
// handle has to be looked up again before the pointer is used.
Wnd* Find(HWND h) {
    if (h == nullptr) return nullptr;
    State& s = S();
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(h));
    if (it == s.windows.end() || it->second->dead) return nullptr;
    return it->second.get();
}

// Same lookup as Find, but shares ownership, so the Wnd's memory outlasts its removal from the map
// for as long as the result is held.
std::shared_ptr<Wnd> Hold(HWND h) {
    if (h == nullptr) return nullptr;
    State& s = S();
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(h));
    if (it == s.windows.end() || it->second->dead) return nullptr;
    return it->second;
}

bool IsChildStyle(const Wnd* w) { return (w->style & WS_CHILD) != 0; }

// Climbs parent links while the window is a child. If a parent can't be found, the last window
// reached counts as the root. Owner links are not followed, so an owned popup is its own root.
Wnd* Root(Wnd* w) {
    while (w != nullptr && IsChildStyle(w)) {
        Wnd* p = Find(w->parent);
        if (p == nullptr) break;
        w = p;
    }
    return w;
}

// Picks the Z-order list from the WS_CHILD bit and the parent link as they are now. Code that
// changes either must take the window out of its old list first, or it stays listed there.
std::vector<HWND>& SiblingList(Wnd* w) {
    if (IsChildStyle(w)) {
        if (Wnd* p = Find(w->parent)) return p->children;
    }
    return S().topLevel;
}

// A child's rect is relative to its parent's client area, a top-level one's to the screen, so this
// and ClientScreenPos call each other up to the top. With a top-level window at (100, 50) whose
// client starts at (4, 23), a child at (10, 10) lands at (114, 83).
POINT WindowScreenPos(const Wnd* w) {
    POINT pt{w->rect.left, w->rect.top};
    if (IsChildStyle(w)) {
        if (Wnd* p = Find(w->parent)) {
            POINT origin = ClientScreenPos(p);
            pt.x += origin.x;
            pt.y += origin.y;
        }
    }
    return pt;
}

// The client rectangle is stored relative to the window's own top left corner, not to the parent
// or the screen.
POINT ClientScreenPos(const Wnd* w) {
    POINT pt = WindowScreenPos(w);
    pt.x += w->client.left;
    pt.y += w->client.top;
    return pt;
}

RECT WindowScreenRect(const Wnd* w) {
    POINT pt = WindowScreenPos(w);
    return RECT{pt.x, pt.y, pt.x + (w->rect.right - w->rect.left),
                pt.y + (w->rect.bottom - w->rect.top)};
}

// A child counts as visible only when its whole chain of parents up to a non-child window is
// visible. A child whose parent can't be found is hidden.
bool VisibleNow(const Wnd* w) {
    while (w != nullptr) {
        if (!w->visible) return false;
        if (!IsChildStyle(w)) return true;
        w = Find(w->parent);
    }
    return false;
}

// The way a message reaches a window procedure. The shared pointer keeps the Wnd alive while its
// procedure runs, even if that procedure destroys the window. It protects only this call: a
// caller's own raw pointer may be stale afterwards. A window without a procedure gets the default
// handling.
LRESULT Call(Wnd* w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (w == nullptr) return 0;
    std::shared_ptr<Wnd> keep = Hold(w->handle);
    if (!keep) return 0;
    WNDPROC proc = keep->proc;
    if (proc == nullptr) return DefWindowProcA(keep->handle, msg, wParam, lParam);
    ++S().sendDepth;
    // Lowers the count in a destructor, so sendDepth stays balanced when the procedure throws.
    struct Depth {
        ~Depth() { --S().sendDepth; }
    } depth;
    return proc(keep->handle, msg, wParam, lParam);
}

LRESULT Send(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) { return Call(Find(h), msg, wParam, lParam); }

// Frame thickness on each side and the caption's height, by style.
FrameMetrics Frame(DWORD style, DWORD exStyle) {
    // The frame styles are tried from thickest to thinnest and only one counts: 4 for a sizing
    // frame, 3 for a dialog frame, 1 for a border. The edge styles add up separately.
    FrameMetrics m;
    int f = 0;
    if (style & WS_THICKFRAME)
        f = GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        f = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        f = GetSystemMetrics(SM_CXBORDER);
    m.frame = f;
    int edge = 0;
    if (exStyle & WS_EX_CLIENTEDGE) edge += GetSystemMetrics(SM_CXEDGE);
    if (exStyle & WS_EX_STATICEDGE) edge += GetSystemMetrics(SM_CXBORDER);
    m.edge = edge;
    // WS_CAPTION is two bits, the border and the dialog frame, so both must be set; testing for a
    // non-zero result would give a caption to windows that have only a border.
    if ((style & WS_CAPTION) == WS_CAPTION)
        m.caption = GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    return m;
}

// Where the caption buttons sit, in window coordinates (empty when absent).
CaptionButtons CaptionButtonRects(const Wnd* w) {
    CaptionButtons b{};
    FrameMetrics m = Frame(w->style, w->exStyle);
    if (m.caption == 0 || !(w->style & WS_SYSMENU)) return b;
    bool tool = (w->exStyle & WS_EX_TOOLWINDOW) != 0;
    int bw = GetSystemMetrics(tool ? SM_CXSMSIZE : SM_CXSIZE);
    int bh = GetSystemMetrics(tool ? SM_CYSMSIZE : SM_CYSIZE);
    int width = w->rect.right - w->rect.left;
    // Slots are counted from the right edge, 0 being the outermost. For a window 300 wide with
    // frame 4 and 18 by 18 buttons, slot 0 spans 278 to 296; trimming and the shift left by one
    // give left 278, right 294, top 6, bottom 20.
    auto place = [&](int index) {
        RECT r;
        r.left = width - m.frame - (index + 1) * bw;
        r.right = r.left + bw;
        r.top = m.frame;
        r.bottom = m.frame + bh;
        r.left += 1;
        r.right -= 1;
        r.top += 2;
        r.bottom -= 2;
        OffsetRect(&r, -1, 0);
        return r;
    };
    int index = 0;
    b.close = place(index++);
    // Either box style reserves both the maximize and the minimize slot. The help button appears
    // only when neither style is set, and a tool window has just the close button.
    if (!tool && (w->style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX))) {
        b.max = place(index++);
        b.min = place(index++);
    } else if (!tool && (w->exStyle & WS_EX_CONTEXTHELP)) {
        b.help = place(index++);
    }
    return b;
}

// Asks the window procedure for the client area. With wParam FALSE the message carries a single
// rectangle: it goes in as the window rectangle and comes back as the client one, in the same
// coordinates. The answer is then stored relative to the window's corner.
void ComputeClient(Wnd* w) {
    RECT r = w->rect;
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = r;
    Call(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&params.rgrc[0]));
    if (!Find(w->handle)) return;
    RECT c = params.rgrc[0];
    w->client = RECT{c.left - r.left, c.top - r.top, c.right - r.left, c.bottom - r.top};
    // A frame larger than the window would leave crossed edges; they collapse to an empty client
    // area, so widths and heights derived from it are not negative.
    if (w->client.right < w->client.left) w->client.right = w->client.left;
    if (w->client.bottom < w->client.top) w->client.bottom = w->client.top;
}

void RemoveFromList(std::vector<HWND>& list, HWND h) {
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
}

// Inserts into a Z-order list (front first), keeping topmost windows in
// front of the others.
void InsertZ(std::vector<HWND>& list, Wnd* w, HWND after) {
    // Removing the window first keeps it listed once and lets the positions below be worked out
    // without it.
    RemoveFromList(list, w->handle);
    bool topmost = !IsChildStyle(w) && (w->exStyle & WS_EX_TOPMOST);
    auto isTopmost = [](HWND h) {
        Wnd* o = Find(h);
        return o != nullptr && !IsChildStyle(o) && (o->exStyle & WS_EX_TOPMOST);
    };
    // Ordinary windows must land behind the leading run of topmost ones, and topmost windows
    // inside it. Given the list T1, T2, A, B with both T's topmost, an ordinary window placed
    // after T1 starts at 1 and moves on to 2, while a topmost window placed after B starts at 4
    // and is pulled back to 2. Children never count as topmost, so their lists are not adjusted.
    size_t pos;
    if (after == HWND_TOP || after == HWND_TOPMOST) {
        pos = 0;
        if (!topmost)
            while (pos < list.size() && isTopmost(list[pos])) ++pos;
    } else if (after == HWND_BOTTOM) {
        pos = list.size();
        if (topmost)
            for (pos = 0; pos < list.size() && isTopmost(list[pos]);) ++pos;
    } else {
        auto it = std::find(list.begin(), list.end(), after);
        // An unknown predecessor puts the window at the front, still subject to the topmost rule
        // below.
        pos = it == list.end() ? 0 : static_cast<size_t>(it - list.begin()) + 1;
        if (!topmost)
            while (pos < list.size() && isTopmost(list[pos])) ++pos;
        else {
            size_t end = 0;
            while (end < list.size() && isTopmost(list[end])) ++end;
            pos = std::min(pos, end);
        }
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(pos, list.size())), w->handle);
}

// Lists a window before its children. The children list is front first, so walking it backwards
// gives back-to-front order, each child followed by its own subtree.
void CollectTree(Wnd* w, std::vector<HWND>& out) {
    out.push_back(w->handle);
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        if (Wnd* c = Find(*it)) CollectTree(c, out);
}

// Climbs from h towards the top, so root itself counts as part of its tree. Only child links are
// followed: a window that root merely owns is not in the tree.
bool InTree(HWND root, HWND h) {
    for (Wnd* w = Find(h); w != nullptr; w = IsChildStyle(w) ? Find(w->parent) : nullptr)
        if (w->handle == root) return true;
    return false;
}

}  // namespace mirvane::wnd

using namespace mirvane::wnd;

// ---------------------------------------------------------------------------
// Classes

namespace {
bool SameClassName(const std::string& a, const std::string& b) { return SameText(a, b); }

mirvane::wnd::WndClass* FindClass(const std::string& name) {
    for (auto& c : S().classes)
        if (SameClassName(c->name, name)) return c.get();
    return nullptr;
}

void SetLastErrorCode(DWORD code) { mirvane::wnd::S().lastError = code; }
}  // namespace

ATOM RegisterClassA(const WNDCLASSA* wc) {
    // A small integer passed in place of a name must be refused before it is read as a string.
    if (wc == nullptr || wc->lpszClassName == nullptr || IS_INTRESOURCE(wc->lpszClassName)) return 0;
    if (FindClass(wc->lpszClassName) != nullptr) {
        SetLastErrorCode(1410);  // ERROR_CLASS_ALREADY_EXISTS
        return 0;
    }
    auto c = std::make_unique<WndClass>();
    c->name = wc->lpszClassName;
    c->wc = *wc;
    // These pointers belong to the caller and may not outlive the call. The name is kept in the
    // record's own string, and GetClassInfoA points back to that; the menu name is not kept.
    c->wc.lpszClassName = nullptr;
    c->wc.lpszMenuName = nullptr;
    c->atom = static_cast<ATOM>(0xC000 + S().classes.size());
    ATOM atom = c->atom;
    S().classes.push_back(std::move(c));
    return atom;
}

// Each window holds a plain pointer to its class record, so the record can't be erased while a
// live window still uses it.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    if (className == nullptr) return FALSE;
    auto& list = S().classes;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (!SameClassName((*it)->name, className)) continue;
        for (auto& [id, w] : S().windows)
            if (!w->dead && w->cls == it->get()) return FALSE;  // still in use
        list.erase(it);
        return TRUE;
    }
    return FALSE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* wc) {
    if (className == nullptr) return FALSE;
    WndClass* c = FindClass(className);
    if (c == nullptr) return FALSE;
    // A null wc only asks whether the class exists.
    if (wc != nullptr) {
        *wc = c->wc;
        // This points into the class record, so it holds only until the class is unregistered.
        wc->lpszClassName = c->name.c_str();
    }
    return TRUE;
}

int GetClassNameA(HWND wnd, LPSTR buffer, int size) {
    Wnd* w = Find(wnd);
    if (w == nullptr || buffer == nullptr || size <= 0) return 0;
    // One byte is reserved for the terminator, so a longer name is cut: "Button" into a buffer of
    // 5 gives "Butt" and the answer 4.
    size_t n = std::min(w->cls->name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, w->cls->name.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

std::string mirvane::GetClassName(HWND wnd) {
    Wnd* w = Find(wnd);
    return w != nullptr ? w->cls->name : std::string();
}

// ---------------------------------------------------------------------------
// Creation and destruction

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    // The window is entered in the map and its Z-order list before the first message, so its
    // procedure can already use the handle. The messages then follow in order: WM_GETMINMAXINFO
    // for top-level windows, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, and showing
    // comes last. The handle is looked up again along the way, because a handler may destroy the
    // window; creation then answers null.
    State& s = S();
    WndClass* cls = className != nullptr ? FindClass(className) : nullptr;
    if (cls == nullptr) {
        SetLastErrorCode(1407);  // ERROR_CANNOT_FIND_WND_CLASS
        return nullptr;
    }
    Wnd* parentWnd = Find(parent);
    // The desktop counts as no parent, so a WS_CHILD window asked for directly on the desktop is
    // refused below.
    if (parent == GetDesktopWindow()) parentWnd = nullptr;
    if ((style & WS_CHILD) && parentWnd == nullptr) {
        SetLastErrorCode(1406);  // ERROR_TLW_WITH_WSCHILD
        return nullptr;
    }
    auto owned = std::make_shared<Wnd>();
    Wnd* w = owned.get();
    w->handle = reinterpret_cast<HWND>(s.nextHandle);
    s.nextHandle += 4;
    w->cls = cls;
    w->proc = cls->wc.lpfnWndProc;
    // Visibility lives in its own flag, not in the style; GetWindowLongPtrA puts the bit back for
    // callers. Leaving it out here also means the ShowWindow at the end finds a hidden window and
    // goes through the whole showing sequence.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->text = windowName != nullptr ? windowName : "";
    w->instance = instance;
    // For a child the menu argument carries its control id. For other windows the given parent
    // becomes the owner, raised to its root, since a child control can't own a window here.
    if (style & WS_CHILD) {
        w->parent = parent;
        w->id = reinterpret_cast<LONG_PTR>(menu);
    } else if (parentWnd != nullptr) {
        w->owner = Root(parentWnd)->handle;
    }
    // A default x also resets y, and a default width also replaces the height: on a 1024 by 768
    // screen the window becomes 768 by 576.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
        width = s.screenW * 3 / 4;
        height = s.screenH * 3 / 4;
    }
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    s.windows.emplace(reinterpret_cast<uintptr_t>(w->handle), owned);
    {
        // liveHandles mirrors the keys of the windows map but is guarded by queueLock, so a handle
        // can be tested under that lock without touching the map, which changes here without one.
        // Both must be updated together, here and on destruction.
        std::lock_guard<std::mutex> guard(s.queueLock);
        s.liveHandles.insert(reinterpret_cast<uintptr_t>(w->handle));
    }
    if (style & WS_CHILD)
        InsertZ(parentWnd->children, w, HWND_TOP);
    else
        InsertZ(s.topLevel, w, HWND_TOP);

    HWND h = w->handle;
    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cy = height;
    cs.cx = width;
    cs.y = y;
    cs.x = x;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    if (!IsChildStyle(w)) {
        MINMAXINFO mmi{};
        Call(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        if (Find(h) == nullptr) return nullptr;
    }
    // An answer of 0 refuses the window. It is already registered by now, so it goes through
    // DestroyWindow, and its procedure still receives WM_DESTROY and WM_NCDESTROY.
    if (Call(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0) {
        DestroyWindow(h);
        return nullptr;
    }
    if ((w = Find(h)) == nullptr) return nullptr;
    ComputeClient(w);
    if ((w = Find(h)) == nullptr) return nullptr;
    // Here the refusal is -1, not 0, so a handler that simply answers 0 lets creation go on.
    if (Call(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    if ((w = Find(h)) == nullptr) return nullptr;
    w->created = true;
    Call(w, WM_SIZE, SIZE_RESTORED,
         MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
    if ((w = Find(h)) == nullptr) return nullptr;
    // WM_MOVE reports the corner of the client area, not of the window, hence the sum of both
    // offsets.
    Call(w, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
    if ((w = Find(h)) == nullptr) return nullptr;
    if (style & WS_VISIBLE) ShowWindow(h, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
    return Find(h) != nullptr ? h : nullptr;
}

namespace {
// Sends WM_DESTROY to the parent before its children, so a parent's handler still finds its
// children in place. The child list is copied because handlers may change it. Marking each child
// as destroying makes a DestroyWindow call on it from a handler answer FALSE instead of starting a
// second teardown.
void SendDestroy(Wnd* w) {
    HWND h = w->handle;
    Call(w, WM_DESTROY, 0, 0);
    if ((w = Find(h)) == nullptr) return;
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        if (Wnd* cw = Find(c)) {
            cw->destroying = true;
            SendDestroy(cw);
        }
}

// The second pass runs the other way round: children are finished before their parent, so the
// parent can still be found when a child is taken off its list. WM_NCDESTROY is the last message
// sent before the window is marked dead and removed.
void SendNcDestroyAndForget(HWND h) {
    State& s = S();
    Wnd* w = Find(h);
    if (w == nullptr) return;
    std::vector<HWND> kids = w->children;
    for (HWND c : kids) SendNcDestroyAndForget(c);
    if ((w = Find(h)) == nullptr) return;
    Call(w, WM_NCDESTROY, 0, 0);
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(h));
    if (it == s.windows.end()) return;
    // Holds the Wnd while its map entry goes away. Once dead is set, Find and Hold answer null for
    // this handle even though the entry is still there.
    std::shared_ptr<Wnd> keep = it->second;
    keep->dead = true;
    {
        std::lock_guard<std::mutex> guard(s.queueLock);
        s.liveHandles.erase(reinterpret_cast<uintptr_t>(h));
    }
    // Without this a timer would outlive its window and keep naming a handle that no longer
    // exists.
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(),
                                  [h](const Timer& t) { return t.hwnd == h; }),
                   s.timers.end());
    if (IsChildStyle(keep.get())) {
        if (Wnd* p = Find(keep->parent)) RemoveFromList(p->children, h);
    } else {
        RemoveFromList(s.topLevel, h);
    }
    mirvane::wnd::ForgetDCs(h);
    s.windows.erase(it);
}
}  // namespace

// Tears a window down in a fixed order: owned windows, visibility, capture, focus, activation,
// then the two message passes. FALSE means the handle was unknown or its destruction had already
// begun, which stops a handler from re-entering.
BOOL DestroyWindow(HWND wnd) {
    State& s = S();
    Wnd* w = Find(wnd);
    if (w == nullptr || w->destroying) return FALSE;
    w->destroying = true;
    HWND h = wnd;
    // Owned windows go first, as on Windows.
    std::vector<HWND> ownedWindows;
    // The owned windows are gathered first because destroying them changes the topLevel list being
    // walked.
    for (HWND t : s.topLevel)
        if (Wnd* o = Find(t); o != nullptr && o->owner == h) ownedWindows.push_back(t);
    for (HWND o : ownedWindows) DestroyWindow(o);
    // A handler of an owned window may have taken this one down as well; that still counts as
    // success.
    if ((w = Find(h)) == nullptr) return TRUE;
    if (w->visible) {
        w->visible = false;
        if (IsChildStyle(w)) InvalidateRect(w->parent, nullptr, TRUE);
    }
    // InTree also catches a capture held by a descendant. The field is cleared before the message
    // goes out, so the handler already sees that the capture is gone; focus is treated the same
    // way below.
    if (s.capture != nullptr && InTree(h, s.capture)) {
        HWND old = s.capture;
        s.capture = nullptr;
        Send(old, WM_CAPTURECHANGED, 0, 0);
    }
    if (s.focus != nullptr && InTree(h, s.focus)) {
        HWND old = s.focus;
        s.focus = nullptr;
        Send(old, WM_KILLFOCUS, 0, 0);
    }
    // Activation has to move while the window can still be found, because ActivateNext reads its
    // owner to choose a successor.
    if (s.active == h) mirvane::wnd::ActivateNext(h);
    if ((w = Find(h)) == nullptr) return TRUE;
    SendDestroy(w);
    SendNcDestroyAndForget(h);
    return TRUE;
}

BOOL IsWindow(HWND wnd) { return Find(wnd) != nullptr ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND wnd) {
    Wnd* w = Find(wnd);
    return w != nullptr && VisibleNow(w) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND wnd) {
    Wnd* w = Find(wnd);
    return w != nullptr && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// The answer is whether the window was disabled before, not whether the call worked. When the
// state doesn't change, no message is sent.
BOOL EnableWindow(HWND wnd, BOOL enable) {
    State& s = S();
    Wnd* w = Find(wnd);
    if (w == nullptr) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    bool disable = !enable;
    if (disable == static_cast<bool>(wasDisabled)) return wasDisabled;
    if (disable) {
        w->style |= WS_DISABLED;
        // Focus and capture leave the whole subtree, since a descendant of a disabled window must
        // not keep receiving input. This happens before WM_ENABLE.
        if (s.focus != nullptr && InTree(wnd, s.focus)) SetFocus(nullptr);
        if (s.capture != nullptr && InTree(wnd, s.capture)) ReleaseCapture();
    } else {
        w->style &= ~WS_DISABLED;
    }
    if ((w = Find(wnd)) != nullptr) Call(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

// True for a descendant at any depth, but not for the window itself. The climb ends at the first
// window that isn't a child.
BOOL IsChild(HWND parent, HWND wnd) {
    Wnd* w = Find(wnd);
    while (w != nullptr && IsChildStyle(w)) {
        if (w->parent == parent) return TRUE;
        w = Find(w->parent);
    }
    return FALSE;
}

HWND GetParent(HWND wnd) {
    Wnd* w = Find(wnd);
    if (w == nullptr) return nullptr;
    if (IsChildStyle(w)) return w->parent;
    // An owner is reported only for popups; an owned window without WS_POPUP answers null here,
    // though GetWindow with GW_OWNER still gives its owner.
    if (w->style & WS_POPUP) return w->owner;
    return nullptr;
}

HWND SetParent(HWND wnd, HWND newParent) {
    Wnd* w = Find(wnd);
    if (w == nullptr) return nullptr;
    if (newParent == GetDesktopWindow()) newParent = nullptr;
    Wnd* np = Find(newParent);
    // A window can't be moved under itself or one of its descendants, as the parent links would
    // then form a loop and the upward walks would not end.
    if (newParent != nullptr && (np == nullptr || InTree(wnd, newParent))) return nullptr;
    HWND old = IsChildStyle(w) ? w->parent : nullptr;
    bool wasVisible = w->visible;
    if (wasVisible && old != nullptr) InvalidateRect(old, nullptr, TRUE);
    // This must come before the style and parent change, because SiblingList uses them to find the
    // old list.
    RemoveFromList(SiblingList(w), wnd);
    if (np != nullptr) {
        w->style |= WS_CHILD;
        w->style &= ~WS_POPUP;
        w->parent = newParent;
        w->owner = nullptr;
        InsertZ(np->children, w, HWND_TOP);
    } else {
        w->style &= ~WS_CHILD;
        w->parent = nullptr;
        InsertZ(S().topLevel, w, HWND_TOP);
    }
    mirvane::wnd::RetargetDCs();
    InvalidateRect(wnd, nullptr, TRUE);
    w->ncDirty = true;
    // A window that had no parent answers the desktop, so that null is left to mean failure.
    return old != nullptr ? old : GetDesktopWindow();
}

HWND GetDesktopWindow() {
    State& s = S();
    return reinterpret_cast<HWND>(s.desktopHandle);
}

// The sibling lists are front first, so GW_HWNDNEXT steps towards the back and GW_CHILD gives the
// frontmost child. Either end of the list answers null.
HWND GetWindow(HWND wnd, UINT cmd) {
    Wnd* w = Find(wnd);
    if (w == nullptr) return nullptr;
    if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (cmd == GW_OWNER) return IsChildStyle(w) ? nullptr : w->owner;
    const std::vector<HWND>& list = SiblingList(w);
    auto it = std::find(list.begin(), list.end(), wnd);
    if (it == list.end()) return nullptr;
    switch (cmd) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return it + 1 == list.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == list.begin() ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

HWND GetTopWindow(HWND wnd) {
    if (wnd == nullptr || wnd == GetDesktopWindow())
        return S().topLevel.empty() ? nullptr : S().topLevel.front();
    return GetWindow(wnd, GW_CHILD);
}

HWND GetAncestor(HWND wnd, UINT flags) {
    Wnd* w = Find(wnd);
    if (w == nullptr) return nullptr;
    switch (flags) {
    case GA_PARENT: return IsChildStyle(w) ? w->parent : GetDesktopWindow();
    case GA_ROOT: return Root(w)->handle;
    // Goes on past the root through owner links, so for a control in an owned dialog the answer is
    // the window at the end of the owner chain, not the dialog.
    case GA_ROOTOWNER: {
        Wnd* r = Root(w);
        while (r->owner != nullptr && Find(r->owner) != nullptr) r = Find(r->owner);
        return r->handle;
    }
    default: return nullptr;
    }
}

namespace {
// A null name matches anything, while an empty window name matches only windows without text.
bool Matches(Wnd* w, LPCSTR className, LPCSTR windowName) {
    if (className != nullptr && !SameClassName(w->cls->name, className)) return false;
    if (windowName != nullptr && w->text != windowName) return false;
    return true;
}
}  // namespace

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    return FindWindowExA(nullptr, nullptr, className, windowName);
}

HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
    std::vector<HWND> list;
    if (parent == nullptr || parent == GetDesktopWindow())
        list = S().topLevel;
    else if (Wnd* p = Find(parent))
        list = p->children;
    // With childAfter given, candidates count only once it has been passed. If it isn't in the
    // list, nothing is found.
    bool started = childAfter == nullptr;
    for (HWND h : list) {
        if (!started) {
            started = h == childAfter;
            continue;
        }
        if (Wnd* w = Find(h); w != nullptr && Matches(w, className, windowName)) return h;
    }
    return nullptr;
}

namespace {
// Walks descendants depth first, each window before its children. The callback may destroy
// windows, so the list is copied and each handle checked again. A false answer ends the whole
// walk, not just the current branch; a missing parent counts as finished.
bool EnumTree(HWND parent, const WNDENUMPROC& proc) {
    Wnd* p = Find(parent);
    if (p == nullptr) return true;
    std::vector<HWND> kids = p->children;
    for (HWND c : kids) {
        if (Find(c) == nullptr) continue;
        if (!proc(c)) return false;
        if (!EnumTree(c, proc)) return false;
    }
    return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, const WNDENUMPROC& proc) { return EnumTree(parent, proc) ? TRUE : FALSE; }

BOOL EnumWindows(const WNDENUMPROC& proc) {
    // A copy, because the callback may create, destroy or reorder top-level windows.
    std::vector<HWND> list = S().topLevel;
    for (HWND h : list)
        if (Find(h) != nullptr && !proc(h)) return FALSE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Window longs and procedures

LONG_PTR GetWindowLongPtrA(HWND wnd, int index) {
    Wnd* w = Find(wnd);
    if (w == nullptr) return 0;
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(IsChildStyle(w) ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    // Puts the separately held visible flag back into the style. It is the window's own flag, so
    // it may be set while a hidden parent keeps the window off the screen.
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style | (w->visible ? WS_VISIBLE : 0));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default: return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND wnd, int index, LONG_PTR value) {
    Wnd* w = Find(wnd);
    if (w == nullptr) return 0;
    // Read through the getter, so the old value comes back in the same form a caller would have
    // read, with WS_VISIBLE merged into the style.
    LONG_PTR old = GetWindowLongPtrA(wnd, index);
    switch (index) {
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWLP_HWNDPARENT:
        // Only the owner can be changed this way. For a child nothing happens, and its parent is
        // still answered; SetParent moves children.
        if (!IsChildStyle(w)) w->owner = reinterpret_cast<HWND>(value);
        break;
    case GWLP_ID: w->id = value; break;
    case GWL_STYLE: {
        DWORD style = static_cast<DWORD>(value);
        bool visible = (style & WS_VISIBLE) != 0;
        w->style = (style & ~WS_VISIBLE) | (w->style & WS_CHILD ? 0 : 0);
        // WS_CHILD follows the real parent link, not the bits.
        if (w->parent != nullptr) w->style |= WS_CHILD;
        else w->style &= ~WS_CHILD;
        // Only the flag changes: unlike ShowWindow, this sends no message, repaints nothing and
        // leaves activation alone.
        w->visible = visible;
        break;
    }
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    default: return 0;
    }
    return old;
}

// Narrows the value to a LONG, so entries as wide as a pointer need the Ptr form where pointers
// are wider than that.
LONG GetWindowLongA(HWND wnd, int index) { return static_cast<LONG>(GetWindowLongPtrA(wnd, index)); }
LONG SetWindowLongA(HWND wnd, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtrA(wnd, index, value));
}

// Calls the procedure directly. Unlike Call it neither checks the handle, nor keeps the window
// alive, nor raises sendDepth.
LRESULT CallWindowProcA(WNDPROC proc, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (proc == nullptr) return 0;
    return proc(wnd, msg, wParam, lParam);
}

// The text goes through messages, so a window procedure may store or answer it in its own way. A
// null text is sent as an empty one.
BOOL SetWindowTextA(HWND wnd, LPCSTR text) {
    return Send(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND wnd, LPSTR buffer, int size) {
    return static_cast<int>(Send(wnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND wnd) { return static_cast<int>(Send(wnd, WM_GETTEXTLENGTH, 0, 0)); }

std::string mirvane::GetWindowText(HWND wnd) {
    int n = GetWindowTextLengthA(wnd);
    if (n <= 0) return std::string();
    // The extra character is room for the terminator WM_GETTEXT writes. The string is then cut to
    // the count actually copied, which may be smaller than the announced length.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    int got = GetWindowTextA(wnd, text.data(), n + 1);
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return text;
}

// ---------------------------------------------------------------------------
// Showing and placement

namespace {
// For changes of visibility alone: reports the rectangle as it stands and leaves the flags to say
// what happened.
void SendPosChanged(Wnd* w, UINT flags) {
    WINDOWPOS wp{w->handle, nullptr, w->rect.left, w->rect.top, w->rect.right - w->rect.left,
                 w->rect.bottom - w->rect.top, flags};
    Call(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
}

// A child that moves, hides or appears changes what its parent must draw, so the whole parent is
// repainted. Top-level windows need nothing here.
void InvalidateOld(Wnd* w) {
    if (IsChildStyle(w) && w->parent != nullptr) InvalidateRect(w->parent, nullptr, TRUE);
}
}  // namespace

// Answers whether the window was visible before, not whether the call worked. Any change of size
// state is applied first, then visibility, then activation, so a hidden window already has its
// final size when it appears.
BOOL ShowWindow(HWND wnd, int cmd) {
    State& s = S();
    Wnd* w = Find(wnd);
    if (w == nullptr) return FALSE;
    BOOL wasVisible = w->visible ? TRUE : FALSE;
    HWND h = wnd;
    if (cmd == SW_HIDE) {
        if (!w->visible) return FALSE;
        Call(w, WM_SHOWWINDOW, FALSE, 0);
        if ((w = Find(h)) == nullptr) return wasVisible;
        // Cleared only after WM_SHOWWINDOW, so that handler still finds the window visible;
        // showing likewise sets the flag after the message.
        w->visible = false;
        InvalidateOld(w);
        SendPosChanged(w, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if ((w = Find(h)) == nullptr) return wasVisible;
        if (s.capture != nullptr && InTree(h, s.capture)) ReleaseCapture();
        if (!IsChildStyle(w) && s.active == h) ActivateNext(h);
        return wasVisible;
    }
    bool activate = !IsChildStyle(w) &&
                    (cmd == SW_SHOW || cmd == SW_SHOWNORMAL || cmd == SW_RESTORE ||
                     cmd == SW_SHOWMAXIMIZED || cmd == SW_SHOWDEFAULT);
    // showState is 0 for normal, 1 for minimized and 2 for maximized. SW_SHOW and the other
    // commands not listed below keep the current state.
    int newState = w->showState;
    if (cmd == SW_SHOWMAXIMIZED) newState = 2;
    else if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE) newState = 1;
    else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_SHOWDEFAULT) newState = 0;
    if (newState != w->showState) {
        // Saved only on leaving the normal state, so going from maximized to minimized and then
        // restoring still returns to the original rectangle.
        if (w->showState == 0) w->restoreRect = w->rect;
        RECT target = w->restoreRect;
        if (newState == 2) {
            FrameMetrics m = Frame(w->style, w->exStyle);
            // The frame is pushed off the screen on each side: with a frame of 4 on 1024 by 768
            // the window runs from (-4, -4) to (1028, 772).
            target = RECT{-m.frame, -m.frame, s.screenW + m.frame, s.screenH + m.frame};
        } else if (newState == 1) {
            // A minimized window is a bar 160 wide and 19 + 8 = 27 high at the corner of its
            // restored rectangle.
            target = RECT{w->restoreRect.left, w->restoreRect.top, w->restoreRect.left + 160,
                          w->restoreRect.top + GetSystemMetrics(SM_CYCAPTION) + 2 * 4};
        }
        w->showState = newState;
        if (newState == 2) w->style |= WS_MAXIMIZE; else w->style &= ~WS_MAXIMIZE;
        if (newState == 1) w->style |= WS_MINIMIZE; else w->style &= ~WS_MINIMIZE;
        SetWindowPos(h, nullptr, target.left, target.top, target.right - target.left,
                     target.bottom - target.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        if ((w = Find(h)) == nullptr) return wasVisible;
    }
    if (!w->visible) {
        Call(w, WM_SHOWWINDOW, TRUE, 0);
        if ((w = Find(h)) == nullptr) return wasVisible;
        w->visible = true;
        w->ncDirty = true;
        InvalidateRect(h, nullptr, TRUE);
        InvalidateOld(w);
        SendPosChanged(w, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if ((w = Find(h)) == nullptr) return wasVisible;
    }
    // A minimized window passes activation on, whatever command minimized it.
    if (newState == 1) {
        if (s.active == h) ActivateNext(h);
    } else if (activate && IsWindowEnabled(h)) {
        SetActiveWindow(h);
    }
    return wasVisible;
}

BOOL IsIconic(HWND wnd) {
    Wnd* w = Find(wnd);
    return w != nullptr && w->showState == 1 ? TRUE : FALSE;
}

BOOL IsZoomed(HWND wnd) {
    Wnd* w = Find(wnd);
    return w != nullptr && w->showState == 2 ? TRUE : FALSE;
}

// Settles position, Z-order, client area and visibility in one pass. WM_WINDOWPOSCHANGING goes out
// before anything is changed and WM_WINDOWPOSCHANGED after everything is, with WM_NCCALCSIZE
// between them when the size or frame changes.
BOOL SetWindowPos(HWND wnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Wnd* w = Find(wnd);
    if (w == nullptr) return FALSE;
    HWND h = wnd;
    WINDOWPOS wp{h, insertAfter, x, y, cx, cy, flags};
    // Arguments the flags declare unused are replaced by the current values, so the
    // WM_WINDOWPOSCHANGING handler sees real geometry and the comparison below finds no change.
    if (flags & SWP_NOMOVE) {
        wp.x = w->rect.left;
        wp.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        wp.cx = w->rect.right - w->rect.left;
        wp.cy = w->rect.bottom - w->rect.top;
    }
    if (!(flags & SWP_NOSENDCHANGING)) {
        Call(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        if ((w = Find(h)) == nullptr) return FALSE;
    }
    // The handler may have edited the structure, so from here on wp is what counts, not the
    // arguments.
    flags = wp.flags;
    RECT old = w->rect;
    RECT now{wp.x, wp.y, wp.x + std::max(wp.cx, 0), wp.y + std::max(wp.cy, 0)};
    bool moved = now.left != old.left || now.top != old.top;
    bool sized = (now.right - now.left) != (old.right - old.left) ||
                 (now.bottom - now.top) != (old.bottom - old.top);
    // Tells the final message what really changed. A MoveWindow to the same corner with a new size
    // is reported with SWP_NOMOVE, for example.
    UINT reported = flags;
    if (!moved) reported |= SWP_NOMOVE;
    if (!sized) reported |= SWP_NOSIZE;
    if (!(flags & SWP_NOZORDER)) {
        // The topmost bit must be updated before InsertZ, which reads it to decide which part of
        // the list the window belongs to.
        if (!IsChildStyle(w)) {
            if (wp.hwndInsertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
            else if (wp.hwndInsertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
        }
        HWND after = wp.hwndInsertAfter == HWND_NOTOPMOST ? HWND_TOP : wp.hwndInsertAfter;
        InsertZ(SiblingList(w), w, after);
    }
    if (moved || sized) InvalidateOld(w);
    w->rect = now;
    if (sized || (flags & SWP_FRAMECHANGED)) {
        RECT oldClient = w->client;
        // With wParam TRUE the message carries three rectangles: the new window, the old window
        // and the old client area, all in the coordinates of rect. The first comes back as the new
        // client area and is made relative to the window again.
        NCCALCSIZE_PARAMS params{};
        params.rgrc[0] = now;
        params.rgrc[1] = old;
        params.rgrc[2] = RECT{old.left + oldClient.left, old.top + oldClient.top,
                              old.left + oldClient.right, old.top + oldClient.bottom};
        params.lppos = &wp;
        Call(w, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        if ((w = Find(h)) == nullptr) return FALSE;
        RECT c = params.rgrc[0];
        w->client = RECT{c.left - now.left, c.top - now.top, std::max(c.right, c.left) - now.left,
                         std::max(c.bottom, c.top) - now.top};
        w->ncDirty = true;
        if (sized) reported &= ~SWP_NOSIZE;
    }
    if (flags & SWP_SHOWWINDOW) w->visible = true;
    if (flags & SWP_HIDEWINDOW) w->visible = false;
    if (moved || sized || (flags & (SWP_FRAMECHANGED | SWP_SHOWWINDOW | SWP_HIDEWINDOW)) ||
        !(flags & SWP_NOZORDER)) {
        if (!(flags & SWP_NOREDRAW)) {
            InvalidateRect(h, nullptr, TRUE);
            w->ncDirty = true;
            InvalidateOld(w);
        }
        RetargetDCs();
    }
    wp.x = w->rect.left;
    wp.y = w->rect.top;
    wp.cx = w->rect.right - w->rect.left;
    wp.cy = w->rect.bottom - w->rect.top;
    wp.flags = reported;
    Call(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if ((w = Find(h)) == nullptr) return TRUE;
    // Without SWP_NOACTIVATE even a plain move activates a visible, enabled top-level window. That
    // is also how BringWindowToTop comes to activate one.
    if (!IsChildStyle(w) && !(flags & SWP_NOACTIVATE) && w->visible && IsWindowEnabled(h))
        SetActiveWindow(h);
    if ((flags & SWP_HIDEWINDOW) && S().active == h) ActivateNext(h);
    return TRUE;
}

BOOL MoveWindow(HWND wnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(wnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND wnd) {
    return SetWindowPos(wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Grows a wanted client rectangle to the window rectangle around it. For (0, 0, 200, 100) with a
// caption and sizing frame, the frame is 4 and the caption 19, giving (-4, -23, 204, 104).
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (rect == nullptr) return FALSE;
    FrameMetrics m = Frame(style, exStyle);
    int d = m.frame + m.edge;
    rect->left -= d;
    rect->right += d;
    rect->top -= d + m.caption + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
    rect->bottom += d;
    if (style & WS_VSCROLL) rect->right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) rect->bottom += GetSystemMetrics(SM_CYHSCROLL);
    return TRUE;
}

BOOL GetWindowRect(HWND wnd, LPRECT rect) {
    if (rect == nullptr) return FALSE;
    // The desktop is answered from the screen size before the window lookup.
    if (wnd == GetDesktopWindow()) {
        *rect = RECT{0, 0, S().screenW, S().screenH};
        return TRUE;
    }
    Wnd* w = Find(wnd);
    if (w == nullptr) return FALSE;
    *rect = WindowScreenRect(w);
    return TRUE;
}

BOOL GetClientRect(HWND wnd, LPRECT rect) {
    if (rect == nullptr) return FALSE;
    if (wnd == GetDesktopWindow()) {
        *rect = RECT{0, 0, S().screenW, S().screenH};
        return TRUE;
    }
    Wnd* w = Find(wnd);
    // The client rectangle is answered in its own coordinates, so it starts at (0, 0) whatever the
    // frame; only its size comes from the stored one.
    if (w == nullptr) return FALSE;
    *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL ClientToScreen(HWND wnd, LPPOINT point) {
    if (point == nullptr) return FALSE;
    // Desktop client coordinates are screen coordinates, so the point stays as it is.
    if (wnd == GetDesktopWindow()) return TRUE;
    Wnd* w = Find(wnd);
    if (w == nullptr) return FALSE;
    POINT o = ClientScreenPos(w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND wnd, LPPOINT point) {
    if (point == nullptr) return FALSE;
    if (wnd == GetDesktopWindow()) return TRUE;
    Wnd* w = Find(wnd);
    if (w == nullptr) return FALSE;
    POINT o = ClientScreenPos(w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

// A null or desktop handle stands for screen coordinates. Mapping from a client origin of (100,
// 100) to one of (30, 50) shifts by (70, 50), so (5, 5) becomes (75, 55).
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT a{0, 0}, b{0, 0};
    if (from != nullptr && from != GetDesktopWindow()) {
        Wnd* w = Find(from);
        if (w == nullptr) return 0;
        a = ClientScreenPos(w);
    }
    if (to != nullptr && to != GetDesktopWindow()) {
        Wnd* w = Find(to);
        if (w == nullptr) return 0;
        b = ClientScreenPos(w);
    }
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // Packs the shift with x in the low word and y in the high one. A shift of nothing is also 0,
    // the same answer as for an unknown window.
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

namespace {
// The right and bottom edges are outside, so two rectangles that touch never both claim a point.
bool PtIn(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Finds the deepest window under a screen point, trying children front to back. A disabled child
// gives way to its parent, and one answering HTTRANSPARENT lets the next sibling behind it have a
// turn. A point on a child's frame yields the child itself; inside its client area the search goes
// one level down.
HWND ChildAt(Wnd* parent, POINT screen) {
    for (HWND c : parent->children) {
        Wnd* cw = Find(c);
        if (cw == nullptr || !cw->visible) continue;
        if (!PtIn(WindowScreenRect(cw), screen)) continue;
        if (cw->style & WS_DISABLED) return parent->handle;
        LRESULT hit = Call(cw, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        if ((cw = Find(c)) == nullptr) continue;
        if (hit == HTTRANSPARENT) continue;
        POINT co = ClientScreenPos(cw);
        RECT client{co.x, co.y, co.x + cw->client.right - cw->client.left,
                    co.y + cw->client.bottom - cw->client.top};
        if (!PtIn(client, screen)) return c;
        return ChildAt(cw, screen);
    }
    return parent->handle;
}
}  // namespace

HWND WindowFromPoint(POINT point) {
    std::vector<HWND> list = S().topLevel;
    for (HWND h : list) {
        Wnd* w = Find(h);
        if (w == nullptr || !w->visible) continue;
        if (!PtIn(WindowScreenRect(w), point)) continue;
        // Unlike a disabled child in ChildAt, a disabled top-level window is itself the answer,
        // and it is not asked for a hit test.
        if (w->style & WS_DISABLED) return h;
        LRESULT hit = Call(w, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
        if ((w = Find(h)) == nullptr || hit == HTTRANSPARENT) continue;
        POINT co = ClientScreenPos(w);
        RECT client{co.x, co.y, co.x + w->client.right - w->client.left,
                    co.y + w->client.bottom - w->client.top};
        if (!PtIn(client, point)) return h;
        return ChildAt(w, point);
    }
    return nullptr;
}

// Looks at direct children only and sends no messages, so disabled and transparent children are
// found too. A point outside the client area answers null, one on no child the parent itself.
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint) {
    Wnd* p = Find(parent);
    if (p == nullptr) return nullptr;
    POINT origin = ClientScreenPos(p);
    POINT screen{clientPoint.x + origin.x, clientPoint.y + origin.y};
    RECT client{origin.x, origin.y, origin.x + p->client.right - p->client.left,
                origin.y + p->client.bottom - p->client.top};
    if (!PtIn(client, screen)) return nullptr;
    for (HWND c : p->children) {
        Wnd* cw = Find(c);
        if (cw != nullptr && cw->visible && PtIn(WindowScreenRect(cw), screen)) return c;
    }
    return parent;
}

// ---------------------------------------------------------------------------
// Activation and focus

namespace mirvane::wnd {
// Chooses who becomes active when a window leaves. Its owner comes first if it can take
// activation, so closing a dialog returns to the window behind it. Otherwise it is the frontmost
// visible, enabled, unminimized window, passing over tool windows that the leaving one owns. With
// no candidate, nothing is active.
void ActivateNext(HWND leaving) {
    State& s = S();
    Wnd* l = Find(leaving);
    HWND next = nullptr;
    if (l != nullptr && l->owner != nullptr && IsWindowVisible(l->owner) && IsWindowEnabled(l->owner))
        next = l->owner;
    if (next == nullptr)
        for (HWND h : s.topLevel) {
            if (h == leaving) continue;
            Wnd* w = Find(h);
            if (w != nullptr && w->visible && !(w->style & WS_DISABLED) && w->showState != 1 &&
                !(w->exStyle & WS_EX_TOOLWINDOW && w->owner == leaving)) {
                next = h;
                break;
            }
        }
    if (next != nullptr) {
        SetActiveWindow(next);
    } else {
        SetActiveWindow(nullptr);
    }
}
}  // namespace mirvane::wnd

HWND GetActiveWindow() { return S().active; }

// Activates the root of the given window, or nothing for null, and answers the window that was
// active before. The old window is told first, then the application-wide change, then the new one.
HWND SetActiveWindow(HWND wnd) {
    State& s = S();
    HWND old = s.active;
    if (wnd != nullptr) {
        Wnd* w = Find(wnd);
        if (w == nullptr) return nullptr;
        wnd = Root(w)->handle;
    }
    if (old == wnd) return old;
    // Counts nested activations: nine may be in progress at once, and a further one is ignored,
    // which ends the recursion.
    if (s.activating > 8) return old;  // activation handlers fighting each other
    ++s.activating;
    struct Guard {
        ~Guard() { --S().activating; }
    } guard;
    // Set before any message, so handlers already read the new window; the checks below compare
    // against it to notice when a handler activated another one.
    s.active = wnd;
    if (old != nullptr && Find(old) != nullptr) {
        Send(old, WM_NCACTIVATE, FALSE, 0);
        Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0),
             reinterpret_cast<LPARAM>(wnd));
    }
    if (s.active != wnd) return old;  // a handler activated something else
    // WM_ACTIVATEAPP goes out only when activation starts from nothing or ends in nothing, not
    // when it passes between two windows. The list is copied because handlers may reorder it.
    if ((old == nullptr) != (wnd == nullptr)) {
        std::vector<HWND> list = s.topLevel;
        for (HWND h : list) Send(h, WM_ACTIVATEAPP, wnd != nullptr ? TRUE : FALSE, 0);
    }
    if (wnd != nullptr && Find(wnd) != nullptr && s.active == wnd) {
        Wnd* w = Find(wnd);
        InsertZ(s.topLevel, w, HWND_TOP);
        Send(wnd, WM_NCACTIVATE, TRUE, 0);
        Send(wnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(wnd) ? 1 : 0),
             reinterpret_cast<LPARAM>(old));
    } else if (wnd == nullptr && s.focus != nullptr) {
        // With nothing active, nothing may keep the focus. Moving activation to another window, by
        // contrast, leaves the focus field alone.
        HWND f = s.focus;
        s.focus = nullptr;
        Send(f, WM_KILLFOCUS, 0, 0);
    }
    return old;
}

HWND GetForegroundWindow() { return S().active; }
BOOL SetForegroundWindow(HWND wnd) {
    if (Find(wnd) == nullptr) return FALSE;
    SetActiveWindow(wnd);
    return TRUE;
}

HWND GetFocus() { return S().focus; }

HWND SetFocus(HWND wnd) {
    State& s = S();
    HWND old = s.focus;
    if (wnd == nullptr) {
        s.focus = nullptr;
        if (old != nullptr) Send(old, WM_KILLFOCUS, 0, 0);
        return old;
    }
    Wnd* w = Find(wnd);
    if (w == nullptr) return nullptr;
    // A disabled window anywhere up the parent chain refuses the focus.
    for (Wnd* p = w; p != nullptr; p = IsChildStyle(p) ? Find(p->parent) : nullptr)
        if (p->style & WS_DISABLED) return nullptr;
    HWND root = Root(w)->handle;
    // The focus belongs in the active window, so the root is activated first. Handlers run during
    // that may destroy the target or move the focus, hence the second lookup and the fresh value
    // of old.
    if (s.active != root) {
        SetActiveWindow(root);
        if (Find(wnd) == nullptr) return nullptr;
        old = s.focus;
    }
    if (old == wnd) return old;
    s.focus = wnd;
    if (old != nullptr && Find(old) != nullptr) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(wnd), 0);
    // Sent only if the WM_KILLFOCUS handler neither moved the focus elsewhere nor destroyed the
    // window.
    if (s.focus == wnd && Find(wnd) != nullptr) Send(wnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

// ---------------------------------------------------------------------------
// Metrics and arithmetic

int GetSystemMetrics(int index) {
    // Fixed sizes except where the screen size enters. Frame, the caption buttons and
    // AdjustWindowRectEx take their numbers from here, so changing one moves client areas as well
    // as what is drawn. An unknown index answers 0.
    State& s = S();
    switch (index) {
    case SM_CXSCREEN: return s.screenW;
    case SM_CYSCREEN: return s.screenH;
    case SM_CXVSCROLL: return 16;
    case SM_CYHSCROLL: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER: return 1;
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: return 3;
    case SM_CYDLGFRAME: return 3;
    case SM_CYVTHUMB: return 16;
    case SM_CXHTHUMB: return 16;
    case SM_CXICON: return 32;
    case SM_CYICON: return 32;
    case SM_CXCURSOR: return 32;
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_CXFULLSCREEN: return s.screenW;
    // The 19 repeats the SM_CYCAPTION value above, so the two must change together.
    case SM_CYFULLSCREEN: return s.screenH - 19;
    case SM_CYVSCROLL: return 16;
    case SM_CXHSCROLL: return 16;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXSIZE: return 18;
    case SM_CYSIZE: return 18;
    case SM_CXFRAME: return 4;
    case SM_CYFRAME: return 4;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK: return 4;
    case SM_CYDOUBLECLK: return 4;
    case SM_CXEDGE: return 2;
    case SM_CYEDGE: return 2;
    case SM_CXSMICON: return 16;
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 16;
    case SM_CXSMSIZE: return 12;
    case SM_CYSMSIZE: return 15;
    case SM_CXMENUSIZE: return 18;
    case SM_CYMENUSIZE: return 18;
    case SM_CXMAXTRACK: return s.screenW + 12;
    case SM_CYMAXTRACK: return s.screenH + 12;
    // The 8 is the sizing frame of 4 on both sides, matching the size ShowWindow gives a maximized
    // window with such a frame.
    case SM_CXMAXIMIZED: return s.screenW + 8;
    case SM_CYMAXIMIZED: return s.screenH + 8;
    case SM_CXDRAG: return 4;
    case SM_CYDRAG: return 4;
    default: return 0;
    }
}

void mirvane::SetScreenSize(int width, int height) {
    State& s = S();
    // Held at 1 or more, so the screen never has an empty or negative size. Both fields are stored
    // before ResizeDesktop runs.
    s.screenW = std::max(width, 1);
    s.screenH = std::max(height, 1);
    ResizeDesktop();
}

// Computes number * numerator / denominator with rounding. The answer -1 stands for a zero
// denominator or a result too large for an int, but it can also be a genuine result.
int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    // The product of two ints fits in 64 bits, so only the final quotient can be out of range.
    int64_t product = static_cast<int64_t>(number) * numerator;
    int64_t q = product / denominator;
    // Division truncates towards zero and the remainder takes the product's sign, so its size is
    // compared with half the denominator. For 7 * 1 / 2 the quotient is 3 and the remainder 1,
    // which rounds to 4; -7 gives -4.
    int64_t r = product % denominator;
    // Halves round away from zero.
    if (2 * (r < 0 ? -r : r) >= (denominator < 0 ? -static_cast<int64_t>(denominator) : denominator))
        q += ((product < 0) != (denominator < 0)) ? -1 : 1;
    if (q > INT_MAX || q < INT_MIN) return -1;
    return static_cast<int>(q);
}

void mirvane::SetCommonControlsVersion(DWORD major, DWORD minor) {
    S().ccMajor = major;
    S().ccMinor = minor;
}
DWORD mirvane::CommonControlsMajorVersion() { return S().ccMajor; }
DWORD mirvane::CommonControlsMinorVersion() { return S().ccMinor; }
