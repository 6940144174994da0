/*
 * Compares the text that DumpControls and DumpTreeNodes give for small control trees with the
 * expected lines. The form from SetUp is the root, and no test here shows it, so its own line
 * reads hidden while a child keeps its own visible flag. DumpControls walks from a control into
 * its children, nodes, columns, rows and panels, and DumpTreeNodes gives the nodes of one tree
 * view alone. TearDown resets the application after each test.
 */
#include "vcl/ControlDump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

class ControlDumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = mirvane::Make<TForm>(Application);
        form->SetName("Browser");
        form->SetCaption("Class \"browser\"");
        form->SetBounds(10, 20, 400, 300);
    }
    void TearDown() override { mirvane::ResetApplication(); }
    TForm* form = nullptr;
};

TEST_F(ControlDumpTest, ControlsNodesRowsAndPanelsInOneLineFormat) {
    auto* tree = new TTreeView(form);
    tree->SetName("ClassTree");
    tree->SetParent(form);
    tree->SetBounds(0, 0, 200, 280);
    TTreeNode* shape = tree->Items()->Add(nullptr, "TShape");
    shape->SetImageIndex(1);
    shape->SetSelectedIndex(2);
    TTreeNode* draw = tree->Items()->AddChild(shape, "Draw()");
    draw->SetImageIndex(5);
    draw->SetSelectedIndex(5);
    tree->Items()->Add(nullptr, "Lazy")->SetHasChildren(true);
    // Adds the word expanded to the line of TShape. Lazy has no child nodes and still gets the
    // word children, since the flag set on it is enough.
    shape->Expand(false);
    tree->SetSelected(draw);

    auto* list = new TListView(form);
    list->SetName("Members");
    list->SetParent(form);
    list->SetBounds(200, 0, 200, 280);
    list->SetVisible(false);
    list->Columns()->Add()->SetCaption("Member");
    list->Columns()->Add()->SetCaption("Type");
    TListItem* row = list->Items()->Add();
    row->SetCaption("Left");
    row->SubItems()->Add("int");

    auto* bar = new TStatusBar(form);
    bar->SetName("Status");
    bar->SetParent(form);
    bar->SetSimplePanel(true);
    bar->SetSimpleText("Ready\tnow");

    // The status bar lays itself out, so its bounds are read back here instead of being written
    // into the expected text as numbers.
    const std::string statusBounds = std::to_string(bar->Left()) + "," + std::to_string(bar->Top()) + "," +
                                     std::to_string(bar->Width()) + "," + std::to_string(bar->Height());
    // Two spaces are added per level, so the node Draw() stands at six: tree view 2, TShape 4,
    // Draw() 6. Quotes and tabs inside a text come out as backslash escapes, which keeps an entry
    // on one line.
    EXPECT_EQ(mirvane::DumpControls(form),
              "TForm Browser \"Class \\\"browser\\\"\" hidden 10,20,400,300\n"
              "  TTreeView ClassTree \"\" visible 0,0,200,280\n"
              "    node \"TShape\" image 1/2 children expanded\n"
              "      node \"Draw()\" image 5/5 selected\n"
              "    node \"Lazy\" image 0/0 children\n"
              "  TListView Members \"\" hidden 200,0,200,280\n"
              "    columns \"Member\" | \"Type\"\n"
              "    row \"Left\" | \"int\"\n"
              "  TStatusBar Status \"\" visible " + statusBounds + "\n"
              "    status \"Ready\\tnow\"\n");
    // The second argument is the number of spaces before the top nodes; a child adds two, so
    // Draw() starts after three.
    EXPECT_EQ(mirvane::DumpTreeNodes(tree, 1),
              " node \"TShape\" image 1/2 children expanded\n"
              "   node \"Draw()\" image 5/5 selected\n"
              " node \"Lazy\" image 0/0 children\n");
}

TEST_F(ControlDumpTest, UnnamedControlsAndPanelsOfAStatusBar) {
    auto* bar = new TStatusBar(form);
    bar->SetParent(form);
    bar->Panels()->Add()->SetText("Line 1");
    bar->Panels()->Add()->SetText("Insert");
    std::string dump = mirvane::DumpControls(bar);
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with check. A control without a name is shown as a dash.
    EXPECT_EQ(dump.rfind("TStatusBar - \"\" visible ", 0), 0u) << dump;
    EXPECT_NE(dump.find("\n  panel \"Line 1\"\n  panel \"Insert\"\n"), std::string::npos) << dump;
    EXPECT_EQ(mirvane::DumpControls(nullptr), "");
}

TEST_F(ControlDumpTest, ADeepTreeIsDumpedWithoutRecursion) {
    auto* tree = new TTreeView(form);
    tree->SetParent(form);
    TTreeNode* n = nullptr;
    // With n null the first node becomes a root, and each later one hangs below the node before
    // it, giving a chain 3000 levels deep.
    for (int i = 0; i < 3000; ++i) n = tree->Items()->AddChild(n, "n");
    std::string dump = mirvane::DumpTreeNodes(tree);
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 3000);
    // The search starts before the final line break, so it finds the break that ends the line
    // above. The deepest node is at level 2999 and is indented by 5998 spaces.
    EXPECT_EQ(dump.substr(dump.rfind('\n', dump.size() - 2) + 1), std::string(2 * 2999, ' ') + "node \"n\" image 0/0\n");
}

}  // namespace
