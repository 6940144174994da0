#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Gui.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

using namespace mirvane::test;

namespace {

class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = mirvane::Make<TForm>(Application);
        form->SetCaption("Menus");
        form->SetBounds(100, 100, 400, 250);
        menu = new TMainMenu(form);
        menu->SetName("MainMenu");
        file = Item(menu->Items(), "&File");
        open = Item(file, "&Open...");
        Item(file, "-");
        recent = Item(file, "&Reopen");
        recentFirst = Item(recent, "first.cpp");
        edit = Item(menu->Items(), "&Edit");
        Item(edit, "&Copy");
        help = Item(menu->Items(), "&Help");
    }
    void TearDown() override { mirvane::ResetApplication(); }
    TMenuItem* Item(TMenuItem* parent, const std::string& caption) {
        auto* item = new TMenuItem(form);
        item->SetCaption(caption);
        item->OnClick = [this, caption](TObject*) { log.push_back(caption); };
        parent->Add(item);
        return item;
    }
    void ShowWithMenu() {
        form->SetMenu(menu);
        form->Show();
        Pump();
    }
    TForm* form = nullptr;
    TMainMenu* menu = nullptr;
    TMenuItem *file = nullptr, *open = nullptr, *recent = nullptr, *recentFirst = nullptr, *edit = nullptr,
              *help = nullptr;
    std::vector<std::string> log;
};

TEST_F(MenuBarTest, BarTakesItsRowFromTheClientArea) {
    form->Show();
    Pump();
    int without = form->ClientHeight();
    form->SetMenu(menu);
    Pump();
    EXPECT_EQ(form->ClientHeight(), without - GetSystemMetrics(SM_CYMENU));
    RECT wr;
    GetWindowRect(form->Handle(), &wr);
    RECT f = MenuBarEntryRect(form, "File");
    RECT e = MenuBarEntryRect(form, "edit");
    EXPECT_EQ(f.right, e.left) << "entries side by side";
    EXPECT_EQ(f.bottom - f.top, GetSystemMetrics(SM_CYMENU));
    POINT client{0, 0};
    ClientToScreen(form->Handle(), &client);
    EXPECT_EQ(f.bottom, client.y) << "directly above the client area";
    EXPECT_EQ(SendMessageA(form->Handle(), WM_NCHITTEST, 0, MAKELPARAM((f.left + f.right) / 2, f.top + 2)), HTMENU);
    form->SetMenu(nullptr);
    Pump();
    EXPECT_EQ(form->ClientHeight(), without);
}

TEST_F(MenuBarTest, ClientSizeSetBeforeTheWindowExistsAllowsForTheBar) {
    form->SetMenu(menu);
    form->SetClientHeight(150);
    EXPECT_EQ(form->ClientHeight(), 150);
    form->Show();
    Pump();
    EXPECT_EQ(form->ClientHeight(), 150) << "the same once the bar is there";
}

TEST_F(MenuBarTest, EntriesPaintWithTheirAcceleratorUnderlined) {
    ShowWithMenu();
    RECT wr;
    GetWindowRect(form->Handle(), &wr);
    RECT f = MenuBarEntryRect(form, "File");
    mirvane::Surface shot = Picture(form->Handle());
    auto at = [&](int x, int y) { return mirvane::PixelToColorRef(shot.At(x - wr.left, y - wr.top)); };
    int dark = 0, underline = 0;
    for (int y = f.top; y < f.bottom; ++y) {
        int row = 0;
        for (int x = f.left; x < f.right; ++x)
            if (at(x, y) == GetSysColor(COLOR_MENUTEXT)) ++row;
        dark += row;
        underline = std::max(underline, row);
    }
    EXPECT_GT(dark, 20) << "the caption is drawn";
    EXPECT_GE(underline, 5) << "a line under the F";
    EXPECT_EQ(at(f.left + 1, f.top + 1), GetSysColor(COLOR_MENU));
    // A disabled entry is drawn embossed, without the text colour.
    edit->SetEnabled(false);
    RECT e = MenuBarEntryRect(form, "Edit");
    shot = Picture(form->Handle());
    int text = 0, grey = 0;
    for (int y = e.top; y < e.bottom; ++y)
        for (int x = e.left; x < e.right; ++x) {
            COLORREF c = at(x, y);
            if (c == GetSysColor(COLOR_MENUTEXT)) ++text;
            if (c == GetSysColor(COLOR_3DSHADOW)) ++grey;
        }
    EXPECT_EQ(text, 0);
    EXPECT_GT(grey, 10);
}

TEST_F(MenuBarTest, ClickingAnEntryDropsItAndTheAnswerPicksAnItem) {
    ShowWithMenu();
    TMenuItem* seen = nullptr;
    mirvane::AddMenuBarAnswer("File", [&](TMenuItem* entry) {
        seen = entry;
        return open;
    });
    ASSERT_TRUE(ClickMenuBar(form, "&File"));
    EXPECT_EQ(seen, file);
    EXPECT_EQ(log, (std::vector<std::string>{"&File", "&Open..."})) << "the entry's OnClick first";
    // A nested item opens its sub-menu on the way.
    log.clear();
    mirvane::AddMenuBarAnswer("", [&](TMenuItem*) { return recentFirst; });
    ASSERT_TRUE(ClickMenuBar(form, "File"));
    EXPECT_EQ(log, (std::vector<std::string>{"&File", "&Reopen", "first.cpp"}));
    // Dismissing runs no item.
    log.clear();
    mirvane::AddMenuBarAnswer("File", [](TMenuItem*) { return nullptr; });
    ASSERT_TRUE(ClickMenuBar(form, "File"));
    EXPECT_EQ(log, (std::vector<std::string>{"&File"}));
    EXPECT_EQ(mirvane::PendingMenuBarAnswers(), 0);
}

TEST_F(MenuBarTest, EntryWithoutItemsIsACommandAndDisabledOnesDoNothing) {
    ShowWithMenu();
    ASSERT_TRUE(ClickMenuBar(form, "Help"));
    EXPECT_EQ(log, (std::vector<std::string>{"&Help"}));
    log.clear();
    edit->SetEnabled(false);
    ASSERT_TRUE(ClickMenuBar(form, "Edit"));
    EXPECT_TRUE(log.empty());
    // A hidden entry leaves the bar; the others close up.
    RECT before = MenuBarEntryRect(form, "Help");
    edit->SetVisible(false);
    EXPECT_EQ(MenuBarEntryRect(form, "Edit").right, 0);
    EXPECT_LT(MenuBarEntryRect(form, "Help").left, before.left);
}

TEST_F(MenuBarTest, UnansweredDropDownNamesTheEntry) {
    ShowWithMenu();
    try {
        ClickMenuBar(form, "Edit");
        FAIL() << "no error";
    } catch (EModalNotAnswered& e) {
        EXPECT_EQ(e.Message(), "Menu \"Edit\" was not answered");
    }
    mirvane::ResetInputState();
    // The bar is usable again afterwards.
    mirvane::AddMenuBarAnswer("Edit", [](TMenuItem*) { return nullptr; });
    ASSERT_TRUE(ClickMenuBar(form, "Edit"));
    EXPECT_EQ(log.back(), "&Edit");
}

TEST_F(MenuBarTest, AltAndTheAcceleratorDropTheEntry) {
    ShowWithMenu();
    auto* box = new TEdit(form);
    box->SetParent(form);
    box->SetBounds(10, 10, 100, 21);
    box->SetFocus();
    Pump();
    mirvane::AddMenuBarAnswer("Edit", [](TMenuItem* entry) { return entry->Items(0); });
    Key('E', TShiftState{ssAlt});
    EXPECT_EQ(log, (std::vector<std::string>{"&Edit", "&Copy"}));
}

TEST_F(MenuBarTest, NarrowWindowWrapsTheBarIntoRows) {
    for (const char* caption : {"&View", "&Project", "&Tools"}) Item(menu->Items(), caption);
    ShowWithMenu();
    RECT first = MenuBarEntryRect(form, "File");
    EXPECT_EQ(MenuBarEntryRect(form, "Tools").top, first.top) << "one row at 400 pixels";
    form->SetWidth(150);
    Pump();
    RECT f = MenuBarEntryRect(form, "File");
    RECT h = MenuBarEntryRect(form, "Tools");
    EXPECT_GT(h.top, f.top);
    int rows = (h.bottom - f.top) / GetSystemMetrics(SM_CYMENU);
    EXPECT_GE(rows, 2);
    POINT client{0, 0};
    ClientToScreen(form->Handle(), &client);
    EXPECT_EQ(client.y, h.bottom);
}

}  // namespace
