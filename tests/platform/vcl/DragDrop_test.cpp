// Drag and drop between controls, driven by real mouse input, and the list
// view's multiple selection that the drags carry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Gui.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"

using namespace mirvane::test;
using mirvane::MouseButton;

namespace {

// A report list with four rows stands to the left of a tree holding Domains and its child Core.
// The list is the source of the drags and the tree their target; the tests set the drag mode and
// the handlers they need.
class DragDropTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = mirvane::Make<TForm>(Application);
        form->SetBorderStyle(bsNone);
        form->SetBounds(40, 40, 420, 240);
        list = new TListView(form);
        list->SetParent(form);
        list->SetBounds(0, 0, 200, 200);
        list->SetViewStyle(vsReport);
        list->Columns()->Add()->SetWidth(180);
        for (const char* t : {"one", "two", "three", "four"}) list->Items()->Add()->SetCaption(t);
        tree = new TTreeView(form);
        tree->SetParent(form);
        tree->SetBounds(210, 0, 200, 200);
        root = tree->Items()->Add(nullptr, "Domains");
        tree->Items()->AddChild(root, "Core");
        // Core has to be showing, because NodePoint takes its place on the tree from the rectangle
        // it is drawn in.
        root->Expand(false);
        form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override { mirvane::ResetApplication(); }

    // Gives a client point 10 pixels in and 2 below the top edge of a row. Index 2 gives the
    // header height plus two row heights plus 2, which holds as long as the list is not scrolled.
    TPoint ItemPoint(int Index) { return TPoint(10, list->HeaderHeight() + Index * list->RowHeight() + 2); }
    // Asks for the rectangle of the text alone, so that the point lies on the label and not on the
    // indent or the expand button beside it.
    TPoint NodePoint(TTreeNode* Node) {
        TRect r = Node->DisplayRect(true);
        return TPoint(r.left + 2, (r.top + r.bottom) / 2);
    }
    // Reads the captions from top to bottom, so the order in which the items were clicked does not
    // show in the result.
    std::vector<std::string> Selection() {
        std::vector<std::string> s;
        for (int i = 0; i < list->Items()->Count(); ++i)
            if (list->Items()->Item(i)->Selected()) s.push_back(list->Items()->Item(i)->Caption());
        return s;
    }

    TForm* form = nullptr;
    TListView* list = nullptr;
    TTreeView* tree = nullptr;
    TTreeNode* root = nullptr;
};

TEST_F(DragDropTest, ClicksWithCtrlAndShiftBuildASelectionOfSeveralItems) {
    list->SetMultiSelect(true);
    Click(list, ItemPoint(1).x, ItemPoint(1).y);
    Click(list, ItemPoint(3).x, ItemPoint(3).y, MouseButton::Left, TShiftState{ssCtrl});
    EXPECT_EQ(Selection(), (std::vector<std::string>{"two", "four"}));
    EXPECT_EQ(list->SelCount(), 2);
    ASSERT_NE(list->Selected(), nullptr);
    // With several items selected, Selected gives the topmost one: this is two, although four was
    // clicked later.
    EXPECT_EQ(list->Selected()->Caption(), "two");
    // Ctrl takes an item that is already selected out again, yet that item still becomes the start
    // of the next Shift range.
    Click(list, ItemPoint(1).x, ItemPoint(1).y, MouseButton::Left, TShiftState{ssCtrl});
    EXPECT_EQ(Selection(), (std::vector<std::string>{"four"}));
    // The range runs from the item clicked last.
    Click(list, ItemPoint(0).x, ItemPoint(0).y, MouseButton::Left, TShiftState{ssShift});
    EXPECT_EQ(Selection(), (std::vector<std::string>{"one", "two"}));
    // The Shift click before this one moved the start of the range to one, so rows 0 to 3 are
    // selected. Had the start stayed at two, one would be missing here.
    Click(list, ItemPoint(3).x, ItemPoint(3).y, MouseButton::Left, TShiftState{ssShift});
    EXPECT_EQ(Selection(), (std::vector<std::string>{"one", "two", "three", "four"}));
    Click(list, ItemPoint(2).x, ItemPoint(2).y);
    EXPECT_EQ(Selection(), (std::vector<std::string>{"three"}));
    list->SetSelected(nullptr);
    EXPECT_EQ(list->SelCount(), 0);
    list->Items()->Item(0)->SetSelected(true);
    list->Items()->Item(2)->SetSelected(true);
    EXPECT_EQ(Selection(), (std::vector<std::string>{"one", "three"}));
    // A list with single selection can hold one item, and the topmost of the selected ones is
    // kept.
    list->SetMultiSelect(false);
    EXPECT_EQ(Selection(), (std::vector<std::string>{"one"}));
}

TEST_F(DragDropTest, DraggingItemsOntoAnAcceptingNodeDropsThemThere) {
    list->SetMultiSelect(true);
    list->SetDragMode(dmAutomatic);
    TTreeNode* core = root->getFirstChild();
    std::vector<std::string> log;
    tree->OnDragOver = [&](TObject*, TObject* Source, int X, int Y, TDragState State, bool& Accept) {
        TTreeNode* n = tree->GetNodeAt(X, Y);
        // Core is the one node that passes: empty space gives a null node, and the root is turned
        // down by name.
        Accept = Source == list && n != nullptr && n != root;
        if (State == dsDragEnter) log.push_back("enter");
        if (State == dsDragLeave) log.push_back("leave");
    };
    TTreeNode* droppedOn = nullptr;
    tree->OnDragDrop = [&](TObject*, TObject* Source, int X, int Y) {
        EXPECT_EQ(Source, list);
        droppedOn = tree->GetNodeAt(X, Y);
        log.push_back("drop");
    };
    // Starts as a value that no expected end of the drag gives, so a handler that is not called
    // cannot pass for one that reported the tree.
    TObject* endTarget = list;
    list->OnEndDrag = [&](TObject*, TObject* Target, int, int) {
        endTarget = Target;
        log.push_back("end");
    };
    Click(list, ItemPoint(0).x, ItemPoint(0).y);
    Click(list, ItemPoint(2).x, ItemPoint(2).y, MouseButton::Left, TShiftState{ssCtrl});
    // The drag begins on one control and ends on another, so both ends are turned into screen
    // coordinates. It starts on row 0, which is part of the selection.
    POINT from = ScreenPoint(list, ItemPoint(0).x, ItemPoint(0).y);
    POINT to = ScreenPoint(tree, NodePoint(core).x, NodePoint(core).y);
    Drag(from, to, 6);
    EXPECT_EQ(droppedOn, core);
    EXPECT_EQ(endTarget, tree);
    // An accepted drop takes the place of the leave, and the source hears of the end after the
    // target has handled the drop.
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "drop", "end"}));
    EXPECT_FALSE(list->Dragging());
    EXPECT_EQ(GetCapture(), nullptr);
    // The drag kept the selection it carried.
    EXPECT_EQ(Selection(), (std::vector<std::string>{"one", "three"}));
}

TEST_F(DragDropTest, ARefusedDropEndsWithoutATargetAndTheTargetHearsTheLeave) {
    list->SetDragMode(dmAutomatic);
    bool dropped = false;
    std::vector<TDragState> states;
    tree->OnDragOver = [&](TObject*, TObject*, int X, int Y, TDragState State, bool& Accept) {
        states.push_back(State);
        Accept = tree->GetNodeAt(X, Y) == root->getFirstChild();
    };
    tree->OnDragDrop = [&](TObject*, TObject*, int, int) { dropped = true; };
    TObject* endTarget = list;
    list->OnEndDrag = [&](TObject*, TObject* Target, int, int) { endTarget = Target; };
    // The end point is in the tree but not on Core, so the handler leaves Accept false up to the
    // release.
    Drag(ScreenPoint(list, ItemPoint(1).x, ItemPoint(1).y), ScreenPoint(tree, 100, 180), 4);
    EXPECT_FALSE(dropped);
    EXPECT_EQ(endTarget, nullptr);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), dsDragEnter);
    // After a refusal the target gets a leave as its last state, so it can undo whatever it showed
    // on the enter.
    EXPECT_EQ(states.back(), dsDragLeave);
}

TEST_F(DragDropTest, APressReleasedWithinTheThresholdIsAClickAndNoDrag) {
    list->SetDragMode(dmAutomatic);
    int clicks = 0;
    list->OnClick = [&](TObject*) { ++clicks; };
    bool asked = false;
    tree->OnDragOver = [&](TObject*, TObject*, int, int, TDragState, bool&) { asked = true; };
    TPoint p = ItemPoint(2);
    Press(list, p.x, p.y);
    // Two pixels across and one down stay below the drag threshold. Dragging is true already while
    // the list waits to see whether the press becomes a drag.
    MoveMouse(list, p.x + 2, p.y + 1);
    EXPECT_TRUE(list->Dragging()) << "waiting for the threshold";
    Release(list, p.x + 2, p.y + 1);
    EXPECT_FALSE(list->Dragging());
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(asked);
    EXPECT_EQ(list->Selected(), list->Items()->Item(2));
}

TEST_F(DragDropTest, ARightPressCancelsADragInProgress) {
    bool dropped = false;
    // The tree accepts everything, so a missing drop below can come only from the right press.
    tree->OnDragOver = [&](TObject*, TObject*, int, int, TDragState, bool& Accept) { Accept = true; };
    tree->OnDragDrop = [&](TObject*, TObject*, int, int) { dropped = true; };
    TObject* endTarget = list;
    list->OnEndDrag = [&](TObject*, TObject* Target, int, int) { endTarget = Target; };
    MoveMouse(list, 20, 30);
    // Passing true starts the drag at once, without a threshold to cross. The pointer is put over
    // the list first, so that the drag begins there.
    list->BeginDrag(true);
    MoveMouse(tree, 50, 50);
    Press(ScreenPoint(tree, 50, 50), MouseButton::Right);
    Release(ScreenPoint(tree, 50, 50), MouseButton::Right);
    EXPECT_FALSE(list->Dragging());
    EXPECT_FALSE(dropped);
    EXPECT_EQ(endTarget, nullptr);
}

}  // namespace
