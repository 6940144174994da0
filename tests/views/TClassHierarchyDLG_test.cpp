// The class hierarchy window over hand-built project and external models,
// with the manager in the simulated IDE: the tree, the member lists, the
// status texts, clearing, selection and the export through its dialog.
#include "views/TClassHierarchyDLG.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/TreeTools.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/MethodDescription.h"
#include "core/project/BrowseHistory.h"
#include "core/project/CurrentProjectSettings.h"
#include "core/project/MVSettings.h"
#include "ide/MVManager.h"
#include "core/project/WindowPlacementSettings.h"
#include "integration/EIManager.h"
#include "integration/EIPanel.h"
#include "support/Gui.h"
#include "support/HostFixture.h"
#include "support/TempDir.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

namespace {

using mirvane::test::HostFixture;

// GetNext walks all nodes in display order, including those under collapsed parents, so the text
// doesn't depend on what is expanded. Each parent adds two spaces: TForm, with the root and
// TCustomForm above it, is indented by four.
std::string TreeText(TTreeView* Tree) {
    std::string out;
    for (TTreeNode* n = Tree->Items()->GetFirstNode(); n; n = n->GetNext()) {
        int depth = 0;
        for (TTreeNode* p = n->Parent(); p; p = p->Parent()) ++depth;
        out += std::string(static_cast<size_t>(depth) * 2, ' ') + n->Text() + "\n";
    }
    return out;
}

// An empty column still gets its separator, so a procedure without a result type reads
// "Button1Click | procedure |  | published". This keeps a missing value apart from a missing
// column.
std::vector<std::string> Rows(TListView* List) {
    std::vector<std::string> rows;
    for (int i = 0; i < List->Items()->Count(); ++i) {
        TListItem* item = List->Items()->Item(i);
        std::string row = item->Caption();
        for (int j = 0; j < item->SubItems()->Count(); ++j) row += " | " + item->SubItems()->Get(j);
        rows.push_back(row);
    }
    return rows;
}

class ClassHierarchyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test chooses its own export dialog; the library's comes back after.
        installedExport = SetClassExportDialog(nullptr);
        settings = std::make_unique<TMVSettings>("C:\\Builder\\bin\\bcb.exe");
        // The global has to be set before the manager and the window are made, since the window
        // takes its stored sizes from it. It is a plain pointer; the fixture's unique_ptr keeps
        // the ownership.
        Settings = settings.get();
        Settings->ProjectSettings->SetProjectFile(f.ProjectFile());
        manager = std::make_unique<TMVManager>();
        TClasslist* project = manager->ProjectClasses.get();
        TClasslist* external = manager->ExternalClasses.get();
        TClassDescription* form = external->AddClass("TForm", lgPascal);
        form->Ancestors->Add(0, "TCustomForm");
        // TScrollingWinControl is in neither model, so TCustomForm ends up directly below the
        // root, just as TOrphan does with TNowhere. TForm was added before its ancestor, so the
        // tree can't depend on the order of the classes.
        external->AddClass("TCustomForm", lgPascal)->Ancestors->Add(0, "TScrollingWinControl");
        TClassDescription* main = project->AddClass("TMainForm", lgPascal);
        main->Ancestors->Add(0, "TForm");
        main->Fields->AddField("Button1", lgPascal, vsPublished, "TButton");
        main->Fields->AddField("FCount", lgPascal, vsPrivate, "Integer");
        TParameterList params(lgPascal);
        main->Methods->AddMethod("GetCount", &params, mkFunction, vsPublic, "Integer");
        main->Methods->AddMethod("Button1Click", &params, mkProcedure, vsPublished, "");
        project->AddClass("TAbout", lgPascal)->Ancestors->Add(0, "TForm");
        project->AddClass("zeta", lgCpp);
        project->AddClass("TOrphan", lgCpp)->Ancestors->Add(0, "TNowhere");
        // Spelled in lower case on purpose: the class must still appear under TMainForm.
        project->AddClass("TChildOfMain", lgPascal)->Ancestors->Add(0, "tmainform");
        dlg = mirvane::Make<TClassHierarchyDLG>(Application);
        // The window is made here and not by the manager, so it has to be entered in the manager's
        // forms for the Notify calls in the tests to reach it.
        manager->Forms->Add(dlg);
    }
    // The order matters. The window shows classes owned by the manager's models, so it goes first,
    // then the manager, then the IDE manager. The modal answers, the export dialog and Settings
    // are global and are put back for the next test; Settings would otherwise dangle once the
    // fixture's settings object is destroyed.
    void TearDown() override {
        if (dlg) dlg->Free();
        manager.reset();
        delete FindIDEManager();
        mirvane::ClearModalAnswers();
        SetClassExportDialog(installedExport);
        Settings = nullptr;
    }
    TClassExportDialog installedExport;
    // Compares the exact text and returns the first match, or null when no node shows it. The
    // tests look a node up again after a change instead of keeping the pointer, because a rebuild
    // may replace the nodes.
    TTreeNode* Node(const std::string& Text) {
        for (TTreeNode* n = dlg->HTree->Items()->GetFirstNode(); n; n = n->GetNext())
            if (n->Text() == Text) return n;
        return nullptr;
    }
    TClassDescription* Project(const char* Name) { return manager->ProjectClasses->FindClass(Name); }

    HostFixture f;
    std::unique_ptr<TMVSettings> settings;
    std::unique_ptr<TMVManager> manager;
    TClassHierarchyDLG* dlg = nullptr;
};

// TCustomForm and TForm come from the external model and the others from the project, so the
// nesting of TAbout and TMainForm shows that ancestors are found across both models.
const char* const kFullTree =
    "Class Hierarchy\n"
    "  TCustomForm\n"
    "    TForm\n"
    "      TAbout\n"
    "      TMainForm\n"
    "        TChildOfMain\n"
    "  TOrphan\n"
    "  zeta\n";

TEST_F(ClassHierarchyTest, ShowBuildsOneTreeOfBothModelsInNameOrder) {
    dlg->Show();
    EXPECT_EQ(TreeText(dlg->HTree), kFullTree);
    EXPECT_TRUE(dlg->HTree->Items()->GetFirstNode()->Expanded());
    // Two external and five project classes make 7. The second figure, 11, equals those 7 plus the
    // two fields and two methods of TMainForm.
    EXPECT_EQ(dlg->StatusBar->SimpleText(), "Classes: 7; Fields and Methods: 11");
}

// Selecting the node is enough to fill both lists; no further call is needed. The rows come sorted
// by name, so Button1Click stands before GetCount although it was added after it.
TEST_F(ClassHierarchyTest, SelectingAClassFillsTheListsAndTheStatus) {
    dlg->Show();
    dlg->HTree->SetSelected(Node("TMainForm"));
    EXPECT_EQ(dlg->CurrentClass, Project("TMainForm"));
    EXPECT_EQ(dlg->StatusBar->SimpleText(), "Classname: TMainForm; Ancestor: TForm; Fields: 2; Methods: 2");
    EXPECT_EQ(Rows(dlg->FieldListView), (std::vector<std::string>{"Button1 | TButton | published",
                                                                   "FCount | Integer | private"}));
    EXPECT_EQ(Rows(dlg->MethodListView), (std::vector<std::string>{"Button1Click | procedure |  | published",
                                                                    "GetCount | function | Integer | public"}));
    // Column 2 is the visibility, counting the caption as column 0. "private" sorts before
    // "published", so FCount moves to the top.
    dlg->SortList(dlg->FieldListView, 2);
    EXPECT_EQ(Rows(dlg->FieldListView)[0], "FCount | Integer | private");
    // The root stands for no class: the current class becomes null, the lists are emptied and the
    // status returns to the totals.
    dlg->HTree->SetSelected(dlg->HTree->Items()->GetFirstNode());
    EXPECT_EQ(dlg->CurrentClass, nullptr);
    EXPECT_EQ(dlg->FieldListView->Items()->Count(), 0);
    EXPECT_EQ(dlg->StatusBar->SimpleText(), "Classes: 7; Fields and Methods: 11");
}

TEST_F(ClassHierarchyTest, RefilledListsLetGoOfTheOldItems) {
    dlg->Show();
    dlg->HTree->SetSelected(Node("TMainForm"));
    TFieldDescription* field = Project("TMainForm")->Fields->FindField("FCount");
    // The window keeps a link from each listed member to its row, in a slot of its own on the
    // member. The link has to be cleared when the list is refilled, or the field would go on
    // pointing at a deleted row.
    TRepresentation* rec = field->Representations()->GetRepresentation(dlg->RepresentationSlot());
    // Checked before the selection changes; otherwise the null expected below could simply mean
    // that the link was never set.
    ASSERT_NE(rec->Data, nullptr);
    dlg->HTree->SetSelected(Node("TAbout"));
    EXPECT_EQ(rec->Data, nullptr);
}

TEST_F(ClassHierarchyTest, AnInvalidClassDropsOutWithItsSubtree) {
    dlg->Show();
    dlg->HTree->SetSelected(Node("TChildOfMain"));
    // SetValid merely marks the class; the tree changes with the broadcast that follows.
    // TChildOfMain is still valid but leaves together with its ancestor, unlike TOrphan, whose
    // ancestor was never known and which sits below the root.
    Project("TMainForm")->SetValid(0);
    manager->NotifyClassesRemoved(manager->ProjectClasses.get(), "");
    EXPECT_EQ(TreeText(dlg->HTree),
              "Class Hierarchy\n  TCustomForm\n    TForm\n      TAbout\n  TOrphan\n  zeta\n");
    // The selection was below the removed class: nothing of it is listed.
    EXPECT_EQ(dlg->CurrentClass, nullptr);
    EXPECT_EQ(dlg->HTree->Selected(), nullptr);
}

// Removal takes three steps: mark, broadcast, sweep. The window has to drop its pointers during
// the broadcast, while the marked objects still exist, because DeleteMarked frees them without
// telling it. One field of the selected class and one whole class are marked, so both the member
// list and the merged view are covered.
TEST_F(ClassHierarchyTest, NothingStaleIsKeptPastTheSweepThatFreesIt) {
    dlg->Show();
    dlg->HTree->SetSelected(Node("TMainForm"));
    TClassDescription* main = Project("TMainForm");
    main->Fields->FindField("FCount")->SetValid(0);
    Project("TAbout")->SetValid(0);
    manager->NotifyClassesRemoved(manager->ProjectClasses.get(), "");
    EXPECT_EQ(Rows(dlg->FieldListView), std::vector<std::string>{"Button1 | TButton | published"});
    EXPECT_EQ(dlg->MergedView->Count(), 6);
    // The sweep frees them; no other broadcast follows here. Using the
    // window afterwards reads nothing freed (AddressSanitizer watches).
    manager->ProjectClasses->DeleteMarked(0, "");
    dlg->HTree->SetSelected(dlg->HTree->Items()->GetFirstNode());
    // Without TAbout and FCount there are 6 classes and 3 members, and 6 plus 3 gives the 9.
    EXPECT_EQ(dlg->StatusBar->SimpleText(), "Classes: 6; Fields and Methods: 9");
    dlg->ClassListCleared(manager->ProjectClasses.get());
}

TEST_F(ClassHierarchyTest, ARebuildKeepsTheSelectedClass) {
    dlg->Show();
    dlg->HTree->SetSelected(Node("TAbout"));
    // TAardvark has no ancestor and sorts before TCustomForm, so it pushes all the older classes
    // one place down. A selection restored by position would land on another class; it has to be
    // restored by the class itself.
    manager->ProjectClasses->AddClass("TAardvark", lgPascal);
    manager->NotifyClassListChanged(manager->ProjectClasses.get(), "");
    ASSERT_NE(dlg->HTree->Selected(), nullptr);
    EXPECT_EQ(dlg->HTree->Selected()->Text(), "TAbout");
    EXPECT_EQ(dlg->CurrentClass, Project("TAbout"));
}

TEST_F(ClassHierarchyTest, ClearingAModelEmptiesTheViewBeforeTheClassesGo) {
    dlg->Show();
    dlg->HTree->SetFocus();
    dlg->HTree->SetSelected(Node("TMainForm"));
    // Closing the project empties the whole view, the external classes included, which is why the
    // merged count and both totals are 0.
    manager->CloseProject();
    EXPECT_EQ(dlg->HTree->Items()->Count(), 0);
    EXPECT_EQ(dlg->MergedView->Count(), 0);
    EXPECT_EQ(dlg->CurrentClass, nullptr);
    EXPECT_EQ(dlg->FieldListView->Items()->Count(), 0);
    // Nothing left to point at freed classes (AddressSanitizer watches).
    EXPECT_EQ(dlg->FocusedObject(), nullptr);
    // These handlers are called with an empty tree and no selection, and must cope with having no
    // object to work on.
    dlg->PropertiesClick();
    dlg->ClassesPMPopup();
    EXPECT_EQ(dlg->StatusBar->SimpleText(), "Classes: 0; Fields and Methods: 0");
}

TEST_F(ClassHierarchyTest, SelectObjectFindsClassAndMemberButNoRoutine) {
    dlg->Show();
    TFieldDescription* field = Project("TMainForm")->Fields->FindField("FCount");
    // Selecting a member takes two steps, its class in the tree and then its row in the list that
    // this fills. That is why the tree is checked before the field list.
    dlg->SelectObject(field);
    ASSERT_NE(dlg->HTree->Selected(), nullptr);
    EXPECT_EQ(dlg->HTree->Selected()->Text(), "TMainForm");
    ASSERT_NE(dlg->FieldListView->Selected(), nullptr);
    EXPECT_EQ(dlg->FieldListView->Selected()->Caption(), "FCount");
    TParameterList params(lgPascal);
    // A routine belongs to the class list and not to a class, so the tree has no node for it.
    // SelectObject then leaves the selection where it was instead of clearing it.
    TProcDescription* routine = manager->ProjectClasses->Routines->AddRoutine("Helper", &params, 0, 0, "");
    dlg->SelectObject(routine);
    EXPECT_EQ(dlg->HTree->Selected()->Text(), "TMainForm");
}

TEST_F(ClassHierarchyTest, StoredSizesSurviveTheWindowsConstruction) {
    // The fixture's window was built with the default sizes, so it is replaced by one made after
    // the stored values are set. It is freed first, so that no resize of the old window can write
    // over them.
    dlg->Free();
    Settings->ProjectSettings->ClassHierarchyListHeight = 200;
    Settings->ProjectSettings->ClassHierarchyTreeWidth = 150;
    dlg = mirvane::Make<TClassHierarchyDLG>(Application);
    manager->Forms->Add(dlg);
    dlg->Show();
    EXPECT_EQ(dlg->FieldListPanel->Height(), 200);
    EXPECT_EQ(dlg->HTreePanel->Width(), 150);
    // A resize is written to the settings at once, as this line shows. The layout done while the
    // window is being constructed must therefore not be stored, or it would replace the saved
    // sizes before they are applied.
    dlg->HTreePanel->SetWidth(170);
    EXPECT_EQ(Settings->ProjectSettings->ClassHierarchyTreeWidth, 170);
}

TEST_F(ClassHierarchyTest, ExportWorksOnTheClassTheDialogWasOpenedFor) {
    mirvane::test::TempDir dir;
    std::string file = dir.file("out.pas");
    dlg->Show();
    // The tree gets the focus so that its selected class is the object the export command takes.
    dlg->HTree->SetFocus();
    dlg->HTree->SetSelected(Node("TMainForm"));
    TClassDescription* asked = nullptr;
    SetClassExportDialog([&](TClassDescription* Class, TClassExportChoice& Choice) {
        asked = Class;
        // Both models are held for as long as the dialog is up, and the hold on the project model
        // is checked to be gone after ExportClick returns.
        EXPECT_TRUE(manager->ProjectClasses->Hold.IsHeld());
        EXPECT_TRUE(manager->ExternalClasses->Hold.IsHeld());
        // The model changes while the dialog is up: the tree is rebuilt and
        // the selection moves.
        manager->NotifyClassListChanged(manager->ProjectClasses.get(), "");
        // zeta is the trap: an export that read the selection after the dialog closed would write
        // zeta instead of TMainForm.
        dlg->HTree->SetSelected(Node("zeta"));
        Choice.FileName = file;
        Choice.Derived = true;
        Choice.Options = 1;
        return true;
    });
    dlg->ClassesPMPopup();
    EXPECT_TRUE(dlg->ExportItem->Enabled());
    dlg->ExportClick();
    EXPECT_EQ(asked, Project("TMainForm"));
    EXPECT_FALSE(manager->ProjectClasses->Hold.IsHeld());
    // Derived brings TChildOfMain in after TMainForm. Just the beginning of the file is compared,
    // since it already shows which classes were exported.
    const std::string head =
        "//Forward Declarations\r\n\r\n    TMainForm = class;\r\n    TChildOfMain = class;\r\n\r\n\r\n";
    EXPECT_EQ(mirvane::test::ReadFileBytes(file).substr(0, head.size()), head);
}

TEST_F(ClassHierarchyTest, ExportOfAClassThatWentDuringTheDialogWritesNothing) {
    mirvane::test::TempDir dir;
    std::string file = dir.file("out.pas");
    dlg->Show();
    dlg->HTree->SetFocus();
    dlg->HTree->SetSelected(Node("TAbout"));
    // The dialog is accepted although its class was removed meanwhile. ExportClick has to look at
    // the class again after the dialog and before it opens the file, so not even an empty file may
    // appear.
    SetClassExportDialog([&](TClassDescription*, TClassExportChoice& Choice) {
        Project("TAbout")->SetValid(0);
        manager->NotifyClassesRemoved(manager->ProjectClasses.get(), "");
        Choice.FileName = file;
        Choice.Options = 95;
        return true;
    });
    dlg->ExportClick();
    EXPECT_FALSE(std::filesystem::exists(file));
}

// SetUp removed the dialog, so the test starts with none installed. The menu item is worked out
// anew each time the popup opens, which is why ClassesPMPopup is called again after the dialog is
// put back.
TEST_F(ClassHierarchyTest, WithoutADialogExportIsDisabled) {
    dlg->Show();
    dlg->HTree->SetFocus();
    dlg->HTree->SetSelected(Node("TAbout"));
    dlg->ClassesPMPopup();
    EXPECT_FALSE(dlg->ExportItem->Enabled());
    // The add-in installs the class export dialog as it loads.
    ASSERT_TRUE(installedExport);
    SetClassExportDialog(installedExport);
    dlg->ClassesPMPopup();
    EXPECT_TRUE(dlg->ExportItem->Enabled());
}

TEST_F(ClassHierarchyTest, EnterOpensTheFocusedObjectAndJoinsTheHistory) {
    dlg->Show();
    dlg->HTree->SetFocus();
    dlg->HTree->SetSelected(Node("TMainForm"));
    // Messages still waiting from the selection are handled before the count is taken, so that the
    // one new entry can be put down to the Enter key.
    mirvane::test::Pump();
    int before = Settings->ProjectSettings->BrowseHistory->Count();
    mirvane::test::Key(VK_RETURN);
    EXPECT_EQ(Settings->ProjectSettings->BrowseHistory->Count(), before + 1);
}

// Drag points are relative to the splitter, and 2000 pixels is meant to overshoot the window
// either way. To the right the tree may grow by the width of the right-hand side less 30, to the
// left it shrinks to 30. The second splitter moves within its limits, so its list simply grows
// from 121 to 161.
TEST_F(ClassHierarchyTest, TheSplitterDragStopsThirtyPixelsShort) {
    dlg->Show();
    mirvane::test::Pump();
    int right = dlg->ClientWidth() - dlg->HTreePanel->Width() - dlg->Splitterbar->Width();
    EXPECT_EQ(dlg->Splitterbar->Left(), 185);
    EXPECT_EQ(dlg->Splitterbar2->Top(), 121);
    mirvane::test::Drag(dlg->Splitterbar, TPoint(1, 50), TPoint(1 + 2000, 50));
    EXPECT_EQ(dlg->HTreePanel->Width(), 185 + right - 30);
    mirvane::test::Drag(dlg->Splitterbar, TPoint(1, 50), TPoint(1 - 2000, 50));
    EXPECT_EQ(dlg->HTreePanel->Width(), 30);
    EXPECT_EQ(Settings->ProjectSettings->ClassHierarchyTreeWidth, 30);
    EXPECT_EQ(dlg->Splitterbar->Left(), 30);
    mirvane::test::Drag(dlg->Splitterbar2, TPoint(50, 0), TPoint(50, 40));
    EXPECT_EQ(dlg->FieldListPanel->Height(), 161);
    EXPECT_EQ(Settings->ProjectSettings->ClassHierarchyListHeight, 161);
}

// Here the manager makes the window itself, without the fixture. The inner block destroys the
// manager, and the window with it, while Settings and the IDE manager still exist.
TEST(ClassHierarchyKind, TheManagerCreatesTheWindow) {
    HostFixture f;
    auto settings = std::make_unique<TMVSettings>("C:\\Builder\\bin\\bcb.exe");
    Settings = settings.get();
    Settings->ProjectSettings->SetProjectFile(f.ProjectFile());
    {
        TMVManager manager;
        manager.ShowClassHierarchy(false, false);
        auto* form = dynamic_cast<TClassHierarchyDLG*>(manager.FindForm(TWindowKind::ClassHierarchy));
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->Visible());
        EXPECT_EQ(form->Caption(), "Class Hierarchy");
    }
    delete FindIDEManager();
    Settings = nullptr;
}

}  // namespace

namespace {

TEST(ClassHierarchyDocking, DocksFloatsAndRedocksThroughTheManager) {
    HostFixture f;
    auto settings = std::make_unique<TMVSettings>("C:\\Builder\\bin\\bcb.exe");
    Settings = settings.get();
    Settings->ProjectSettings->SetProjectFile(f.ProjectFile());
    {
        TMVManager manager;
        ASSERT_TRUE(manager.HasEditWindowManager());
        TWindowPlacementSettings* placement = Settings->ProjectSettings->Placements->Find("ClassHierarchy");
        // Set before the window is shown, because the placement decides whether the manager
        // creates it docked or floating.
        placement->Docked = true;
        manager.ShowClassHierarchy(false, false);
        auto* docked = dynamic_cast<TClassHierarchyDLG*>(manager.FindForm(TWindowKind::ClassHierarchy));
        ASSERT_NE(docked, nullptr);
        ASSERT_TRUE(docked->IsDocked());
        TEIPanel* panel = docked->Panel();
        EXPECT_EQ(panel->TitleBarCaption(), "Class Hierarchy");
        EXPECT_TRUE(panel->TitleBarVisible());
        EXPECT_EQ(panel->TitleBarPopupMenu(), docked->DockFormPM);
        EXPECT_FALSE(panel->TitleBarButtonVisible().Contains(tbbeBottom));
        EXPECT_TRUE(panel->TitleBarButtonVisible().Contains(tbbeFloat));
        // Opening the menu brings its items up to date; for a docked window the dock item then
        // offers "&Float".
        docked->DockMenu->Popup();
        EXPECT_EQ(docked->DockMenu->DockItem->Caption(), "&Float");
        EXPECT_TRUE(docked->DockMenu->AlignLeftItem->Enabled());
        // The title bar's float button: the docked window goes, a floating
        // one comes, once the click is over.
        bool cancel = false;
        docked->PanelButtonClick(panel, tbbeFloat, cancel);
        // The click just requests the change. The same window must still be there when the handler
        // returns, since destroying it inside its own event would pull the object from under the
        // running code; WaitIdle then lets the exchange happen.
        EXPECT_EQ(manager.FindForm(TWindowKind::ClassHierarchy), docked);
        f.Host().WaitIdle();
        auto* floating = dynamic_cast<TClassHierarchyDLG*>(manager.FindForm(TWindowKind::ClassHierarchy));
        ASSERT_NE(floating, nullptr);
        EXPECT_FALSE(floating->IsDocked());
        EXPECT_TRUE(floating->Visible());
        EXPECT_FALSE(placement->Docked);
        floating->DockButtonClick();
        f.Host().WaitIdle();
        // Docking and floating replace the form object, so the window is looked up again after
        // each change and the earlier pointer is no longer used.
        auto* again = dynamic_cast<TClassHierarchyDLG*>(manager.FindForm(TWindowKind::ClassHierarchy));
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->IsDocked());
        EXPECT_TRUE(placement->Docked);
    }
    delete FindIDEManager();
    Settings = nullptr;
}

}  // namespace
