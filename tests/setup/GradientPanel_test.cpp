#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <tuple>

#include "setup/GradientPanel.h"
#include "support/Gui.h"
#include "vcl/Forms.h"
#include "win/Window.h"

namespace {

constexpr TColor Sentinel = 0x00FF00FF;

// A bitmap filled with a colour no band has, so unpainted pixels show.
std::unique_ptr<TBitmap> Blank(int w, int h) {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetSize(w, h);
    bmp->Canvas()->Brush()->SetColor(Sentinel);
    bmp->Canvas()->FillRect(TRect(0, 0, w, h));
    return bmp;
}

// The reference rounding, written apart from the unit's: halves away from 0.
int64_t RoundDiv(__int128 num, __int128 den) {
    bool neg = (num < 0) != (den < 0);
    __int128 a = num < 0 ? -num : num, d = den < 0 ? -den : den;
    __int128 q = (2 * a + d) / (2 * d);
    return static_cast<int64_t>(neg ? -q : q);
}

// The colour of pixel line p of an area with the given extent, found by
// walking the band edges as the plain loop over every band would paint.
TColor ExpectedAt(int64_t p, int64_t extent, uint64_t n, TColor from, TColor to) {
    // Binary search for the last band whose top edge is at or above p.
    uint64_t lo = 0, hi = n - 1;
    while (lo < hi) {
        uint64_t mid = lo + (hi - lo + 1) / 2;
        if (RoundDiv(static_cast<__int128>(mid) * extent, n) <= p) lo = mid;
        else hi = mid - 1;
    }
    auto ch = [&](int shift) {
        int64_t b = (from >> shift) & 0xFF, e = (to >> shift) & 0xFF;
        int64_t v = n < 2 ? b : b + RoundDiv(static_cast<__int128>(lo) * (e - b), n - 1);
        return (v & 0xFF) << shift;
    };
    return static_cast<TColor>(ch(0) | ch(8) | ch(16));
}

TEST(FillGradientTest, HundredTwentyEightBandsOnFiftyOneRowsFollowTheBandEdges) {
    auto bmp = Blank(20, 51);
    const TColor from = 0x804000, to = 0x000000;
    FillGradient(bmp->Canvas(), TRect(0, 0, 20, 51), from, to, 128, gfmUpToDown);
    for (int y = 0; y < 50; ++y) {
        EXPECT_EQ(bmp->Canvas()->Pixels(0, y), ExpectedAt(y, 50, 128, from, to)) << "row " << y;
        EXPECT_EQ(bmp->Canvas()->Pixels(18, y), ExpectedAt(y, 50, 128, from, to)) << "row " << y;
        EXPECT_EQ(bmp->Canvas()->Pixels(19, y), Sentinel) << "right column, row " << y;
    }
    for (int x = 0; x < 20; ++x) EXPECT_EQ(bmp->Canvas()->Pixels(x, 50), Sentinel) << "bottom row";
    // Bands 0 and 127 are empty here (both edges round to the same row):
    // row 0 shows band 1 and row 49 band 126.
    EXPECT_EQ(bmp->Canvas()->Pixels(0, 0), 0x7F3F00);
    EXPECT_EQ(bmp->Canvas()->Pixels(0, 49), 0x010100);
}

// Three bands over 0..25: the middle one is 12.5 away from either end and
// rounds away from zero, upward on the way up and downward on the way down.
TEST(FillGradientTest, HalfwayChannelsRoundAwayFromZero) {
    struct Case {
        TColor from, to, middle;
    };
    for (Case c : {Case{0x000000, 0x000019, 0x00000D}, Case{0x000019, 0x000000, 0x00000C},
                   Case{0x190000, 0x000000, 0x0C0000}}) {
        auto bmp = Blank(5, 4);
        FillGradient(bmp->Canvas(), TRect(0, 0, 5, 4), c.from, c.to, 3, gfmUpToDown);
        EXPECT_EQ(bmp->Canvas()->Pixels(0, 0), c.from);
        EXPECT_EQ(bmp->Canvas()->Pixels(0, 1), c.middle);
        EXPECT_EQ(bmp->Canvas()->Pixels(0, 2), c.to);
        EXPECT_EQ(bmp->Canvas()->Pixels(0, 3), Sentinel);
    }
}

TEST(FillGradientTest, LeftToRightLeavesTheRightColumnAndBottomRow) {
    auto bmp = Blank(11, 6);
    FillGradient(bmp->Canvas(), TRect(0, 0, 11, 6), 0x0000FF, 0xFF0000, 2, gfmLeftToRight);
    // Extent 10, two bands: columns 0-4 and 5-9.
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(bmp->Canvas()->Pixels(x, 2), x < 5 ? 0x0000FF : 0xFF0000) << "column " << x;
    EXPECT_EQ(bmp->Canvas()->Pixels(10, 2), Sentinel);
    EXPECT_EQ(bmp->Canvas()->Pixels(3, 5), Sentinel);
}

TEST(FillGradientTest, OneBandIsTheBeginColourAndNoBandsPaintNothing) {
    auto one = Blank(8, 8);
    FillGradient(one->Canvas(), TRect(0, 0, 8, 8), clRed, clBlue, 1, gfmUpToDown);
    EXPECT_EQ(one->Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(one->Canvas()->Pixels(6, 6), clRed);
    EXPECT_EQ(one->Canvas()->Pixels(7, 3), Sentinel);
    EXPECT_EQ(one->Canvas()->Pixels(3, 7), Sentinel);

    auto none = Blank(8, 8);
    FillGradient(none->Canvas(), TRect(0, 0, 8, 8), clRed, clBlue, 0, gfmUpToDown);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(none->Canvas()->Pixels(x, y), Sentinel);
}

TEST(FillGradientTest, ZeroSizeAndInvertedAreasPaintNothing) {
    for (TRect r : {TRect(2, 2, 2, 7), TRect(2, 2, 7, 2), TRect(6, 6, 2, 2), TRect(2, 2, 7, 3)}) {
        auto bmp = Blank(8, 8);
        FillGradient(bmp->Canvas(), r, clRed, clBlue, 0xFFFFFFFFu, gfmUpToDown);
        FillGradient(bmp->Canvas(), r, clRed, clBlue, 16, gfmLeftToRight);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) ASSERT_EQ(bmp->Canvas()->Pixels(x, y), Sentinel);
    }
}

// Counts of 2^31 and more would overflow the 32-bit MulDiv; huge counts
// must not walk billions of empty bands. Each line still shows its own
// band's colour, unclamped.
TEST(FillGradientTest, HugeCountsPaintEveryLineWithItsBandsColour) {
    const TColor from = 0x10C0F0, to = 0xF02005;
    for (uint32_t n : {200u, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFFu}) {
        for (TGradientFillMode mode : {gfmUpToDown, gfmLeftToRight}) {
            auto bmp = Blank(64, 97);
            FillGradient(bmp->Canvas(), TRect(0, 0, 64, 97), from, to, n, mode);
            int64_t extent = mode == gfmUpToDown ? 96 : 63;
            for (int64_t p = 0; p < extent; ++p) {
                TColor got = mode == gfmUpToDown ? bmp->Canvas()->Pixels(5, static_cast<int>(p))
                                                 : bmp->Canvas()->Pixels(static_cast<int>(p), 5);
                ASSERT_EQ(got, ExpectedAt(p, extent, n, from, to)) << "count " << n << " line " << p;
            }
            ASSERT_EQ(bmp->Canvas()->Pixels(mode == gfmUpToDown ? 5 : 63, mode == gfmUpToDown ? 96 : 5),
                      Sentinel);
        }
    }
}

TEST(MulDiv64Test, AgreesWithTheThirtyTwoBitMulDiv) {
    for (auto [a, b, c] : {std::tuple{25, 1, 2}, std::tuple{-25, 1, 2}, std::tuple{7, 50, 128},
                           std::tuple{5, 5, -2}, std::tuple{-3, 3, 2}, std::tuple{INT_MAX, 2, 3}})
        EXPECT_EQ(mirvane::MulDiv64(a, b, c), MulDiv(a, b, c)) << a << " " << b << " " << c;
}

class CountingPanel : public TGradientPanel {
public:
    using TGradientPanel::TGradientPanel;
    int Paints = 0;

protected:
    void Paint() override {
        ++Paints;
        TGradientPanel::Paint();
    }
};

class GradientPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = mirvane::Make<TForm>(Application);
        form->SetBorderStyle(bsNone);
        form->SetBounds(50, 50, 300, 200);
        form->SetColor(clLime);
    }
    void TearDown() override { mirvane::ResetApplication(); }
    TForm* form = nullptr;
};

TEST_F(GradientPanelTest, StartsWithBlueToBlackInOneHundredTwentyEightBands) {
    auto* panel = new TGradientPanel(form);
    EXPECT_EQ(panel->NumColors(), 128u);
    EXPECT_EQ(panel->BeginColor(), 0xFF0000);
    EXPECT_EQ(panel->EndColor(), clBlack);
    EXPECT_EQ(panel->PaintMode(), gfmUpToDown);
}

TEST_F(GradientPanelTest, ARaisedBevelEndsInTheEndColourAndTheFaceIsTheGradient) {
    auto* panel = new TGradientPanel(form);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 100, 60);
    panel->SetBevelOuter(bvRaised);
    panel->SetBevelInner(bvLowered);
    panel->SetBevelWidth(2);
    panel->SetBorderWidth(1);
    panel->SetColor(clYellow);
    panel->SetCaption("never drawn");
    panel->SetBeginColor(clRed);
    panel->SetEndColor(clBlack);
    panel->SetNumColors(1);
    form->Show();
    using mirvane::test::PixelAt;
    EXPECT_EQ(PixelAt(panel, 50, 0), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(PixelAt(panel, 0, 30), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(PixelAt(panel, 50, 59), ColorToRGB(clBlack));  // not the button shadow
    EXPECT_EQ(PixelAt(panel, 99, 30), ColorToRGB(clBlack));
    EXPECT_EQ(PixelAt(panel, 50, 2), ColorToRGB(clYellow));   // border
    EXPECT_EQ(PixelAt(panel, 50, 3), ColorToRGB(clBtnShadow));  // inner, lowered
    EXPECT_EQ(PixelAt(panel, 50, 55), ColorToRGB(clBtnHighlight));
    // The face inside 5 pixels of frame, one band, caption not drawn.
    for (int y = 5; y < 54; ++y) ASSERT_EQ(PixelAt(panel, 50, y), ColorToRGB(clRed)) << y;
}

TEST_F(GradientPanelTest, OnlyAChangedValueRepaints) {
    auto* panel = new CountingPanel(form);
    panel->SetParent(form);
    panel->SetBounds(0, 0, 80, 80);
    form->Show();
    mirvane::test::Pump();
    int before = panel->Paints;
    panel->SetBeginColor(panel->BeginColor());
    panel->SetEndColor(panel->EndColor());
    panel->SetNumColors(panel->NumColors());
    panel->SetPaintMode(panel->PaintMode());
    mirvane::test::Pump();
    EXPECT_EQ(panel->Paints, before);
    panel->SetBeginColor(clRed);
    mirvane::test::Pump();
    EXPECT_EQ(panel->Paints, before + 1);
    panel->SetPaintMode(gfmLeftToRight);
    mirvane::test::Pump();
    EXPECT_EQ(panel->Paints, before + 2);
    EXPECT_EQ(mirvane::test::PixelAt(panel, 1, 40), ColorToRGB(clRed));
}

}  // namespace
