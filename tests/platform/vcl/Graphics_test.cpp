#include "vcl/Graphics.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mirvane;

namespace {

uint32_t Px(TColor c) { return ColorRefToPixel(ColorToRGB(c)); }

TEST(GraphicsColours, NamesAndNumbers) {
    struct Case {
        TColor colour;
        const char* text;
    };
    const Case cases[] = {
        {clBlack, "clBlack"},      {clRed, "clRed"},          {clOlive, "clOlive"},
        {clWhite, "clWhite"},      {clSilver, "clSilver"},    {clBtnFace, "clBtnFace"},
        {clWindow, "clWindow"},    {clHighlight, "clHighlight"}, {clInfoBk, "clInfoBk"},
        {clNone, "clNone"},        {0x00FF8000, "$00FF8000"}, {0x00123456, "$00123456"},
        {static_cast<TColor>(0x8000001A), "$8000001A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToString(c.colour), c.text);
        EXPECT_EQ(StringToColor(c.text), c.colour) << c.text;
    }
    EXPECT_EQ(StringToColor("CLRED"), clRed);
    EXPECT_EQ(StringToColor("255"), clRed);
    EXPECT_EQ(clBtnFace, static_cast<TColor>(0x8000000F));
    EXPECT_THROW(StringToColor("clNoSuchColour"), EConvertError);
    int32_t c = 0;
    EXPECT_FALSE(IdentToColor("Red", c));
    std::vector<std::string> names;
    GetColorValues([&](const std::string& n) { names.push_back(n); });
    ASSERT_GE(names.size(), 41u);
    EXPECT_EQ(names.front(), "clBlack");
    EXPECT_EQ(names[15], "clWhite");
}

TEST(GraphicsColours, SystemColoursResolve) {
    EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(ColorToRGB(clHighlight), RGB(0, 0, 128));
    EXPECT_EQ(ColorToRGB(clOlive), RGB(128, 128, 0));
}

TEST(GraphicsFont, SizeAndHeightFollowPixelsPerInch) {
    TFont f;
    EXPECT_EQ(f.Name(), "MS Sans Serif");
    EXPECT_EQ(f.Size(), 8);
    EXPECT_EQ(f.Height(), -11);
    EXPECT_EQ(f.Color(), clWindowText);
    f.SetSize(12);
    EXPECT_EQ(f.Height(), -16);
    f.SetPixelsPerInch(120);
    f.SetSize(8);
    EXPECT_EQ(f.Height(), -13);
    int changes = 0;
    f.OnChange = [&](TObject*) { ++changes; };
    f.SetStyle({fsBold});
    f.SetStyle({fsBold});
    EXPECT_EQ(changes, 1);
    TFont g;
    g.Assign(&f);
    EXPECT_EQ(g.Height(), -13);
    EXPECT_TRUE(g.Style().Contains(fsBold));
}

TEST(GraphicsFont, AdoptedRotationLastsUntilTheFontChanges) {
    TFont f;
    f.SetStyle({fsBold});
    LOGFONTA lf{};
    ASSERT_EQ(GetObjectA(f.Handle(), sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    lf.lfEscapement = 900;
    f.SetHandle(CreateFontIndirectA(&lf));
    EXPECT_TRUE(f.Style().Contains(fsBold));
    f.SetColor(clRed);
    GetObjectA(f.Handle(), sizeof lf, &lf);
    EXPECT_EQ(lf.lfEscapement, 900);
    f.SetSize(10);
    GetObjectA(f.Handle(), sizeof lf, &lf);
    EXPECT_EQ(lf.lfEscapement, 0);
}

// A bitmap canvas with a known background.
class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        bmp.SetSize(60, 40);
        c = bmp.Canvas();
        c->Brush()->SetColor(clWhite);
        c->FillRect(Rect(0, 0, 60, 40));
    }
    uint32_t At(int x, int y) { return bmp.Surface()->At(x, y); }
    RECT InkBox() {
        RECT r{60, 40, -1, -1};
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                if (At(x, y) != 0xFFFFFF) {
                    r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
    TBitmap bmp;
    TCanvas* c = nullptr;
};

TEST_F(CanvasTest, PenBrushAndPixels) {
    c->Pen()->SetColor(clRed);
    c->Brush()->SetColor(clBlue);
    c->Rectangle(Rect(2, 2, 10, 8));
    EXPECT_EQ(At(2, 2), Px(clRed));
    EXPECT_EQ(At(5, 5), Px(clBlue));
    EXPECT_EQ(c->Pixels(9, 7), clRed);
    c->SetPixels(30, 30, clBtnShadow);
    EXPECT_EQ(At(30, 30), Px(clBtnShadow));
    c->MoveTo(0, 20);
    c->LineTo(10, 20);
    EXPECT_EQ(c->PenPos(), TPoint(10, 20));
    EXPECT_EQ(At(9, 20), Px(clRed));
}

TEST_F(CanvasTest, XorPenModeTwiceRestores) {
    Surface before = *bmp.Surface();
    c->Pen()->SetColor(clWhite);
    c->Pen()->SetWidth(4);
    c->Pen()->SetMode(pmXor);
    c->MoveTo(5, 10);
    c->LineTo(50, 10);
    EXPECT_NE(*bmp.Surface(), before);
    c->MoveTo(5, 10);
    c->LineTo(50, 10);
    EXPECT_EQ(*bmp.Surface(), before);
}

TEST_F(CanvasTest, Frame3DColoursItsEdges) {
    TRect r = Rect(1, 1, 11, 9);
    Frame3D(c, r, clBtnHighlight, clBlack, 2);
    EXPECT_EQ(r, Rect(3, 3, 9, 7));
    struct Case {
        int x, y;
        TColor colour;
    };
    // The outer ring: top and left light (top-left corner too), bottom and
    // right dark, including the top-right and bottom-left corners.
    const Case cases[] = {
        {1, 1, clBtnHighlight}, {5, 1, clBtnHighlight}, {1, 5, clBtnHighlight}, {10, 1, clBlack},
        {1, 8, clBlack},        {10, 5, clBlack},       {5, 8, clBlack},        {2, 2, clBtnHighlight},
        {9, 7, clBlack},        {5, 5, clWhite},        {11, 5, clWhite},       {5, 9, clWhite},
    };
    for (const Case& k : cases) EXPECT_EQ(At(k.x, k.y), Px(k.colour)) << k.x << "," << k.y;
}

TEST_F(CanvasTest, TextWidthIsStableAndBoldIsWider) {
    EXPECT_EQ(c->TextWidth("Hello"), 23);
    EXPECT_EQ(c->TextHeight("W"), 12);
    int regular = c->TextWidth("Mirvane Class Browser");
    c->Font()->SetStyle({fsBold});
    EXPECT_GT(c->TextWidth("Mirvane Class Browser"), regular);
    c->Font()->SetStyle({});
    c->Font()->SetSize(12);
    EXPECT_GT(c->TextWidth("Mirvane Class Browser"), regular);
}

TEST_F(CanvasTest, TextOutUsesTheFontColourAndBrush) {
    c->Font()->SetColor(clRed);
    c->Brush()->SetColor(clYellow);
    c->TextOut(5, 5, "Ab");
    EXPECT_EQ(At(5, 5), Px(clYellow));  // opaque over a solid brush
    EXPECT_EQ(c->PenPos(), TPoint(5 + c->TextWidth("Ab"), 5));
    bool red = false;
    for (int y = 5; y < 17; ++y)
        for (int x = 5; x < 5 + c->TextWidth("Ab"); ++x) red |= At(x, y) == Px(clRed);
    EXPECT_TRUE(red);
    // Transparent over a clear brush.
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 60, 40));
    c->Brush()->SetStyle(bsClear);
    c->TextOut(5, 20, "Ab");
    EXPECT_EQ(At(5, 20), 0xFFFFFFu);
}

TEST_F(CanvasTest, TextRectClipsAndFills) {
    c->Brush()->SetColor(clAqua);
    c->TextRect(Rect(10, 10, 20, 30), 12, 12, "Wide text");
    RECT ink = InkBox();
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.top, 10);
    EXPECT_EQ(ink.right, 20);
    EXPECT_EQ(ink.bottom, 30);
}

TEST_F(CanvasTest, CopyAndBrushCopyWithMaskColour) {
    TBitmap src;
    src.SetSize(4, 2);
    src.Canvas()->Brush()->SetColor(clOlive);
    src.Canvas()->FillRect(Rect(0, 0, 4, 2));
    src.Canvas()->SetPixels(1, 0, clRed);
    c->Brush()->SetColor(clBlue);
    c->BrushCopy(Rect(10, 10, 14, 12), &src, Rect(0, 0, 4, 2), clOlive);
    EXPECT_EQ(At(11, 10), Px(clRed));
    EXPECT_EQ(At(10, 10), Px(clBlue));
    EXPECT_EQ(At(13, 11), Px(clBlue));
    EXPECT_EQ(At(14, 11), 0xFFFFFFu);
    // A clear brush leaves the mask colour's pixels as they were.
    c->Brush()->SetStyle(bsClear);
    c->BrushCopy(Rect(20, 10, 24, 12), &src, Rect(0, 0, 4, 2), clOlive);
    EXPECT_EQ(At(20, 10), 0xFFFFFFu);
    EXPECT_EQ(At(21, 10), Px(clRed));
    c->CopyRect(Rect(30, 30, 34, 32), src.Canvas(), Rect(0, 0, 4, 2));
    EXPECT_EQ(At(30, 30), Px(clOlive));
    EXPECT_EQ(At(31, 30), Px(clRed));
}

TEST_F(CanvasTest, DrawAndTransparentBitmap) {
    TBitmap src;
    src.SetSize(3, 3);
    src.Canvas()->Brush()->SetColor(clFuchsia);
    src.Canvas()->FillRect(Rect(0, 0, 3, 3));
    src.Canvas()->SetPixels(1, 1, clGreen);
    c->Draw(0, 0, &src);
    EXPECT_EQ(At(0, 0), Px(clFuchsia));
    src.SetTransparent(true);  // the bottom-left pixel's colour is clear
    EXPECT_EQ(src.TransparentColor(), clFuchsia);
    c->Draw(10, 0, &src);
    EXPECT_EQ(At(10, 0), 0xFFFFFFu);
    EXPECT_EQ(At(11, 1), Px(clGreen));
    c->StretchDraw(Rect(20, 0, 26, 6), &src);
    EXPECT_EQ(At(22, 2), Px(clGreen));
    EXPECT_EQ(At(23, 3), Px(clGreen));
}

TEST(GraphicsCanvas, WithoutAHandleRefusesToDraw) {
    TCanvas c;
    EXPECT_THROW(c.FillRect(Rect(0, 0, 1, 1)), EInvalidGraphicOperation);
    c.Lock();
    EXPECT_EQ(c.LockCount(), 1);
    c.Unlock();
}

TEST(GraphicsCanvas, AGivenDcIsUsedAndLetGo) {
    Surface s(10, 10, 0xFFFFFF);
    HDC dc = CreateSurfaceDC(&s, POINT{2, 2}, RECT{0, 0, 10, 10});
    {
        TCanvas c;
        c.SetHandle(dc);
        c.Brush()->SetColor(clBlack);
        c.FillRect(Rect(0, 0, 2, 2));
        c.Brush()->SetColor(clRed);  // the old brush is let go and freed
        c.FillRect(Rect(2, 2, 3, 3));
    }
    EXPECT_EQ(s.At(2, 2), 0u);
    EXPECT_EQ(s.At(4, 4), 0xFF0000u);
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(GraphicsBitmap, SizeKeepsThePicture) {
    TBitmap b;
    EXPECT_TRUE(b.Empty());
    b.SetSize(2, 2);
    b.Canvas()->SetPixels(1, 1, clRed);
    b.SetWidth(4);
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.Canvas()->Pixels(1, 1), clRed);
    EXPECT_EQ(b.Canvas()->Pixels(3, 1), clWhite);
    TBitmap copy;
    copy.Assign(&b);
    b.Canvas()->SetPixels(1, 1, clBlue);
    EXPECT_EQ(copy.Canvas()->Pixels(1, 1), clRed);
}

TEST(GraphicsBitmap, FileRoundTrip) {
    test::TempDir dir;
    TBitmap b;
    b.SetSize(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) b.Canvas()->SetPixels(x, y, static_cast<TColor>(RGB(x * 30, y * 50, 77)));
    std::string path = dir.file("pic.bmp");
    b.SaveToFile(path);
    TBitmap back;
    back.LoadFromFile(path);
    EXPECT_EQ(*back.Surface(), *b.Surface());
    dir.write("bad.bmp", "BM not really");
    EXPECT_THROW(back.LoadFromFile(dir.file("bad.bmp")), EInvalidGraphic);
    TPicture pic;
    pic.LoadFromFile(path);
    EXPECT_EQ(pic.Width(), 7);
    EXPECT_THROW(pic.LoadFromFile(dir.file("x.gif")), EInvalidGraphic);
}

TEST(GraphicsIcon, SaveAndLoad) {
    test::TempDir dir;
    TImageList list(nullptr);
    TBitmap strip;
    strip.SetSize(16, 16);
    strip.Canvas()->Brush()->SetColor(clOlive);
    strip.Canvas()->FillRect(Rect(0, 0, 16, 16));
    strip.Canvas()->SetPixels(3, 4, clRed);
    list.AddMasked(&strip, clOlive);
    TIcon icon;
    list.GetIcon(0, &icon);
    ASSERT_FALSE(icon.Empty());
    icon.SaveToFile(dir.file("one.ico"));
    TIcon back;
    back.LoadFromFile(dir.file("one.ico"));
    EXPECT_EQ(back.Width(), 16);
    TBitmap onto;
    onto.SetSize(16, 16);
    onto.Canvas()->Brush()->SetColor(clWhite);
    onto.Canvas()->FillRect(Rect(0, 0, 16, 16));
    onto.Canvas()->Draw(0, 0, &back);
    EXPECT_EQ(onto.Canvas()->Pixels(3, 4), clRed);
    EXPECT_EQ(onto.Canvas()->Pixels(0, 0), clWhite);
}

// ---------------------------------------------------------------------------
// Image lists from a bitmap strip resource of this program.

std::vector<unsigned char>& StripBytes() {
    static std::vector<unsigned char> bytes;
    return bytes;
}

ResourceEntry gEntries[1];
ModuleResourceTable gTable{"platform_tests", nullptr, 0, gEntries, 1};

// Three 16 x 16 images on olive: a red, a black and a white square.
class ImageListTest : public ::testing::Test {
protected:
    void SetUp() override {
        Surface s(48, 16, 0x808000);
        const uint32_t colours[3] = {0xFF0000, 0x000000, 0xFFFFFF};
        for (int i = 0; i < 3; ++i)
            for (int y = 4; y < 8; ++y)
                for (int x = 4; x < 8; ++x) s.At(i * 16 + x, y) = colours[i];
        StripBytes() = EncodeBmp(s);
        gEntries[0] = ResourceEntry{2, 0, "TEST_STRIP", StripBytes().data(),
                                    static_cast<uint32_t>(StripBytes().size())};
        RegisterModuleResources(&gTable);
        target.SetSize(40, 20);
        target.Canvas()->Brush()->SetColor(clBtnFace);
        target.Canvas()->FillRect(Rect(0, 0, 40, 20));
    }
    void TearDown() override { UnregisterModuleResources(&gTable); }
    TBitmap target;
};

TEST_F(ImageListTest, StripLoadsIntoImagesWithTheMask) {
    TImageList list(nullptr);
    ASSERT_TRUE(list.ResourceLoad(rtBitmap, "test_strip", clOlive));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Width(), 16);
    EXPECT_EQ(list.Height(), 16);
    list.Draw(target.Canvas(), 2, 2, 0);
    EXPECT_EQ(target.Canvas()->Pixels(2 + 4, 2 + 4), clRed);
    EXPECT_EQ(target.Canvas()->Pixels(2, 2), static_cast<TColor>(ColorToRGB(clBtnFace)));  // masked
    list.Draw(target.Canvas(), 2, 2, 7);  // out of range: nothing
    EXPECT_FALSE(list.ResourceLoad(rtBitmap, "NO_SUCH_STRIP", clOlive));
    EXPECT_EQ(list.Count(), 3);
}

TEST_F(ImageListTest, DisabledImagesAreEmbossed) {
    TImageList list(nullptr);
    ASSERT_TRUE(list.GetResource(rtBitmap, "TEST_STRIP", 16, {}, clOlive));
    list.Draw(target.Canvas(), 0, 0, 1, false);
    // The dark square in shadow, its highlight one pixel down and right.
    EXPECT_EQ(target.Canvas()->Pixels(4, 4), static_cast<TColor>(ColorToRGB(clBtnShadow)));
    EXPECT_EQ(target.Canvas()->Pixels(8, 8), static_cast<TColor>(ColorToRGB(clBtnHighlight)));
    EXPECT_EQ(target.Canvas()->Pixels(2, 2), static_cast<TColor>(ColorToRGB(clBtnFace)));
    // A white image shows nothing when disabled.
    list.Draw(target.Canvas(), 20, 0, 2, false);
    EXPECT_EQ(target.Canvas()->Pixels(25, 5), static_cast<TColor>(ColorToRGB(clBtnFace)));
}

TEST_F(ImageListTest, GetBitmapAndAddMasked) {
    TImageList list(nullptr);
    ASSERT_TRUE(list.ResourceLoad(rtBitmap, "TEST_STRIP", clOlive));
    TBitmap one;
    list.GetBitmap(1, &one);
    EXPECT_EQ(one.Width(), 16);
    EXPECT_EQ(one.Canvas()->Pixels(0, 0), clWhite);
    EXPECT_EQ(one.Canvas()->Pixels(5, 5), clBlack);
    TImageList other(nullptr, 8, 16);
    TBitmap strip;
    strip.LoadFromResourceName(HInstance(), "TEST_STRIP");
    EXPECT_EQ(other.AddMasked(&strip, clOlive), 0);
    EXPECT_EQ(other.Count(), 6);
    EXPECT_THROW(strip.LoadFromResourceName(HInstance(), "NO_SUCH_STRIP"), EResNotFound);
}

}  // namespace
