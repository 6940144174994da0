/*
 * Works the scroll bars of one window with simulated mouse input and checks their geometry, pixels
 * and requests. SetBar gives a bar its range, page and position; a test then clicks or drags a
 * part located by ScrollBarPartRect. The bar sends a scroll message, ScrollingProc records it and
 * sets the new position, and the test reads both back. gScrolls and gMouse lead the window
 * procedure to the fixture's vectors, and held buttons repeat by the manual clock.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/Gui.h"
#include "win/Clock.h"
#include "win/Window.h"

using namespace mirvane::test;

namespace {

// One request from a bar: the SB_ code and the track position read while the message was handled.
struct Scroll {
    WORD code;
    int pos;
};
std::vector<Scroll>* gScrolls = nullptr;
std::vector<UINT>* gMouse = nullptr;

// Scrolls as an application does: the bar only reports, the window moves
// the position.
LRESULT ScrollingProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_VSCROLL || msg == WM_HSCROLL) {
        int bar = msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
        // The structure's size must be filled in before the call. GetScrollInfo gives the track
        // position in full, whereas wParam has only 16 bits for it.
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(h, bar, &si);
        if (gScrolls != nullptr) gScrolls->push_back(Scroll{LOWORD(w), si.nTrackPos});
        int pos = si.nPos;
        switch (LOWORD(w)) {
        case SB_LINEUP: --pos; break;
        case SB_LINEDOWN: ++pos; break;
        // A page step may leave the range here, even below 0; SetScrollPos brings the position
        // back inside.
        case SB_PAGEUP: pos -= static_cast<int>(si.nPage); break;
        case SB_PAGEDOWN: pos += static_cast<int>(si.nPage); break;
        case SB_THUMBPOSITION: pos = si.nTrackPos; break;
        // SB_THUMBTRACK and SB_ENDSCROLL leave the position as it is, so a drag changes it only
        // when SB_THUMBPOSITION arrives.
        default: break;
        }
        SetScrollPos(h, bar, pos, TRUE);
        return 0;
    }
    // Client mouse messages are logged to show that a bar's tracking passes none of them on to the
    // window.
    if (gMouse != nullptr && (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP)) gMouse->push_back(msg);
    return DefWindowProcA(h, msg, w, l);
}

class WindowScrollTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ScrollingProc;
        wc.lpszClassName = "MirvaneScrollTest";
        // A class background may be a system colour index plus 1; the 1 keeps index 0 from looking
        // like a null brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
        RegisterClassA(&wc);
        gScrolls = &scrolls;
        gMouse = &mouse;
        mirvane::SetClock(&clock);
        wnd = CreateWindowExA(0, "MirvaneScrollTest", "", WS_POPUP | WS_VISIBLE, 50, 60, 120, 200, nullptr, nullptr,
                              nullptr, nullptr);
    }
    void TearDown() override {
        mirvane::ResetWindows();
        mirvane::ResetInputState();
        // These pointers lead into members of the fixture, which are destroyed after TearDown, as
        // is the clock.
        gScrolls = nullptr;
        gMouse = nullptr;
        mirvane::SetClock(nullptr);
    }
    // Sets range, page and position in one call, then pumps so that pending paints are done before
    // a test measures or reads pixels. extra adds flags such as SIF_DISABLENOSCROLL.
    void SetBar(int bar, int min, int max, UINT page, int pos, UINT extra = 0) {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | extra, min, max, page, pos, 0};
        SetScrollInfo(wnd, bar, &si, TRUE);
        Pump();
    }
    RECT Client() {
        RECT r;
        GetClientRect(wnd, &r);
        return r;
    }
    std::vector<WORD> Codes() const {
        std::vector<WORD> out;
        for (const Scroll& s : scrolls) out.push_back(s.code);
        return out;
    }
    static POINT Mid(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    mirvane::ManualClock clock{5000};
    std::vector<Scroll> scrolls;
    std::vector<UINT> mouse;
    HWND wnd = nullptr;
};

TEST_F(WindowScrollTest, BarShowsOnlyWhileThePageDoesNotCoverTheRange) {
    struct Case {
        int min, max;
        UINT page;
        bool shown;
    };
    // The bar shows while the page is smaller than max - min + 1, with page 0 acting as 1. 0..99
    // holds 100 positions, so page 99 shows it and 100 hides it; -5..5 holds 11, so 10 shows it
    // and 11 hides it. 0..0 with page 0 has nowhere to scroll.
    const Case cases[] = {
        {0, 99, 10, true}, {0, 99, 100, false}, {0, 99, 99, true}, {0, 0, 0, false},
        {0, 5, 0, true},   {10, 10, 1, false},  {-5, 5, 11, false}, {-5, 5, 10, true},
    };
    for (const Case& c : cases) {
        SetBar(SB_VERT, c.min, c.max, c.page, 0);
        bool shown = (GetWindowLongA(wnd, GWL_STYLE) & static_cast<LONG>(WS_VSCROLL)) != 0;
        EXPECT_EQ(shown, c.shown) << c.min << ".." << c.max << " page " << c.page;
        EXPECT_EQ(Client().right, c.shown ? 120 - GetSystemMetrics(SM_CXVSCROLL) : 120);
    }
}

TEST_F(WindowScrollTest, PositionIsKeptInsideRangeLessPage) {
    SetBar(SB_VERT, 0, 99, 10, 500);
    // The last position is max - page + 1 = 99 - 10 + 1 = 90, so 500 is cut to 90.
    EXPECT_EQ(GetScrollPos(wnd, SB_VERT), 90);
    // SetScrollPos returns the position before the call, 90, while -3 is stored as 0.
    EXPECT_EQ(SetScrollPos(wnd, SB_VERT, -3, TRUE), 90);
    EXPECT_EQ(GetScrollPos(wnd, SB_VERT), 0);
    SetBar(SB_VERT, 0, 99, 100, 0, SIF_DISABLENOSCROLL);
    EXPECT_TRUE(GetWindowLongA(wnd, GWL_STYLE) & static_cast<LONG>(WS_VSCROLL)) << "disabled, not removed";
    // A disabled bar takes no clicks.
    Click(Mid(ScrollBarPartRect(wnd, SB_VERT, BarPart::LineDown)));
    EXPECT_TRUE(scrolls.empty());
}

TEST_F(WindowScrollTest, ThumbIsAsLongAsThePageIsOfTheRangeAndPaintsRaised) {
    SetBar(SB_VERT, 0, 99, 25, 0);
    RECT bar = ScrollBarPartRect(wnd, SB_VERT, BarPart::LineUp);
    RECT thumb = ScrollBarPartRect(wnd, SB_VERT, BarPart::Thumb);
    RECT down = ScrollBarPartRect(wnd, SB_VERT, BarPart::LineDown);
    int track = down.top - bar.bottom;
    EXPECT_EQ(bar.bottom - bar.top, 16);
    EXPECT_EQ(thumb.top, bar.bottom) << "at the top for position 0";
    // Page 25 of 100 positions takes a quarter of the track. The last position is 99 - 25 + 1 =
    // 75, where the thumb touches the lower arrow.
    EXPECT_EQ(thumb.bottom - thumb.top, track / 4);
    SetBar(SB_VERT, 0, 99, 25, 75);
    thumb = ScrollBarPartRect(wnd, SB_VERT, BarPart::Thumb);
    EXPECT_EQ(thumb.bottom, down.top) << "at the bottom for the last position";

    RECT wr;
    GetWindowRect(wnd, &wr);
    // Part rectangles are in screen coordinates, while WindowPixel counts from the window's own
    // corner.
    auto px = [&](POINT p) { return WindowPixel(wnd, p.x - wr.left, p.y - wr.top); };
    // A raised edge: dark shadow on the outermost bottom right pixel, highlight one pixel in from
    // the top left, plain face in the middle.
    EXPECT_EQ(px(POINT{thumb.right - 1, thumb.bottom - 1}), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(px(POINT{thumb.left + 1, thumb.top + 1}), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(px(Mid(thumb)), GetSysColor(COLOR_3DFACE));
    // The track is the dither of highlight and face.
    RECT pageUp = ScrollBarPartRect(wnd, SB_VERT, BarPart::PageUp);
    POINT p = Mid(pageUp);
    // Neighbours in a row have different colours in the dither. Which of the two falls on p
    // depends on its coordinates, so either order passes.
    COLORREF a = px(p), b = px(POINT{p.x + 1, p.y});
    EXPECT_NE(a, b);
    EXPECT_TRUE((a == GetSysColor(COLOR_3DHILIGHT) && b == GetSysColor(COLOR_3DFACE)) ||
                (b == GetSysColor(COLOR_3DHILIGHT) && a == GetSysColor(COLOR_3DFACE)));
    // The up arrow is a raised button with a black glyph in the middle.
    EXPECT_EQ(px(POINT{bar.right - 1, bar.bottom - 1}), GetSysColor(COLOR_3DDKSHADOW));
}

TEST_F(WindowScrollTest, ArrowsAndTrackSendTheirRequestsThenEndScroll) {
    SetBar(SB_VERT, 0, 99, 10, 40);
    struct Case {
        BarPart part;
        WORD code;
        int after;
    };
    // The order matters, as each case starts where the last one ended: 40, 41, 40, 50, 40. The
    // page steps are 10, the page set above.
    const Case cases[] = {
        {BarPart::LineDown, SB_LINEDOWN, 41},
        {BarPart::LineUp, SB_LINEUP, 40},
        {BarPart::PageDown, SB_PAGEDOWN, 50},
        {BarPart::PageUp, SB_PAGEUP, 40},
    };
    for (const Case& c : cases) {
        scrolls.clear();
        mouse.clear();
        Click(Mid(ScrollBarPartRect(wnd, SB_VERT, c.part)));
        // The press gives the request and the release SB_ENDSCROLL, which moves nothing.
        EXPECT_EQ(Codes(), (std::vector<WORD>{c.code, SB_ENDSCROLL}));
        EXPECT_EQ(GetScrollPos(wnd, SB_VERT), c.after);
        EXPECT_TRUE(mouse.empty()) << "the bar's tracking eats the mouse";
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(WindowScrollTest, HeldArrowRepeatsAfterTheFirstDelayThenFaster) {
    SetBar(SB_VERT, 0, 99, 10, 0);
    RECT down = ScrollBarPartRect(wnd, SB_VERT, BarPart::LineDown);
    mirvane::ForgetDoubleClick();
    Press(Mid(down));
    EXPECT_EQ(scrolls.size(), 1u);
    // 19 steps of 10 ms lead to 190 ms after the press, the last step before the first repeat is
    // due.
    for (int t = 0; t < 190; t += 10) {
        clock.Advance(10);
        Pump();
    }
    EXPECT_EQ(scrolls.size(), 1u) << "no repeat before 200 ms";
    // 11 more steps reach 300 ms: the press and the repeats at 200, 250 and 300 make 4.
    for (int t = 190; t < 300; t += 10) {
        clock.Advance(10);
        Pump();
    }
    EXPECT_EQ(scrolls.size(), 4u) << "200, 250 and 300 ms";
    // Off the arrow the repeats pause.
    MoveMouse(POINT{down.left - 30, down.top});
    clock.Advance(100);
    Pump();
    clock.Advance(100);
    Pump();
    EXPECT_EQ(scrolls.size(), 4u);
    Release(POINT{down.left - 30, down.top});
    EXPECT_EQ(scrolls.back().code, SB_ENDSCROLL);
    // Four SB_LINEDOWN requests from position 0 give 4; the pause and SB_ENDSCROLL add nothing.
    EXPECT_EQ(GetScrollPos(wnd, SB_VERT), 4);
}

TEST_F(WindowScrollTest, DraggedThumbTracksThenSetsThePosition) {
    SetBar(SB_VERT, 0, 99, 10, 0);
    RECT up = ScrollBarPartRect(wnd, SB_VERT, BarPart::LineUp);
    RECT down = ScrollBarPartRect(wnd, SB_VERT, BarPart::LineDown);
    RECT thumb = ScrollBarPartRect(wnd, SB_VERT, BarPart::Thumb);
    // Pixels the thumb can travel: the track's length less its own.
    int free = (down.top - up.bottom) - (thumb.bottom - thumb.top);
    POINT from = Mid(thumb);
    Drag(from, POINT{from.x, from.y + free / 2}, 4);
    ASSERT_GE(scrolls.size(), 3u);
    std::vector<WORD> codes = Codes();
    EXPECT_EQ(codes.front(), SB_THUMBTRACK);
    EXPECT_EQ(codes[codes.size() - 2], SB_THUMBPOSITION);
    EXPECT_EQ(codes.back(), SB_ENDSCROLL);
    // The travel maps to positions 0 to 90, as 99 - 10 + 1 = 90, so half of it gives about 45. The
    // exact value depends on rounding when free is odd, so it is computed.
    int expected = MulDiv(free / 2, 90, free);
    EXPECT_EQ(scrolls[scrolls.size() - 2].pos, expected);
    EXPECT_EQ(GetScrollPos(wnd, SB_VERT), expected);
    // Compares tracked positions only: the last two entries are SB_THUMBPOSITION and SB_ENDSCROLL.
    // Adding 2 to i avoids subtracting from the unsigned size.
    for (size_t i = 1; i + 2 < scrolls.size(); ++i) EXPECT_GE(scrolls[i].pos, scrolls[i - 1].pos);
    // Past the end the thumb stops at the last position.
    thumb = ScrollBarPartRect(wnd, SB_VERT, BarPart::Thumb);
    // The thumb has moved since the first drag, so its middle is taken anew. 500 pixels is more
    // than the window's height of 200.
    from = Mid(thumb);
    Drag(from, POINT{from.x, from.y + 500}, 2);
    EXPECT_EQ(GetScrollPos(wnd, SB_VERT), 90);
}

TEST_F(WindowScrollTest, HorizontalBarSharesTheCornerWithTheVerticalOne) {
    SetBar(SB_VERT, 0, 99, 10, 0);
    SetBar(SB_HORZ, 0, 499, 100, 0);
    RECT c = Client();
    EXPECT_EQ(c.right, 120 - 16);
    EXPECT_EQ(c.bottom, 200 - 16);
    // Both bars share the part names: LineDown is the arrow that raises the position, here from 0
    // to 1.
    Click(Mid(ScrollBarPartRect(wnd, SB_HORZ, BarPart::LineDown)));
    EXPECT_EQ(GetScrollPos(wnd, SB_HORZ), 1);
    RECT wr;
    GetWindowRect(wnd, &wr);
    // The bars are 16 thick, so the corner spans x 104 to 119 and y 184 to 199, with (112, 192) in
    // its middle.
    EXPECT_EQ(WindowPixel(wnd, 120 - 8, 200 - 8), GetSysColor(COLOR_3DFACE)) << "the corner";
    // WM_NCHITTEST takes screen coordinates, hence the window's origin is added. x 112 lies in the
    // vertical bar and y 192 in the horizontal one, both clear of the corner.
    EXPECT_EQ(SendMessageA(wnd, WM_NCHITTEST, 0, MAKELPARAM(wr.left + 112, wr.top + 100)), HTVSCROLL);
    EXPECT_EQ(SendMessageA(wnd, WM_NCHITTEST, 0, MAKELPARAM(wr.left + 50, wr.top + 192)), HTHSCROLL);
}

}  // namespace
