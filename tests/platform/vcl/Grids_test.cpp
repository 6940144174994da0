#include "vcl/Grids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Gui.h"
#include "vcl/Forms.h"
#include "win/Window.h"

namespace {

using mirvane::test::Key;
using mirvane::test::Pump;
using mirvane::test::Type;

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = mirvane::Make<TForm>(Application);
        form->SetBounds(50, 50, 300, 200);
        grid = new TStringGrid(form);
        grid->SetParent(form);
        grid->SetBounds(0, 0, 260, 120);
        grid->SetColCount(2);
        grid->SetRowCount(3);
        grid->SetFixedCols(0);
        grid->SetDefaultRowHeight(17);
        grid->SetColWidths(0, 80);
        grid->SetColWidths(1, 120);
        grid->SetOptions(grid->Options() + TGridOptions{goEditing, goThumbTracking});
        grid->SetCells(0, 0, "Key");
        grid->SetCells(1, 0, "Value");
        grid->SetCells(0, 1, "a");
        grid->SetCells(1, 1, "one");
        grid->SetCells(0, 2, "b");
        grid->SetCells(1, 2, "two");
        grid->OnKeyDown = [this](TObject*, WORD& K, TShiftState S) { keys.push_back({K, S}); };
        form->Show();
        grid->SetFocus();
        Pump();
    }
    void TearDown() override { mirvane::ResetApplication(); }

    void ClickCell(int c, int r) {
        const TRect cell = grid->CellRect(c, r);
        mirvane::test::Click(grid, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    }

    TForm* form = nullptr;
    TStringGrid* grid = nullptr;
    std::vector<std::pair<WORD, TShiftState>> keys;
};

TEST_F(GridTest, CellsFollowRowAndColumnCounts) {
    EXPECT_EQ(grid->Cells(1, 2), "two");
    grid->SetRowCount(5);
    EXPECT_EQ(grid->Cells(1, 4), "");
    EXPECT_EQ(grid->Cells(1, 2), "two");
    grid->SetRowCount(2);
    grid->SetRowCount(3);
    EXPECT_EQ(grid->Cells(1, 2), "");  // cut rows lose their cells
    EXPECT_EQ(grid->Cells(5, 0), "");  // outside: empty, no crash
    grid->SetCells(-1, 9, "x");
    EXPECT_EQ(grid->ColWidths(1), 120);
    EXPECT_EQ(grid->CellRect(1, 1), TRect(81, 18, 201, 35));
}

TEST_F(GridTest, ArrowsMoveTheCurrentCellWithinTheNonFixedCells) {
    EXPECT_EQ(grid->Row(), 1);
    Key(VK_UP);
    EXPECT_EQ(grid->Row(), 1);  // the header row is fixed
    Key(VK_DOWN);
    EXPECT_EQ(grid->Row(), 2);
    Key(VK_DOWN);
    EXPECT_EQ(grid->Row(), 2);
    Key(VK_RIGHT);
    EXPECT_EQ(grid->Col(), 1);
    grid->SetFixedCols(1);
    Key(VK_LEFT);
    EXPECT_EQ(grid->Col(), 1);  // the key column is fixed now
}

TEST_F(GridTest, EditingGoesIntoTheCellAndEscRestores) {
    grid->SetCol(1);
    Key(VK_F2);
    ASSERT_TRUE(grid->EditorMode());
    EXPECT_EQ(GetFocus(), grid->InplaceEditor()->Handle());
    keys.clear();
    Key(VK_END);
    Type("s");
    EXPECT_EQ(grid->Cells(1, 1), "ones");
    Key(VK_HOME);
    Key(VK_DELETE);  // plain Delete edits the text
    EXPECT_EQ(grid->Cells(1, 1), "nes");
    EXPECT_TRUE(keys.empty());
    Key(VK_ESCAPE);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->Cells(1, 1), "one");
    EXPECT_EQ(GetFocus(), grid->Handle());
}

TEST_F(GridTest, TypingStartsEditingAndEnterEndsIt) {
    grid->SetCol(1);
    Type("new");
    ASSERT_TRUE(grid->EditorMode());
    EXPECT_EQ(grid->Cells(1, 1), "new");
    Key(VK_RETURN);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->Cells(1, 1), "new");
    grid->SetOptions(grid->Options() - TGridOptions{goEditing});
    Type("x");
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->Cells(1, 1), "new");
}

TEST_F(GridTest, TheGridsKeysReachItWhileEditing) {
    grid->SetCol(1);
    Key(VK_F2);
    ASSERT_TRUE(grid->EditorMode());
    keys.clear();
    Key(VK_DELETE, {ssCtrl});
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].first, VK_DELETE);
    EXPECT_TRUE(keys[0].second.Contains(ssCtrl));
    EXPECT_EQ(grid->Cells(1, 1), "one");
    Key(VK_DOWN);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_TRUE(grid->EditorMode());  // editing goes on in the new row
    Type("!");
    EXPECT_EQ(grid->Cells(1, 2), "!");
    EXPECT_EQ(grid->Cells(1, 1), "one");
    for (WORD k : {VK_UP, VK_NEXT, VK_PRIOR}) Key(k);
    EXPECT_EQ(keys.size(), 5u);  // Ctrl+Delete, Down and these three
}

TEST_F(GridTest, ClicksSelectAndThenEdit) {
    ClickCell(1, 2);
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_FALSE(grid->EditorMode());
    ClickCell(1, 2);
    EXPECT_TRUE(grid->EditorMode());
    ClickCell(0, 0);  // a fixed cell: nothing
    EXPECT_EQ(grid->Row(), 2);
}

TEST_F(GridTest, RowsScrollToKeepTheCurrentOneInView) {
    grid->SetRowCount(40);
    const int visible = grid->VisibleRowCount();
    ASSERT_LT(visible, 39);
    for (int i = 0; i < visible + 2; ++i) Key(VK_DOWN);
    EXPECT_EQ(grid->Row(), visible + 3);
    EXPECT_EQ(grid->TopRow(), grid->Row() - visible + 1);
    Key(VK_HOME, {ssCtrl});
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->TopRow(), 1);
    EXPECT_TRUE(mirvane::test::ClickScrollBar(grid, SB_VERT, mirvane::test::BarPart::LineDown));
    EXPECT_EQ(grid->TopRow(), 2);
    EXPECT_EQ(grid->CellRect(0, 1).Width(), 0);  // scrolled away
}

TEST_F(GridTest, PaintsFixedCellsAndTheCurrentCell) {
    grid->SetCol(0);
    Pump();
    const TRect header = grid->CellRect(0, 0), current = grid->CellRect(0, 1), other = grid->CellRect(1, 2);
    EXPECT_EQ(mirvane::test::PixelAt(grid, header.right - 3, header.top + 3), ColorToRGB(clBtnFace));
    EXPECT_EQ(mirvane::test::PixelAt(grid, current.right - 3, current.top + 3), ColorToRGB(clHighlight));
    EXPECT_EQ(mirvane::test::PixelAt(grid, other.right - 3, other.top + 3), ColorToRGB(clWindow));
}

}  // namespace
