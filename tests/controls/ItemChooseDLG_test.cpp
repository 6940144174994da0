// The item chooser over the example project's model: the tree per mode as
// the user expands it, when "&Ok" may be pressed, what Execute answers, and
// the model hold that keeps its nodes' objects alive.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "controls/ItemChooseDLG.h"
#include "controls/TreeViewExt.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"
#include "core/project/MVSettings.h"
#include "core/source/ParserThread.h"
#include "support/Gui.h"
#include "support/HostFixture.h"
#include "support/TempDir.h"

namespace {

using mirvane::test::HostFixture;
using namespace mirvane::chooser;

std::string Golden(const std::string& Name, const std::string& Actual) {
    const std::string path = std::string(MIRVANE_FIXTURES) + "/chooser/" + Name;
    const char* update = std::getenv("MIRVANE_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") std::ofstream(path, std::ios::binary | std::ios::trunc) << Actual;
    return mirvane::test::ReadFileBytes(path);
}

// One row a node: indent by level, caption, image, expanded, has-children.
std::string Dump(TTreeView* Tree) {
    std::string out;
    for (TTreeNode* n = Tree->Items()->GetFirstNode(); n != nullptr; n = n->GetNext())
        out += std::string(2 * static_cast<size_t>(n->Level()), ' ') + n->Text() + " | " +
               std::to_string(n->ImageIndex()) + " | " + (n->Expanded() ? "expanded" : "collapsed") + " | " +
               (n->HasChildren() ? "children" : "no children") + "\n";
    return out;
}

// Expands every node that offers it, as a user clicking each button would.
void ExpandAll(TTreeView* Tree) {
    for (TTreeNode* n = Tree->Items()->GetFirstNode(); n != nullptr; n = n->GetNext())
        if (n->HasChildren() && !n->Expanded()) n->Expand(false);
}

std::string KindOf(TTreeNode* Node) {
    auto* o = static_cast<TObject*>(Node->Data());
    if (dynamic_cast<TClasslist*>(o)) return "Classes root";
    if (dynamic_cast<TRoutineList*>(o)) return "Routines root";
    if (dynamic_cast<TClassDescription*>(o)) return "class";
    if (dynamic_cast<TProcDescription*>(o)) return "routine";
    if (dynamic_cast<TMethodDescription*>(o)) return "method";
    if (auto* f = dynamic_cast<TFieldDescription*>(o)) return f->IsProperty ? "property" : "field";
    return "nothing";
}

class ItemChooseDLGTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<TMVSettings>("C:\\Builder\\bin\\bcb.exe");
        Settings = settings.get();
        for (const char* unit : {"Shapes/Shapes.cpp", "Commands.cpp", "MainForm.cpp", "Palette.pas"})
            ParseFileInThread(&model, f.File(unit), nullptr, nullptr, nullptr);
        ASSERT_TRUE(model.FindClass("TShape") && model.FindClass("TPalette"));
        ASSERT_GT(model.Routines->Count(), 0);
        dlg = mirvane::Make<TItemChooseDLG>(Application);
    }
    void TearDown() override {
        if (dlg) dlg->Free();
        mirvane::ClearModalAnswers();
        Settings = nullptr;
    }
    // Execute with Steps run on the open dialog, which then ends with Result.
    TObject* Run(int Mode, std::function<void()> Steps, TModalResult Result = mrCancel, TClasslist* List = nullptr) {
        mirvane::AddModalAnswer("Select Item", [Steps, Result](TCustomForm* Form) {
            Steps();
            if (Form->ModalResult() == mrNone) Form->SetModalResult(Result);
        });
        return dlg->Execute("Pick one.", List ? List : &model, Mode);
    }
    TTreeNode* Node(const std::string& Text) {
        for (TTreeNode* n = dlg->TreeView->Items()->GetFirstNode(); n != nullptr; n = n->GetNext())
            if (n->Text() == Text) return n;
        ADD_FAILURE() << "no node " << Text;
        return nullptr;
    }

    HostFixture f;
    std::unique_ptr<TMVSettings> settings;
    TClasslist model;
    TItemChooseDLG* dlg = nullptr;
};

TEST_F(ItemChooseDLGTest, TheTreeOfEachModeAtOpenAndFullyExpanded) {
    std::string out;
    for (int mode : {17, 3, 31}) {
        Run(mode, [&] {
            EXPECT_EQ(dlg->SelectMessageL->Caption(), "Pick one.");
            out += "mode " + std::to_string(mode) + " at open\n" + Dump(dlg->TreeView);
            ExpandAll(dlg->TreeView);
            out += "mode " + std::to_string(mode) + " expanded\n" + Dump(dlg->TreeView);
        });
    }
    EXPECT_EQ(out, Golden("tree.txt", out));
}

TEST_F(ItemChooseDLGTest, OkFollowsTheKindOfTheSelectedNodeAndTheMode) {
    std::string out;
    for (int mode : {1, 17, 3, 19, 4, 8, 31}) {
        Run(mode, [&] {
            ExpandAll(dlg->TreeView);
            std::map<std::string, bool> seen;
            for (TTreeNode* n = dlg->TreeView->Items()->GetFirstNode(); n != nullptr; n = n->GetNext()) {
                const std::string kind = KindOf(n);
                if (seen.count(kind)) continue;
                dlg->TreeView->SetSelected(n);
                seen[kind] = dlg->OkBTN->Enabled();
            }
            out += "mode " + std::to_string(mode) + ":";
            for (const auto& [kind, enabled] : seen) out += " " + kind + (enabled ? " +" : " -") + ";";
            out += "\n";
        });
    }
    EXPECT_EQ(out, Golden("ok.txt", out));
}

TEST_F(ItemChooseDLGTest, ExecuteAnswersTheChosenObjectOnlyAfterOk) {
    TClassDescription* shape = model.FindClass("TShape");
    TMethodDescription* moveBy = shape->Methods->FindMethod("MoveBy");
    ASSERT_TRUE(moveBy);
    auto pick = [&] {
        dlg->TreeView->SetSelected(Node("TShape"));
        dlg->TreeView->Selected()->Expand(false);
        dlg->TreeView->SetSelected(Node("MoveBy"));
        EXPECT_TRUE(dlg->OkBTN->Enabled());
    };
    EXPECT_EQ(Run(3, pick, mrOk), moveBy);
    EXPECT_EQ(Run(3, pick, mrCancel), nullptr);
    // OK with a root selected answers the root's list; a class may be the
    // answer in mode 17 alone.
    EXPECT_EQ(Run(17, [&] { dlg->TreeView->SetSelected(Node("TShape")); }, mrOk), shape);
    EXPECT_EQ(Run(17, [&] {}, mrOk), nullptr) << "nothing selected";
}

TEST_F(ItemChooseDLGTest, ADoubleClickEndsTheDialogOnlyOnAChoosableLeaf) {
    TMethodDescription* moveBy = model.FindClass("TShape")->Methods->FindMethod("MoveBy");
    TObject* chosen = Run(19, [&] {
        TTreeNode* shape = Node("TShape");
        dlg->TreeView->SetSelected(shape);
        ASSERT_TRUE(dlg->OkBTN->Enabled());
        shape->MakeVisible();
        TRect r = shape->DisplayRect(true);
        mirvane::test::DoubleClick(dlg->TreeView, r.left + 4, (r.top + r.bottom) / 2);
        EXPECT_EQ(dlg->ModalResult(), mrNone) << "a class with children stays open";
        EXPECT_TRUE(shape->Expanded()) << "the tree's own double-click expands";
        TTreeNode* leaf = Node("MoveBy");
        leaf->MakeVisible();
        r = leaf->DisplayRect(true);
        mirvane::test::DoubleClick(dlg->TreeView, r.left + 4, (r.top + r.bottom) / 2);
        EXPECT_EQ(dlg->TreeView->Selected(), leaf);
        EXPECT_TRUE(dlg->OkBTN->Enabled());
        EXPECT_EQ(dlg->ModalResult(), mrOk);
    });
    EXPECT_EQ(chosen, moveBy);
}

TEST_F(ItemChooseDLGTest, RootsFollowTheModeAndAnEmptyListOffersNothing) {
    Run(8, [&] {
        ASSERT_EQ(dlg->TreeView->Items()->GetFirstNode()->Text(), "Routines");
        EXPECT_TRUE(dlg->TreeView->Items()->GetFirstNode()->Expanded());
        EXPECT_EQ(dlg->TreeView->Items()->GetFirstNode()->GetNextSibling(), nullptr);
    });
    TClasslist empty;
    Run(9, [&] {
        TTreeNode* classes = dlg->TreeView->Items()->GetFirstNode();
        ASSERT_EQ(classes->Text(), "Classes");
        EXPECT_FALSE(classes->HasChildren());
        EXPECT_FALSE(classes->GetNextSibling()->HasChildren());
        EXPECT_FALSE(dlg->OkBTN->Enabled());
    }, mrCancel, &empty);
    // The dialog holds the list until it is freed.
    dlg->Free();
    dlg = nullptr;
}

// A sweep that a parse run's completion defers while the chooser is open
// waits for the dialog to be freed; the chosen member stays readable.
TEST_F(ItemChooseDLGTest, ASweepWaitsUntilTheChooserIsGone) {
    TClassDescription* shape = model.FindClass("TShape");
    const std::string file = shape->FileName();
    TObject* chosen = Run(3, [&] {
        Node("TShape")->Expand(false);
        dlg->TreeView->SetSelected(Node("MoveBy"));
        model.Hold.Defer([&] {
            TModelLock lock(&model);
            model.MarkFile(file, 0);
            model.DeleteMarked(0, file);
        });
        mirvane::test::Pump();
        EXPECT_EQ(model.Hold.PendingCount(), 1);
    }, mrOk);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(static_cast<TMethodDescription*>(chosen)->Name, "MoveBy");
    EXPECT_EQ(model.Hold.PendingCount(), 1) << "the caller may still use the answer";
    dlg->Free();
    dlg = nullptr;
    EXPECT_EQ(model.Hold.PendingCount(), 0);
    EXPECT_EQ(model.FindClass("TShape"), nullptr);
}

TEST_F(ItemChooseDLGTest, AMergedViewHoldsTheModelsItsObjectsComeFrom) {
    TClasslist external;
    ParseFileInThread(&external, f.File("Commands.cpp"), nullptr, nullptr, nullptr);
    TClasslist project;
    ParseFileInThread(&project, f.File("Palette.pas"), nullptr, nullptr, nullptr);
    TClasslist view;
    view.SetShared(true);
    view.Merge(&project, &external);
    Run(31, [&] {
        EXPECT_TRUE(project.Hold.IsHeld());
        EXPECT_TRUE(external.Hold.IsHeld());
        EXPECT_TRUE(view.Hold.IsHeld());
    }, mrCancel, &view);
    EXPECT_TRUE(project.Hold.IsHeld());
    dlg->Free();
    dlg = nullptr;
    EXPECT_FALSE(project.Hold.IsHeld());
    EXPECT_FALSE(external.Hold.IsHeld());
    EXPECT_FALSE(view.Hold.IsHeld());
}

}  // namespace
