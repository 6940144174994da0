#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Gui.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

using namespace mirvane::test;

namespace {

class MenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = mirvane::Make<TForm>(Application);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 300, 200);
    }
    void TearDown() override { mirvane::ResetApplication(); }
    TMenuItem* Item(TMenuItem* parent, const std::string& caption, std::vector<std::string>* log = nullptr) {
        auto* item = new TMenuItem(form);
        item->SetCaption(caption);
        if (log != nullptr) item->OnClick = [log, caption](TObject*) { log->push_back(caption); };
        parent->Add(item);
        return item;
    }
    TForm* form = nullptr;
};

TEST(ShortCuts, EncodeAndNameTheWayTheClassLibraryDoes) {
    struct Case {
        WORD key;
        TShiftState shift;
        TShortCut code;
        const char* text;
    };
    const Case cases[] = {
        {'A', {ssCtrl}, 0x4041, "Ctrl+A"},
        {VK_F5, {}, 0x0074, "F5"},
        {VK_F12, {ssShift, ssCtrl}, 0x607B, "Shift+Ctrl+F12"},
        {VK_DELETE, {ssAlt}, 0x802E, "Alt+Del"},
        {VK_RETURN, {ssCtrl, ssAlt}, 0xC00D, "Ctrl+Alt+Enter"},
        {'7', {ssShift}, 0x2037, "Shift+7"},
        {VK_BACK, {}, 0x0008, "BkSp"},
        {VK_PRIOR, {ssCtrl}, 0x4021, "Ctrl+PgUp"},
        {VK_INSERT, {ssShift}, 0x202D, "Shift+Ins"},
        {VK_ESCAPE, {}, 0x001B, "Esc"},
        {VK_SPACE, {ssCtrl}, 0x4020, "Ctrl+Space"},
    };
    for (const Case& c : cases) {
        TShortCut sc = ShortCut(c.key, c.shift);
        EXPECT_EQ(sc, c.code) << c.text;
        EXPECT_EQ(ShortCutToText(sc), c.text);
        EXPECT_EQ(TextToShortCut(c.text), c.code) << c.text;
        WORD key = 0;
        TShiftState shift;
        ShortCutToKey(sc, key, shift);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(shift, c.shift);
    }
    EXPECT_EQ(ShortCut(0x100, {ssCtrl}), 0);
    EXPECT_EQ(TextToShortCut("ctrl+shift+a"), scCtrl | scShift | 'A');
    EXPECT_EQ(TextToShortCut("^F"), scCtrl | 'F');
    EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
    EXPECT_EQ(TextToShortCut("Ctrl+Nothing"), 0);
    EXPECT_EQ(ShortCutToText(0x0007), "");  // a key without a name
    EXPECT_EQ(ShortCutToText(VK_NUMPAD0 + 3), "3");
}

TEST_F(MenusTest, ItemsInsertAtTheirIndexAfterAnotherMenu) {
    auto* main = new TMainMenu(form);
    form->SetMenu(main);
    for (const char* c : {"&File", "&Edit", "&Project", "&Run", "&Help"}) Item(main->Items(), c);
    TMenuItem* project = main->Items()->Find("Project");
    ASSERT_NE(project, nullptr);
    auto* mine = new TMenuItem(form);
    mine->SetCaption("Mirv&ane");
    main->Items()->Insert(project->MenuIndex() + 1, mine);
    std::vector<std::string> order;
    for (int i = 0; i < main->Items()->Count(); ++i) order.push_back(main->Items()->Items(i)->Caption());
    EXPECT_EQ(order, (std::vector<std::string>{"&File", "&Edit", "&Project", "Mirv&ane", "&Run", "&Help"}));
    EXPECT_EQ(mine->Parent(), main->Items());
    EXPECT_EQ(mine->GetParentMenu(), main);
    EXPECT_THROW(main->Items()->Insert(0, mine), EMenuError);  // a second parent
    EXPECT_THROW(main->Items()->Insert(99, new TMenuItem(form)), EMenuError);
    main->Items()->Remove(mine);
    EXPECT_EQ(mine->Parent(), nullptr);
    EXPECT_EQ(main->Items()->IndexOf(mine), -1);
    delete mine;
    EXPECT_EQ(main->Items()->Count(), 5);
}

TEST_F(MenusTest, FreeingAnItemTakesItsSubItemsAndLeavesItsParent) {
    auto* menu = new TPopupMenu(form);
    TMenuItem* sub = Item(menu->Items(), "&Node");
    TMenuItem* leaf = Item(sub, "&Expand");
    Item(sub, "&Collapse");
    WORD command = leaf->Command();
    EXPECT_EQ(menu->FindItem(command), leaf);
    delete sub;
    EXPECT_EQ(menu->Items()->Count(), 0);
    EXPECT_EQ(menu->FindItem(command), nullptr);
}

TEST_F(MenusTest, RadioItemsOfAGroupCheckOneAndDefaultIsUnique) {
    auto* menu = new TPopupMenu(form);
    std::vector<TMenuItem*> speed;
    for (const char* c : {"&Low", "&Normal", "&High"}) {
        TMenuItem* i = Item(menu->Items(), c);
        i->SetRadioItem(true);
        i->SetGroupIndex(1);
        speed.push_back(i);
    }
    TMenuItem* other = Item(menu->Items(), "&Fixed");
    other->SetRadioItem(true);
    other->SetGroupIndex(2);
    other->SetChecked(true);
    speed[0]->SetChecked(true);
    speed[2]->SetChecked(true);
    EXPECT_FALSE(speed[0]->Checked());
    EXPECT_TRUE(speed[2]->Checked());
    EXPECT_TRUE(other->Checked());
    speed[1]->SetDefault(true);
    speed[2]->SetDefault(true);
    EXPECT_FALSE(speed[1]->Default());
    EXPECT_TRUE(speed[2]->Default());
}

TEST_F(MenusTest, PopupAnswerChoosesAnItemWhoseClickComesFromTheQueue) {
    auto* menu = new TPopupMenu(form);
    menu->SetName("ClassesPM");
    std::vector<std::string> log;
    TMenuItem* open = Item(menu->Items(), "&Open", &log);
    Item(menu->Items(), "-");
    TMenuItem* node = Item(menu->Items(), "&Node", &log);
    TMenuItem* expand = Item(node, "&Expand", &log);
    TMenuItem* disabled = Item(menu->Items(), "&Gone", &log);
    menu->OnPopup = [&](TObject*) {
        log.push_back("popup");
        disabled->SetEnabled(false);
    };
    mirvane::AddPopupAnswer("ClassesPM", [&](TPopupMenu* m) {
        EXPECT_EQ(m, menu);
        EXPECT_FALSE(disabled->Enabled());  // the answer sees the menu after OnPopup
        return expand;
    });
    menu->Popup(50, 60);
    EXPECT_EQ(menu->PopupPoint(), TPoint(50, 60));
    EXPECT_EQ(log, (std::vector<std::string>{"popup", "&Node"}));  // the sub-menu opened
    Application->ProcessMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"popup", "&Node", "&Expand"}));

    // A disabled item cannot be chosen; dismissing chooses nothing.
    log.clear();
    mirvane::AddPopupAnswer("", [&](TPopupMenu*) { return disabled; });
    menu->Popup(0, 0);
    mirvane::AddPopupAnswer("", [&](TPopupMenu*) -> TMenuItem* { return nullptr; });
    menu->Popup(0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"popup", "popup"}));
    EXPECT_EQ(mirvane::PopupLog(), (std::vector<std::string>{"ClassesPM", "ClassesPM", "ClassesPM"}));
    (void)open;
}

TEST_F(MenusTest, ResetApplicationDropsLeftOverAnswersAndTheLog) {
    auto* menu = new TPopupMenu(form);
    menu->SetName("ClassesPM");
    mirvane::AddPopupAnswer("", [](TPopupMenu*) -> TMenuItem* { return nullptr; });
    menu->Popup(0, 0);
    mirvane::AddPopupAnswer("ClassesPM", [](TPopupMenu*) -> TMenuItem* { return nullptr; });
    ASSERT_EQ(mirvane::PendingPopupAnswers(), 1);
    ASSERT_EQ(mirvane::PopupLog().size(), 1u);

    mirvane::ResetApplication();
    EXPECT_EQ(mirvane::PendingPopupAnswers(), 0);
    EXPECT_TRUE(mirvane::PopupLog().empty());

    // The next test's popup is not answered by this one's leftover.
    form = mirvane::Make<TForm>(Application);
    auto* next = new TPopupMenu(form);
    next->SetName("ClassesPM");
    EXPECT_THROW(next->Popup(0, 0), EModalNotAnswered);
}

TEST_F(MenusTest, UnansweredPopupFailsLoudly) {
    auto* menu = new TPopupMenu(form);
    menu->SetName("OptionsPM");
    try {
        menu->Popup(0, 0);
        FAIL() << "no error";
    } catch (EModalNotAnswered& e) {
        EXPECT_NE(e.Message().find("OptionsPM"), std::string::npos);
    }
}

TEST_F(MenusTest, RightClickPopsUpTheControlsMenuUnlessAutoPopupIsOff) {
    auto* panel = new TEdit(form);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 100, 21);
    auto* menu = new TPopupMenu(form);
    menu->SetName("EditPM");
    std::vector<std::string> log;
    TMenuItem* copy = Item(menu->Items(), "&Copy", &log);
    panel->SetPopupMenu(menu);
    form->Show();
    Application->ProcessMessages();
    mirvane::AddPopupAnswer("EditPM", [&](TPopupMenu* m) {
        EXPECT_EQ(m->PopupComponent(), panel);
        EXPECT_EQ(m->PopupPoint(), TPoint(panel->ClientToScreen(TPoint(20, 5))));
        return copy;
    });
    Click(panel, 20, 5, mirvane::MouseButton::Right);
    EXPECT_EQ(log, (std::vector<std::string>{"&Copy"}));

    menu->SetAutoPopup(false);
    Click(panel, 20, 5, mirvane::MouseButton::Right);  // no popup, so no answer needed
    EXPECT_EQ(mirvane::PopupLog().size(), 1u);
}

TEST_F(MenusTest, ShortcutsReachVisibleEnabledItemsOfTheFormsMenu) {
    auto* main = new TMainMenu(form);
    form->SetMenu(main);
    std::vector<std::string> log;
    TMenuItem* tools = Item(main->Items(), "&Tools", &log);
    TMenuItem* find = Item(tools, "&Find...", &log);
    find->SetShortCut(ShortCut('F', {ssCtrl}));
    TMenuItem* back = Item(tools, "&Browse Back", &log);
    back->SetShortCut(ShortCut(VK_LEFT, {ssAlt}));
    back->SetEnabled(false);
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    form->Show();
    Application->ProcessMessages();
    edit->SetFocus();
    Key('F', TShiftState{ssCtrl});
    EXPECT_EQ(log, (std::vector<std::string>{"&Tools", "&Find..."}));
    EXPECT_EQ(edit->Text(), "");  // the menu took the key
    log.clear();
    Key(VK_LEFT, TShiftState{ssAlt});
    EXPECT_EQ(log, (std::vector<std::string>{"&Tools"}));  // opened, but the item is disabled
    back->SetEnabled(true);
    log.clear();
    Key(VK_LEFT, TShiftState{ssAlt});
    EXPECT_EQ(log, (std::vector<std::string>{"&Tools", "&Browse Back"}));
}

TEST_F(MenusTest, ChoosingAnItemOpensItsSubMenusAndRefusesHiddenOnes) {
    auto* main = new TMainMenu(form);
    std::vector<std::string> log;
    TMenuItem* root = Item(main->Items(), "Mirv&ane", &log);
    TMenuItem* insert = Item(root, "Insert Code &Marker", &log);
    TMenuItem* global = Item(insert, "&Global insert end", &log);
    EXPECT_TRUE(mirvane::ChooseMenuItem(global));
    EXPECT_EQ(log, (std::vector<std::string>{"Mirv&ane", "Insert Code &Marker", "&Global insert end"}));
    log.clear();
    EXPECT_FALSE(mirvane::ChooseMenuItem(insert));  // a sub-menu is opened, not chosen
    insert->SetVisible(false);
    EXPECT_FALSE(mirvane::ChooseMenuItem(global));
    EXPECT_TRUE(log.empty());
}

}  // namespace
