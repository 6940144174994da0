// The script's window verbs on a form of the test's own: clicks on a
// control and on tree node labels (through collapsed, lazily filled
// parents), modifiers held around them, right clicks on a control with a
// popup menu, keys to the focused control, and the lines they refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "idehost/HostScript.h"
#include "support/HostFixture.h"
#include "support/TempDir.h"
#include "vcl/Buttons.h"
#include "vcl/Clipbrd.h"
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
        item->SetName("ItemMI");
        item->SetDefault(true);
        item->OnClick = [this](TObject*) { Log.push_back("item"); };
        Menu->Items()->Add(item);
        auto* off = new TMenuItem(this);
        off->SetCaption("&Off \"x\"");
        off->SetEnabled(false);
        off->SetChecked(true);
        Menu->Items()->Add(off);
        auto* sub = new TMenuItem(this);
        sub->SetCaption("Sub");
        Menu->Items()->Add(sub);
        auto* deep = new TMenuItem(this);
        deep->SetCaption("&Deep");
        deep->OnClick = [this](TObject*) { Log.push_back("deep"); };
        sub->Add(deep);
        Menu->OnPopup = [this](TObject*) { Log.push_back("popup"); };
        Edit = new TEdit(this);
        Edit->SetName("NameED");
        Edit->SetParent(this);
        Edit->SetBounds(8, 230, 200, 21);
        Edit->SetPopupMenu(Menu);
        List = new TListView(this);
        List->SetName("List");
        List->SetParent(this);
        List->SetBounds(212, 40, 80, 180);
        List->SetViewStyle(vsReport);
        List->Columns()->Add()->SetWidth(70);
        for (const char* caption : {"One", "Two two"}) List->Items()->Add()->SetCaption(caption);
        List->OnDblClick = [this](TObject*) {
            Log.push_back("list " + (List->Selected() ? List->Selected()->Caption() : std::string("-")));
        };
        MenuBTN = new TSpeedButton(this);
        MenuBTN->SetName("MenuBTN");
        MenuBTN->SetParent(this);
        MenuBTN->SetBounds(170, 8, 22, 22);
        MenuBTN->OnClick = [this](TObject*) {
            Log.push_back("button");
            Menu->Popup(0, 0);
        };
        SetActiveControl(Tree);
    }
    TButton* Button;
    TButton* Ask;
    TTreeView* Tree;
    TListView* List;
    TSpeedButton* MenuBTN;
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

TEST_F(HostScriptGui, ADoubleClickOnAListViewRowByItsCaption) {
    ASSERT_TRUE(Run("dblclick VerbForm List:/Two two\ndblclick VerbForm \"List:/One\"\n")) << error;
    EXPECT_EQ(form->Log, (std::vector<std::string>{"list Two two", "list One"}));
}

TEST_F(HostScriptGui, WhatIsNotThereStopsTheScriptWithTheReason) {
    struct Case {
        const char* Script;
        const char* Error;
    };
    for (const Case& c : {Case{"click VerbForm NoSuch\n", "1: no control NoSuch in VerbForm"},
                          Case{"click Nowhere GoBTN\n", "1: no window Nowhere"},
                          Case{"click VerbForm Tree:/Root/Child C\n", "1: no node \"Child C\" below \"Root\""},
                          Case{"click VerbForm GoBTN:/Root\n", "1: GoBTN is no tree, list view or list box"},
                          Case{"click VerbForm List:/Nothing\n", "1: no row \"Nothing\" in List"},
                          Case{"click VerbForm panel:0\n", "1: window VerbForm sits in no docking panel"},
                          Case{"keyto Nowhere Return\n", "1: no window Nowhere"}}) {
        EXPECT_FALSE(Run(c.Script)) << c.Script;
        EXPECT_EQ(error, c.Error);
    }
}

TEST_F(HostScriptGui, AHiddenOrDisabledControlOrOneOffViewCannotBeClicked) {
    form->Button->SetEnabled(false);
    EXPECT_FALSE(Run("click VerbForm GoBTN\n"));
    EXPECT_EQ(error, "1: GoBTN cannot be clicked: it is hidden or disabled");
    form->Button->SetEnabled(true);
    form->Button->SetVisible(false);
    EXPECT_FALSE(Run("dblclick VerbForm GoBTN\n"));
    EXPECT_EQ(error, "1: GoBTN cannot be clicked: it is hidden or disabled");
    form->Button->SetVisible(true);
    // Moved out of its form's client area: there is nothing to click on.
    form->Button->SetLeft(form->ClientWidth() + 10);
    EXPECT_FALSE(Run("click VerbForm GoBTN\n"));
    EXPECT_EQ(error, "1: GoBTN is not on view in VerbForm");
    form->Tree->SetEnabled(false);
    EXPECT_FALSE(Run("click VerbForm Tree:/Other\n"));
    EXPECT_EQ(error, "1: Tree cannot be clicked: it is hidden or disabled");
    EXPECT_EQ(form->Log, std::vector<std::string>{});
}

// A narrow pane: a label that runs past its right edge is clicked on the
// part that shows, one that starts past it after scrolling it into view.
TEST_F(HostScriptGui, ANodeLabelPastThePanesRightEdgeIsClickedWhereAUserWould) {
    form->Tree->SetWidth(90);
    TTreeNodes* items = form->Tree->Items();
    TTreeNode* wide = items->Add(nullptr, "A label far wider than the narrow pane it sits in");
    TTreeNode* deep = items->AddChild(wide, "Level one");
    for (const char* level : {"Level two", "Level three", "Level four"}) deep = items->AddChild(deep, level);
    deep = items->AddChild(deep, "Deep");
    f.Host().WaitIdle();
    ASSERT_TRUE(Run("click VerbForm \"Tree:/A label far wider than the narrow pane it sits in\"\n")) << error;
    ASSERT_NE(form->Tree->Selected(), nullptr);
    EXPECT_EQ(form->Tree->Selected(), wide);
    ASSERT_TRUE(Run("click VerbForm Tree:/A label far wider than the narrow pane it sits in/Level one/Level two/"
                    "Level three/Level four/Deep\n"))
        << error;
    EXPECT_EQ(form->Tree->Selected(), deep);
    const TRect label = deep->DisplayRect(true);
    EXPECT_LT(label.left, form->Tree->ClientWidth()) << "the label was scrolled into view";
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

TEST_F(HostScriptGui, PopupWritesTheMenuAsItShowsThenChoosesTheItemOrDismissesIt) {
    const std::string file = f.ProjectFolder() + "/popup.txt";
    ASSERT_TRUE(Run("popup VerbForm NameED " + file + "\n")) << error;
    EXPECT_EQ(ReadFileBytes(file),
              "0 ItemMI \"Item\" enabled visible unchecked default\n"
              "0 - \"&Off \\\"x\\\"\" disabled visible checked -\n"
              "0 - \"Sub\" enabled visible unchecked -\n"
              "1 - \"&Deep\" enabled visible unchecked -\n");
    EXPECT_EQ(form->Log, (std::vector<std::string>{"popup"}));
    EXPECT_EQ(mirvane::PendingPopupAnswers(), 0);
    form->Log.clear();
    ASSERT_TRUE(Run("popup VerbForm NameED " + file + " ItemMI\npopup VerbForm NameED " + file + " deep\n")) << error;
    EXPECT_EQ(form->Log, (std::vector<std::string>{"popup", "item", "popup", "deep"}));
    // A speed button's menu opens on its left click.
    form->Log.clear();
    ASSERT_TRUE(Run("popup VerbForm MenuBTN " + file + " Item\n")) << error;
    EXPECT_EQ(form->Log, (std::vector<std::string>{"button", "popup", "item"}));
}

TEST_F(HostScriptGui, APopupItemThatIsNotThereOrDisabledOrNoMenuFailsTheLine) {
    const std::string file = f.ProjectFolder() + "/popup.txt";
    struct Case {
        std::string Script;
        const char* Error;
    };
    for (const Case& c : {Case{"popup VerbForm NameED " + file + " Nothing\n", "1: no item Nothing in popup menu EditPM"},
                          Case{"popup VerbForm NameED " + file + " \"Off \\\"x\\\"\"\n",
                               "1: item Off \"x\" of popup menu EditPM is disabled or hidden"},
                          Case{"popup VerbForm NameED " + file + " Sub\n", "1: item Sub of popup menu EditPM is disabled or hidden"},
                          Case{"popup VerbForm GoBTN " + file + "\n", "1: no popup menu opened on GoBTN"}}) {
        EXPECT_FALSE(Run(c.Script)) << c.Script;
        EXPECT_EQ(error, c.Error) << c.Script;
    }
    EXPECT_EQ(form->Log, (std::vector<std::string>{"popup", "popup", "popup"}));
    EXPECT_EQ(mirvane::PendingPopupAnswers(), 0);
}

TEST_F(HostScriptGui, ClipboardWritesItsTextByteForByte) {
    const std::string file = f.ProjectFolder() + "/clip.txt";
    Clipboard()->SetAsText("int Bar();\r\n\tx");
    ASSERT_TRUE(Run("clipboard " + file + "\n")) << error;
    EXPECT_EQ(ReadFileBytes(file), "int Bar();\r\n\tx");
    Clipboard()->Clear();
    ASSERT_TRUE(Run("clipboard " + file + "\n")) << error;
    EXPECT_EQ(ReadFileBytes(file), "");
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
