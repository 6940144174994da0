// The inheritance window over hand-built models: the ancestor chain across
// both models with the direct descendants, cycles, "&Autoupdate" across a
// re-parse, linking into the class browser, the declaration command, the
// settings section, a model held by a parse run, and the manager's window.
#include "views/InheritanceTreeDLG.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/project/MVSettings.h"
#include "ide/MVManager.h"
#include "integration/EIManager.h"
#include "support/Gui.h"
#include "support/HostFixture.h"
#include "support/TestRegistry.h"
#include "tests/views/InfoDLG_test_fakes.h"
#include "vcl/Forms.h"
#include "vcl/Registry.h"
#include "win/WinHelp.h"

namespace {

using mirvane::test::FakeServices;
using mirvane::test::LockHolder;
using mirvane::test::RecordingView;

// The tree as indented lines, two spaces a level, "*" on the selected node.
std::vector<std::string> Lines(TInheritanceTreeDLG* d) {
    std::vector<std::string> lines;
    for (TTreeNode* n = d->HTree->Items()->GetFirstNode(); n; n = n->GetNext())
        lines.push_back(std::string(2 * n->Level(), ' ') + n->Text() + (n->Selected() ? " *" : ""));
    return lines;
}

TTreeNode* NodeOf(TInheritanceTreeDLG* d, const std::string& Text) {
    for (TTreeNode* n = d->HTree->Items()->GetFirstNode(); n; n = n->GetNext())
        if (n->Text() == Text) return n;
    return nullptr;
}

class InheritanceTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<TMVSettings>("C:\\Builder\\bin\\bcb.exe");
        Settings = settings.get();
        TClasslist& p = services.Project;
        Add(p, "TShape", "");
        Add(p, "TRectShape", "TShape");
        Add(p, "TEllipseShape", "TRectShape");
        Add(p, "TPolygonShape", "TShape");
        Add(p, "TSketchForm", "TForm");
        TClasslist& e = services.External;
        Add(e, "TObject", "");
        Add(e, "TPersistent", "TObject");
        Add(e, "TComponent", "TPersistent");
        Add(e, "TForm", "TComponent");
        Add(e, "TRoundShape", "tshape");  // an external descendant, other case
        view = mirvane::Make<RecordingView>(Application);
        dlg = mirvane::Make<TInheritanceTreeDLG>(Application);
        mirvane::ClearWinHelpCalls();
    }
    void TearDown() override {
        mirvane::ResetApplication();
        Settings = nullptr;
    }
    static TClassDescription* Add(TClasslist& List, const std::string& Name, const std::string& Ancestor) {
        TClassDescription* c = List.AddClass(Name, lgCpp);
        if (!Ancestor.empty()) c->Ancestors->Add(vsPublic, Ancestor);
        return c;
    }
    void Show(const std::string& Name, bool Activate = true) {
        dlg->ShowClass(Name, view, Activate);
        mirvane::test::Pump();
    }

    mirvane::test::TestRegistry registry;
    FakeServices services;
    std::unique_ptr<TMVSettings> settings;
    RecordingView* view = nullptr;
    TInheritanceTreeDLG* dlg = nullptr;
};

TEST_F(InheritanceTreeTest, TheChainRunsFromTheOldestAncestorAndDescendantsComeProjectFirst) {
    Show("TEllipseShape");
    EXPECT_EQ(Lines(dlg), (std::vector<std::string>{"TShape", "  TRectShape", "    TEllipseShape *"}));
    EXPECT_EQ(dlg->SelectedClass(), services.Project.FindClass("TEllipseShape"));
    EXPECT_TRUE(dlg->Visible());
    EXPECT_EQ(dlg->Caption(), "Local Inheritance");

    Show("TShape");
    EXPECT_EQ(Lines(dlg),
              (std::vector<std::string>{"TShape *", "  TPolygonShape", "  TRectShape", "  TRoundShape"}));
    TTreeNode* shape = NodeOf(dlg, "TShape");
    EXPECT_TRUE(shape->Expanded());
    EXPECT_EQ(shape->ImageIndex(), GetClassImageIndex(services.Project.FindClass("TShape")));
}

TEST_F(InheritanceTreeTest, AChainCrossesIntoTheExternalModel) {
    Show("TSketchForm");
    EXPECT_EQ(Lines(dlg), (std::vector<std::string>{"TObject", "  TPersistent", "    TComponent", "      TForm",
                                                    "        TSketchForm *"}));
    // From the external side, project descendants come first.
    Show("TForm");
    EXPECT_EQ(Lines(dlg).back(), "        TSketchForm");
}

TEST_F(InheritanceTreeTest, ClassesThatNameEachOtherStopBeforeRepeatingOne) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> Classes;
        std::string Shown;
        std::vector<std::string> Expected;
    } cases[] = {
        {{{"A", "B"}, {"B", "A"}}, "A", {"B", "  A *", "    B"}},
        {{{"A", "A"}}, "A", {"A *"}},
        // Ancestors are found by their exact name, descendants in any case.
        {{{"A", "b"}, {"b", "C"}, {"C", "a"}}, "A", {"C", "  b", "    A *", "      C"}},
        {{{"TLone", "TMissing"}, {"TChild", "TLone"}}, "TLone", {"TLone *", "  TChild"}},
    };
    for (const Case& c : cases) {
        dlg->ClassListCleared(&services.Project);
        services.Project.Clear();
        for (const auto& [name, ancestor] : c.Classes) Add(services.Project, name, ancestor);
        dlg->ClassListChanged(&services.Project, "");
        Show(c.Shown);
        EXPECT_EQ(Lines(dlg), c.Expected) << c.Shown << " with " << c.Classes.size() << " classes";
    }
}

TEST_F(InheritanceTreeTest, AutoupdateOffKeepsItsClassAcrossOtherSelectionsAndAReparse) {
    dlg->AutoUpdateCHB->SetChecked(false);
    Show("TRectShape");
    dlg->ShowClass("TSketchForm", view, false);
    EXPECT_EQ(Lines(dlg), (std::vector<std::string>{"TShape", "  TRectShape *", "    TEllipseShape"}));

    // A save re-parses: the removal empties the tree, the change brings the
    // shown class back (not the one asked for last).
    dlg->ClassesRemoved(&services.Project, "Shapes.h");
    EXPECT_TRUE(Lines(dlg).empty());
    EXPECT_EQ(dlg->SelectedClass(), nullptr);
    Add(services.Project, "TSquareShape", "TRectShape");
    dlg->ClassListChanged(&services.Project, "Shapes.h");
    EXPECT_EQ(Lines(dlg),
              (std::vector<std::string>{"TShape", "  TRectShape *", "    TEllipseShape", "    TSquareShape"}));

    dlg->AutoUpdateCHB->SetChecked(true);
    dlg->ShowClass("TSketchForm", view, false);
    EXPECT_EQ(Lines(dlg).back(), "        TSketchForm *");
    dlg->ClassesModified(&services.Project, "");
    EXPECT_EQ(Lines(dlg).back(), "        TSketchForm *");
}

TEST_F(InheritanceTreeTest, LinkedItSelectsThePickedClassInTheBrowserWithoutRebuildingUnderTheClick) {
    Show("TEllipseShape");
    // The browser's selection change asks this window for the class again,
    // as UpdateInheritanceTree does.
    view->OnSelect = [this](TRepObject* Object) {
        dlg->ShowClass(static_cast<TClassDescription*>(Object)->Name, view, false);
    };
    TTreeNode* shape = NodeOf(dlg, "TShape");
    dlg->HTree->SetSelected(shape);  // not linked: nothing
    EXPECT_TRUE(view->Selected.empty());

    dlg->LinkCHB->SetChecked(true);  // the click links the selection
    EXPECT_EQ(view->Selected, (std::vector<TRepObject*>{services.Project.FindClass("TShape")}));
    dlg->HTree->SetSelected(NodeOf(dlg, "TRectShape"));
    EXPECT_EQ(view->Selected.size(), 2u);
    EXPECT_EQ(Lines(dlg), (std::vector<std::string>{"TShape", "  TRectShape *", "    TEllipseShape"}));
    EXPECT_EQ(dlg->AskedClassName, "TRectShape");

    // "&Link!" links unchecked too; the class selected last is not sent
    // again.
    dlg->LinkCHB->SetChecked(false);
    dlg->LinkPM->Click();
    EXPECT_EQ(view->Selected.size(), 2u);
    dlg->HTree->SetSelected(NodeOf(dlg, "TEllipseShape"));
    dlg->LinkPM->Click();
    EXPECT_EQ(view->Selected.size(), 3u);

    // A closed browser gets nothing.
    view->Free();
    view = nullptr;
    EXPECT_EQ(dlg->View(), nullptr);
    dlg->HTree->SetSelected(NodeOf(dlg, "TShape"));
    dlg->LinkPM->Click();
}

TEST_F(InheritanceTreeTest, EnterAndGotoDeclarationOpenTheSelectedClassEnabledOnlyWithAClassNode) {
    Show("TRectShape");
    dlg->HTree->SetFocus();
    mirvane::test::Key(VK_RETURN);
    bool linkEnabled = false;
    mirvane::AddPopupAnswer("PopupMenu", [&](TPopupMenu*) {
        linkEnabled = dlg->LinkPM->Enabled();
        return dlg->GotoDeclarationPM;
    });
    dlg->PopupMenu->Popup(0, 0);
    mirvane::test::Pump();
    EXPECT_TRUE(linkEnabled);
    TObject* rect = services.Project.FindClass("TRectShape");
    EXPECT_EQ(services.Gotos, (std::vector<std::pair<bool, TObject*>>{{false, rect}, {false, rect}}));

    dlg->ClassListCleared(&services.External);
    mirvane::AddPopupAnswer("PopupMenu", [&](TPopupMenu*) {
        linkEnabled = dlg->LinkPM->Enabled();
        return dlg->GotoDeclarationPM;
    });
    dlg->PopupMenu->Popup(0, 0);
    mirvane::test::Pump();
    EXPECT_FALSE(linkEnabled);
    EXPECT_FALSE(dlg->GotoDeclarationPM->Enabled());
    EXPECT_EQ(services.Gotos.size(), 2u);
}

TEST_F(InheritanceTreeTest, WhileAParseRunHoldsTheModelTheTreeWaitsForTheCompletion) {
    {
        LockHolder run(&services.Project);
        Show("TEllipseShape");
        EXPECT_TRUE(Lines(dlg).empty());
        EXPECT_TRUE(dlg->Visible());
    }
    dlg->ClassListChanged(&services.Project, "");
    EXPECT_EQ(Lines(dlg).back(), "    TEllipseShape *");
}

TEST_F(InheritanceTreeTest, ItsOptionsComeFromTheSettingsAndGoBackAtCloseIntoTheRegistry) {
    Settings->InheritanceStatesaved = true;
    Settings->InheritanceLeft = 33;
    Settings->InheritanceTop = 44;
    Settings->InheritanceWidth = 300;
    Settings->InheritanceHeight = 210;
    Settings->InheritanceLinkClassView = true;
    Settings->InheritanceAutoUpdate = false;
    Settings->InheritanceKeepOnTop = false;
    dlg->Free();
    dlg = mirvane::Make<TInheritanceTreeDLG>(Application);
    EXPECT_TRUE(dlg->LinkCHB->Checked());
    EXPECT_FALSE(dlg->AutoUpdateCHB->Checked());
    EXPECT_FALSE(dlg->KeepOnTopCHB->Checked());
    EXPECT_EQ(dlg->FormStyle(), fsNormal);
    Show("TShape");
    EXPECT_EQ(dlg->BoundsRect(), TRect(33, 44, 333, 254));
    EXPECT_TRUE(view->Selected.empty()) << "restoring the link option links nothing";

    dlg->KeepOnTopCHB->SetChecked(true);
    EXPECT_EQ(dlg->FormStyle(), fsStayOnTop);
    dlg->AutoUpdateCHB->SetChecked(true);
    dlg->SetBounds(50, 60, 280, 190);
    dlg->Close();
    mirvane::test::Pump();
    EXPECT_EQ(Screen->CustomFormCount(), 1) << "only the browser stand-in is left";
    Settings->SaveSettings();

    TMVSettings reread("C:\\Builder\\bin\\bcb.exe");
    reread.InheritanceStatesaved = false;
    reread.LoadSettings();
    EXPECT_TRUE(reread.InheritanceStatesaved);
    EXPECT_TRUE(reread.InheritanceLinkClassView);
    EXPECT_TRUE(reread.InheritanceAutoUpdate);
    EXPECT_TRUE(reread.InheritanceKeepOnTop);
    EXPECT_EQ(reread.InheritanceLeft, 50);
    EXPECT_EQ(reread.InheritanceTop, 60);
    EXPECT_EQ(reread.InheritanceWidth, 280);
    EXPECT_EQ(reread.InheritanceHeight, 190);
}

TEST_F(InheritanceTreeTest, EscapeClosesThroughTheQueueAndF1OpensItsTopic) {
    Show("TShape");
    dlg->HTree->SetFocus();
    mirvane::test::Key(VK_F1);
    ASSERT_FALSE(mirvane::WinHelpCalls().empty());
    EXPECT_EQ(mirvane::WinHelpCalls().back().Data, 870u);
    mirvane::test::KeyDown(VK_ESCAPE);
    mirvane::test::Pump();
    mirvane::test::KeyUp(VK_ESCAPE);
    EXPECT_EQ(Screen->CustomFormCount(), 1);
}

TEST(InheritanceTreeManagerTest, TheManagerOpensOneListedWindowThatFollowsUpdates) {
    mirvane::test::HostFixture f;
    TMVSettings settings("C:\\Builder\\bin\\bcb.exe");
    Settings = &settings;
    auto manager = std::make_unique<TMVManager>();
    TClasslist* project = manager->ProjectClasses.get();
    project->AddClass("TShape", lgCpp);
    project->AddClass("TRectShape", lgCpp)->Ancestors->Add(vsPublic, "TShape");
    const int forms = manager->Forms->Count();
    manager->UpdateInheritanceTree("TShape", nullptr);
    EXPECT_EQ(manager->Forms->Count(), forms);
    manager->ShowInheritanceTree("TRectShape", nullptr);
    ASSERT_EQ(manager->Forms->Count(), forms + 1);
    auto* tree = dynamic_cast<TInheritanceTreeDLG*>(manager->FindForm(TWindowKind::InheritanceTree));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(Lines(tree), (std::vector<std::string>{"TShape", "  TRectShape *"}));
    manager->UpdateInheritanceTree("TShape", nullptr);
    EXPECT_EQ(Lines(tree), (std::vector<std::string>{"TShape *", "  TRectShape"}));

    // A re-parse through the manager's broadcasts rebuilds it.
    manager->UpdateInheritanceTree("TRectShape", nullptr);
    manager->NotifyClassesRemoved(project, "");
    project->AddClass("TEllipseShape", lgCpp)->Ancestors->Add(vsPublic, "TRectShape");
    manager->NotifyClassListChanged(project, "");
    EXPECT_EQ(Lines(tree), (std::vector<std::string>{"TShape", "  TRectShape *", "    TEllipseShape"}));

    tree->Close();
    mirvane::test::Pump();
    EXPECT_EQ(manager->Forms->Count(), forms);
    EXPECT_EQ(manager->FindForm(TWindowKind::InheritanceTree), nullptr);
    manager.reset();
    delete FindIDEManager();
    Settings = nullptr;
}

}  // namespace
