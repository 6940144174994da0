#include "win/Gdi.h"

#include "support/TempDir.h"
#include "win/Resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace mirvane;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

// A white surface with a DC over all of it.
class GdiTest : public ::testing::Test {
protected:
    void SetUp() override {
        surface = Surface(40, 30, kWhite);
        dc = CreateSurfaceDC(&surface, POINT{0, 0}, RECT{0, 0, 40, 30});
        ASSERT_NE(dc, nullptr);
    }
    void TearDown() override { EXPECT_TRUE(DeleteDC(dc)); }

    uint32_t At(int x, int y) const { return surface.At(x, y); }
    int CountOf(uint32_t colour) const {
        int n = 0;
        for (uint32_t p : surface.Pixels) n += p == colour;
        return n;
    }
    // The bounding box of the pixels that are not white.
    RECT InkBox() const {
        RECT r{surface.Width, surface.Height, -1, -1};
        for (int y = 0; y < surface.Height; ++y)
            for (int x = 0; x < surface.Width; ++x)
                if (surface.At(x, y) != kWhite) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
    void Checkerboard() {
        for (int y = 0; y < surface.Height; ++y)
            for (int x = 0; x < surface.Width; ++x) surface.At(x, y) = ((x + y) % 3) ? 0x336699 : 0xC08040;
    }

    Surface surface;
    HDC dc = nullptr;
};

TEST_F(GdiTest, LineLeavesOutItsEndPoint) {
    MoveToEx(dc, 2, 5, nullptr);
    LineTo(dc, 10, 5);
    for (int x = 2; x < 10; ++x) EXPECT_EQ(At(x, 5), kBlack) << x;
    EXPECT_EQ(At(10, 5), kWhite);
    EXPECT_EQ(At(1, 5), kWhite);
    EXPECT_EQ(CountOf(kBlack), 8);
    POINT pos;
    GetCurrentPositionEx(dc, &pos);
    EXPECT_EQ(pos.x, 10);
    // A diagonal covers one pixel per step.
    MoveToEx(dc, 0, 10, nullptr);
    LineTo(dc, 6, 16);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(At(i, 10 + i), kBlack);
    EXPECT_EQ(At(6, 16), kWhite);
}

TEST_F(GdiTest, ExclusiveOrLineDrawnTwiceRestores) {
    Checkerboard();
    Surface before = surface;
    HPEN pen = CreatePen(PS_SOLID, 4, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(dc, pen);
    EXPECT_EQ(SetROP2(dc, R2_XORPEN), R2_COPYPEN);
    MoveToEx(dc, 5, 12, nullptr);
    LineTo(dc, 30, 12);
    EXPECT_NE(surface, before);
    // Four rows thick, each pixel inverted once.
    EXPECT_EQ(At(10, 10), before.At(10, 10) ^ kWhite);
    EXPECT_EQ(At(10, 13), before.At(10, 13) ^ kWhite);
    EXPECT_EQ(At(10, 14), before.At(10, 14));
    MoveToEx(dc, 5, 12, nullptr);
    LineTo(dc, 30, 12);
    EXPECT_EQ(surface, before);
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(pen));
}

TEST_F(GdiTest, NotModeInvertsWhatIsUnderThePen) {
    Checkerboard();
    Surface before = surface;
    SetROP2(dc, R2_NOT);
    MoveToEx(dc, 0, 3, nullptr);
    LineTo(dc, 5, 3);
    EXPECT_EQ(At(2, 3), before.At(2, 3) ^ kWhite);
}

TEST_F(GdiTest, DottedPenLeavesGaps) {
    HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    SelectObject(dc, pen);
    SetBkMode(dc, TRANSPARENT);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 12, 0);
    EXPECT_EQ(At(0, 0), kBlack);
    EXPECT_EQ(At(3, 0), kWhite);
    EXPECT_EQ(At(6, 0), kBlack);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST_F(GdiTest, RectangleFramesWithPenAndFillsWithBrush) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(dc, red);
    Rectangle(dc, 2, 3, 8, 9);
    EXPECT_EQ(At(2, 3), kBlack);
    EXPECT_EQ(At(7, 8), kBlack);
    EXPECT_EQ(At(8, 8), kWhite);  // right and bottom are outside
    EXPECT_EQ(At(7, 9), kWhite);
    EXPECT_EQ(At(3, 4), 0xFF0000u);
    EXPECT_EQ(At(6, 7), 0xFF0000u);
    EXPECT_EQ(CountOf(0xFF0000), 4 * 4);
    // Without a pen the filled area is one pixel smaller.
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 20, 20, 24, 24);
    EXPECT_EQ(At(22, 22), 0xFF0000u);
    EXPECT_EQ(At(23, 23), kWhite);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

TEST_F(GdiTest, FillRectAndFrameRect) {
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT r{1, 1, 5, 4};
    FillRect(dc, &r, blue);
    EXPECT_EQ(CountOf(0x0000FF), 12);
    EXPECT_EQ(At(4, 3), 0x0000FFu);
    EXPECT_EQ(At(5, 3), kWhite);
    RECT f{10, 10, 15, 14};
    FrameRect(dc, &f, blue);
    EXPECT_EQ(At(10, 10), 0x0000FFu);
    EXPECT_EQ(At(14, 13), 0x0000FFu);
    EXPECT_EQ(At(12, 12), kWhite);
    EXPECT_EQ(CountOf(0x0000FF), 12 + 14);
    DeleteObject(blue);
}

TEST_F(GdiTest, FocusRectIsDottedAndDrawnTwiceRestores) {
    Checkerboard();
    Surface before = surface;
    RECT r{3, 3, 20, 12};
    DrawFocusRect(dc, &r);
    int changed = 0;
    for (size_t i = 0; i < surface.Pixels.size(); ++i) changed += surface.Pixels[i] != before.Pixels[i];
    EXPECT_GT(changed, 10);
    EXPECT_LT(changed, 2 * (17 + 9));
    EXPECT_EQ(surface.At(10, 7), before.At(10, 7));  // the inside is untouched
    DrawFocusRect(dc, &r);
    EXPECT_EQ(surface, before);
}

TEST(GdiSurfaceDc, OriginAndClipPlaceAChildWindow) {
    // A child at 10,5 whose visible part is cut by its parent at x = 16.
    Surface s(30, 20, kWhite);
    HDC dc = CreateSurfaceDC(&s, POINT{10, 5}, RECT{10, 5, 16, 20});
    HBRUSH b = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RECT all{0, 0, 100, 100};
    FillRect(dc, &all, b);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            bool inside = x >= 10 && x < 16 && y >= 5;
            EXPECT_EQ(s.At(x, y), inside ? kBlack : kWhite) << x << "," << y;
        }
    EXPECT_EQ(SetPixel(dc, 0, 0, RGB(255, 0, 0)), RGB(255, 0, 0));
    EXPECT_EQ(s.At(10, 5), 0xFF0000u);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 7, 0), CLR_INVALID);  // clipped away
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 6);
    EXPECT_EQ(box.bottom, 15);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
}

TEST_F(GdiTest, ExcludedRectangleStaysUnpainted) {
    EXPECT_EQ(ExcludeClipRect(dc, 5, 5, 10, 10), COMPLEXREGION);
    RECT all{0, 0, 40, 30};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(At(7, 7), kWhite);
    EXPECT_EQ(At(4, 7), kBlack);
    EXPECT_EQ(At(10, 10), kBlack);
    EXPECT_EQ(CountOf(kWhite), 25);
    // SaveDC and RestoreDC bring the clip back.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, 0, 0, 2, 2);
    RestoreDC(dc, saved);
    RECT box;
    GetClipBox(dc, &box);
    EXPECT_EQ(box.right, 40);
}

TEST_F(GdiTest, RaisedEdgeUsesTheThreeDimensionalColours) {
    RECT r{0, 0, 10, 10};
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    EXPECT_EQ(At(0, 0), ColorRefToPixel(GetSysColor(COLOR_3DLIGHT)));
    EXPECT_EQ(At(9, 9), ColorRefToPixel(GetSysColor(COLOR_3DDKSHADOW)));
    EXPECT_EQ(At(9, 0), ColorRefToPixel(GetSysColor(COLOR_3DDKSHADOW)));  // the corner is the shadow's
    EXPECT_EQ(At(1, 1), ColorRefToPixel(GetSysColor(COLOR_BTNHIGHLIGHT)));
    EXPECT_EQ(At(8, 8), ColorRefToPixel(GetSysColor(COLOR_BTNSHADOW)));
    EXPECT_EQ(At(5, 5), kWhite);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.bottom, 8);
}

TEST_F(GdiTest, FrameControlAdjustsToItsInside) {
    RECT r{0, 0, 16, 14};
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 14);
    EXPECT_EQ(r.bottom, 12);
    EXPECT_EQ(At(7, 7), ColorRefToPixel(GetSysColor(COLOR_BTNFACE)));
    RECT p{20, 0, 36, 14};
    DrawFrameControl(dc, &p, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
    EXPECT_EQ(At(20, 0), ColorRefToPixel(GetSysColor(COLOR_WINDOWFRAME)));
    EXPECT_EQ(At(21, 1), ColorRefToPixel(GetSysColor(COLOR_BTNSHADOW)));
}

TEST_F(GdiTest, BlitsCombineSourceAndDestination) {
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 4, 4);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all{0, 0, 4, 4};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(mem, &all, green);
    BitBlt(dc, 2, 2, 4, 4, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(At(2, 2), 0x00FF00u);
    EXPECT_EQ(At(5, 5), 0x00FF00u);
    EXPECT_EQ(At(6, 6), kWhite);
    BitBlt(dc, 2, 2, 4, 4, mem, 0, 0, SRCINVERT);
    EXPECT_EQ(At(3, 3), 0u);
    PatBlt(dc, 0, 0, 2, 2, DSTINVERT);
    EXPECT_EQ(At(0, 0), kBlack);
    // Stretching doubles each pixel.
    SetPixel(mem, 0, 0, RGB(255, 0, 0));
    StretchBlt(dc, 20, 20, 8, 8, mem, 0, 0, 4, 4, SRCCOPY);
    EXPECT_EQ(At(21, 21), 0xFF0000u);
    EXPECT_EQ(At(22, 22), 0x00FF00u);
    // A bitmap still selected is freed when its DC lets it go.
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_NE(SurfaceOfDC(mem), nullptr);
    SelectObject(mem, old);
    EXPECT_EQ(SurfaceOfBitmap(bmp), nullptr);
    DeleteDC(mem);
    DeleteObject(green);
}

TEST(GdiColours, SystemColoursAndRgb) {
    EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
    EXPECT_EQ(GetRValue(0x030201), 1);
    EXPECT_EQ(GetBValue(0x030201), 3);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 0, 128));
    EXPECT_EQ(GetSysColor(-1), 0u);
    SetSysColor(COLOR_BTNFACE, RGB(1, 2, 3));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(1, 2, 3));
    ResetSysColors();
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
}

TEST(GdiRects, Helpers) {
    RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, out;
    EXPECT_TRUE(IntersectRect(&out, &a, &b));
    EXPECT_EQ(out.left, 5);
    EXPECT_EQ(out.right, 10);
    RECT c{10, 0, 12, 5};
    EXPECT_FALSE(IntersectRect(&out, &a, &c));
    EXPECT_TRUE(IsRectEmpty(&out));
    EXPECT_TRUE(PtInRect(&a, POINT{0, 9}));
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
    InflateRect(&a, -2, -1);
    EXPECT_EQ(a.left, 2);
    EXPECT_EQ(a.bottom, 9);
    OffsetRect(&a, 3, 4);
    EXPECT_EQ(a.right, 11);
    EXPECT_EQ(a.top, 5);
}

// ---------------------------------------------------------------------------
// Text

class GdiTextTest : public GdiTest {
protected:
    void SetUp() override {
        surface = Surface(160, 60, kWhite);
        dc = CreateSurfaceDC(&surface, POINT{0, 0}, RECT{0, 0, 160, 60});
        LOGFONTA lf{};
        lf.lfHeight = -11;
        lf.lfWeight = FW_NORMAL;
        std::strcpy(lf.lfFaceName, "MS Sans Serif");
        font = CreateFontIndirectA(&lf);
        lf.lfWeight = FW_BOLD;
        bold = CreateFontIndirectA(&lf);
        SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
    }
    void TearDown() override {
        GdiTest::TearDown();
        DeleteObject(font);
        DeleteObject(bold);
    }
    int Width(const char* s) {
        SIZE sz{0, 0};
        GetTextExtentPoint32A(dc, s, static_cast<int>(std::strlen(s)), &sz);
        return sz.cx;
    }
    HFONT font = nullptr, bold = nullptr;
};

TEST_F(GdiTextTest, MetricsAreFixed) {
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(tm.tmHeight, 12);
    EXPECT_EQ(tm.tmAscent, 10);
    EXPECT_EQ(tm.tmDescent, 2);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // The same on every machine: the font is compiled in.
    EXPECT_EQ(Width("Hello"), 23);
    EXPECT_EQ(Width(""), 0);
    int regular = Width("TClassBrowser");
    SelectObject(dc, bold);
    EXPECT_GT(Width("TClassBrowser"), regular);
    // Bigger fonts measure bigger.
    LOGFONTA lf{};
    lf.lfHeight = -16;
    HFONT big = CreateFontIndirectA(&lf);
    SelectObject(dc, big);
    EXPECT_GT(Width("Hello"), 23);
    SelectObject(dc, font);
    DeleteObject(big);
}

TEST_F(GdiTextTest, FixedPitchFacesByNamePitchOrFamily) {
    struct Case {
        const char* face;
        BYTE pitchAndFamily;
        LONG weight;
        bool fixed;
    };
    const Case cases[] = {
        {"Courier New", DEFAULT_PITCH, FW_NORMAL, true},
        {"courier new", DEFAULT_PITCH, FW_NORMAL, true},
        {"Courier New", DEFAULT_PITCH, FW_BOLD, true},
        {"Courier", DEFAULT_PITCH, FW_NORMAL, true},
        {"Fixedsys", DEFAULT_PITCH, FW_NORMAL, true},
        {"", FIXED_PITCH, FW_NORMAL, true},
        {"Unknown Face", FF_MODERN, FW_NORMAL, true},
        {"MS Sans Serif", DEFAULT_PITCH, FW_NORMAL, false},
        {"MS Sans Serif", DEFAULT_PITCH, FW_BOLD, false},
        {"Arial", VARIABLE_PITCH | FF_SWISS, FW_NORMAL, false},
        {"", DEFAULT_PITCH, FW_NORMAL, false},
        {"Courier New Extra", DEFAULT_PITCH, FW_NORMAL, false},
    };
    for (const Case& c : cases) {
        LOGFONTA lf{};
        lf.lfHeight = -13;
        lf.lfWeight = c.weight;
        lf.lfPitchAndFamily = c.pitchAndFamily;
        std::strcpy(lf.lfFaceName, c.face);
        HFONT f = CreateFontIndirectA(&lf);
        SelectObject(dc, f);
        TEXTMETRICA tm;
        ASSERT_TRUE(GetTextMetricsA(dc, &tm));
        // The low bit set means variable pitch.
        EXPECT_EQ((tm.tmPitchAndFamily & 1) == 0, c.fixed) << c.face;
        EXPECT_EQ(Width("iiii") == Width("WWWW"), c.fixed) << c.face;
        if (c.fixed) {
            EXPECT_EQ(Width("Wi x"), 4 * tm.tmAveCharWidth) << c.face;
        }
        EXPECT_EQ(tm.tmWeight, c.weight) << c.face;
        SelectObject(dc, font);
        DeleteObject(f);
    }
}

TEST_F(GdiTextTest, TextOutDrawsInTheCellAtThePoint) {
    SetTextColor(dc, RGB(255, 0, 0));
    TextOutA(dc, 20, 10, "Hello", 5);
    RECT ink = InkBox();
    EXPECT_GE(ink.left, 20);
    EXPECT_LE(ink.right, 20 + 23);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 10 + 12);
    EXPECT_GT(ink.right - ink.left, 15);
    EXPECT_GT(CountOf(0xFF0000), 20);
    EXPECT_EQ(CountOf(0xFF0000) + CountOf(kWhite), 160 * 60);
}

TEST_F(GdiTextTest, OpaqueTextFillsItsCell) {
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(0, 0, 255));
    TextOutA(dc, 0, 0, "ab", 2);
    RECT ink = InkBox();
    EXPECT_EQ(ink.left, 0);
    EXPECT_EQ(ink.top, 0);
    EXPECT_EQ(ink.right, Width("ab"));
    EXPECT_EQ(ink.bottom, 12);
}

TEST_F(GdiTextTest, RotatedTextRunsUpward) {
    LOGFONTA lf{};
    GetObjectA(font, sizeof lf, &lf);
    lf.lfEscapement = 900;
    HFONT up = CreateFontIndirectA(&lf);
    SelectObject(dc, up);
    TextOutA(dc, 30, 50, "Caption", 7);
    RECT ink = InkBox();
    SelectObject(dc, font);
    DeleteObject(up);
    int len = Width("Caption");
    EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left);
    EXPECT_LE(ink.bottom, 50);
    EXPECT_GE(ink.top, 50 - len);
    EXPECT_GE(ink.left, 30);
    EXPECT_LE(ink.right, 30 + 12);
}

TEST_F(GdiTextTest, UnderlineAddsALineUnderTheText) {
    LOGFONTA lf{};
    GetObjectA(font, sizeof lf, &lf);
    lf.lfUnderline = TRUE;
    HFONT under = CreateFontIndirectA(&lf);
    SelectObject(dc, under);
    TextOutA(dc, 0, 0, "ab", 2);
    for (int x = 0; x < Width("ab"); ++x) EXPECT_EQ(At(x, 11), kBlack) << x;
    SelectObject(dc, font);
    DeleteObject(under);
}

struct DrawTextCase {
    const char* text;
    UINT format;
    bool tabFirst;  // the width is one tab stop plus the width of `same`
    int height;  // lines
    const char* same;
};

TEST_F(GdiTextTest, DrawTextMeasures) {
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    const int tab = 8 * tm.tmAveCharWidth;
    const DrawTextCase cases[] = {
        {"Hello", DT_SINGLELINE, false, 1, "Hello"},
        {"&File", DT_SINGLELINE, false, 1, "File"},
        {"&File", DT_SINGLELINE | DT_NOPREFIX, false, 1, "&File"},
        {"a&&b", DT_SINGLELINE, false, 1, "a&b"},
        {"one\r\ntwo\nthree\rfour", 0, false, 4, "three"},
        {"line\r\n", 0, false, 1, "line"},
        {"a\tb", DT_SINGLELINE | DT_EXPANDTABS, true, 1, "b"},
        {"ab\tb", DT_SINGLELINE | DT_EXPANDTABS, true, 1, "b"},
    };
    for (const DrawTextCase& c : cases) {
        RECT r{0, 0, 150, 0};
        int h = DrawTextA(dc, c.text, -1, &r, c.format | DT_CALCRECT);
        int want = (c.tabFirst ? tab : 0) + Width(c.same);
        EXPECT_EQ(r.right, want) << c.text;
        EXPECT_EQ(h, c.height * tm.tmHeight) << c.text;
        EXPECT_EQ(r.bottom, c.height * tm.tmHeight) << c.text;
    }
    EXPECT_EQ(CountOf(kWhite), 160 * 60);  // measuring draws nothing
}

TEST_F(GdiTextTest, DrawTextWrapsAtSpaces) {
    int word = Width("alpha");
    RECT r{0, 0, word + Width(" ") + word - 1, 0};
    int h = DrawTextA(dc, "alpha alpha alpha", -1, &r, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(h, 3 * 12);
    EXPECT_EQ(r.right, word);
    RECT wide{0, 0, 1000, 0};
    EXPECT_EQ(DrawTextA(dc, "alpha alpha alpha", -1, &wide, DT_WORDBREAK | DT_CALCRECT), 12);
}

TEST_F(GdiTextTest, DrawTextAlignsAndCentresVertically) {
    struct Case {
        UINT format;
        int left;
    };
    int w = Width("Hi");
    for (Case c : {Case{DT_LEFT, 10}, Case{DT_CENTER, 10 + (100 - w) / 2}, Case{DT_RIGHT, 110 - w}}) {
        std::fill(surface.Pixels.begin(), surface.Pixels.end(), kWhite);
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, RGB(0, 255, 0));
        RECT r{10, 0, 110, 40};
        int answer = DrawTextA(dc, "Hi", -1, &r, c.format | DT_SINGLELINE | DT_VCENTER);
        RECT ink = InkBox();
        EXPECT_EQ(ink.left, c.left) << c.format;
        EXPECT_EQ(ink.right, c.left + w) << c.format;
        EXPECT_EQ(ink.top, (40 - 12) / 2);
        EXPECT_EQ(answer, (40 - 12) / 2 + 12);
    }
}

TEST_F(GdiTextTest, EndEllipsisFitsTheRectangle) {
    RECT r{0, 0, 60, 20};
    DrawTextA(dc, "A long caption that is cut", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_LE(r.right, 60);
    EXPECT_GT(r.right, Width("..."));
    RECT draw{0, 0, 60, 20};
    DrawTextA(dc, "A long caption that is cut", -1, &draw, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_LE(InkBox().right, 60);
    // Text that fits is left alone.
    RECT fits{0, 0, 100, 20};
    DrawTextA(dc, "Short", -1, &fits, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_EQ(fits.right, Width("Short"));
}

TEST_F(GdiTextTest, DrawTextClipsToItsRectangle) {
    RECT r{0, 0, 20, 20};
    DrawTextA(dc, "Wide text here", -1, &r, DT_SINGLELINE);
    EXPECT_LE(InkBox().right, 20);
    std::fill(surface.Pixels.begin(), surface.Pixels.end(), kWhite);
    DrawTextA(dc, "Wide text here", -1, &r, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(InkBox().right, 20);
}

// ---------------------------------------------------------------------------
// Pictures

Surface Pattern(int w, int h) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.At(x, y) = static_cast<uint32_t>((x * 37 + y * 101) * 2654435761u) & 0xFFFFFF;
    return s;
}

TEST(GdiPictures, PngWrittenAndReadBackIsEqual) {
    test::TempDir dir;
    Surface s = Pattern(23, 17);
    std::string path = dir.file("picture.png");
    ASSERT_TRUE(SavePng(s, path));
    Surface back;
    ASSERT_TRUE(LoadPng(path, back));
    EXPECT_EQ(back, s);
    std::string bytes = test::ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

TEST(GdiPictures, DamagedPngIsRefused) {
    test::TempDir dir;
    std::string path = dir.file("picture.png");
    ASSERT_TRUE(SavePng(Pattern(8, 8), path));
    std::string bytes = test::ReadFileBytes(path);
    Surface out;
    for (size_t cut : {size_t{8}, size_t{30}, bytes.size() - 20}) {
        std::string damaged = bytes.substr(0, cut);
        EXPECT_FALSE(DecodePng(reinterpret_cast<const unsigned char*>(damaged.data()), damaged.size(), out)) << cut;
    }
    EXPECT_FALSE(LoadPng(dir.file("missing.png"), out));
    EXPECT_FALSE(SavePng(Surface(), dir.file("empty.png")));
}

TEST(GdiPictures, BmpRoundTripAndPalettedBmp) {
    Surface s = Pattern(5, 3);  // rows padded to four bytes
    std::vector<unsigned char> bmp = EncodeBmp(s);
    Surface back;
    ASSERT_TRUE(DecodeBmp(bmp.data(), bmp.size(), back));
    EXPECT_EQ(back, s);
    // A 4-bit bitmap 2 x 2, bottom-up, palette black, white, olive.
    std::vector<unsigned char> p4 = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 14 + 40 + 12, 0, 0, 0,
                                     40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 4, 0,
                                     0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     3, 0, 0, 0, 0, 0, 0, 0,
                                     0, 0, 0, 0, 255, 255, 255, 0, 0, 128, 128, 0,
                                     0x12, 0, 0, 0,   // bottom row: white, olive
                                     0x20, 0, 0, 0};  // top row: olive, black
    ASSERT_TRUE(DecodeBmp(p4.data(), p4.size(), back));
    EXPECT_EQ(back.Width, 2);
    EXPECT_EQ(back.At(0, 0), 0x808000u);
    EXPECT_EQ(back.At(1, 0), 0u);
    EXPECT_EQ(back.At(0, 1), 0xFFFFFFu);
    EXPECT_EQ(back.At(1, 1), 0x808000u);
    // Truncated bits and absurd sizes are refused.
    std::vector<unsigned char> cut(p4.begin(), p4.end() - 3);
    EXPECT_FALSE(DecodeBmp(cut.data(), cut.size(), back));
    std::vector<unsigned char> huge = p4;
    huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;
    EXPECT_FALSE(DecodeBmp(huge.data(), huge.size(), back));
}

TEST(GdiPictures, IconWithAndMask) {
    // One 2 x 2 24-bit image; the AND mask makes the top-left pixel clear.
    std::vector<unsigned char> ico = {0, 0, 1, 0, 1, 0,
                                      2, 2, 0, 0, 1, 0, 24, 0, 64, 0, 0, 0, 22, 0, 0, 0,
                                      40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 24, 0,
                                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      255, 0, 0, 0, 255, 0, 0, 0,   // bottom row: blue, green
                                      0, 0, 255, 255, 255, 255, 0, 0,  // top row: red, white
                                      0, 0, 0, 0,                  // mask bottom row
                                      0x80, 0, 0, 0};              // mask top row
    IconImage image;
    ASSERT_TRUE(DecodeIcon(ico.data(), ico.size(), 0, image));
    EXPECT_EQ(image.Colour.Width, 2);
    EXPECT_EQ(image.Colour.At(0, 0), 0xFF0000u);
    EXPECT_EQ(image.Colour.At(0, 1), 0x0000FFu);
    EXPECT_TRUE(image.Mask[0]);
    EXPECT_FALSE(image.Mask[1]);
    EXPECT_FALSE(image.Mask[2]);
    ico[14] = 0xFF;  // the image size runs past the file
    EXPECT_FALSE(DecodeIcon(ico.data(), ico.size(), 0, image));
}

TEST(GdiWideText, Windows1252HighRangeIsNotLatin1) {
    const char16_t expected[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(Cp1252ToUtf16(static_cast<unsigned char>(0x80 + i)), expected[i]) << i;
        EXPECT_EQ(static_cast<unsigned char>(Utf16ToCp1252(expected[i])), 0x80 + i) << i;
    }
    EXPECT_EQ(Cp1252ToUtf16(static_cast<unsigned char>(0xE9)), u'\u00E9');
    EXPECT_EQ(Utf16ToCp1252(u'\u4E2D'), '?');
}

}  // namespace
