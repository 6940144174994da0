// The script's window verbs on a form of the test's own: clicks on a
// control and on tree node labels (through collapsed, lazily filled
// parents), modifiers held around them, right clicks on a control with a
// popup menu, keys to the focused control, and the lines they refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "idehost/HostScript.h"
#include "support/HostFixture.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "win/Window.h"

namespace mirvane::test {
namespace {

using idehost::ParseScript;
using idehost::ScriptCommand;
using idehost::ScriptRunner;

// A form with a button, a tree whose "Child A" fills its children on
// first expansion, and an edit with a popup menu.
class TVerbForm : public TForm {
public:
    explicit TVerbForm(TComponent* AOwner) : TForm(AOwner) {
        SetName("VerbForm");
        SetCaption("Verbs");
        SetBounds(100, 100, 300, 300);
        Button = new TButton(this);
        Button->SetName("GoBTN");
        Button->SetParent(this);
        Button->SetBounds(8, 8, 75, 25);
        Button->OnClick = [this](TObject*) {
            Log.push_back(std::string("click") + (GetKeyState(VK_CONTROL) < 0 ? " ctrl" : "") +
                          (GetKeyState(VK_SHIFT) < 0 ? " shift" : ""));
        };
        Ask = new TButton(this);
        Ask->SetName("AskBTN");
        Ask->SetParent(this);
        Ask->SetBounds(90, 8, 75, 25);
        Ask->OnClick = [this](TObject*) {
            Log.push_back(
                MessageDlg("Go on?\r\nReally", mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) == mrNo ? "no" : "yes");
        };
        Tree = new TTreeView(this);
        Tree->SetName("Tree");
        Tree->SetParent(this);
        Tree->SetBounds(8, 40, 200, 180);
        TTreeNode* root = Tree->Items()->Add(nullptr, "Root");
        TTreeNode* lazy = Tree->Items()->AddChild(root, "Child A");
        lazy->SetHasChildren(true);
        Tree->Items()->AddChild(root, "Child B");
        Tree->Items()->Add(nullptr, "Other");
        Tree->OnExpanding = [this](TObject*, TTreeNode* Node, bool& Allow) {
            Allow = true;
            if (Node->Text() == "Child A" && Node->Count() == 0) {
                Tree->Items()->AddChild(Node, "Leaf");
                Log.push_back("filled");
            }
        };
        Tree->OnDblClick = [this](TObject*) {
            Log.push_back("dblclick " + (Tree->Selected() ? Tree->Selected()->Text() : std::string("-")));
        };
        Tree->OnKeyDown = [this](TObject*, WORD& Key, TShiftState Shift) {
            if (Key == VK_RETURN)
                Log.push_back(std::string("return") + (Shift.Contains(ssAlt) ? " alt" : "") +
                              (Shift.Contains(ssCtrl) ? " ctrl" : ""));
        };
        Menu = new TPopupMenu(this);
        Menu->SetName("EditPM");
        auto* item = new TMenuItem(this);
        item->SetCaption("Item");
        Menu->Items()->Add(item);
        Menu->OnPopup = [this](TObject*) { Log.push_back("popup"); };
        Edit = new TEdit(this);
        Edit->SetName("NameED");
        Edit->SetParent(this);
        Edit->SetBounds(8, 230, 200, 21);
        Edit->SetPopupMenu(Menu);
        SetActiveControl(Tree);
    }
    TButton* Button;
    TButton* Ask;
    TTreeView* Tree;
    TPopupMenu* Menu;
    TEdit* Edit;
    std::vector<std::string> Log;
};

class HostScriptGui : public ::testing::Test {
protected:
    void SetUp() override {
        form = mirvane::Make<TVerbForm>(Application);
        form->Show();
        f.Host().WaitIdle();
    }
    void TearDown() override { delete form; }
    bool Run(const std::string& Text) {
        std::vector<ScriptCommand> commands;
        error.clear();
        if (!ParseScript(Text, commands, error)) return false;
        ScriptRunner runner(f.Host(), f.ProjectFolder());
        runner.RegisterAnswers(commands);
        return runner.Run(commands, error);
    }

    HostFixture f;
    TVerbForm* form = nullptr;
    std::string error;
};

TEST_F(HostScriptGui, AClickOnAControlByNameWithModifiersHeld) {
    ASSERT_TRUE(Run("click VerbForm GoBTN\nclick Verbs GoBTN Ctrl+Shift\n")) << error;
    EXPECT_EQ(form->Log, (std::vector<std::string>{"click", "click ctrl shift"}));
    EXPECT_GE(GetKeyState(VK_CONTROL), 0) << "the modifiers are let go";
}

TEST_F(HostScriptGui, ADoubleClickOnANodeLabelExpandsCollapsedParentsByTheirButtons) {
    ASSERT_FALSE(form->Tree->Items()->GetFirstNode()->Expanded());
    ASSERT_TRUE(Run("dblclick VerbForm Tree:/Root/Child A/Leaf\n")) << error;
    ASSERT_NE(form->Tree->Selected(), nullptr);
    EXPECT_EQ(form->Tree->Selected()->Text(), "Leaf");
    EXPECT_EQ(form->Log, (std::vector<std::string>{"filled", "dblclick Leaf"}));
    ASSERT_TRUE(Run("click VerbForm \"Tree:/Root/Child B\"\n")) << error;
    EXPECT_EQ(form->Tree->Selected()->Text(), "Child B");
}

TEST_F(HostScriptGui, WhatIsNotThereStopsTheScriptWithTheReason) {
    struct Case {
        const char* Script;
        const char* Error;
    };
    for (const Case& c : {Case{"click VerbForm NoSuch\n", "1: no control NoSuch in VerbForm"},
                          Case{"click Nowhere GoBTN\n", "1: no window Nowhere"},
                          Case{"click VerbForm Tree:/Root/Child C\n", "1: no node \"Child C\" below \"Root\""},
                          Case{"click VerbForm GoBTN:/Root\n", "1: GoBTN is no tree"},
                          Case{"click VerbForm panel:0\n", "1: window VerbForm sits in no docking panel"},
                          Case{"keyto Nowhere Return\n", "1: no window Nowhere"}}) {
        EXPECT_FALSE(Run(c.Script)) << c.Script;
        EXPECT_EQ(error, c.Error);
    }
}

TEST_F(HostScriptGui, ARightClickOpensThePopupAndAnUnansweredOneIsDismissed) {
    ASSERT_TRUE(Run("rightclick VerbForm NameED\n")) << error;
    EXPECT_EQ(form->Log, (std::vector<std::string>{"popup"}));
    EXPECT_EQ(mirvane::PendingPopupAnswers(), 0);
    // An answer the test queued is the one used.
    bool asked = false;
    mirvane::AddPopupAnswer("EditPM", [&asked](TPopupMenu*) -> TMenuItem* {
        asked = true;
        return nullptr;
    });
    ASSERT_TRUE(Run("rightclick VerbForm NameED\n")) << error;
    EXPECT_TRUE(asked);
}

TEST_F(HostScriptGui, KeytoSendsTheKeyToTheFocusedControlAltAsASystemKey) {
    ASSERT_TRUE(Run("keyto VerbForm Alt+Return\nkeyto VerbForm Ctrl+Return\nkeyto VerbForm Return\n")) << error;
    EXPECT_EQ(form->Log, (std::vector<std::string>{"return alt", "return ctrl", "return"}));
}

TEST_F(HostScriptGui, EachMessageAnAnswerClosesIsReportedWithItsTypeCaptionAndText) {
    ASSERT_TRUE(Run("answer * No\nclick VerbForm AskBTN\n")) << error;
    EXPECT_EQ(form->Log, (std::vector<std::string>{"no"}));
    ASSERT_FALSE(f.Host().Messages().empty());
    EXPECT_EQ(f.Host().Messages().back(), "message confirmation \"Confirm\": Go on?\r\nReally");
}

}  // namespace
}  // namespace mirvane::test
