#include <gtest/gtest.h>

#include <vector>

#include "support/Gui.h"
#include "vcl/Buttons.h"

using namespace mirvane::test;

namespace {

class ButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = mirvane::Make<TForm>(Application);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 300, 200);
    }
    void TearDown() override { mirvane::ResetApplication(); }
    TSpeedButton* Add(int x, int y) {
        auto* b = new TSpeedButton(form);
        b->SetParent(form);
        b->SetBounds(x, y, 40, 30);
        return b;
    }
    void Show() {
        form->Show();
        Application->ProcessMessages();
    }
    TForm* form = nullptr;
};

// A glyph strip of one 8 x 8 image: red with the transparent olive in its
// bottom-left corner.
void RedGlyph(TBitmap& bmp, int images = 1) {
    bmp.SetSize(8 * images, 8);
    bmp.Canvas()->Brush()->SetColor(clRed);
    bmp.Canvas()->FillRect(TRect(0, 0, 8 * images, 8));
    if (images > 1) {
        bmp.Canvas()->Brush()->SetColor(clBlue);
        bmp.Canvas()->FillRect(TRect(8, 0, 16, 8));
    }
    bmp.Canvas()->SetPixels(0, 7, clOlive);
}

TEST_F(ButtonsTest, GroupButtonsStayDownOneAtATime) {
    auto* a = Add(10, 10);
    auto* b = Add(60, 10);
    auto* plain = Add(110, 10);
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    int clicks = 0;
    a->OnClick = b->OnClick = plain->OnClick = [&](TObject*) { ++clicks; };
    Show();
    Click(a, 5, 5);
    EXPECT_TRUE(a->Down());
    Click(b, 5, 5);
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    Click(b, 5, 5);  // without AllowAllUp the last one stays down
    EXPECT_TRUE(b->Down());
    a->SetAllowAllUp(true);  // shared by the whole group
    EXPECT_TRUE(b->AllowAllUp());
    Click(b, 5, 5);
    EXPECT_FALSE(b->Down());
    Click(plain, 5, 5);
    EXPECT_FALSE(plain->Down());
    EXPECT_EQ(clicks, 5);
    // Released elsewhere: no click.
    mirvane::ResetInputState();
    Press(plain, 5, 5);
    EXPECT_EQ(plain->State(), bsDown);
    Release(plain, 200, 150);
    EXPECT_EQ(clicks, 5);
    EXPECT_EQ(plain->State(), bsUp);
}

TEST_F(ButtonsTest, GlyphGoesWhereTheLayoutPutsIt) {
    struct Case {
        TButtonLayout layout;
        int x, y;  // where the glyph's top-left corner lands in a 40 x 30 button
    };
    // No caption: the glyph is centred across, and Margin -1 centres it along.
    const Case cases[] = {{blGlyphLeft, 16, 11}, {blGlyphRight, 16, 11}, {blGlyphTop, 16, 11}, {blGlyphBottom, 16, 11}};
    TBitmap glyph;
    RedGlyph(glyph);
    for (const Case& c : cases) {
        auto* b = Add(10, 10);
        b->SetGlyph(&glyph);
        b->SetLayout(c.layout);
        Show();
        EXPECT_EQ(PixelAt(b, c.x + 1, c.y + 1), RGB(255, 0, 0)) << c.layout;
        EXPECT_EQ(PixelAt(b, c.x, c.y + 7), ColorToRGB(clBtnFace)) << "transparent corner";
        b->SetMargin(4);
        Application->ProcessMessages();
        int gx = c.layout == blGlyphLeft ? 2 + 4 : c.layout == blGlyphRight ? 38 - 4 - 8 : 16;
        int gy = c.layout == blGlyphTop ? 2 + 4 : c.layout == blGlyphBottom ? 28 - 4 - 8 : 11;
        EXPECT_EQ(PixelAt(b, gx + 1, gy + 1), RGB(255, 0, 0)) << c.layout;
        b->Free();
    }
}

TEST_F(ButtonsTest, DisabledButtonShowsItsSecondGlyph) {
    TBitmap strip;
    RedGlyph(strip, 2);
    auto* b = Add(10, 10);
    b->SetGlyph(&strip);
    EXPECT_EQ(b->NumGlyphs(), 2);
    Show();
    EXPECT_EQ(PixelAt(b, 17, 12), RGB(255, 0, 0));
    b->SetEnabled(false);
    Application->ProcessMessages();
    EXPECT_EQ(PixelAt(b, 17, 12), RGB(0, 0, 255));
}

TEST_F(ButtonsTest, FlatButtonShowsItsEdgeOnlyWhileThePointerIsOverIt) {
    auto* b = Add(10, 10);
    b->SetFlat(true);
    Show();
    MoveMouse(form, 200, 150);
    EXPECT_EQ(PixelAt(b, 10, 0), ColorToRGB(clBtnFace));
    MoveMouse(b, 10, 10);
    EXPECT_TRUE(b->MouseInControl());
    EXPECT_EQ(PixelAt(b, 10, 0), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(PixelAt(b, 10, 29), ColorToRGB(clBtnShadow));
    // The edge goes with the move that leaves, no timer in between.
    MoveMouse(form, 200, 150);
    EXPECT_FALSE(b->MouseInControl());
    EXPECT_EQ(PixelAt(b, 10, 0), ColorToRGB(clBtnFace));
}

TEST_F(ButtonsTest, MovingBetweenFlatButtonsHandsTheEdgeOver) {
    auto* a = Add(10, 10);
    auto* b = Add(50, 10);  // right next to a
    a->SetFlat(true);
    b->SetFlat(true);
    Show();
    MoveMouse(a, 39, 10);
    EXPECT_TRUE(a->MouseInControl());
    MoveMouse(b, 0, 10);
    EXPECT_FALSE(a->MouseInControl());
    EXPECT_TRUE(b->MouseInControl());
    EXPECT_EQ(PixelAt(a, 10, 0), ColorToRGB(clBtnFace));
    EXPECT_EQ(PixelAt(b, 10, 0), ColorToRGB(clBtnHighlight));

    // A disabled button does not light up.
    b->SetEnabled(false);
    MoveMouse(form, 200, 150);
    MoveMouse(b, 10, 10);
    EXPECT_FALSE(b->MouseInControl());
}

}  // namespace
