// The add-in's menu in the simulated IDE: its golden dump, its removal, the
// project-only entries, a changed hot key, and the marker commands.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "controls/ItemChooseDLG.h"
#include "controls/TreeViewExt.h"
#include "core/model/ClassInfoFile.h"
#include "core/model/ClassList.h"
#include "core/model/FilesList.h"
#include "core/project/BrowseHistory.h"
#include "core/project/CurrentProjectSettings.h"
#include "core/project/MVSettings.h"
#include "ide/Expert.h"
#include "ide/ExpertMenu.h"
#include "ide/MVManager.h"
#include "idehost/HostForms.h"
#include "idehost/HostScript.h"
#include "support/HostFixture.h"
#include "support/TempDir.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"
#include "views/Options.h"
#include "views/TProjectOptionsDLG.h"
#include "win/Paths.h"

namespace {

using mirvane::test::HostFixture;
namespace idehost = mirvane::idehost;

const char* const ProjectOnly[] = {
    "MVProjectOptionsMenuItem", "MVExportHelpMenuItem",     "MVFindMenuItem",     "MVQuickFindCodeMenuItem",
    "MVQuickFindTreeMenuItem",  "MVBrowseBackMenuItem",     "MVAddFieldMenuItem", "MVAddPropertyMenuItem",
    "MVAddMethodMenuItem",      "MVAddDescriptionMenuItem",
};

class ExpertMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        mirvane::AddModalAnswer("About Mirvane", [](TCustomForm* Form) { Form->SetModalResult(mrOk); });
        f = std::make_unique<HostFixture>(false, idehost::HostOptions{});
        f->AddExpert("Mirvane", HostFixture::TestLibrary("mirvol"));
        f->Start();
        ASSERT_NE(Expert, nullptr) << Reports();
    }
    void TearDown() override {
        mirvane::expert::SetStepHook(nullptr);
        f.reset();
        mirvane::ClearModalAnswers();
    }
    std::string Reports() const {
        std::string s;
        for (const std::string& m : f->Host().Messages()) s += m + "\n";
        return s;
    }
    // Runs a host script from the project's folder; Error gets the reason.
    bool Script(const std::string& Text, std::string* Error = nullptr) {
        std::vector<idehost::ScriptCommand> commands;
        std::string error;
        EXPECT_TRUE(idehost::ParseScript(Text, commands, error)) << error;
        idehost::ScriptRunner runner(f->Host(), f->ProjectFolder());
        runner.SetRunWatchdog(60);
        runner.RegisterAnswers(commands);
        bool ok = runner.Run(commands, error);
        if (Error) *Error = error;
        return ok;
    }
    std::string MenuDump() { return idehost::DumpMainMenu(f->Host().MainMenu()); }
    bool Enabled(const std::string& Name) {
        TMenuItem* item = f->Host().FindMenuItem(Name);
        EXPECT_NE(item, nullptr) << Name;
        return item && item->Enabled();
    }

    std::unique_ptr<HostFixture> f;
};

TEST_F(ExpertMenuTest, TheStartedMenuEqualsItsGoldenThroughTheScriptVerb) {
    mirvane::test::TempDir dir;
    const std::string out = dir.file("started.txt");
    ASSERT_TRUE(Script("menudump \"" + out + "\"\n")) << Reports();
    EXPECT_EQ(mirvane::test::ReadFileBytes(out),
              mirvane::test::ReadFileBytes(mirvane::test::FixturePath("menu/started.txt")));
}

TEST_F(ExpertMenuTest, AfterTheAddInIsGoneTheMenuIsTheIdesOwnByteForByte) {
    std::string withAddIn = MenuDump(), atEnd;
    EXPECT_NE(withAddIn.find("MVRootMenuItem"), std::string::npos);
    EXPECT_EQ(withAddIn.find("MVSeparatorMenuItem1"), std::string::npos) << "the first separator is never inserted";
    idehost::TIdeHost* host = &f->Host();
    mirvane::expert::SetStepHook([&](const std::string& Step) {
        if (Step == "destroy 10") atEnd = idehost::DumpMainMenu(host->MainMenu());
    });
    f.reset();
    HostFixture bare(true);
    EXPECT_EQ(atEnd, idehost::DumpMainMenu(bare.Host().MainMenu()));
}

TEST_F(ExpertMenuTest, TheProjectOnlyEntriesFollowTheProjectAndTheScriptRefusesThemWhenDisabled) {
    for (const char* name : ProjectOnly) EXPECT_FALSE(Enabled(name)) << name;
    std::string error;
    EXPECT_FALSE(Script("menu MVFindMenuItem\n", &error));
    EXPECT_NE(error.find("disabled"), std::string::npos) << error;

    ASSERT_TRUE(Script("project Sketchpad.bpr\nwait\n", &error)) << error << Reports();
    for (const char* name : ProjectOnly) EXPECT_TRUE(Enabled(name)) << name;

    // Closing the project disables them again: the state follows the close.
    ASSERT_TRUE(Script("closeproject\nwait\n", &error)) << error;
    for (const char* name : ProjectOnly) EXPECT_FALSE(Enabled(name)) << name;
    EXPECT_FALSE(Script("menu MVAddMethodMenuItem\n", &error));
    EXPECT_NE(error.find("disabled"), std::string::npos) << error;
    // The others stay enabled throughout.
    for (const char* name : {"MVMenuItem", "MVClassHierarchyMenuItem", "MVContextBarMenuItem", "MVOptionsMenuItem",
                             "MVBrowseHistoryMenuItem", "MVCodeInsertMenuItem", "MVHelpMenuItem", "MVAboutMenuItem"})
        EXPECT_TRUE(Enabled(name)) << name;
}

TEST_F(ExpertMenuTest, AHotKeyChangedInTheOptionsShowsInTheNextDump) {
    std::string error;
    ASSERT_TRUE(
        Script("form \"Mirvane Options\" hotkey ClassHierarchyHotKey Ctrl+Alt+J click OkBTN\n"
               "menu MVOptionsMenuItem\n",
               &error))
        << error << Reports();
    EXPECT_NE(MenuDump().find("1 MVClassHierarchyMenuItem \"Class &Hierarchy\" enabled visible \"Ctrl+Alt+J\"\n"),
              std::string::npos)
        << MenuDump();
    // Cancel changes nothing.
    ASSERT_TRUE(
        Script("form \"Mirvane Options\" hotkey ClassHierarchyHotKey Ctrl+Alt+K click CancelBTN\n"
               "menu MVOptionsMenuItem\n",
               &error))
        << error << Reports();
    EXPECT_NE(MenuDump().find("\"Ctrl+Alt+J\""), std::string::npos) << MenuDump();
}

TEST_F(ExpertMenuTest, AnEntryTheIdeRefusesIsSkippedWithItsChildren) {
    Expert->RemoveMenu();
    const std::string bare = MenuDump();
    TMenuItem* tools = f->Host().FindMenuItem("ToolsMenu");
    ASSERT_NE(tools, nullptr);
    auto* clash = new TMenuItem(f->Host().MainForm());
    clash->SetName("MVCodeInsertMenuItem");
    clash->SetCaption("Someone else's");
    tools->Add(clash);
    Expert->InstallMenu();
    Expert->UpdateMenuState();
    TMenuItem* root = f->Host().FindMenuItem("MVRootMenuItem");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Count(), 22);
    EXPECT_EQ(clash->Count(), 0) << "the children go nowhere";
    EXPECT_EQ(f->Host().FindMenuItem("MVCodeInsertGlobalMarkerMenuItem"), nullptr);
    EXPECT_EQ(Expert->MenuItems[mirvane::expert::miCodeInsert], nullptr);
    EXPECT_NE(f->Host().FindMenuItem("MVAboutMenuItem"), nullptr);
    // Removing it leaves the other item alone.
    Expert->RemoveMenu();
    EXPECT_EQ(f->Host().FindMenuItem("MVCodeInsertMenuItem"), clash);
    tools->Remove(clash);
    delete clash;
    EXPECT_EQ(MenuDump(), bare);

    // A refused root means no menu at all, and a clean stop.
    auto* rootClash = new TMenuItem(f->Host().MainForm());
    rootClash->SetName("MVRootMenuItem");
    tools->Add(rootClash);
    Expert->InstallMenu();
    Expert->UpdateMenuState();
    EXPECT_EQ(rootClash->Count(), 0);
    for (TIMenuItemIntf* item : Expert->MenuItems) EXPECT_EQ(item, nullptr);
    Expert->RemoveMenu();
    tools->Remove(rootClash);
    delete rootClash;
    EXPECT_EQ(MenuDump(), bare);
}

TEST_F(ExpertMenuTest, TheClassViewCommandOpensOnceAndThenTogglesTheFocus) {
    int created = 0;
    TWindowFactory before = RegisterWindowKind(TWindowKind::ClassView, [&created](TComponent* Owner) {
        ++created;
        return mirvane::Make<TCustomDisplayForm>(Owner);
    });
    std::string error;
    EXPECT_TRUE(Script("menu MVMenuItem\nmenu MVMenuItem\nmenu MVMenuItem\n", &error)) << error;
    EXPECT_EQ(created, 1);
    RegisterWindowKind(TWindowKind::ClassView, before);
}

// The marker at the start of the cursor line, in the file's own breaks.
struct MarkerCase {
    const char* File;
    const char* Text;
    int PascalStyle, CppStyle;
    const char* Item;
    const char* Expected;
};

TEST_F(ExpertMenuTest, AGlobalMarkerGoesAtTheCursorLineInTheBuffersLineBreaksAndUndoesInOneStep) {
    const MarkerCase cases[] = {
        {"CrLf.cpp", "int a;\r\nint b;\r\n", 0, 3, "MVCodeInsertGlobalMarkerMenuItem",
         "int a;\r\n//Marker(Insert_End)\r\nint b;\r\n"},
        {"Lf.cpp", "int a;\nint b;\n", 0, 4, "MVCodeInsertGlobalMarkerMenuItem",
         "int a;\n/*Marker(Insert_End)*/\nint b;\n"},
        {"Alone.h", "int a;\nint b;\n", 0, 3, "MVCodeInsertGlobalMarkerMenuItem",
         "int a;\n//Marker(Insert_End)\nint b;\n"},
        {"CrLf.PAS", "a;\r\nb;\r\n", 1, 3, "MVCodeInsertGlobalMarkerMenuItem",
         "a;\r\n(*Marker(Insert_End)*)\r\nb;\r\n"},
        {"Lf.pas", "a;\nb;\n", 2, 3, "MVCodeInsertGlobalMarkerMenuItem", "a;\n{Marker(Insert_End)}\nb;\n"},
        {"Lf.Inc", "a;\nb;\n", 0, 4, "MVCodeInsertGlobalMarkerMenuItem", "a;\n//Marker(Insert_End)\nb;\n"},
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.File);
        Settings->PascalMarkerCommentType = c.PascalStyle;
        Settings->CPPCodeGenMarkerCommentType = c.CppStyle;
        const std::string file = f->Dir().write(c.File, c.Text);
        std::string error;
        ASSERT_TRUE(Script("open \"" + file + "\"\ncursor 2 2\nmenu " + c.Item + "\n", &error)) << error << Reports();
        EXPECT_EQ(f->Host().BufferText(file), c.Expected);
        ASSERT_TRUE(f->Host().Undo(file));
        EXPECT_EQ(f->Host().BufferText(file), c.Text);
    }
}

TEST_F(ExpertMenuTest, ChosenClassAndMethodMarkersNameTheirChoice) {
    std::string error;
    ASSERT_TRUE(Script("project Sketchpad.bpr\nwait\n", &error)) << error << Reports();
    const std::string file = f->Dir().write("Target.cpp", "x\ny\n");
    auto choose = [](std::vector<std::string> Path) {
        mirvane::AddModalAnswer("Select Item", [Path](TCustomForm* Form) {
            auto* chooser = static_cast<TItemChooseDLG*>(Form);
            TTreeNodes* nodes = chooser->TreeView->Items();
            TTreeNode* at = nullptr;
            for (const std::string& label : Path) {
                TTreeNode* n = at ? at->GetFirstChild() : nodes->GetFirstNode();
                if (at) at->Expand(false);
                for (; n && n->Text() != label; n = n->GetNextSibling()) {}
                ASSERT_NE(n, nullptr) << label;
                n->Expand(false);
                at = n;
            }
            chooser->TreeView->SetSelected(at);
            chooser->OkBTN->Click();
        });
    };
    choose({"Classes", "TMoveCommand"});
    ASSERT_TRUE(Script("open \"" + file + "\"\ncursor 2 1\nmenu MVCodeInsertClassMarkerMenuItem\n", &error))
        << error << Reports();
    EXPECT_EQ(f->Host().BufferText(file), "x\n//ClassMarker_Method(TMoveCommand)\ny\n");
    choose({"Classes", "TMoveCommand", "Undo"});
    ASSERT_TRUE(Script("cursor 1 1\nmenu MVCodeInsertMethodMarkerMenuItem\n", &error)) << error << Reports();
    EXPECT_EQ(f->Host().BufferText(file),
              "//Method_Marker(TMoveCommand.Undo)\nx\n//ClassMarker_Method(TMoveCommand)\ny\n");
    // The description block ends in a break too: the cursor line stays code.
    choose({"Classes", "TMoveCommand"});
    ASSERT_TRUE(Script("cursor 4 1\nmenu MVCodeInsertHelpDescriptionMenuItem\n", &error)) << error << Reports();
    EXPECT_EQ(f->Host().BufferText(file),
              "//Method_Marker(TMoveCommand.Undo)\nx\n//ClassMarker_Method(TMoveCommand)\n"
              "//MV_Desc_Begin(TMoveCommand)\n/**/\n//MV_Desc_End\ny\n");
    // A cancelled chooser writes nothing.
    mirvane::AddModalAnswer("Select Item", [](TCustomForm* Form) { Form->SetModalResult(mrCancel); });
    const std::string before = f->Host().BufferText(file);
    ASSERT_TRUE(Script("menu MVCodeInsertClassMarkerMenuItem\n", &error)) << error;
    EXPECT_EQ(f->Host().BufferText(file), before);
}

TEST_F(ExpertMenuTest, ARefusedWriterShowsTheInsertErrorAndWritesNothing) {
    const std::string file = f->Dir().write("Held.cpp", "a\nb\n");
    std::string error;
    ASSERT_TRUE(Script("open \"" + file + "\"\ncursor 2 1\n", &error)) << error;
    // Another writer is open on the buffer: the IDE gives no second one.
    mirvane::InterfacePtr<TIModuleInterface> module(ToolServices->GetModuleInterface(file));
    ASSERT_TRUE(module);
    mirvane::InterfacePtr<TIEditorInterface> editor(module->GetEditorInterface());
    mirvane::InterfacePtr<TIEditWriter> held(editor->CreateUndoableWriter());
    ASSERT_TRUE(held);
    ASSERT_TRUE(Script("answer * OK\nmenu MVCodeInsertGlobalMarkerMenuItem\n", &error)) << error << Reports();
    EXPECT_NE(Reports().find("Could not insert string into file!"), std::string::npos) << Reports();
    held.reset();
    EXPECT_EQ(f->Host().BufferText(file), "a\nb\n");
}

TEST_F(ExpertMenuTest, TheCommandsThatNeedNoManagerRunWithoutIt) {
    TMVManager* manager = Manager;
    Manager = nullptr;
    std::string error;
    // Without the manager these do nothing and fail nothing.
    for (const char* name : {"MVMenuItem", "MVClassHierarchyMenuItem", "MVContextBarMenuItem", "MVOptionsMenuItem",
                             "MVBrowseHistoryMenuItem", "MVCodeInsertClassMarkerMenuItem"})
        EXPECT_TRUE(Script(std::string("menu ") + name + "\n", &error)) << name << ": " << error;
    Manager = manager;
    EXPECT_EQ(Reports().find("Exception"), std::string::npos) << Reports();
}

TEST_F(ExpertMenuTest, ANewSharedClassInformationFileIsLoadedOnYesOrReportedMissing) {
    using namespace mirvane::options;
    mirvane::test::TempDir dir;
    Settings->ClassInfoFile = dir.file("missing.cinfo");
    ASSERT_TRUE(Script("answer * Yes\nanswer * OK\n"));
    mirvane::expert::ApplyOptionChanges(ocClassInfoFile);
    EXPECT_NE(Reports().find("You have selected a new class information file!"), std::string::npos) << Reports();
    EXPECT_NE(Reports().find("Cannot load the class information file \"" + Settings->ClassInfoFile +
                             "\" because file doesn't exists!"),
              std::string::npos)
        << Reports();

    const std::string file = dir.file("shared.cinfo");
    {
        TClasslist model;
        TFilesList files;
        model.AddClass("TSharedThing", 1);
        SaveClassInfoFile(file, &model, &files);
    }
    Settings->ClassInfoFile = file;
    // No: nothing is loaded.
    ASSERT_TRUE(Script("answer * No\n"));
    mirvane::expert::ApplyOptionChanges(ocClassInfoFile);
    EXPECT_EQ(Manager->ExternalModel()->FindClass("TSharedThing"), nullptr);
    ASSERT_TRUE(Script("answer * Yes\n"));
    mirvane::expert::ApplyOptionChanges(ocClassInfoFile);
    EXPECT_NE(Manager->ExternalModel()->FindClass("TSharedThing"), nullptr);
}

TEST_F(ExpertMenuTest, TheOnTopOptionMovesAShownClassViewAndSetsAHiddenOnesStyle) {
    using namespace mirvane::options;
    TWindowFactory before = RegisterWindowKind(
        TWindowKind::ClassView, [](TComponent* Owner) { return mirvane::Make<TCustomDisplayForm>(Owner); });
    ASSERT_TRUE(Script("menu MVMenuItem\n"));
    TCustomDisplayForm* view = Manager->FindForm(TWindowKind::ClassView);
    ASSERT_NE(view, nullptr);
    view->Show();
    const auto topmost = [view] { return (GetWindowLong(view->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    for (bool onTop : {true, false, true}) {
        Settings->OnTop = onTop;
        mirvane::expert::ApplyOptionChanges(ocOnTop);
        EXPECT_EQ(topmost(), onTop);
    }
    view->Hide();
    Settings->OnTop = false;
    mirvane::expert::ApplyOptionChanges(ocOnTop);
    EXPECT_EQ(view->FormStyle(), fsNormal);
    Settings->OnTop = true;
    mirvane::expert::ApplyOptionChanges(ocOnTop);
    EXPECT_EQ(view->FormStyle(), fsStayOnTop);
    RegisterWindowKind(TWindowKind::ClassView, before);
}

TEST_F(ExpertMenuTest, ASmallerBrowseHistoryCountShortensTheProjectsHistory) {
    TBrowseHistoryItemList* history = Settings->ProjectSettings->BrowseHistory.get();
    ASSERT_NE(history, nullptr);
    history->SetMaxCount(10);
    TClasslist* model = Manager->ProjectModel();
    for (const char* name : {"TA", "TB", "TC", "TD"}) history->AddSymbol(model, model->AddClass(name, 1));
    ASSERT_EQ(history->Count(), 4);
    Settings->BrowseHistoryItemCount = 2;
    mirvane::expert::ApplyOptionChanges(mirvane::options::ocBrowseHistoryCount);
    EXPECT_EQ(history->MaxCount(), 2);
    EXPECT_EQ(history->Count(), 2);
}

TEST_F(ExpertMenuTest, TheParseImplementationQuestionComesOnlyWithAProject) {
    using namespace mirvane::options;
    // Without a project nothing is asked (an unanswered box would fail).
    mirvane::expert::ApplyOptionChanges(ocParseImplementation);
    EXPECT_EQ(Reports().find("Parse Implementation"), std::string::npos) << Reports();
    std::string error;
    ASSERT_TRUE(Script("project Sketchpad.bpr\nwait\nanswer * No\n", &error)) << error;
    mirvane::expert::ApplyOptionChanges(ocParseImplementation);
    EXPECT_NE(Reports().find("The \"Parse Implementation\"-option was changed."), std::string::npos) << Reports();
}

TEST_F(ExpertMenuTest, SwitchingToAPrivateModelOffersToSaveItThenToLoadIt) {
    std::string error;
    ASSERT_TRUE(Script("project Sketchpad.bpr\nwait\n", &error)) << error;
    TCurrentProjectSettings* project = Settings->ProjectSettings.get();
    project->UseProjectExternals = true;
    const std::string file = mirvane::HostPath(project->ClassInfoFileName());
    ASSERT_FALSE(FileExists(file));
    Manager->ExternalModel()->AddClass("TPrivateThing", 1);
    ASSERT_TRUE(Script("answer * Yes\n"));
    mirvane::expert::ApplyProjectOptionChanges(mirvane::projectoptions::pcProjectExternals);
    EXPECT_NE(Reports().find("Do you want to save the current external class information"), std::string::npos)
        << Reports();
    EXPECT_TRUE(FileExists(file));

    // The file exists now: the question is whether to load it.
    ASSERT_TRUE(Script("answer * No\n"));
    mirvane::expert::ApplyProjectOptionChanges(mirvane::projectoptions::pcProjectExternals);
    EXPECT_NE(Reports().find("which already exists."), std::string::npos) << Reports();
}

}  // namespace
