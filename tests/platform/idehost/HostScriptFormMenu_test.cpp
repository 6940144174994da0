// The script's formmenu verb on a form of the test's own with a menu bar:
// an item by name or caption runs, and what is missing or disabled stops
// the script with the reason; and clicks on a list box line by its text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "idehost/HostScript.h"
#include "support/HostFixture.h"
#include "support/HostScriptRun.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace mirvane::test {
namespace {


// A form with two menus and a list box whose handlers append to Log, so a test can read which of
// them ran and in which order.
class TMenuForm : public TForm {
public:
    explicit TMenuForm(TComponent* AOwner) : TForm(AOwner) {
        SetName("MenuForm");
        SetCaption("Menu Form");
        SetBounds(100, 100, 300, 200);
        Bar = new TMainMenu(this);
        auto item = [this](TMenuItem* Parent, const char* Name, const char* Caption) {
            auto* i = new TMenuItem(this);
            i->SetName(Name);
            i->SetCaption(Caption);
            // Name is captured as a pointer, which is fine for the string literals passed here; a
            // temporary string would be gone when the click comes.
            i->OnClick = [this, Name](TObject*) { Log.push_back(Name); };
            Parent->Add(i);
            return i;
        };
        TMenuItem* file = item(Bar->Items(), "FileItem", "&File");
        // The top items lose their handler, so opening a menu leaves no entry and Log shows only
        // the items inside it.
        file->OnClick = nullptr;
        item(file, "OpenItem", "&Open...");
        Disabled = item(file, "LockedItem", "&Locked");
        Disabled->SetEnabled(false);
        TMenuItem* run = item(Bar->Items(), "RunItem", "&Run");
        run->OnClick = nullptr;
        item(run, "StartItem", "&Start");
        SetMenu(Bar);
        Lines = new TListBox(this);
        Lines->SetName("LinesLB");
        Lines->SetParent(this);
        Lines->SetBounds(8, 8, 200, 60);
        // Twelve lines do not fit into a height of 60, so a late line must be scrolled to before a
        // click can reach it.
        for (int i = 1; i <= 12; ++i) Lines->Items()->Add("line " + std::to_string(i));
        // Logs the text of the selected line, which proves where the double click landed.
        Lines->OnDblClick = [this](TObject*) { Log.push_back("dblclick " + Lines->Items()->Strings(Lines->ItemIndex())); };
    }
    TListBox* Lines;
    TMainMenu* Bar;
    TMenuItem* Disabled;
    std::vector<std::string> Log;
};

class HostScriptFormMenu : public ::testing::Test {
protected:
    void SetUp() override {
        form = mirvane::Make<TMenuForm>(Application);
        form->Show();
        // Lets the work caused by showing the form finish before a script acts on it.
        f.Host().WaitIdle();
    }
    // Runs before the members are destroyed, so the form goes while the host is still there.
    void TearDown() override { delete form; }
    bool Run(const std::string& Text) {
        // Cleared so that a message left by an earlier script cannot satisfy a later comparison.
        error.clear();
        return mirvane::test::RunHostScript(f, Text, error);
    }

    HostFixture f;
    TMenuForm* form = nullptr;
    std::string error;
};

TEST_F(HostScriptFormMenu, AnItemRunsByNameOrByCaptionInAnyCase) {
    // The first command uses the item's name, the second the captions: "open..." finds "&Open..."
    // because neither the ampersand nor the case counts.
    ASSERT_TRUE(Run("formmenu MenuForm StartItem\nformmenu \"Menu Form\" \"open...\"\n")) << error;
    EXPECT_EQ(form->Log, (std::vector<std::string>{"StartItem", "OpenItem"}));
}

TEST_F(HostScriptFormMenu, WhatIsMissingOrDisabledStopsTheScript) {
    struct Case {
        const char* Script;
        const char* Error;
    };
    // One case for each way to fail: an unknown window, an unknown item, a disabled item found by
    // its caption, and an item sought in a window that lacks it.
    for (const Case& c : {Case{"formmenu Nowhere Start\n", "1: no window Nowhere"},
                          Case{"formmenu MenuForm Stop\n", "1: no menu item Stop in MenuForm"},
                          Case{"formmenu MenuForm Locked\n", "1: menu item Locked is disabled or hidden"},
                          Case{"formmenu main Start\n", "1: no menu item Start in main"}}) {
        EXPECT_FALSE(Run(c.Script)) << c.Script;
        EXPECT_EQ(error, c.Error) << c.Script;
    }
    // Log is shared by all the cases, so one check after the loop shows that no handler ran.
    EXPECT_TRUE(form->Log.empty());
    // A line without its item is refused before anything runs.
    EXPECT_FALSE(Run("formmenu MenuForm\n"));
}

TEST_F(HostScriptFormMenu, AListBoxLineIsAimedAtByItsTextScrolledIntoView) {
    ASSERT_TRUE(Run("dblclick MenuForm \"LinesLB:/line 11\"\nclick MenuForm LinesLB:/line 2\n")) << error;
    EXPECT_EQ(form->Log, (std::vector<std::string>{"dblclick line 11"}));
    EXPECT_EQ(form->Lines->ItemIndex(), 1);
    EXPECT_FALSE(Run("click MenuForm \"LinesLB:/line 13\"\n"));
    EXPECT_EQ(error, "1: no line \"line 13\" in LinesLB");
}

}  // namespace
}  // namespace mirvane::test
