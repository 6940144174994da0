#include <gtest/gtest.h>

#include <string>

#include "support/Gui.h"
#include "vcl/ComCtrls.h"
#include "vcl/StdCtrls.h"
#include "win/Clock.h"

using namespace mirvane::test;

namespace {

class ScrollControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        mirvane::SetClock(&clock);
        form = mirvane::Make<TForm>(Application);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 400, 300);
        form->Show();
        Pump();
    }
    void TearDown() override {
        mirvane::ResetApplication();
        mirvane::SetClock(nullptr);
    }
    bool HasBar(TWinControl* c, DWORD bit) { return (GetWindowLongA(c->Handle(), GWL_STYLE) & static_cast<LONG>(bit)) != 0; }
    mirvane::ManualClock clock{10000};
    TForm* form = nullptr;
};

TEST_F(ScrollControlsTest, TreeShowsItsBarOnlyWhenTheRowsOverflow) {
    auto* tree = new TTreeView(form);
    tree->SetParent(form);
    tree->SetBounds(0, 0, 200, 160);
    for (int i = 0; i < 3; ++i) tree->Items()->Add(nullptr, "n" + std::to_string(i));
    Pump();
    EXPECT_FALSE(HasBar(tree, WS_VSCROLL));
    int wide = tree->ClientWidth();
    for (int i = 3; i < 40; ++i) tree->Items()->Add(nullptr, "n" + std::to_string(i));
    Pump();
    EXPECT_TRUE(HasBar(tree, WS_VSCROLL));
    EXPECT_EQ(tree->ClientWidth(), wide - GetSystemMetrics(SM_CXVSCROLL));
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(tree->Handle(), SB_VERT, &si);
    EXPECT_EQ(si.nMax, 39);
    EXPECT_EQ(static_cast<int>(si.nPage), tree->VisibleCount());
    // Collapsing the rows away hides it again.
    tree->Items()->Clear();
    tree->Items()->Add(nullptr, "only");
    Pump();
    EXPECT_FALSE(HasBar(tree, WS_VSCROLL));
}

TEST_F(ScrollControlsTest, TreeScrollsByArrowTrackAndThumb) {
    auto* tree = new TTreeView(form);
    tree->SetParent(form);
    tree->SetBounds(0, 0, 200, 160);
    for (int i = 0; i < 60; ++i) tree->Items()->Add(nullptr, "n" + std::to_string(i));
    Pump();
    int page = tree->VisibleCount();
    ASSERT_TRUE(ClickScrollBar(tree, SB_VERT, BarPart::LineDown));
    EXPECT_EQ(tree->TopItem()->Text(), "n1");
    ASSERT_TRUE(ClickScrollBar(tree, SB_VERT, BarPart::PageDown));
    EXPECT_EQ(tree->TopItem()->Text(), "n" + std::to_string(1 + page));
    ASSERT_TRUE(ClickScrollBar(tree, SB_VERT, BarPart::LineUp));
    EXPECT_EQ(tree->TopItem()->Text(), "n" + std::to_string(page));
    // Dragging the thumb to the end shows the last rows.
    ASSERT_TRUE(DragScrollThumb(tree, SB_VERT, 400));
    EXPECT_EQ(tree->TopItem()->Text(), "n" + std::to_string(60 - page));
    EXPECT_EQ(GetScrollPos(tree->Handle(), SB_VERT), 60 - page);
    // The wheel and the keys move the bar's thumb along.
    tree->SetSelected(tree->Items()->GetFirstNode());
    Pump();
    EXPECT_EQ(GetScrollPos(tree->Handle(), SB_VERT), 0);
    // A held arrow keeps scrolling.
    ASSERT_TRUE(HoldScrollBar(tree, SB_VERT, BarPart::LineDown, clock, 300));
    EXPECT_EQ(tree->TopItem()->Text(), "n4");
}

TEST_F(ScrollControlsTest, TreeScrollsSidewaysWhenALabelIsWiderThanTheTree) {
    auto* tree = new TTreeView(form);
    tree->SetParent(form);
    tree->SetBounds(0, 0, 120, 160);
    TTreeNode* root = tree->Items()->Add(nullptr, "root");
    TTreeNode* wide = tree->Items()->AddChild(root, "TAVeryLongClassNameThatDoesNotFitIntoTheTree");
    root->Expand(false);
    Pump();
    ASSERT_TRUE(HasBar(tree, WS_HSCROLL));
    EXPECT_FALSE(HasBar(tree, WS_VSCROLL));
    TRect before = wide->DisplayRect(true);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(tree->Handle(), SB_HORZ, &si);
    EXPECT_EQ(si.nMax + 1, before.right) << "the range ends with the widest label";
    ASSERT_TRUE(ClickScrollBar(tree, SB_HORZ, BarPart::LineDown));
    TRect after = wide->DisplayRect(true);
    EXPECT_EQ(after.left, before.left - 8);
    // Hit tests follow: the label is where it is drawn now.
    EXPECT_EQ(tree->GetNodeAt(after.left + 2, after.top + 2), wide);
    ASSERT_TRUE(DragScrollThumb(tree, SB_HORZ, 300));
    EXPECT_EQ(wide->DisplayRect(true).right, tree->ClientWidth());
    // Collapsing the wide row away takes the bar with it.
    root->Collapse(false);
    Pump();
    EXPECT_FALSE(HasBar(tree, WS_HSCROLL));
    EXPECT_EQ(root->DisplayRect(true).left, before.left - tree->Indent()) << "scrolled back to the left";
}

TEST_F(ScrollControlsTest, ListViewScrollsRowsAndColumns) {
    auto* lv = new TListView(form);
    lv->SetParent(form);
    lv->SetViewStyle(vsReport);
    lv->SetBounds(0, 0, 200, 150);
    for (int c = 0; c < 3; ++c) {
        TListColumn* col = lv->Columns()->Add();
        col->SetCaption("c" + std::to_string(c));
        col->SetWidth(120);
    }
    for (int i = 0; i < 30; ++i) lv->Items()->Add()->SetCaption("item" + std::to_string(i));
    Pump();
    ASSERT_TRUE(HasBar(lv, WS_VSCROLL));
    ASSERT_TRUE(HasBar(lv, WS_HSCROLL));
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(lv->Handle(), SB_HORZ, &si);
    EXPECT_EQ(si.nMax, 359);
    EXPECT_EQ(static_cast<int>(si.nPage), lv->ClientWidth());
    int top = lv->HeaderHeight() + 1;
    EXPECT_EQ(lv->GetItemAt(5, top)->Caption(), "item0");
    ASSERT_TRUE(ClickScrollBar(lv, SB_VERT, BarPart::LineDown));
    ASSERT_TRUE(ClickScrollBar(lv, SB_VERT, BarPart::LineDown));
    EXPECT_EQ(lv->GetItemAt(5, top)->Caption(), "item2");
    // The horizontal bar moves the columns: the header's first column
    // slides off to the left.
    EXPECT_EQ(lv->ColumnAt(5, 2), 0);
    ASSERT_TRUE(ClickScrollBar(lv, SB_HORZ, BarPart::PageDown));
    EXPECT_EQ(GetScrollPos(lv->Handle(), SB_HORZ), lv->ClientWidth());
    EXPECT_EQ(lv->ColumnAt(5, 2), lv->ClientWidth() >= 120 ? 1 : 0);
    ASSERT_TRUE(DragScrollThumb(lv, SB_HORZ, 500));
    EXPECT_EQ(GetScrollPos(lv->Handle(), SB_HORZ), 360 - lv->ClientWidth());
    EXPECT_EQ(lv->ColumnAt(lv->ClientWidth() - 2, 2), 2);
}

TEST_F(ScrollControlsTest, ListBoxBarIsTheWindowsOneOutsideTheItems) {
    auto* lb = new TListBox(form);
    lb->SetParent(form);
    lb->SetBounds(0, 0, 150, 100);
    for (int i = 0; i < 20; ++i) lb->Items()->Add("line" + std::to_string(i));
    Pump();
    ASSERT_TRUE(HasBar(lb, WS_VSCROLL));
    // Items span the whole client area: the bar lies outside it.
    EXPECT_EQ(lb->ItemRect(0).Width(), lb->ClientWidth());
    ASSERT_TRUE(ClickScrollBar(lb, SB_VERT, BarPart::LineDown));
    EXPECT_EQ(lb->TopIndex(), 1);
    ASSERT_TRUE(ClickScrollBar(lb, SB_VERT, BarPart::PageDown));
    int rows = lb->ClientHeight() / lb->ItemHeight();
    EXPECT_EQ(lb->TopIndex(), 1 + rows);
    // Clicks on the bar select nothing.
    EXPECT_EQ(lb->ItemIndex(), -1);
    // Clicking an item still selects it.
    Click(lb, 5, lb->ItemHeight() / 2);
    EXPECT_EQ(lb->ItemIndex(), lb->TopIndex());
    lb->Items()->Clear();
    Pump();
    EXPECT_FALSE(HasBar(lb, WS_VSCROLL));
}

TEST_F(ScrollControlsTest, DroppedListScrollsByItsBarAndStaysOpen) {
    auto* combo = new TComboBox(form);
    combo->SetParent(form);
    combo->SetStyle(csDropDownList);
    combo->SetBounds(10, 10, 150, 21);
    for (int i = 0; i < 20; ++i) combo->Items()->Add("entry" + std::to_string(i));
    combo->SetDropDownCount(8);
    Pump();
    Click(combo, 60, 10);
    ASSERT_TRUE(combo->DroppedDown());
    HWND list = FindWindowA("ComboLBox", nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(GetWindowLongA(list, GWL_STYLE) & static_cast<LONG>(WS_VSCROLL));
    RECT down = ScrollBarPartRect(list, SB_VERT, BarPart::LineDown);
    Click(POINT{(down.left + down.right) / 2, (down.top + down.bottom) / 2});
    Click(POINT{(down.left + down.right) / 2, (down.top + down.bottom) / 2});
    EXPECT_TRUE(combo->DroppedDown()) << "the bar is part of the list";
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 2);
    // The first row shown now is entry2.
    int h = combo->ItemHeight();
    RECT lr;
    GetWindowRect(list, &lr);
    Click(POINT{lr.left + 20, lr.top + 1 + h / 2});
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->ItemIndex(), 2);
}

}  // namespace
