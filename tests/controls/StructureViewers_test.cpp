#include "controls/StructureViewers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Gui.h"
#include "vcl/Forms.h"

namespace {

// The box with its item drawing in reach, drawn into a bitmap of ours.
class TTestCombo : public TImageListComboBox {
public:
    using TImageListComboBox::TImageListComboBox;
    // Row Index drawn 200 x ItemHeight as the native box does it: the brush
    // in the state's colour first.
    std::vector<COLORREF> Row(int Index, bool Selected, TBitmap& Target) {
        const int h = ItemHeight();
        Target.SetWidth(200);
        Target.SetHeight(h);
        Canvas()->SetHandle(Target.Canvas()->Handle());
        Canvas()->SetFont(Font());
        Canvas()->Brush()->SetStyle(bsSolid);
        Canvas()->Brush()->SetColor(Selected ? clHighlight : Color());
        DrawItem(Index, TRect(0, 0, 200, h), Selected ? TOwnerDrawState{odSelected} : TOwnerDrawState{});
        Canvas()->SetHandle(nullptr);
        std::vector<COLORREF> top;
        for (int x = 0; x < 200; ++x) top.push_back(Target.Canvas()->Pixels(x, 0));
        return top;
    }
};

class ImageComboTest : public ::testing::Test {
protected:
    void SetUp() override {
        ppi = Screen->PixelsPerInch();
        Screen->SetPixelsPerInch(96);
        form = mirvane::Make<TForm>(Application);
        form->SetBounds(50, 50, 300, 300);
        images = new TImageList(form);
        images->SetWidth(16);
        images->SetHeight(16);
        for (TColor c : {clRed, clBlue}) {
            TBitmap b;
            b.SetWidth(16);
            b.SetHeight(16);
            b.Canvas()->Brush()->SetColor(c);
            b.Canvas()->FillRect(TRect(0, 0, 16, 16));
            images->AddMasked(&b, clOlive);
        }
        combo = new TTestCombo(form);
        combo->SetParent(form);
        combo->SetBounds(10, 10, 200, combo->Height());
        combo->SetImageList(images);
        combo->SetIndentWidth(16);
        for (const char* s : {"Classes", "TShape", "Paint"}) combo->Items()->Add(s);
        combo->OnGetItemViewProps = [this](TObject*, int Index, int& Indent, int& Image) {
            Indent = indents.at(static_cast<size_t>(Index));
            Image = imageOf.at(static_cast<size_t>(Index));
        };
        form->Show();
        mirvane::test::Pump();
    }
    void TearDown() override {
        Screen->SetPixelsPerInch(ppi);
        mirvane::ResetApplication();
    }
    int TextWidth(const std::string& s) {
        TBitmap b;
        b.Canvas()->SetFont(combo->Font());
        return b.Canvas()->TextWidth(s);
    }
    // Where the row has the highlight colour: [first, last].
    static std::pair<int, int> Highlight(const std::vector<COLORREF>& Row) {
        const COLORREF h = ColorToRGB(clHighlight);
        int first = -1, last = -1;
        for (int x = 0; x < static_cast<int>(Row.size()); ++x)
            if (Row[static_cast<size_t>(x)] == h) {
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }
    int ppi = 96;
    TForm* form = nullptr;
    TImageList* images = nullptr;
    TTestCombo* combo = nullptr;
    std::vector<int> indents{0, 1, 2};
    std::vector<int> imageOf{0, 1, 0};
};

TEST_F(ImageComboTest, StartsOwnerDrawnWithFixedItemsAndNoIndent) {
    EXPECT_EQ(combo->Style(), csOwnerDrawFixed);
    EXPECT_EQ(combo->ItemHeightFixed, 16);
    EXPECT_EQ(combo->ItemHeight(), 16);
    TImageListComboBox plain(nullptr);
    EXPECT_EQ(plain.IndentWidth(), 0);
    EXPECT_FALSE(plain.FullTextSelect());
    EXPECT_EQ(plain.ImageList(), nullptr);
}

TEST_F(ImageComboTest, TheOpenListIndentsImagesAndHighlightsTheTextOnly) {
    combo->SetDroppedDown(true);
    ASSERT_TRUE(combo->DroppedDown());
    const COLORREF window = ColorToRGB(clWindow);
    for (int i = 0; i < 3; ++i) {
        TBitmap b;
        std::vector<COLORREF> row = combo->Row(i, true, b);
        const int image = 1 + 16 * i;
        const COLORREF colour = ColorToRGB(imageOf[static_cast<size_t>(i)] == 0 ? clRed : clBlue);
        EXPECT_EQ(row[static_cast<size_t>(image - 1)], window) << i;
        EXPECT_EQ(row[static_cast<size_t>(image)], colour) << i;
        EXPECT_EQ(row[static_cast<size_t>(image + 15)], colour) << i;
        EXPECT_EQ(row[static_cast<size_t>(image + 16)], window) << i;
        const int text = 16 + 16 * i + 2;
        EXPECT_EQ(Highlight(row), std::make_pair(text, text + TextWidth(combo->Items()->Get(i)) + 4 - 1)) << i;
        // Not selected: the text rectangle is the window colour as well.
        row = combo->Row(i, false, b);
        EXPECT_EQ(Highlight(row).first, -1) << i;
    }
    combo->SetFullTextSelect(true);
    TBitmap b;
    EXPECT_EQ(Highlight(combo->Row(1, true, b)), std::make_pair(16 + 16 + 2, 199));
    combo->SetDroppedDown(false);
}

TEST_F(ImageComboTest, AnItemWithoutAnImageKeepsItsSlot) {
    imageOf[1] = -1;
    combo->SetDroppedDown(true);
    TBitmap b;
    std::vector<COLORREF> row = combo->Row(1, true, b);
    for (int x = 0; x < 34; ++x) EXPECT_EQ(row[static_cast<size_t>(x)], ColorToRGB(clWindow)) << x;
    EXPECT_EQ(Highlight(row).first, 34);
    combo->SetDroppedDown(false);
}

TEST_F(ImageComboTest, TheClosedBoxDrawsWithoutIndent) {
    ASSERT_FALSE(combo->DroppedDown());
    TBitmap b;
    std::vector<COLORREF> row = combo->Row(2, true, b);
    EXPECT_EQ(row[1], ColorToRGB(clRed));
    EXPECT_EQ(Highlight(row).first, 18);
    // And the box's own field shows it so.
    combo->SetItemIndex(2);
    EXPECT_EQ(mirvane::test::PixelAt(combo, 3 + 1 + 4, combo->Height() / 2), ColorToRGB(clRed));
}

TEST_F(ImageComboTest, RemovingTheImageListLeavesTheBoxWorkingWithoutImages) {
    combo->SetDroppedDown(true);
    delete images;
    EXPECT_EQ(combo->ImageList(), nullptr);
    TBitmap b;
    std::vector<COLORREF> row = combo->Row(1, true, b);
    // Without a list the slot is one item height wide.
    EXPECT_EQ(Highlight(row).first, 16 + 16 + 2);
    for (int x = 0; x < 34; ++x) EXPECT_EQ(row[static_cast<size_t>(x)], ColorToRGB(clWindow)) << x;
    combo->SetDroppedDown(false);
    combo->SetItemIndex(1);
    EXPECT_EQ(mirvane::test::PixelAt(combo, 3 + 1 + 4, combo->Height() / 2), ColorToRGB(clWindow));
}

TEST(ImageComboScaling, ItemsScaleWithTheScreensPixelsPerInch) {
    const int ppi = Screen->PixelsPerInch();
    for (auto [dpi, height] : {std::pair{96, 16}, std::pair{105, 17}, std::pair{120, 20}, std::pair{144, 24}}) {
        Screen->SetPixelsPerInch(dpi);
        TImageListComboBox box(nullptr);
        EXPECT_EQ(box.ItemHeightFixed, height) << dpi;
        EXPECT_EQ(box.ItemHeight(), height) << dpi;
    }
    Screen->SetPixelsPerInch(ppi);
}

TEST(ImageComboScaling, TheOpenListShowsTwentyPixelRowsAt120Dpi) {
    const int ppi = Screen->PixelsPerInch();
    Screen->SetPixelsPerInch(120);
    TForm* form = mirvane::Make<TForm>(Application);
    form->SetBounds(50, 50, 300, 300);
    auto* combo = new TImageListComboBox(form);
    combo->SetParent(form);
    combo->SetBounds(10, 10, 200, combo->Height());
    for (const char* s : {"one", "two", "three"}) combo->Items()->Add(s);
    int rows = 0;
    combo->OnGetItemViewProps = [&](TObject*, int, int&, int&) { ++rows; };
    form->Show();
    combo->SetDroppedDown(true);
    mirvane::test::Pump();
    // The list's hot row follows the pointer 20 pixels at a time.
    HWND list = WindowFromPoint(mirvane::test::ScreenPoint(combo, 20, combo->Height() + 5));
    ASSERT_NE(list, combo->Handle());
    RECT r{};
    GetWindowRect(list, &r);
    EXPECT_GE(r.bottom - r.top, 3 * 20);
    EXPECT_LT(r.bottom - r.top, 3 * 20 + 8);
    EXPECT_GT(rows, 0);
    combo->SetDroppedDown(false);
    Screen->SetPixelsPerInch(ppi);
    mirvane::ResetApplication();
}

}  // namespace
