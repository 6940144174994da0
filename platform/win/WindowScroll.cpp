// The scroll bars of windows with WS_VSCROLL / WS_HSCROLL, drawn in the frame
// as Windows 95 draws them (arrow buttons, a dithered track, a raised thumb
// sized to the page), and the menu bar of top-level windows.
//
// Holding a scroll bar part down runs what the real scroll bar's modal
// tracking loop does, without blocking: the window gets the capture, the
// mouse input that follows goes to the bar instead of the window procedure,
// an arrow or track press repeats on a thread timer (200 ms, then every
// 50 ms) while the pointer stays over it, and a dragged thumb reports
// SB_THUMBTRACK positions, SB_THUMBPOSITION and SB_ENDSCROLL on release.
#include <algorithm>
#include <cstring>

#include "base/SysBase.h"
#include "win/WindowState.h"

using namespace mirvane::wnd;

namespace {

// Turns a window's stored scroll ranges and menu entries into rectangles, and both painting and
// hit testing use those same rectangles, so what is drawn matches what can be pressed. A press on
// a bar records the held part in the shared scrollTrack state; the mouse input and timer ticks
// that follow read it, and EndScrollTrack clears it. The Win32 calls further down edit the bar's
// values, bring them back into range and show or hide the bar through the window style. Sending a
// message can run code that destroys the window or ends the hold, so a Wnd pointer must be looked
// up again from its handle afterwards.
constexpr int kMinThumb = 8;
constexpr UINT kFirstRepeat = 200;
constexpr UINT kNextRepeat = 50;
constexpr int kMenuItemPadding = 6;  // each side of an entry's text

DWORD BarStyle(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }
bool Shown(const Wnd* w, int bar) { return (w->style & BarStyle(bar)) != 0; }

// The bar's rectangle in window coordinates.
RECT BarRect(const Wnd* w, int bar) {
    // The client rectangle is relative to the window's corner and already leaves out the bars, so
    // a bar starts exactly where the client ends. With a client of {4, 23, 204, 123} and a bar 16
    // wide, the vertical bar is {204, 23, 220, 123}.
    const RECT& c = w->client;
    if (!Shown(w, bar)) return RECT{0, 0, 0, 0};
    if (bar == SB_VERT) return RECT{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
    return RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
}

// The parts along the bar, as offsets from its start.
struct Axis {
    int length = 0;
    int arrow = 0;
    bool hasThumb = false;
    int thumbStart = 0;  // from the bar's start
    int thumbLength = 0;
    int pixels = 0;  // track length the thumb moves in (track minus thumb)
};

// The highest position the thumb can reach, at which the last page ends on max. For max 99 and
// page 25 that is 75; a page of 0 or 1 leaves max itself.
int MaxPos(const ScrollBarState& b) { return b.max - std::max(static_cast<int>(b.page) - 1, 0); }

// Works out arrows, thumb and free travel in pixels. For a bar 200 long and 16 thick, range 0..99,
// page 25 and position 30: the arrows take 16 each, the track is 168, the thumb 42, the travel
// 126, and the thumb starts at 16 + 126 * 30 / 75, rounded to 66. With useTrack the thumb is
// placed at the dragged position instead of the stored one.
Axis Measure(const Wnd* w, int bar, bool useTrack) {
    Axis a;
    RECT r = BarRect(w, bar);
    const ScrollBarState& b = w->bars[bar];
    a.length = bar == SB_VERT ? r.bottom - r.top : r.right - r.left;
    int thick = bar == SB_VERT ? r.right - r.left : r.bottom - r.top;
    // A bar too short for two square arrows splits its length between them, which leaves a track
    // of at most one pixel and so no thumb.
    a.arrow = a.length < 2 * thick ? a.length / 2 : thick;
    int track = a.length - 2 * a.arrow;
    int range = std::max(b.max - b.min + 1, 1);
    // Without a page size the thumb is square, as long as the bar is thick.
    int thumb = b.page > 0 ? MulDiv(track, static_cast<int>(b.page), range) : thick;
    thumb = std::max(thumb, kMinThumb);
    // A thumb that does not fit, or a bar with both arrows disabled, gives no thumb; the thumb
    // fields then stay 0, so callers must look at hasThumb first.
    if (track - thumb < 0 || (b.disabled & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH) return a;
    a.hasThumb = true;
    a.thumbLength = thumb;
    a.pixels = track - thumb;
    int pos = useTrack && b.tracking ? b.trackPos : b.pos;
    int maxPos = MaxPos(b);
    // When everything fits on one page there is nowhere to scroll; testing for that also keeps the
    // division away from zero.
    a.thumbStart = a.arrow + (b.min >= maxPos ? 0 : MulDiv(a.pixels, pos - b.min, maxPos - b.min));
    return a;
}

RECT Span(const RECT& bar, int vertical, int from, int to) {
    if (vertical) return RECT{bar.left, bar.top + from, bar.right, bar.top + to};
    return RECT{bar.left + from, bar.top, bar.left + to, bar.bottom};
}

// Window-coordinate parts of a bar.
mirvane::ScrollBarParts Parts(const Wnd* w, int bar) {
    mirvane::ScrollBarParts p;
    if (!Shown(w, bar)) return p;
    RECT r = BarRect(w, bar);
    Axis a = Measure(w, bar, true);
    int v = bar == SB_VERT;
    p.bar = r;
    p.lineUp = Span(r, v, 0, a.arrow);
    p.lineDown = Span(r, v, a.length - a.arrow, a.length);
    if (a.hasThumb) {
        p.pageUp = Span(r, v, a.arrow, a.thumbStart);
        p.thumb = Span(r, v, a.thumbStart, a.thumbStart + a.thumbLength);
        p.pageDown = Span(r, v, a.thumbStart + a.thumbLength, a.length - a.arrow);
    } else if (a.length > 2 * a.arrow) {
        p.pageUp = Span(r, v, a.arrow, a.length - a.arrow);  // a track without a thumb
    }
    return p;
}

// Right and bottom edges are exclusive, so neighbouring parts never both claim the pixel where
// they meet.
bool In(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

const RECT& PartRect(const mirvane::ScrollBarParts& p, ScrollPart part) {
    static const RECT none{0, 0, 0, 0};
    switch (part) {
    case ScrollPart::LineUp: return p.lineUp;
    case ScrollPart::PageUp: return p.pageUp;
    case ScrollPart::Thumb: return p.thumb;
    case ScrollPart::PageDown: return p.pageDown;
    case ScrollPart::LineDown: return p.lineDown;
    default: return none;
    }
}

POINT ToWindow(const Wnd* w, POINT screen) {
    POINT o = WindowScreenPos(w);
    return POINT{screen.x - o.x, screen.y - o.y};
}

WORD Request(ScrollPart part) {
    switch (part) {
    case ScrollPart::LineUp: return SB_LINEUP;
    case ScrollPart::PageUp: return SB_PAGEUP;
    case ScrollPart::PageDown: return SB_PAGEDOWN;
    case ScrollPart::LineDown: return SB_LINEDOWN;
    default: return SB_ENDSCROLL;
    }
}

// Only the low 16 bits of the position fit in the message: 70000 arrives as 4464. A handler that
// needs the full value gets it from GetScrollInfo with SIF_TRACKPOS during a drag.
void SendScroll(HWND h, int bar, WORD code, int pos) {
    Send(h, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
}

// Takes a handle and looks the window up again, so callers may use it after a message whose
// handler could have destroyed the window. The wParam of 1 stands for the whole frame.
void RepaintFrame(HWND h) {
    if (Wnd* w = Find(h); w != nullptr && VisibleNow(w)) Send(h, WM_NCPAINT, 1, 0);
}

// Restores min <= max, page <= range and min <= pos <= MaxPos. The order matters: the page limit
// depends on the corrected range, and the position limit on the corrected page. For 0..99 with
// page 25, a position of 90 becomes 75.
void Normalise(ScrollBarState& b) {
    if (b.max < b.min) b.max = b.min;
    // Computed in 64 bits because a range that spans most of the int values would overflow an int.
    long long range = static_cast<long long>(b.max) - b.min + 1;
    if (static_cast<long long>(b.page) > range) b.page = static_cast<UINT>(range);
    b.pos = std::clamp(b.pos, b.min, std::max(b.min, MaxPos(b)));
}

// Shows or hides a bar; the frame and so the client area change.
void SetShown(HWND h, DWORD bits, bool show) {
    Wnd* w = Find(h);
    if (w == nullptr) return;
    DWORD now = show ? (w->style | bits) : (w->style & ~bits);
    if (now == w->style) return;
    static int depth = 0;
    // A bar that appears can make the other one needed, and a resize
    // handler may set them again: a few rounds settle it.
    if (depth > 4) return;
    ++depth;
    // The style must change before the SetWindowPos call, since SWP_FRAMECHANGED has the frame
    // worked out again from it.
    w->style = now;
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    --depth;
}

// The auto-repeat tick of a held arrow or track. A tick whose id is not that of the current hold
// is ignored, so one left over from an earlier press scrolls nothing.
void CALLBACK_Repeat(HWND, UINT, UINT_PTR id, DWORD) {
    State& s = S();
    ScrollTrack& t = s.scrollTrack;
    if (t.hwnd == nullptr || t.timer != id || t.part == ScrollPart::Thumb) return;
    Wnd* w = Find(t.hwnd);
    if (w == nullptr) {
        EndScrollTrack();
        return;
    }
    // Reusing the id replaces the longer first delay with the short one. This comes before the
    // scroll message because its handler may end the hold and kill the timer; arming it afterwards
    // would bring it back to life.
    SetTimer(nullptr, id, kNextRepeat, CALLBACK_Repeat);
    // The thumb moves towards the pointer: a track press stops once it is
    // under it.
    t.over = In(PartRect(Parts(w, t.bar), t.part), ToWindow(w, s.cursor));
    // While the pointer is off the part the timer keeps running without scrolling, so moving back
    // onto the part resumes the repeat.
    if (t.over) SendScroll(t.hwnd, t.bar, Request(t.part), 0);
    RepaintFrame(t.hwnd);
}

// Created on first use and then kept for every later call, so callers must not delete it.
HFONT MenuFont() {
    static HFONT font = nullptr;
    if (font == nullptr) {
        LOGFONTA lf{};
        // A negative height asks for 11 pixels of character height rather than of the whole cell.
        lf.lfHeight = -11;
        lf.lfWeight = FW_NORMAL;
        std::strcpy(lf.lfFaceName, "MS Sans Serif");
        font = CreateFontIndirectA(&lf);
    }
    return font;
}

int CaptionTextWidth(const std::string& caption) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, MenuFont());
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT only measures. Prefix handling stays on, so the '&' before an accelerator letter
    // adds no width, just as when the caption is painted.
    DrawTextA(dc, caption.c_str(), -1, &r, DT_SINGLELINE | DT_CALCRECT);
    SelectObject(dc, old);
    DeleteDC(dc);
    return r.right - r.left;
}

// The entries' rectangles relative to the bar's top-left corner.
std::vector<RECT> LayoutMenuBar(const Wnd* w, int barWidth, int* height) {
    std::vector<RECT> out;
    int row = GetSystemMetrics(SM_CYMENU);
    int x = 0, y = 0;
    for (const mirvane::MenuBarItem& item : w->menuBar) {
        int width = CaptionTextWidth(item.caption) + 2 * kMenuItemPadding;
        // The x > 0 test keeps an entry wider than the whole bar on the row it starts, instead of
        // leaving an empty row above it.
        if (x > 0 && x + width > barWidth) {
            x = 0;
            y += row;
        }
        out.push_back(RECT{x, y, x + width, y + row});
        x += width;
    }
    if (height != nullptr) *height = w->menuBar.empty() ? 0 : y + row;
    return out;
}

void Dither(HDC dc, const RECT& r, COLORREF a, COLORREF b) {
    // The colour depends on the window coordinates and not on the rectangle's corner, so the
    // pattern stays put as the thumb moves and lines up on both sides of it.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) SetPixel(dc, x, y, ((x + y) & 1) ? b : a);
}

// Draws the entry sunken while the window handles the menu messages, which are sent synchronously.
// A disabled entry or an index out of range, such as the -1 of a press beside the entries, does
// nothing.
void DropMenu(HWND h, int index) {
    Wnd* w = Find(h);
    if (w == nullptr || index < 0 || index >= static_cast<int>(w->menuBar.size())) return;
    if (!w->menuBar[static_cast<size_t>(index)].enabled) return;
    w->menuPressed = index;
    RepaintFrame(h);
    // Raises the entry again on leaving the function. It finds the window anew because the message
    // handlers may have destroyed it.
    struct Release {
        HWND h;
        ~Release() {
            if (Wnd* w = Find(h)) {
                w->menuPressed = -1;
                RepaintFrame(h);
            }
        }
    } release{h};
    Send(h, WM_ENTERMENULOOP, FALSE, 0);
    // No menu handle is passed, so the window must tell the entry by its index in the low word;
    // FALSE in the high word says it is not the system menu.
    Send(h, WM_INITMENUPOPUP, 0, MAKELPARAM(index, FALSE));
    Send(h, WM_EXITMENULOOP, FALSE, 0);
}

}  // namespace

namespace mirvane::wnd {

int MenuBarHeight(const Wnd* w, int windowWidth) {
    if (w->menuBar.empty() || IsChildStyle(w)) return 0;
    FrameMetrics m = Frame(w->style, w->exStyle);
    int height = 0;
    // The width must be the one MenuBarRect spans, the window less a frame on each side; otherwise
    // entries could wrap differently here than when painted and the reserved height would not fit.
    LayoutMenuBar(w, windowWidth - 2 * m.frame, &height);
    return height;
}

RECT MenuBarRect(const Wnd* w) {
    int W = w->rect.right - w->rect.left;
    int height = MenuBarHeight(w, W);
    if (height == 0) return RECT{0, 0, 0, 0};
    FrameMetrics m = Frame(w->style, w->exStyle);
    return RECT{m.frame, m.frame + m.caption, W - m.frame, m.frame + m.caption + height};
}

void PaintMenuBar(Wnd* w, HDC dc) {
    RECT bar = MenuBarRect(w);
    if (Empty(bar)) return;
    FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
    std::vector<RECT> items = LayoutMenuBar(w, bar.right - bar.left, nullptr);
    HGDIOBJ old = SelectObject(dc, MenuFont());
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < items.size(); ++i) {
        RECT r = items[i];
        OffsetRect(&r, bar.left, bar.top);
        const MenuBarItem& item = w->menuBar[i];
        if (static_cast<int>(i) == w->menuPressed) {
            RECT e = r;
            DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT);
        }
        RECT text = r;
        // The caption of a pressed entry moves a pixel right and down along with the sunken edge.
        if (static_cast<int>(i) == w->menuPressed) OffsetRect(&text, 1, 1);
        UINT format = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
        if (!item.enabled) {
            // Embossed, as disabled entries are.
            RECT shadow = text;
            OffsetRect(&shadow, 1, 1);
            SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
            DrawTextA(dc, item.caption.c_str(), -1, &shadow, format);
            SetTextColor(dc, GetSysColor(COLOR_3DSHADOW));
        } else {
            SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
        }
        DrawTextA(dc, item.caption.c_str(), -1, &text, format);
    }
    SelectObject(dc, old);
}

void PaintScrollBars(Wnd* w, HDC dc) {
    State& s = S();
    for (int bar : {SB_VERT, SB_HORZ}) {
        if (!Shown(w, bar)) continue;
        mirvane::ScrollBarParts p = Parts(w, bar);
        const ScrollBarState& b = w->bars[bar];
        // A held part looks pressed only while the pointer is over it; sliding off raises it again
        // without ending the hold.
        bool held = s.scrollTrack.hwnd == w->handle && s.scrollTrack.bar == bar && s.scrollTrack.over;
        ScrollPart heldPart = held ? s.scrollTrack.part : ScrollPart::None;
        bool v = bar == SB_VERT;
        auto arrow = [&](RECT r, UINT kind, ScrollPart part, UINT disableBit) {
            if (Empty(r)) return;
            UINT state = kind;
            if (heldPart == part) state |= DFCS_PUSHED | DFCS_FLAT;
            if (b.disabled & disableBit) state |= DFCS_INACTIVE;
            DrawFrameControl(dc, &r, DFC_SCROLL, state);
        };
        arrow(p.lineUp, v ? DFCS_SCROLLUP : DFCS_SCROLLLEFT, ScrollPart::LineUp, ESB_DISABLE_LTUP);
        arrow(p.lineDown, v ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT, ScrollPart::LineDown, ESB_DISABLE_RTDN);
        COLORREF face = GetSysColor(COLOR_3DFACE), light = GetSysColor(COLOR_3DHILIGHT);
        COLORREF dark = GetSysColor(COLOR_3DDKSHADOW), shadow = GetSysColor(COLOR_3DSHADOW);
        auto track = [&](const RECT& r, ScrollPart part) {
            if (Empty(r)) return;
            if (heldPart == part) Dither(dc, r, dark, shadow);
            else Dither(dc, r, light, face);
        };
        track(p.pageUp, ScrollPart::PageUp);
        track(p.pageDown, ScrollPart::PageDown);
        if (!Empty(p.thumb)) {
            RECT t = p.thumb;
            FillRect(dc, &t, GetSysColorBrush(COLOR_3DFACE));
            DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
        }
    }
    // With both bars shown, the square where they would meet belongs to neither, so it is filled
    // separately.
    if (Shown(w, SB_VERT) && Shown(w, SB_HORZ)) {
        const RECT& c = w->client;
        RECT corner{c.right, c.bottom, c.right + GetSystemMetrics(SM_CXVSCROLL),
                    c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
        FillRect(dc, &corner, GetSysColorBrush(COLOR_3DFACE));
    }
}

// Starts a hold. Disabled windows, disabled bars and single disabled arrows ignore the press, and
// so does a point outside every part.
void ScrollBarPress(Wnd* w, int bar, POINT screen) {
    State& s = S();
    if (!Shown(w, bar) || !IsWindowEnabled(w->handle)) return;
    const ScrollBarState& b = w->bars[bar];
    if ((b.disabled & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH) return;
    mirvane::ScrollBarParts p = Parts(w, bar);
    POINT pt = ToWindow(w, screen);
    ScrollPart part = ScrollPart::None;
    for (ScrollPart candidate : {ScrollPart::LineUp, ScrollPart::PageUp, ScrollPart::Thumb, ScrollPart::PageDown,
                                 ScrollPart::LineDown})
        if (In(PartRect(p, candidate), pt)) part = candidate;
    if (part == ScrollPart::None) return;
    if (part == ScrollPart::LineUp && (b.disabled & ESB_DISABLE_LTUP)) return;
    if (part == ScrollPart::LineDown && (b.disabled & ESB_DISABLE_RTDN)) return;
    if (part == ScrollPart::PageUp && Empty(p.thumb)) return;  // no thumb: nothing to page
    HWND h = w->handle;
    // Any earlier hold must end before the capture is taken: ending it releases the capture, which
    // would otherwise undo the new one if the same window is involved.
    EndScrollTrack();
    SetCapture(h);
    // A change of capture notifies windows, so this one may be gone by now.
    if ((w = Find(h)) == nullptr) return;
    ScrollTrack t;
    t.hwnd = h;
    t.bar = bar;
    t.part = part;
    if (part == ScrollPart::Thumb) {
        Axis a = Measure(w, bar, false);
        t.startThumb = a.thumbStart;
        // How far into the thumb the pointer pressed. Keeping this distance through the drag stops
        // the thumb from jumping so that its edge meets the pointer.
        t.grab = (bar == SB_VERT ? pt.y - p.bar.top : pt.x - p.bar.left) - a.thumbStart;
        w->bars[bar].tracking = true;
        // The drag starts from the current position, so a press and release without movement
        // reports the position unchanged.
        w->bars[bar].trackPos = w->bars[bar].pos;
        s.scrollTrack = t;
        RepaintFrame(h);
        return;
    }
    // An id of 0 without a window lets SetTimer choose one. The hold is stored before the first
    // scroll message because that message's handler may already end it, and EndScrollTrack needs
    // the timer id to stop the repeat.
    t.timer = SetTimer(nullptr, 0, kFirstRepeat, CALLBACK_Repeat);
    s.scrollTrack = t;
    SendScroll(h, bar, Request(part), 0);
    RepaintFrame(h);
}

// Gets mouse input while a bar is held and returns true for everything it swallows; only without a
// hold does the message go on to the window.
bool ScrollTrackInput(const MSG& m) {
    State& s = S();
    ScrollTrack& t = s.scrollTrack;
    if (t.hwnd == nullptr) return false;
    Wnd* w = Find(t.hwnd);
    if (w == nullptr) {
        EndScrollTrack();
        return true;
    }
    HWND h = t.hwnd;
    int bar = t.bar;
    // Uses the message's screen point rather than its lParam, whose coordinates are client based
    // for some mouse messages and screen based for others.
    POINT pt = ToWindow(w, m.pt);
    if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
        if (t.part == ScrollPart::Thumb) {
            Axis a = Measure(w, bar, false);
            ScrollBarState& b = w->bars[bar];
            RECT r = BarRect(w, bar);
            int along = (bar == SB_VERT ? pt.y - r.top : pt.x - r.left) - t.grab;
            along = std::clamp(along, a.arrow, a.arrow + a.pixels);
            int maxPos = MaxPos(b);
            // The reverse of the mapping in Measure. With travel 126 and a highest position of 75,
            // a thumb start of 66 behind an arrow of 16 gives 50 * 75 / 126, rounded to 30.
            int pos = a.pixels <= 0 ? b.min : b.min + MulDiv(along - a.arrow, maxPos - b.min, a.pixels);
            pos = std::clamp(pos, b.min, std::max(b.min, maxPos));
            // Moves too small to reach another position send nothing. The new value is stored
            // before sending so that a handler asking for SIF_TRACKPOS already sees it.
            if (pos != b.trackPos) {
                b.trackPos = pos;
                SendScroll(h, bar, SB_THUMBTRACK, pos);
                RepaintFrame(h);
            }
        } else {
            bool over = In(PartRect(Parts(w, bar), t.part), pt);
            if (over != t.over) {
                t.over = over;
                RepaintFrame(h);
            }
        }
        return true;
    }
    if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) {
        // Sent while the drag is still on, so SIF_TRACKPOS answers with the dragged position. The
        // window has to store it with SetScrollPos or SetScrollInfo itself; otherwise the thumb
        // returns to the old place when tracking ends.
        if (t.part == ScrollPart::Thumb) SendScroll(h, bar, SB_THUMBPOSITION, w->bars[bar].trackPos);
        EndScrollTrack();
        if (Find(h) != nullptr) SendScroll(h, bar, SB_ENDSCROLL, 0);
        RepaintFrame(h);
        return true;
    }
    return true;  // other buttons do nothing while a bar is held
}

void EndScrollTrack() {
    State& s = S();
    ScrollTrack t = s.scrollTrack;
    if (t.hwnd == nullptr) return;
    // The shared state is cleared before anything else happens, so a nested call made while the
    // capture is released finds no hold and returns at once.
    s.scrollTrack = ScrollTrack{};
    if (t.timer != 0) KillTimer(nullptr, t.timer);
    if (Wnd* w = Find(t.hwnd)) {
        w->bars[t.bar].tracking = false;
        // The capture is released only if this window still has it, so one taken by another window
        // meanwhile is left alone.
        if (s.capture == t.hwnd) ReleaseCapture();
        RepaintFrame(t.hwnd);
    }
}

void MenuBarPress(Wnd* w, POINT screen) { DropMenu(w->handle, mirvane::MenuBarItemFromPoint(w->handle, screen)); }

}  // namespace mirvane::wnd

// ---------------------------------------------------------------------------
// The Win32 calls

int SetScrollInfo(HWND wnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    Wnd* w = Find(wnd);
    if (w == nullptr || info == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    ScrollBarState& b = w->bars[bar];
    if (info->fMask & SIF_RANGE) {
        b.min = info->nMin;
        b.max = info->nMax;
    }
    if (info->fMask & SIF_PAGE) b.page = info->nPage;
    if (info->fMask & SIF_POS) b.pos = info->nPos;
    Normalise(b);
    // Kept aside because showing or hiding the bar resizes the client area, and a handler for that
    // may change the values or destroy the window.
    int pos = b.pos;
    // A bar is needed while the page doesn't cover the whole range. For 0..99, page 99 still needs
    // one and page 100 does not.
    bool needed = b.max > b.min && (b.page == 0 || static_cast<long long>(b.page) <= static_cast<long long>(b.max) - b.min);
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
        if (needed) {
            b.disabled = 0;
            SetShown(wnd, BarStyle(bar), true);
        } else if (info->fMask & SIF_DISABLENOSCROLL) {
            // With SIF_DISABLENOSCROLL an unneeded bar keeps its place greyed out, so the client
            // area keeps its size.
            b.disabled = ESB_DISABLE_BOTH;
        } else {
            SetShown(wnd, BarStyle(bar), false);
        }
    }
    if ((w = Find(wnd)) != nullptr && redraw) w->ncDirty = true;
    return pos;
}

BOOL GetScrollInfo(HWND wnd, int bar, LPSCROLLINFO info) {
    Wnd* w = Find(wnd);
    if (w == nullptr || info == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
    const ScrollBarState& b = w->bars[bar];
    if (info->fMask & SIF_RANGE) {
        info->nMin = b.min;
        info->nMax = b.max;
    }
    if (info->fMask & SIF_PAGE) info->nPage = b.page;
    if (info->fMask & SIF_POS) info->nPos = b.pos;
    // Outside a drag the track position is simply the current one.
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b.tracking ? b.trackPos : b.pos;
    return TRUE;
}

int SetScrollPos(HWND wnd, int bar, int pos, BOOL redraw) {
    Wnd* w = Find(wnd);
    if (w == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    int old = w->bars[bar].pos;
    // Passing only SIF_POS keeps range and page, and the position is clamped to them.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(wnd, bar, &si, redraw);
    return old;
}

int GetScrollPos(HWND wnd, int bar) {
    Wnd* w = Find(wnd);
    if (w == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    return w->bars[bar].pos;
}

BOOL SetScrollRange(HWND wnd, int bar, int minPos, int maxPos, BOOL redraw) {
    if (Find(wnd) == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, minPos, maxPos, 0, 0, 0};
    // The page size is kept, but page and position are clamped to the new range, and the bar may
    // appear or vanish.
    SetScrollInfo(wnd, bar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND wnd, int bar, int* minPos, int* maxPos) {
    Wnd* w = Find(wnd);
    if (w == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
    if (minPos != nullptr) *minPos = w->bars[bar].min;
    if (maxPos != nullptr) *maxPos = w->bars[bar].max;
    return TRUE;
}

BOOL ShowScrollBar(HWND wnd, int bar, BOOL show) {
    if (Find(wnd) == nullptr) return FALSE;
    DWORD bits = bar == SB_BOTH ? (WS_VSCROLL | WS_HSCROLL) : bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : 0;
    if (bits == 0) return FALSE;
    SetShown(wnd, bits, show != FALSE);
    return TRUE;
}

BOOL EnableScrollBar(HWND wnd, UINT bar, UINT arrows) {
    Wnd* w = Find(wnd);
    if (w == nullptr) return FALSE;
    for (int b : {SB_HORZ, SB_VERT})
        if (bar == SB_BOTH || static_cast<int>(bar) == b) w->bars[b].disabled = arrows & ESB_DISABLE_BOTH;
    w->ncDirty = true;
    return TRUE;
}

mirvane::ScrollBarParts mirvane::GetScrollBarParts(HWND wnd, int bar) {
    ScrollBarParts p;
    Wnd* w = Find(wnd);
    if (w == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return p;
    p = Parts(w, bar);
    POINT o = WindowScreenPos(w);
    for (RECT* r : {&p.bar, &p.lineUp, &p.pageUp, &p.thumb, &p.pageDown, &p.lineDown})
        if (!Empty(*r)) OffsetRect(r, o.x, o.y);
    return p;
}

void mirvane::SetMenuBar(HWND wnd, const std::vector<MenuBarItem>& items) {
    Wnd* w = Find(wnd);
    if (w == nullptr) return;
    bool same = items.size() == w->menuBar.size() &&
                std::equal(items.begin(), items.end(), w->menuBar.begin(), [](const MenuBarItem& a, const MenuBarItem& b) {
                    return a.caption == b.caption && a.enabled == b.enabled;
                });
    // Setting the same entries again causes no repaint and leaves a pressed entry pressed.
    if (same) return;
    int before = MenuBarHeight(w, w->rect.right - w->rect.left);
    w->menuBar = items;
    w->menuPressed = -1;
    // The client area has to be worked out again only if the number of rows changed; otherwise
    // marking the frame for repainting is enough.
    if (MenuBarHeight(w, w->rect.right - w->rect.left) != before)
        SetWindowPos(wnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    else
        w->ncDirty = true;
}

bool mirvane::HasMenuBar(HWND wnd) {
    Wnd* w = Find(wnd);
    return w != nullptr && !w->menuBar.empty() && !IsChildStyle(w);
}

RECT mirvane::MenuBarItemRect(HWND wnd, int index) {
    Wnd* w = Find(wnd);
    if (w == nullptr || index < 0 || index >= static_cast<int>(w->menuBar.size())) return RECT{0, 0, 0, 0};
    RECT bar = MenuBarRect(w);
    if (Empty(bar)) return RECT{0, 0, 0, 0};
    std::vector<RECT> items = LayoutMenuBar(w, bar.right - bar.left, nullptr);
    RECT r = items[static_cast<size_t>(index)];
    POINT o = WindowScreenPos(w);
    OffsetRect(&r, o.x + bar.left, o.y + bar.top);
    return r;
}

int mirvane::MenuBarItemFromPoint(HWND wnd, POINT screen) {
    Wnd* w = Find(wnd);
    if (w == nullptr) return -1;
    for (int i = 0; i < static_cast<int>(w->menuBar.size()); ++i) {
        // Asks for the same rectangles that painting uses, so wrapped rows are hit where they are
        // drawn.
        RECT r = MenuBarItemRect(wnd, i);
        if (In(r, screen)) return i;
    }
    return -1;
}

namespace mirvane::wnd {
// Alt+letter: the entry whose accelerator it is drops down.
bool MenuBarKey(Wnd* w, char ch) {
    if (w->menuBar.empty() || IsChildStyle(w)) return false;
    for (size_t i = 0; i < w->menuBar.size(); ++i) {
        const std::string& c = w->menuBar[i].caption;
        for (size_t k = 0; k + 1 < c.size(); ++k) {
            if (c[k] != '&') continue;
            // A doubled '&' is a literal ampersand, so both are skipped. In "Save && E&xit" the
            // accelerator is therefore x.
            if (c[k + 1] == '&') {
                ++k;
                continue;
            }
            // Case is ignored. The unsigned char casts are needed because toupper is undefined for
            // negative values, which characters above 127 can have. If entries share a letter, the
            // first one wins.
            if (std::toupper(static_cast<unsigned char>(c[k + 1])) == std::toupper(static_cast<unsigned char>(ch))) {
                DropMenu(w->handle, static_cast<int>(i));
                // Returns without touching the entries again, since a handler run by DropMenu may
                // have replaced them. The key counts as used even if the entry is disabled.
                return true;
            }
            // Only the first single '&' marks an accelerator; the rest of the caption is not
            // searched.
            break;
        }
    }
    return false;
}
}  // namespace mirvane::wnd
