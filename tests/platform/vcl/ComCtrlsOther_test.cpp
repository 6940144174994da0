#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "support/Gui.h"

using namespace mirvane::test;

namespace {

class CommonControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = mirvane::Make<TForm>(Application);
        form->SetBorderStyle(bsNone);
        form->SetBounds(50, 50, 400, 300);
        form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override { mirvane::ResetApplication(); }
    // The control painted at once, after whatever was waiting to paint.
    uint32_t Pixel(TControl* c, int x, int y) {
        Application->ProcessMessages();
        c->Repaint();
        mirvane::Surface* s = mirvane::WindowSurface(form->Handle());
        TPoint p = c->ClientToScreen(TPoint(x, y));
        TPoint f = form->ClientToScreen(TPoint(0, 0));
        return s->At(p.x - f.x, p.y - f.y);
    }
    static uint32_t Px(TColor c) { return mirvane::ColorRefToPixel(ColorToRGB(c)); }
    TForm* form = nullptr;
};

// ---------------------------------------------------------------------------
// List view

TEST_F(CommonControlsTest, ColumnClickSortsByThatColumnThroughOnCompare) {
    auto* lv = new TListView(form);
    lv->SetParent(form);
    lv->SetBounds(0, 0, 300, 200);
    lv->SetViewStyle(vsReport);
    lv->SetBorderStyle(bsNone);
    for (auto [caption, width] : {std::pair{"Field", 120}, {"Type", 110}, {"Visibility", 70}}) {
        TListColumn* col = lv->Columns()->Add();
        col->SetCaption(caption);
        col->SetWidth(width);
    }
    struct Row {
        const char* name;
        const char* type;
    };
    for (Row r : {Row{"FCount", "Integer"}, Row{"FAge", "Word"}, Row{"FName", "String"}, Row{"FBase", "Integer"}}) {
        TListItem* item = lv->Items()->Add();
        item->SetCaption(r.name);
        item->SubItems()->Add(r.type);
    }
    int sortColumn = -1;
    lv->OnColumnClick = [&](TObject*, TListColumn* column) {
        sortColumn = column->Index();
        lv->AlphaSort();
    };
    lv->OnCompare = [&](TObject*, TListItem* a, TListItem* b, intptr_t, int& r) {
        r = sortColumn == 0 ? AnsiCompareStr(a->Caption(), b->Caption())
                            : AnsiCompareStr(a->SubItems()->Strings(sortColumn - 1), b->SubItems()->Strings(sortColumn - 1));
    };
    auto captions = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < lv->Items()->Count(); ++i) out.push_back(lv->Items()->Item(i)->Caption());
        return out;
    };
    int hh = lv->HeaderHeight();
    Click(lv, 130, hh / 2);  // "Type"
    EXPECT_EQ(sortColumn, 1);
    // Equal types keep their order (a stable sort).
    EXPECT_EQ(captions(), (std::vector<std::string>{"FCount", "FBase", "FName", "FAge"}));
    Click(lv, 10, hh / 2);
    EXPECT_EQ(captions(), (std::vector<std::string>{"FAge", "FBase", "FCount", "FName"}));
    // A press on one header and a release on another is no click.
    sortColumn = -1;
    mirvane::ForgetDoubleClick();
    Press(lv, 10, hh / 2);
    Release(lv, 130, hh / 2);
    EXPECT_EQ(sortColumn, -1);
}

// Items are told apart by identity, not caption; a deletion handler that
// adds or removes items before the one going does not change which goes.
TEST_F(CommonControlsTest, ListItemsDeleteTheItemTheyAnnounceAndKnowTheirIndex) {
    auto* lv = new TListView(form);
    lv->SetParent(form);
    TListItems* items = lv->Items();
    for (intptr_t tag : {1, 2, 3, 4, 5}) {
        TListItem* item = items->Add();
        item->SetCaption(tag == 1 || tag == 5 ? "Other" : "Same");
        item->SetData(reinterpret_cast<void*>(tag));
    }
    auto tags = [&] {
        std::vector<intptr_t> out;
        for (int i = 0; i < items->Count(); ++i) {
            out.push_back(reinterpret_cast<intptr_t>(items->Item(i)->Data()));
            EXPECT_EQ(items->Item(i)->Index(), i) << "tag " << out.back();
        }
        return out;
    };
    std::vector<intptr_t> deleted;
    std::function<void()> duringDeletion;
    lv->OnDeletion = [&](TObject*, TListItem* item) {
        deleted.push_back(reinterpret_cast<intptr_t>(item->Data()));
        if (auto step = std::exchange(duringDeletion, nullptr)) step();
    };

    // The handler puts an item in front of the one going.
    duringDeletion = [&] { items->Insert(0)->SetData(reinterpret_cast<void*>(intptr_t{9})); };
    items->Delete(2);
    EXPECT_EQ(deleted, (std::vector<intptr_t>{3}));
    EXPECT_EQ(tags(), (std::vector<intptr_t>{9, 1, 2, 4, 5}));

    // The handler removes the two in front of the one going.
    deleted.clear();
    duringDeletion = [&] {
        items->Delete(0);
        items->Delete(0);
    };
    items->Item(3)->Delete();
    EXPECT_EQ(deleted, (std::vector<intptr_t>{4, 9, 1}));
    EXPECT_EQ(tags(), (std::vector<intptr_t>{2, 5}));

    // Each knows its place after items come in front and after a sort.
    for (intptr_t tag : {6, 7}) items->Insert(0)->SetData(reinterpret_cast<void*>(tag));
    EXPECT_EQ(tags(), (std::vector<intptr_t>{7, 6, 2, 5}));
    lv->CustomSort([](TListItem* a, TListItem* b, intptr_t) {
        return static_cast<int>(reinterpret_cast<intptr_t>(a->Data()) - reinterpret_cast<intptr_t>(b->Data()));
    }, 0);
    EXPECT_EQ(tags(), (std::vector<intptr_t>{2, 5, 6, 7}));
    items->Item(0)->SetSelected(true);
    EXPECT_TRUE(items->Item(0)->Selected());

    // Clear: every item announced, from the last.
    deleted.clear();
    items->Clear();
    EXPECT_EQ(deleted, (std::vector<intptr_t>{7, 6, 5, 2}));
    EXPECT_EQ(items->Count(), 0);
}

TEST_F(CommonControlsTest, ListViewSelectsByClickAndReportsTheChange) {
    auto* lv = new TListView(form);
    lv->SetParent(form);
    lv->SetBounds(0, 0, 300, 200);
    lv->SetViewStyle(vsReport);
    lv->SetBorderStyle(bsNone);
    lv->Columns()->Add()->SetWidth(100);
    lv->Columns()->Add()->SetWidth(100);
    for (const char* t : {"one", "two", "three"}) lv->Items()->Add()->SetCaption(t);
    std::vector<std::string> log;
    lv->OnSelectItem = [&](TObject*, TListItem* item, bool selected) {
        log.push_back((selected ? "+" : "-") + item->Caption());
    };
    int hh = lv->HeaderHeight(), rh = lv->RowHeight();
    EXPECT_EQ(lv->GetItemAt(10, hh + rh + 2), lv->Items()->Item(1));
    EXPECT_EQ(lv->GetItemAt(150, hh + rh + 2), nullptr);  // a sub-item cell
    lv->SetRowSelect(true);
    EXPECT_EQ(lv->GetItemAt(150, hh + rh + 2), lv->Items()->Item(1));
    EXPECT_EQ(lv->GetItemAt(10, hh + 3 * rh + 2), nullptr);
    Click(lv, 10, hh + rh + 2);
    Click(lv, 150, hh + 2);
    EXPECT_EQ(lv->Selected(), lv->Items()->Item(0));
    EXPECT_EQ(log, (std::vector<std::string>{"+two", "-two", "+one"}));
    // The selected row is drawn highlighted across (row select, focused).
    EXPECT_EQ(Pixel(lv, 150, hh + 1), Px(clHighlight));
    EXPECT_EQ(Pixel(lv, 150, hh + rh + 1), Px(clWindow));
    EXPECT_EQ(Pixel(lv, 50, 0), Px(clBtnHighlight));  // the header button's lit edge
    lv->Items()->Delete(0);
    EXPECT_EQ(lv->Selected(), nullptr);
}

// ---------------------------------------------------------------------------
// Page and tab controls

TEST_F(CommonControlsTest, HiddenTabsAreSkippedByClicksAndNextPage) {
    auto* pc = new TPageControl(form);
    pc->SetParent(form);
    pc->SetBounds(0, 0, 300, 200);
    std::vector<TTabSheet*> pages;
    for (const char* caption : {"General", "Hidden", "Browsing", "Code"}) {
        auto* sheet = new TTabSheet(form);
        sheet->SetPageControl(pc);
        sheet->SetCaption(caption);
        pages.push_back(sheet);
    }
    pages[1]->SetTabVisible(false);
    EXPECT_EQ(pc->ActivePage(), pages[0]);
    EXPECT_EQ(pages[1]->TabIndex(), -1);
    EXPECT_EQ(pages[2]->TabIndex(), 1);
    int changes = 0;
    bool allow = true;
    pc->OnChanging = [&](TObject*, bool& ok) { ok = allow; };
    pc->OnChange = [&](TObject*) { ++changes; };
    // The second tab shown belongs to the third page.
    TRect tab = pc->TabRect(1);
    Click(pc, tab.left + 4, tab.top + 4);
    EXPECT_EQ(pc->ActivePage(), pages[2]);
    EXPECT_TRUE(pages[2]->Visible());
    EXPECT_FALSE(pages[0]->Visible());
    EXPECT_EQ(changes, 1);
    pc->SelectNextPage(false);
    EXPECT_EQ(pc->ActivePage(), pages[0]);
    pc->SelectNextPage(false);  // wraps round, past the hidden one
    EXPECT_EQ(pc->ActivePage(), pages[3]);
    allow = false;
    pc->SelectNextPage(true);
    EXPECT_EQ(pc->ActivePage(), pages[3]);
    EXPECT_EQ(changes, 3);
    // A page without a tab can still be shown from code, without events.
    pc->SetActivePage(pages[1]);
    EXPECT_EQ(pc->ActivePageIndex(), 1);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(pc->FindNextPage(pages[3], true, true), pages[0]);
    EXPECT_EQ(pc->FindNextPage(pages[0], true, false), pages[1]);
}

TEST_F(CommonControlsTest, PagesWithoutTabsFillTheFrameAndShowNoTabRow) {
    auto* pc = new TPageControl(form);
    pc->SetParent(form);
    pc->SetBounds(0, 0, 200, 150);
    auto* withTab = new TTabSheet(form);
    withTab->SetPageControl(pc);
    withTab->SetCaption("One");
    TRect tabbed = pc->DisplayRect();
    EXPECT_GT(tabbed.top, 4);
    EXPECT_EQ(withTab->BoundsRect(), tabbed);
    withTab->SetTabVisible(false);
    EXPECT_EQ(pc->DisplayRect(), TRect(4, 4, 196, 146));
    EXPECT_EQ(withTab->BoundsRect(), TRect(4, 4, 196, 146));
    EXPECT_EQ(pc->IndexOfTabAt(10, 2), -1);
    EXPECT_EQ(Pixel(pc, 0, 0), Px(clBtnHighlight));  // the frame starts at the top
}

TEST_F(CommonControlsTest, TabControlClickChangesTheIndexThroughTheEvents) {
    auto* tc = new TTabControl(form);
    tc->SetParent(form);
    tc->SetBounds(0, 0, 300, 100);
    tc->Tabs()->Add("Classes");
    tc->Tabs()->Add("Files");
    EXPECT_EQ(tc->TabIndex(), 0);
    int changes = 0;
    tc->OnChange = [&](TObject*) { ++changes; };
    tc->SetTabIndex(1);  // code changes are silent
    EXPECT_EQ(changes, 0);
    TRect first = tc->TabRect(0);
    Click(tc, first.left + 4, first.top + 4);
    EXPECT_EQ(tc->TabIndex(), 0);
    EXPECT_EQ(changes, 1);
    tc->Tabs()->Delete(1);
    tc->Tabs()->Delete(0);
    EXPECT_EQ(tc->TabIndex(), -1);
}

// ---------------------------------------------------------------------------
// Bars

TEST_F(CommonControlsTest, ProgressBarClampsStepsAndPaintsBlocks) {
    auto* pb = new TProgressBar(form);
    pb->SetParent(form);
    pb->SetBounds(10, 10, 102, 18);
    pb->SetMax(4);
    pb->SetPosition(7);
    EXPECT_EQ(pb->Position(), 4);
    pb->SetPosition(-3);
    EXPECT_EQ(pb->Position(), 0);
    pb->SetStep(3);
    pb->StepIt();
    EXPECT_EQ(pb->Position(), 3);
    pb->StepIt();  // past the end: starts over
    EXPECT_EQ(pb->Position(), 2);
    pb->SetPosition(2);
    int w = pb->ClientWidth();
    EXPECT_EQ(Pixel(pb, 2, pb->ClientHeight() / 2), Px(clHighlight));
    EXPECT_EQ(Pixel(pb, w - 3, pb->ClientHeight() / 2), Px(clBtnFace));
}

TEST_F(CommonControlsTest, GroupedCheckButtonsKeepOneDown) {
    auto* bar = new TToolBar(form);
    bar->SetParent(form);
    std::vector<TToolButton*> buttons;
    int clicks = 0;
    for (int i = 0; i < 3; ++i) {
        auto* b = new TToolButton(form);
        b->SetParent(bar);
        b->SetStyle(i == 2 ? tbsSeparator : tbsCheck);
        b->SetGrouped(true);
        b->OnClick = [&](TObject*) { ++clicks; };
        buttons.push_back(b);
    }
    EXPECT_EQ(buttons[1]->Left(), bar->ButtonWidth());
    Click(buttons[0], 5, 5);
    EXPECT_TRUE(buttons[0]->Down());
    Click(buttons[1], 5, 5);
    EXPECT_TRUE(buttons[1]->Down());
    EXPECT_FALSE(buttons[0]->Down());
    Click(buttons[1], 5, 5);  // the last one down stays down
    EXPECT_TRUE(buttons[1]->Down());
    Click(buttons[2], 3, 5);  // a separator does nothing
    EXPECT_EQ(clicks, 3);
}

TEST_F(CommonControlsTest, StatusBarShowsSimpleTextAndPanels) {
    auto* sb = new TStatusBar(form);
    sb->SetParent(form);
    EXPECT_EQ(sb->Top(), form->ClientHeight() - sb->Height());
    sb->Panels()->Add()->SetWidth(50);
    sb->Panels()->Add()->SetWidth(50);
    EXPECT_EQ(sb->PanelRect(0), TRect(0, 2, 50, sb->ClientHeight()));
    EXPECT_EQ(sb->PanelRect(1).right, sb->ClientWidth() - 15);  // the last one reaches the grip
    sb->SetSizeGrip(false);
    EXPECT_EQ(sb->PanelRect(1).right, sb->ClientWidth());
    sb->SetSimplePanel(true);
    sb->SetSimpleText("Ready");
    EXPECT_EQ(sb->PanelRect(0), TRect(0, 2, sb->ClientWidth(), sb->ClientHeight()));
    EXPECT_EQ(Pixel(sb, 0, 2), Px(clBtnShadow));  // the lowered panel's edge
}

TEST_F(CommonControlsTest, UpDownStepsItsAssociateWithinItsRange) {
    auto* edit = new TCustomControl(form);
    edit->SetParent(form);
    edit->SetBounds(10, 10, 60, 21);
    auto* ud = new TUpDown(form);
    ud->SetParent(form);
    ud->SetMin(0);
    ud->SetMax(20);
    ud->SetAssociate(edit);
    EXPECT_EQ(edit->Width(), 60 - ud->Width());
    EXPECT_EQ(ud->Left(), edit->Left() + edit->Width());
    EXPECT_EQ(edit->Text(), "0");
    std::vector<TUDBtnType> clicks;
    ud->OnClick = [&](TObject*, TUDBtnType b) { clicks.push_back(b); };
    Click(ud, 4, 2);
    EXPECT_EQ(ud->Position(), 1);
    edit->SetText("20");  // typed by the user
    Click(ud, 4, 2);
    EXPECT_EQ(ud->Position(), 20);
    Click(ud, 4, ud->Height() - 2);
    EXPECT_EQ(ud->Position(), 19);
    EXPECT_EQ(edit->Text(), "19");
    EXPECT_EQ(clicks, (std::vector<TUDBtnType>{btNext, btNext, btPrev}));
    ud->SetMax(5000);
    ud->SetPosition(1500);
    EXPECT_EQ(edit->Text(), "1,500");
}

}  // namespace

// ---------------------------------------------------------------------------
// The owned collections: list view columns and status bar panels

namespace {

template <typename TOwnerControl, typename TCollection>
struct CollectionCase {
    using Owner = TOwnerControl;
    static TCollection* Of(TOwnerControl* c);
};
using ColumnsCase = CollectionCase<TListView, TListColumns>;
using PanelsCase = CollectionCase<TStatusBar, TStatusPanels>;
template <>
TListColumns* ColumnsCase::Of(TListView* c) { return c->Columns(); }
template <>
TStatusPanels* PanelsCase::Of(TStatusBar* c) { return c->Panels(); }

template <typename TCase>
class OwnedCollectionTest : public CommonControlsTest {};
using CollectionCases = ::testing::Types<ColumnsCase, PanelsCase>;
TYPED_TEST_SUITE(OwnedCollectionTest, CollectionCases);

TYPED_TEST(OwnedCollectionTest, DeleteRenumbersTheRestAndBadIndexesRaise) {
    auto* control = new typename TypeParam::Owner(this->form);
    control->SetParent(this->form);
    auto* items = TypeParam::Of(control);
    auto* a = items->Add();
    auto* b = items->Add();
    auto* c = items->Add();
    EXPECT_EQ(a->Index(), 0);
    EXPECT_EQ(b->Index(), 1);
    EXPECT_EQ(c->Index(), 2);
    items->Delete(1);
    ASSERT_EQ(items->Count(), 2);
    EXPECT_EQ((*items)[0], a);
    EXPECT_EQ((*items)[1], c);
    EXPECT_EQ(c->Index(), 1);
    EXPECT_THROW(items->Items(-1), EListError);
    EXPECT_THROW(items->Items(2), EListError);
    EXPECT_THROW(items->Delete(2), EListError);
    EXPECT_EQ(items->Count(), 2);
    EXPECT_EQ(items->Add()->Index(), 2);
    items->Clear();
    EXPECT_EQ(items->Count(), 0);
    EXPECT_THROW(items->Items(0), EListError);
}

TYPED_TEST(OwnedCollectionTest, AChangeToAnItemRepaintsTheControl) {
    auto* control = new typename TypeParam::Owner(this->form);
    control->SetParent(this->form);
    auto* item = TypeParam::Of(control)->Add();
    Application->ProcessMessages();
    RECT r{};
    ASSERT_FALSE(GetUpdateRect(control->Handle(), &r, FALSE));
    item->SetWidth(80);
    EXPECT_TRUE(GetUpdateRect(control->Handle(), &r, FALSE));
    EXPECT_EQ(item->Width(), 80);
}

}  // namespace
