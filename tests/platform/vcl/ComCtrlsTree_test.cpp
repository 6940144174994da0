/*
 * Checks a tree view from its node order to its painted pixels, including deletion, expansion,
 * selection, keys, sorting, tooltips and scrolling. The fixture puts the tree in the top-left
 * corner of a borderless form and gives it two images. Many tests build a few nodes, let event
 * handlers write to local logs or counters, act through code or simulated input, and compare both
 * the final state and what the events reported. The common controls version outlives a single
 * tree, so SetUp and TearDown both set it to 4.71.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "support/Gui.h"

using namespace mirvane::test;

namespace {

// Writes the whole tree as one line, with a dot per level before each text. GetNext visits
// children before the next sibling and does not skip collapsed ones, so "b" with a child "b1"
// gives "b .b1". An empty tree gives an empty string.
std::string Path(TTreeNodes* items) {
    std::string s;
    for (TTreeNode* n = items->GetFirstNode(); n != nullptr; n = n->GetNext()) {
        if (!s.empty()) s += ' ';
        s += std::string(static_cast<size_t>(n->Level()), '.') + n->Text();
    }
    return s;
}

class TreeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the tree exists, so each test starts from the same version whatever an
        // earlier one left.
        mirvane::SetCommonControlsVersion(4, 71);
        form = mirvane::Make<TForm>(Application);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 300, 200);
        tree = new TTreeView(form);
        tree->SetParent(form);
        tree->SetBorderStyle(bsNone);
        // With no border and its corner at 0, 0, the tree's client coordinates start where the
        // form's do.
        tree->SetBounds(0, 0, 200, 160);
        images = new TImageList(form);
        // The strip holds two 16 by 16 pictures side by side: red becomes image 0 and blue image
        // 1, which the painting test tells apart.
        TBitmap strip;
        strip.SetSize(32, 16);
        strip.Canvas()->Brush()->SetColor(clRed);
        strip.Canvas()->FillRect(TRect(0, 0, 16, 16));
        strip.Canvas()->Brush()->SetColor(clBlue);
        strip.Canvas()->FillRect(TRect(16, 0, 32, 16));
        images->Add(&strip, nullptr);
        tree->SetImages(images);
        form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        // The tooltip test lowers the version, and that must not reach the tests after it.
        mirvane::SetCommonControlsVersion(4, 71);
        mirvane::ResetApplication();
    }
    TForm* form = nullptr;
    TTreeView* tree = nullptr;
    TImageList* images = nullptr;
};

TEST_F(TreeViewTest, AttachModesAndMovesGiveTheOrderAsked) {
    TTreeNodes* items = tree->Items();
    // The nodes are made out of order, so the calls themselves must place them: AddFirst puts "a"
    // before "b", Add puts "d" at the end of the level of "a", and Insert puts "c" right before
    // "d".
    TTreeNode* b = items->Add(nullptr, "b");
    TTreeNode* a = items->AddFirst(b, "a");
    TTreeNode* d = items->Add(a, "d");
    TTreeNode* c = items->Insert(d, "c");
    items->AddChild(b, "b2");
    items->AddChildFirst(b, "b1");
    EXPECT_EQ(Path(items), "a b .b1 .b2 c d");
    EXPECT_EQ(items->Count(), 6);
    EXPECT_EQ(b->Count(), 2);
    EXPECT_TRUE(b->HasChildren());
    // Index counts siblings only, AbsoluteIndex the whole tree. Before "c" come "a" and "b" on its
    // own level, which gives 2, and also "b1" and "b2", which gives 4.
    EXPECT_EQ(c->Index(), 2);
    EXPECT_EQ(c->AbsoluteIndex(), 4);
    EXPECT_EQ(items->Item(3)->Text(), "b2");
    EXPECT_EQ(b->Item(1)->Text(), "b2");
    EXPECT_EQ(b->getFirstChild()->Parent(), b);
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(c->GetPrevSibling(), b);
    EXPECT_EQ(c->GetPrev()->Text(), "b2");
    // After the last child the walk climbs back to the parent's next sibling.
    EXPECT_EQ(b->GetLastChild()->GetNext(), c);

    struct Case {
        TNodeAttachMode mode;
        const char* dest;
        const char* expected;
    };
    // In each case "d" starts as the last top-level node. naInsert puts it right before the
    // destination, naAdd and naAddFirst at the ends of the destination's own level, and the two
    // child modes one level below. So naAdd to "b1" gives ".b1 .b2 .d", and without a destination
    // the level is the top one.
    const Case cases[] = {
        {naInsert, "a", "d a b .b1 .b2 c"},
        {naAdd, "b1", "a b .b1 .b2 .d c"},
        {naAddFirst, "b2", "a b .d .b1 .b2 c"},
        {naAddChild, "c", "a b .b1 .b2 c .d"},
        {naAddChildFirst, "b", "a b .d .b1 .b2 c"},
        {naAdd, nullptr, "a b .b1 .b2 c d"},
    };
    for (const Case& k : cases) {
        TTreeNode* dest = nullptr;
        if (k.dest != nullptr)
            for (TTreeNode* n = items->GetFirstNode(); n != nullptr; n = n->GetNext())
                if (n->Text() == k.dest) dest = n;
        d->MoveTo(dest, k.mode);
        EXPECT_EQ(Path(items), k.expected) << "mode " << k.mode << " to " << (k.dest ? k.dest : "top");
        d->MoveTo(nullptr, naAdd);  // back to the end
    }
    EXPECT_EQ(items->Count(), 6);
    // A node cannot go below its own child, as that would cut the branch off from the tree.
    EXPECT_THROW(b->MoveTo(b->getFirstChild(), naAddChild), ETreeViewError);
    // Moving the last child away leaves the parent without children.
    TTreeNode* e = items->AddChild(c, "e");
    e->MoveTo(a, naInsert);
    EXPECT_FALSE(c->HasChildren());
}

TEST_F(TreeViewTest, DeletionFiresForEveryNodeChildrenFirstAndMovesTheSelection) {
    TTreeNodes* items = tree->Items();
    TTreeNode* a = items->Add(nullptr, "a");
    TTreeNode* b = items->AddChild(a, "b");
    TTreeNode* c = items->AddChild(a, "c");
    items->AddChild(c, "d");
    TTreeNode* e = items->Add(nullptr, "e");
    std::vector<std::string> deleted, changes;
    tree->OnDeletion = [&](TObject*, TTreeNode* n) { deleted.push_back(n->Text()); };
    // Holds how many deletions had been reported when the latest selection change came, which
    // shows the order between the two events.
    size_t deletedAtChange = 0;
    tree->OnChange = [&](TObject*, TTreeNode* n) {
        // The node is null when nothing is left to select.
        changes.push_back(n != nullptr ? n->Text() : "<none>");
        deletedAtChange = deleted.size();
    };
    // Selects "d" inside the branch about to be deleted, so the selection has to leave that
    // branch. The change this causes is cleared from the log.
    tree->SetSelected(c->getFirstChild());
    changes.clear();
    c->Delete();
    EXPECT_EQ(deleted, (std::vector<std::string>{"d", "c"}));
    EXPECT_EQ(deletedAtChange, 2u);  // the selection moves once the nodes are gone
    // No next sibling: the parent takes the selection.
    EXPECT_EQ(tree->Selected(), a);
    EXPECT_EQ(changes, (std::vector<std::string>{"a"}));

    // A next sibling takes it first; the last top-level node gives it to
    // the one before; the very last node leaves no selection.
    tree->SetSelected(b);
    changes.clear();
    TTreeNode* f = items->Insert(e, "f");
    tree->SetSelected(f);
    changes.clear();
    f->Delete();
    EXPECT_EQ(tree->Selected(), e);
    e->Delete();
    EXPECT_EQ(tree->Selected(), a);
    deleted.clear();
    a->Delete();
    EXPECT_EQ(deleted, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(tree->Selected(), nullptr);
    EXPECT_EQ(changes, (std::vector<std::string>{"e", "a", "<none>"}));
    EXPECT_EQ(items->Count(), 0);
    // Unselected nodes go without selection changes; Clear reports each.
    items->Add(nullptr, "x");
    items->Add(nullptr, "y");
    deleted.clear();
    changes.clear();
    items->Clear();
    EXPECT_EQ(deleted, (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(changes.empty());
}

TEST_F(TreeViewTest, DeletingTheLastChildCollapsesAndClearsTheMark) {
    TTreeNode* a = tree->Items()->Add(nullptr, "a");
    TTreeNode* b = tree->Items()->AddChild(a, "b");
    // The node must be open first, or the check that it ends up collapsed would prove nothing.
    a->Expand(false);
    ASSERT_TRUE(a->Expanded());
    b->Delete();
    EXPECT_FALSE(a->HasChildren());
    EXPECT_FALSE(a->Expanded());
}

TEST_F(TreeViewTest, ProgrammaticExpansionAsksAndLazyFillingWorks) {
    TTreeNodes* items = tree->Items();
    TTreeNode* lazy = items->Add(nullptr, "lazy");
    // Sets the mark without any child, as a program does that fills a branch only when it is
    // opened.
    lazy->SetHasChildren(true);
    TTreeNode* empty = items->Add(nullptr, "empty");
    empty->SetHasChildren(true);
    TTreeNode* plain = items->Add(nullptr, "plain");
    std::vector<std::string> log;
    bool allow = false;
    tree->OnExpanding = [&](TObject*, TTreeNode* n, bool& ok) {
        log.push_back("expanding " + n->Text());
        ok = allow;
        // The child is added while the tree is still asking, so there is something to show once
        // the handler agrees. The Count check keeps a repeated question from adding it twice.
        if (ok && n == lazy && n->Count() == 0) items->AddChild(n, "child");
    };
    tree->OnExpanded = [&](TObject*, TTreeNode* n) { log.push_back("expanded " + n->Text()); };
    tree->OnCollapsing = [&](TObject*, TTreeNode* n, bool& ok) {
        log.push_back("collapsing " + n->Text());
        ok = allow;
    };
    tree->OnCollapsed = [&](TObject*, TTreeNode* n) { log.push_back("collapsed " + n->Text()); };

    // Refused, so only the question is logged and no "expanded" follows.
    lazy->Expand(false);
    EXPECT_FALSE(lazy->Expanded());
    allow = true;
    lazy->SetExpanded(true);
    EXPECT_TRUE(lazy->Expanded());
    EXPECT_EQ(lazy->Count(), 1);
    empty->Expand(false);  // asked, but nothing to show: stays collapsed with its mark
    EXPECT_FALSE(empty->Expanded());
    EXPECT_TRUE(empty->HasChildren());
    plain->Expand(false);  // no mark: not even asked
    allow = false;
    lazy->Collapse(false);
    EXPECT_TRUE(lazy->Expanded());
    allow = true;
    lazy->Collapse(false);
    EXPECT_FALSE(lazy->Expanded());
    // The first "expanding lazy" and the first "collapsing lazy" are the refused tries, "empty" is
    // asked but never reported as expanded, and "plain" does not appear at all.
    EXPECT_EQ(log, (std::vector<std::string>{"expanding lazy", "expanding lazy", "expanded lazy", "expanding empty",
                                             "collapsing lazy", "collapsing lazy", "collapsed lazy"}));
}

TEST_F(TreeViewTest, CollapsingMovesAHiddenSelectionToTheCollapsedNode) {
    TTreeNode* a = tree->Items()->Add(nullptr, "a");
    TTreeNode* b = tree->Items()->AddChild(a, "b");
    tree->SetSelected(b);  // selecting expands the parent
    EXPECT_TRUE(a->Expanded());
    // Closing "a" would hide the selected "b", so the selection moves up to the node that stays
    // visible.
    a->Collapse(false);
    EXPECT_EQ(tree->Selected(), a);
}

TEST_F(TreeViewTest, ButtonClickAndDoubleClickGoThroughTheExpansionEvents) {
    TTreeNode* a = tree->Items()->Add(nullptr, "alpha");
    tree->Items()->AddChild(a, "child");
    bool allow = true;
    int asked = 0, dblclicks = 0;
    tree->OnExpanding = [&](TObject*, TTreeNode*, bool& ok) {
        ++asked;
        ok = allow;
    };
    tree->OnDblClick = [&](TObject*) { ++dblclicks; };
    // The first row spans 0 to ih, so ih / 2 is its middle, and x 9 is the middle of a 19-pixel
    // indent column.
    int ih = tree->ItemHeight();
    // The button sits in the first indent column.
    Click(tree, 9, ih / 2);
    EXPECT_TRUE(a->Expanded());
    EXPECT_EQ(asked, 1);
    // This click collapses the node, which does not go through OnExpanding, so the count stays at
    // 1 until the double-click below makes it 2.
    Click(tree, 9, ih / 2);
    EXPECT_FALSE(a->Expanded());
    // A double-click on the label asks, and the refusal holds.
    TRect label = a->DisplayRect(true);
    allow = false;
    DoubleClick(tree, label.left + 3, label.top + 3);
    EXPECT_EQ(dblclicks, 1);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(a->Expanded());
    // The refusal covers the expansion only; the click on the label still selects the node.
    EXPECT_EQ(tree->Selected(), a);
    allow = true;
    DoubleClick(tree, label.left + 3, label.top + 3);
    EXPECT_TRUE(a->Expanded());
    // A double-click on the button leaves it expanded once.
    a->Collapse(false);
    // Only one of the two presses may toggle the node, since a second toggle would close it again.
    DoubleClick(tree, 9, ih / 2);
    EXPECT_TRUE(a->Expanded());
}

TEST_F(TreeViewTest, HitTestsAndDisplayRectFollowTheRowLayout) {
    tree->SetIndent(19);
    TTreeNode* a = tree->Items()->Add(nullptr, "alpha");
    TTreeNode* b = tree->Items()->AddChild(a, "beta");
    int ih = tree->ItemHeight();
    EXPECT_EQ(ih, 16);
    EXPECT_EQ(b->DisplayRect(true), TRect());  // hidden under a collapsed parent
    a->Expand(false);
    TRect la = a->DisplayRect(true);
    TRect lb = b->DisplayRect(true);
    // A label starts after one indent column per level, counting the top level as one, then 16
    // pixels of image and 1 of gap: 36 for "alpha" and 55 for "beta".
    EXPECT_EQ(la.left, 19 + 16 + 1);
    EXPECT_EQ(lb.left, 2 * 19 + 16 + 1);
    EXPECT_EQ(lb.top, ih);
    // With false the rectangle is the full row across the client area, not just the label.
    EXPECT_EQ(b->DisplayRect(false), TRect(0, ih, tree->ClientWidth(), 2 * ih));
    // The label has 2 pixels of padding on each side of its text.
    EXPECT_EQ(la.Width(), mirvane::FontTextExtent(tree->Font(), "alpha").cx + 4);
    struct Case {
        int x, y;
        THitTests expected;
        TTreeNode* node;
    };
    // Two rows of 16 pixels are shown, so y 48 is under the last row but still inside the tree and
    // gives htNowhere, while y at ClientHeight is outside and gives htBelow. Right of a label or
    // in its indent the row's node is still found; off the rows the node is null.
    const Case cases[] = {
        {9, 5, {htOnButton}, a},
        {19 + 4, 5, {htOnItem, htOnIcon}, a},
        {la.left + 1, 5, {htOnItem, htOnLabel}, a},
        {la.right + 2, 5, {htOnRight}, a},
        {9, ih + 5, {htOnIndent}, b},  // b has no button
        {30, ih + 5, {htOnIndent}, b},
        {lb.left, ih + 5, {htOnItem, htOnLabel}, b},
        {10, 3 * ih, {htNowhere}, nullptr},
        {10, -1, {htAbove}, nullptr},
        {10, tree->ClientHeight(), {htBelow}, nullptr},
        {-1, 5, {htToLeft}, nullptr},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(tree->GetHitTestInfoAt(k.x, k.y), k.expected) << k.x << "," << k.y;
        EXPECT_EQ(tree->GetNodeAt(k.x, k.y), k.node) << k.x << "," << k.y;
    }
}

TEST_F(TreeViewTest, NextAndPreviousVisibleSkipCollapsedChildren) {
    TTreeNodes* items = tree->Items();
    TTreeNode* a = items->Add(nullptr, "a");
    TTreeNode* a1 = items->AddChild(a, "a1");
    TTreeNode* a11 = items->AddChild(a1, "a11");
    TTreeNode* b = items->Add(nullptr, "b");
    EXPECT_EQ(a->GetNextVisible(), b);
    EXPECT_EQ(b->GetPrevVisible(), a);
    EXPECT_EQ(a1->GetNextVisible(), nullptr);  // not visible itself
    a->Expand(false);
    EXPECT_EQ(a->GetNextVisible(), a1);
    EXPECT_EQ(a1->GetNextVisible(), b);
    EXPECT_EQ(b->GetPrevVisible(), a1);
    // Both levels must be open before "a11" counts as visible, so the node before "b" changes from
    // "a" to "a1" and then to "a11".
    a1->Expand(false);
    EXPECT_EQ(b->GetPrevVisible(), a11);
    EXPECT_EQ(a11->GetNextVisible(), b);
    EXPECT_EQ(a11->GetNext(), b);
    EXPECT_EQ(b->GetPrev(), a11);
}

TEST_F(TreeViewTest, KeysMoveTheSelectionAndExpand) {
    TTreeNodes* items = tree->Items();
    TTreeNode* a = items->Add(nullptr, "apple");
    TTreeNode* a1 = items->AddChild(a, "apricot");
    TTreeNode* b = items->Add(nullptr, "banana");
    tree->SetFocus();
    tree->SetSelected(a);
    // "apple" is still collapsed, so Down passes over its child and reaches "banana".
    Key(VK_DOWN);
    EXPECT_EQ(tree->Selected(), b);
    Key(VK_UP);
    // The first Right opens the node and the second goes to its first child. Left undoes this in
    // reverse: first to the parent, then closing it.
    Key(VK_RIGHT);
    EXPECT_TRUE(a->Expanded());
    Key(VK_RIGHT);
    EXPECT_EQ(tree->Selected(), a1);
    Key(VK_LEFT);
    EXPECT_EQ(tree->Selected(), a);
    Key(VK_LEFT);
    EXPECT_FALSE(a->Expanded());
    // OnKeyDown can take the key before the tree sees it.
    tree->OnKeyDown = [](TObject*, WORD& k, TShiftState) {
        // A key set to 0 goes no further. Without this, Down would move from "apple" to "banana"
        // as it did at the start.
        if (k == VK_DOWN) k = 0;
    };
    Key(VK_DOWN);
    EXPECT_EQ(tree->Selected(), a);
}

TEST_F(TreeViewTest, OnChangingCanRefuseAClickSelection) {
    TTreeNode* a = tree->Items()->Add(nullptr, "a");
    TTreeNode* b = tree->Items()->Add(nullptr, "b");
    tree->SetSelected(a);
    // Refuses "b" alone. Once the handler is removed, the same click at the same spot selects it,
    // so the refusal came from the handler.
    tree->OnChanging = [&](TObject*, TTreeNode* n, bool& ok) { ok = n != b; };
    TRect lb = b->DisplayRect(true);
    Click(tree, lb.left + 2, lb.top + 2);
    EXPECT_EQ(tree->Selected(), a);
    tree->OnChanging = nullptr;
    Click(tree, lb.left + 2, lb.top + 2);
    EXPECT_EQ(tree->Selected(), b);
}

TEST_F(TreeViewTest, SortingIsStableAndUsesOnCompare) {
    TTreeNodes* items = tree->Items();
    TTreeNode* p = items->Add(nullptr, "p");
    // "b2" and "B1" are equal by first letter but not in full. The first sort must therefore keep
    // "b2" ahead, and the full comparison must swap them.
    for (const char* t : {"b2", "a", "B1", "c"}) items->AddChild(p, t);
    items->Add(nullptr, "m");
    items->AddFirst(nullptr, "z");
    // By first letter only, case-blind: equal keys keep their order.
    tree->OnCompare = [](TObject*, TTreeNode* x, TTreeNode* y, intptr_t, int& r) {
        r = std::tolower(x->Text()[0]) - std::tolower(y->Text()[0]);
    };
    p->AlphaSort();  // one level only
    EXPECT_EQ(Path(items), "z p .a .b2 .B1 .c m");
    tree->OnCompare = nullptr;
    tree->AlphaSort();  // every level, by the locale-aware comparison
    EXPECT_EQ(Path(items), "m p .a .B1 .b2 .c z");
    // Descending by plain byte value, where capitals come before small letters, so "B1" ends up
    // last, after "a". The top level is sorted as well.
    tree->CustomSort([](TTreeNode* x, TTreeNode* y, intptr_t) { return y->Text().compare(x->Text()); }, 0);
    EXPECT_EQ(Path(items), "z p .c .b2 .a .B1 m");
}

// The tooltip's text request as a hook on the tree's window sees it.
struct TipHook {
    // The procedure the hook replaced, which gets each message the hook does not answer. The state
    // is static because a window procedure has no object to keep it in, so the test resets what it
    // uses.
    static inline WNDPROC old = nullptr;
    static inline int requests = 0;
    // A copy, because the sender's structure need not outlive the message.
    static inline NMTTDISPINFOW seen{};
    // Null leaves the answer to the tree; otherwise this text is given in its place.
    static inline const char16_t* answer = nullptr;
    static LRESULT Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
        if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == TTN_NEEDTEXTW) {
            ++requests;
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(l);
            seen = *info;
            if (answer != nullptr) {
                info->lpszText = const_cast<char16_t*>(answer);
                // Returning here keeps the request from the tree, so its own answer cannot replace
                // the hook's.
                return 1;
            }
        }
        return CallWindowProcA(old, h, msg, w, l);
    }
};

TEST_F(TreeViewTest, ClippedLabelRequestsItsTooltipTextWithTheNativeLayout) {
    // A hook reads and writes this structure through its native layout, so the text pointer must
    // directly follow the header and the inline buffer must hold 80 UTF-16 units of 2 bytes.
    static_assert(offsetof(NMTTDISPINFOW, lpszText) == sizeof(NMHDR));
    static_assert(sizeof(NMTTDISPINFOW::szText) == 160);
    // 90 characters are too wide for the 200-pixel tree and also longer than the inline buffer, so
    // both the clipping and the cut are tested.
    std::string text(90, 'x');
    text.replace(0, 4, "long");
    tree->Items()->Add(nullptr, "short");
    TTreeNode* longNode = tree->Items()->Add(nullptr, text);
    HWND h = tree->Handle();
    // The hook takes the place of the window's procedure and so sees each request before the tree
    // does.
    TipHook::old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TipHook::Proc)));
    TipHook::requests = 0;
    TipHook::answer = nullptr;
    int ih = tree->ItemHeight();
    // A label that fits asks for nothing.
    MoveMouse(tree, 40, ih / 2);
    EXPECT_EQ(TipHook::requests, 0);
    MoveMouse(tree, 60, ih + ih / 2);
    ASSERT_EQ(TipHook::requests, 1);
    EXPECT_EQ(TipHook::seen.hdr.hwndFrom, tree->ToolTipHandle());
    // With TTF_IDISHWND set, idFrom is a window handle and not a tool number; here it is the
    // tree's.
    EXPECT_EQ(TipHook::seen.hdr.idFrom, reinterpret_cast<UINT_PTR>(h));
    EXPECT_NE(TipHook::seen.uFlags & TTF_IDISHWND, 0u);
    EXPECT_EQ(tree->GetNodeAt(60, ih + ih / 2), longNode);
    // The tree of 4.71 answers with the label, cut to the inline buffer.
    EXPECT_TRUE(IsWindowVisible(tree->ToolTipHandle()));
    // The buffer's 80 units hold 79 characters and the closing zero.
    EXPECT_EQ(mirvane::GetWindowText(tree->ToolTipHandle()), text.substr(0, 79));
    // Moving within the label asks no more; leaving it hides the tip.
    MoveMouse(tree, 70, ih + ih / 2);
    EXPECT_EQ(TipHook::requests, 1);
    // Five rows down lies below both nodes, so the mouse is on no label.
    MoveMouse(tree, 60, 5 * ih);
    EXPECT_FALSE(IsWindowVisible(tree->ToolTipHandle()));
    // An older tree leaves the text to others: no tip unless a hook answers.
    mirvane::SetCommonControlsVersion(4, 70);
    MoveMouse(tree, 60, ih + ih / 2);
    EXPECT_EQ(TipHook::requests, 2);
    EXPECT_FALSE(IsWindowVisible(tree->ToolTipHandle()));
    // The mouse leaves the label first, because moving within it would not send a new request.
    MoveMouse(tree, 60, 5 * ih);
    TipHook::answer = u"answered \u20AC";
    MoveMouse(tree, 60, ih + ih / 2);
    EXPECT_TRUE(IsWindowVisible(tree->ToolTipHandle()));
    // The euro sign U+20AC is byte 0x80 in Windows-1252, and the window text is read back in that
    // form.
    EXPECT_EQ(mirvane::GetWindowText(tree->ToolTipHandle()), "answered \x80");
    // The tree's own procedure goes back before TearDown, so the hook takes no part in closing the
    // window.
    SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TipHook::old));
}

TEST_F(TreeViewTest, ScrollingKeepsTheSelectionInView) {
    TTreeNode* last = nullptr;
    for (int i = 0; i < 40; ++i) last = tree->Items()->Add(nullptr, "n" + std::to_string(i));
    EXPECT_EQ(tree->TopItem(), tree->Items()->GetFirstNode());
    tree->SetSelected(last);
    int rows = tree->VisibleCount();
    // The tree scrolls just far enough to make the last node the bottom row: if 10 rows fit, "n30"
    // is on top.
    EXPECT_EQ(tree->TopItem()->Text(), "n" + std::to_string(40 - rows));
    TRect r = last->DisplayRect(false);
    EXPECT_LE(r.bottom, tree->ClientHeight());
    tree->SetTopItem(tree->Items()->Item(3));
    EXPECT_EQ(tree->TopItem()->Text(), "n3");
    // "n1" lies above the view that starts at "n3", so it becomes the top row and the tree scrolls
    // no further.
    tree->Items()->Item(1)->MakeVisible();
    EXPECT_EQ(tree->TopItem()->Text(), "n1");
}

TEST_F(TreeViewTest, PaintsButtonsImagesAndTheFocusedSelection) {
    TTreeNode* a = tree->Items()->Add(nullptr, "alpha");
    tree->Items()->AddChild(a, "child");
    a->SetImageIndex(0);
    // While the node is selected this image is drawn instead of image 0, so blue is expected where
    // red would show otherwise.
    a->SetSelectedIndex(1);
    tree->SetFocus();
    tree->SetSelected(a);
    Application->ProcessMessages();
    tree->Repaint();
    mirvane::Surface* s = mirvane::WindowSurface(form->Handle());
    ASSERT_NE(s, nullptr);
    // Converts a point in the tree to one on the form's surface, going through the screen. It
    // captures s by reference, so it reads the surface fetched last.
    auto pixel = [&](int x, int y) {
        TPoint p = tree->ClientToScreen(TPoint(x, y));
        TPoint f = form->ClientToScreen(TPoint(0, 0));
        return s->At(p.x - f.x, p.y - f.y);
    };
    int ih = tree->ItemHeight();
    TRect label = a->DisplayRect(true);
    EXPECT_EQ(pixel(label.left + 1, label.top + 1), mirvane::ColorRefToPixel(ColorToRGB(clHighlight)));
    // The image follows the 19-pixel indent and is 16 wide, so 19 + 8 is its middle.
    EXPECT_EQ(pixel(19 + 8, ih / 2), mirvane::ColorRefToPixel(ColorToRGB(clBlue)));  // selected image
    // The collapsed button: a framed box with a plus.
    EXPECT_EQ(pixel(9 - 4, ih / 2), mirvane::ColorRefToPixel(ColorToRGB(clBtnShadow)));
    // Two pixels above the button's centre lies the upright stroke, which a plus has and a minus
    // lacks.
    EXPECT_EQ(pixel(9, ih / 2 - 2), mirvane::ColorRefToPixel(ColorToRGB(clWindowText)));
    a->Expand(false);
    tree->Repaint();
    // The surface is fetched again after each repaint, so that the checks do not rely on the
    // earlier pointer.
    s = mirvane::WindowSurface(form->Handle());
    EXPECT_EQ(pixel(9, ih / 2 - 2), mirvane::ColorRefToPixel(ColorToRGB(clWindow)));  // a minus now
    // Without the focus the selection is not shown (HideSelection).
    tree->SetSelected(nullptr);
    tree->Repaint();
    s = mirvane::WindowSurface(form->Handle());
    EXPECT_EQ(pixel(label.left + 1, label.top + 1), mirvane::ColorRefToPixel(ColorToRGB(clWindow)));
}

TEST_F(TreeViewTest, FreeingTheTreeReportsEveryNodeButFreeingTheFormStaysSilent) {
    tree->Items()->Add(nullptr, "a");
    tree->Items()->AddChild(tree->Items()->GetFirstNode(), "b");
    int deleted = 0, changes = 0;
    tree->OnDeletion = [&](TObject*, TTreeNode*) { ++deleted; };
    tree->OnChange = [&](TObject*, TTreeNode*) { ++changes; };
    tree->SetSelected(tree->Items()->GetFirstNode());
    // Selecting the node has just fired OnChange; from here on only changes caused by freeing
    // would count.
    changes = 0;
    tree->Free();
    EXPECT_EQ(deleted, 2);
    // The selected node goes away too, but a tree being freed reports no new selection.
    EXPECT_EQ(changes, 0);

    auto* other = new TTreeView(form);
    other->SetParent(form);
    other->Items()->Add(nullptr, "x");
    deleted = 0;
    other->OnDeletion = [&](TObject*, TTreeNode*) { ++deleted; };
    // The form owns the second tree and frees it along with itself, and this time the node's
    // deletion is not reported.
    form->Free();
    EXPECT_EQ(deleted, 0);
}

}  // namespace
