// What the browser windows share: the dock menu, the docked panel's
// buttons, the posted float and redock, and the description and form
// commands, over a recording host.
#include "views/DisplayFormActions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/model/ClassList.h"
#include "core/project/CurrentProjectSettings.h"
#include "core/project/MVSettings.h"
#include "core/project/WindowPlacementSettings.h"
#include "ide/MVManager.h"
#include "integration/EIManager.h"
#include "support/Gui.h"
#include "support/HostFixture.h"
#include "vcl/Dialogs.h"
#include "views/CustomClassDetailsForm.h"

using namespace mirvane::views;

namespace {

using mirvane::test::HostFixture;

// Stands in for the real host and notes each request without carrying it out, so a test can
// compare which commands were asked for and in which order.
class TRecordingHost : public TDisplayFormHost {
public:
    void ShowMethodViewer(TClassDescription*) override { Log.push_back("methods"); }
    void ExecuteFindDialog(TCustomDisplayForm*, TClassDescription*) override { Log.push_back("find"); }
    void FloatForm(TDockableDisplayForm*) override { Log.push_back("float"); }
    void RedockForm(TDockableDisplayForm*) override { Log.push_back("redock"); }
    void ShowEditor() override { Log.push_back("editor"); }
    // Returns whatever line the test has set; a negative one means that no description was found.
    int GotoDescription(TObject*, bool Open) override {
        Log.push_back(Open ? "description open" : "description");
        return DescriptionLine;
    }
    bool AddDescription(TClasslist* List, TObject*) override {
        // The entry tells whether a class list was passed along, so a call that lost it would fail
        // the comparison.
        Log.push_back(List ? "add description" : "add description without list");
        return true;
    }
    std::vector<std::string> Log;
    int DescriptionLine = -1;
};

// A minimal browser window: it has the shared dock menu and sends its messages through the shared
// action handler. Its placement comes from the global Settings, so those must be set before it is
// constructed and stay until it is freed.
class TActionForm : public TDockableDisplayForm {
public:
    explicit TActionForm(TComponent* AOwner) : TDockableDisplayForm(AOwner) {
        SetName("ActionForm");
        Menu = new TPopupMenu(this);
        Menu->SetName("DockFormPM");
        // The form owns Menu as a component, while this object is a plain member. Members go
        // before the base destructor frees the components, so the menu still exists when DockMenu
        // is destroyed.
        DockMenu = std::make_unique<TDockFormMenu>(this, Menu);
    }
    TWindowPlacementSettings* GetPlacementSettings() override {
        return Settings->ProjectSettings->Placements->Find("ClassHierarchy");
    }
    void ShowHelp() override { Helped++; }
    TPopupMenu* Menu;
    std::unique_ptr<TDockFormMenu> DockMenu;
    int Helped = 0;

protected:
    void WndProc(TMessage& Message) override {
        // The shared handler sees each message first and returns true for one it has dealt with.
        // Posted dock and float requests arrive this way, and the rest goes on to the base class.
        if (HandleDisplayFormAction(this, Message)) return;
        TDockableDisplayForm::WndProc(Message);
    }
};

class DisplayFormActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<TMVSettings>("C:\\Builder\\bin\\bcb.exe");
        // Set before the manager and the form are created, since the form reads its placement
        // through this global.
        Settings = settings.get();
        Settings->ProjectSettings->SetProjectFile(f.ProjectFile());
        manager = std::make_unique<TMVManager>();
        previous = DisplayFormHost();
        SetDisplayFormHost(&host);
        form = mirvane::Make<TActionForm>(Application);
        form->Show();
    }
    void TearDown() override {
        // The form goes first, while Settings and the manager still exist. The previous host is
        // put back before the recording one dies with the fixture, and Settings is cleared last.
        if (form) form->Free();
        SetDisplayFormHost(previous);
        manager.reset();
        delete FindIDEManager();
        // Drops answers that no dialog has used, so they cannot reply to a dialog in a later test.
        mirvane::ClearModalAnswers();
        Settings = nullptr;
    }
    // Declared first and so destroyed last, after the settings and the manager that were set up
    // with its project file.
    HostFixture f;
    std::unique_ptr<TMVSettings> settings;
    std::unique_ptr<TMVManager> manager;
    TRecordingHost host;
    TDisplayFormHost* previous = nullptr;
    TActionForm* form = nullptr;
};

TEST_F(DisplayFormActionsTest, TheDockMenuFollowsTheIntegrationAndTheDockState) {
    form->DockMenu->Popup();
    EXPECT_EQ(form->DockMenu->DockItem->Caption(), "&Dock to Editor");
    EXPECT_TRUE(form->DockMenu->DockItem->Enabled());
    EXPECT_TRUE(form->DockMenu->CloseItem->Enabled());
    EXPECT_FALSE(form->DockMenu->AlignLeftItem->Enabled()) << "floating";
    Settings->UseEditorIntegration = false;
    // The items are brought up to date when the menu pops up, so a changed setting shows after
    // another Popup.
    form->DockMenu->Popup();
    for (TMenuItem* i : {form->DockMenu->DockItem, form->DockMenu->CloseItem, form->DockMenu->HelpItem})
        EXPECT_FALSE(i->Enabled()) << i->Caption();
}

TEST_F(DisplayFormActionsTest, DockAndFloatArePostedNotRunInTheClick) {
    form->DockMenu->DockItem->Click();
    // The click merely posts the request, so the log stays empty until the queue is pumped. The
    // window is floating, hence the request is to redock.
    EXPECT_TRUE(host.Log.empty());
    mirvane::test::Pump();
    EXPECT_EQ(host.Log, std::vector<std::string>{"redock"});
    host.Log.clear();
    // Float asked of a floating window does nothing.
    PostDisplayFormAction(form, TDisplayFormAction::Float);
    mirvane::test::Pump();
    EXPECT_TRUE(host.Log.empty());
    // A stray message of that number without the guard does nothing either.
    PostMessageA(form->Handle(), 0x0400 + 0x2A0, 1, 0);
    mirvane::test::Pump();
    EXPECT_TRUE(host.Log.empty());
}

TEST_F(DisplayFormActionsTest, PanelButtonsKeepThePlacement) {
    TWindowPlacementSettings* p = form->GetPlacementSettings();
    // Set to true first, so that the false after the close button can only come from that click.
    p->Visible = true;
    DockedPanelButtonClick(form, tbbeRight);
    EXPECT_EQ(p->DockAlign, dalRight);
    DockedPanelButtonClick(form, tbbeTop);
    EXPECT_EQ(p->DockAlign, dalTop);
    DockedPanelButtonClick(form, tbbeHelp);
    EXPECT_EQ(form->Helped, 1);
    DockedPanelButtonClick(form, tbbeX);
    EXPECT_FALSE(p->Visible);
    // With tracking suspended, what happens to the window as it closes no longer changes the
    // record.
    EXPECT_TRUE(form->PlacementSuspended());
}

TEST_F(DisplayFormActionsTest, DescriptionFoundOpensTheEditorElseAsks) {
    TClassDescription* c = manager->ProjectClasses->AddClass("TFoo", lgPascal);
    c->SetFileName("C:\\Sketchpad\\Foo.pas");
    // Any line that is not negative will do here; the editor is brought up after the description
    // has been opened.
    host.DescriptionLine = 12;
    GotoItemDescription(manager->ProjectClasses.get(), c);
    EXPECT_EQ(host.Log, (std::vector<std::string>{"description open", "editor"}));
    host.Log.clear();
    host.DescriptionLine = -1;
    std::string asked;
    // Queues two replies in order, No for the first question and Yes for the second. The answer is
    // captured by value because the loop variable is gone by the time a dialog runs.
    for (TModalResult answer : {mrNo, mrYes})
        mirvane::AddModalAnswer("", [&asked, answer](TCustomForm* Form) {
            asked = mirvane::AsMessageForm(Form)->Message();
            Form->SetModalResult(answer);
        });
    GotoItemDescription(manager->ProjectClasses.get(), c);
    EXPECT_EQ(asked,
              "Mirvane could not find a description of \"TFoo\" in file \"C:\\Sketchpad\\Foo.pas\"!\r\n"
              "Do you want to add one?");
    // After No there is just the failed search: nothing is added and the editor stays as it was.
    EXPECT_EQ(host.Log, std::vector<std::string>{"description open"});
    GotoItemDescription(manager->ProjectClasses.get(), c);
    // The log was not cleared in between, so its first entry is from the round answered with No
    // and the other two are from the round answered with Yes.
    EXPECT_EQ(host.Log, (std::vector<std::string>{"description open", "description open", "add description"}));
}

TEST_F(DisplayFormActionsTest, OnlyFormClassesOpenAForm) {
    TClasslist* external = manager->ExternalClasses.get();
    external->AddClass("TForm", lgPascal);
    TClassDescription* mine = manager->ProjectClasses->AddClass("TMyForm", lgPascal);
    // The class names its ancestor, while TForm itself is in the external list and not among the
    // project's classes.
    mine->Ancestors->Add(0, "TForm");
    mine->SetFileName("C:\\Nowhere\\MyForm.pas");
    TClassDescription* other = manager->ProjectClasses->AddClass("TOther", lgPascal);
    EXPECT_TRUE(DescendsFromForm(mine));
    EXPECT_FALSE(DescendsFromForm(other));
    EXPECT_FALSE(DescendsFromForm(nullptr));
    Settings->ShowWarnings = true;
    std::string warned;
    // The reply stays queued until a dialog appears. The first call shows none, so warned is still
    // empty and the same reply serves the second call.
    mirvane::AddModalAnswer("", [&warned](TCustomForm* Form) {
        warned = mirvane::AsMessageForm(Form)->Message();
        Form->SetModalResult(mrOk);
    });
    OpenFormOfClass(other);
    EXPECT_TRUE(warned.empty());
    OpenFormOfClass(mine);
    EXPECT_EQ(warned, "Cannot open form for file \"C:\\Nowhere\\MyForm.pas\"!");
}

}  // namespace
