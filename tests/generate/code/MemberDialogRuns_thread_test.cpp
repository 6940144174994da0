// The add field dialog and the add description dialog's item chooser in
// the simulated IDE with the add-in, while background parse runs go: a run
// holds the model's lock, stopped in its first file, while the dialog opens
// and its OK is pressed; Apply waits for the run and writes after it.
// Saving the project and a header while a dialog is open frees nothing the
// dialog shows before it is gone. Runs under the thread checker and the
// address checker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescriptionList.h"
#include "core/source/ParserThread.h"
#include "generate/code/AddDescription.h"
#include "generate/code/AddField.h"
#include "ide/MVManager.h"
#include "ide/MVManagerThread.h"
#include "support/AddInHost.h"
#include "support/Latch.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/Threads.h"
#include "win/Kernel.h"
#include "win/SyncQueue.h"

namespace {

using mirvane::runs::SetRunParseEntry;
using mirvane::runs::TRunParseEntry;
using mirvane::test::Latch;

class MemberDialogRunsTest : public mirvane::test::AddInHostTest {
protected:
    void SetUp() override {
        StartAddIn(false);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(f->Host().OpenProject(f->ProjectFile()));
        ASSERT_TRUE(Wait());
        model = Manager->ProjectModel();
        ASSERT_NE(model, nullptr);
        shape = model->FindClass("TShape");
        ASSERT_NE(shape, nullptr);
    }
    // Each file's parse of later runs waits at the latch first.
    void BlockParses() {
        latch = std::make_unique<Latch>();
        Latch* l = latch.get();
        SetRunParseEntry([l](TClasslist* C, const std::string& F, TStrings* Found, TStrings* Skip, TStrings* Dirs) {
            l->Wait();
            ParseFileInThread(C, F, Found, Skip, Dirs);
        });
    }
    void WaitUntilBlocked() {
        for (int i = 0; i < 5000 && latch->Waiting.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GT(latch->Waiting.load(), 0);
    }
    // What a user types into the dialog; OK is then enabled.
    static void TypeField(TCustomForm* Form, const std::string& Name) {
        auto* d = dynamic_cast<TAddFieldDLG*>(Form);
        ASSERT_NE(d, nullptr);
        d->FieldNameEdit->SetText(Name);
        d->TypeCOB->SetText("int");
        d->ProtectionRBG->SetItemIndex(1);
        d->OnChangeValue(d);
        ASSERT_TRUE(d->OkBTN->Enabled());
    }
    // The host's wait after the expert's next tick, which runs what the
    // hold made it queue.
    bool WaitPastATick() {
        std::vector<mirvane::idehost::ScriptCommand> commands;
        std::string error;
        EXPECT_TRUE(mirvane::idehost::ParseScript("wait 1000\nwait\n", commands, error)) << error;
        mirvane::idehost::ScriptRunner runner(f->Host(), "");
        runner.SetRunWatchdog(60);
        const bool ok = runner.Run(commands, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    // The runs and their completions, served from inside a modal loop.
    static bool ServeRuns() {
        for (int i = 0; i < 60000; ++i) {
            CheckSynchronize();
            Application->ProcessMessages();
            if (mirvane::LiveThreadCount() == 0 && mirvane::PendingSynchronizeCount() == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    TClasslist* model = nullptr;
    TClassDescription* shape = nullptr;
};

TEST_F(MemberDialogRunsTest, ApplyWaitsForTheHeldRunAndWritesAfterIt) {
    BlockParses();
    ASSERT_TRUE(f->Host().SaveProject());
    WaitUntilBlocked();
    // The run goes on a while after the dialog has opened; the thread is
    // started first, so nothing the dialog does orders it before the run.
    std::atomic<bool> released{false};
    std::thread opener([this, &released] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        released = true;
        latch->Release();
    });
    bool runEndedFirst = false;
    mirvane::AddModalAnswer("Add Field", [&](TCustomForm* Form) {
        TypeField(Form, "FLayer");
        auto* d = dynamic_cast<TAddFieldDLG*>(Form);
        d->OkBTN->Click();
        runEndedFirst = released.load();
    });
    const bool ok = ExecuteAddFieldDialog(model, shape);
    opener.join();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(runEndedFirst) << "Apply wrote while the run held the model";
    EXPECT_NE(f->Host().BufferText(f->File("Shapes/Shapes.h")).find("    int FLayer;"), std::string::npos);
    ASSERT_TRUE(Wait());
    // The run's completion keeps the member the dialog added after it.
    TClassDescription* after = model->FindClass("TShape");
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after->Fields->FindField("FLayer"), nullptr);
}

TEST_F(MemberDialogRunsTest, SavingWhileTheDialogIsOpenFreesNothingItShowsUntilItIsGone) {
    // The header loses TShapeList (no other file declares it), which the
    // dialog's class list shows; it is saved, and the project too, while the
    // dialog is open.
    const std::string header = f->File("Shapes/Shapes.h");
    ASSERT_TRUE(f->Host().OpenFile(header));
    std::string text = f->Host().BufferText(header);
    const size_t from = text.find("template <class T>\nclass TShapeList");
    const size_t to = text.find("};", from);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    ASSERT_NE(model->FindClass("TShapeList"), nullptr);
    bool served = false, heldMeanwhile = false;
    mirvane::AddModalAnswer("Add Field", [&](TCustomForm* Form) {
        f->Host().Buffer(header)->Change(text.substr(0, from) + text.substr(to + 2));
        ASSERT_TRUE(f->Host().SaveFile(header));
        ASSERT_TRUE(f->Host().SaveProject());
        served = ServeRuns();
        // The dialog's classes are still the objects it was filled with.
        heldMeanwhile = model->FindClass("TShapeList") != nullptr;
        auto* d = dynamic_cast<TAddFieldDLG*>(Form);
        for (int i = 0; i < d->ClassesCOB->Items()->Count(); ++i) EXPECT_FALSE(d->ClassesCOB->Items()->Get(i).empty());
        Form->Repaint();
        TypeField(Form, "FLayer");
        d->OkBTN->Click();
    });
    EXPECT_TRUE(ExecuteAddFieldDialog(model, shape));
    EXPECT_TRUE(served) << "the runs did not end";
    EXPECT_TRUE(heldMeanwhile) << "a class went while the dialog held the model";
    ASSERT_TRUE(WaitPastATick());
    EXPECT_EQ(model->FindClass("TShapeList"), nullptr) << "the class stays after the dialog";
    // The header with the new field, saved, gives the model the field.
    EXPECT_NE(f->Host().BufferText(header).find("    int FLayer;"), std::string::npos);
    ASSERT_TRUE(f->Host().SaveFile(header));
    ASSERT_TRUE(WaitPastATick());
    TClassDescription* after = model->FindClass("TShape");
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after->Fields->FindField("FLayer"), nullptr);
}

TEST_F(MemberDialogRunsTest, ARunEndingWhileTheChooserIsOpenFreesNothingItShows) {
    // The add description dialog's chooser, opened from the menu's dialog
    // without an item, shows TShapeList when its header loses it and is
    // saved with the project.
    const std::string header = f->File("Shapes/Shapes.h");
    ASSERT_TRUE(f->Host().OpenFile(header));
    const std::string text = f->Host().BufferText(header);
    const size_t from = text.find("template <class T>\nclass TShapeList");
    const size_t to = text.find("};", from);
    ASSERT_NE(from, std::string::npos);
    bool served = false, heldMeanwhile = false;
    std::string symbol;
    mirvane::AddModalAnswer("Add Description", [&](TCustomForm* Form) {
        dynamic_cast<TButton*>(Form->FindComponent("ChooseSymbolBTN"))->Click();
        symbol = dynamic_cast<TEdit*>(Form->FindComponent("SymbolNameE"))->Text();
        Form->SetModalResult(mrCancel);
    });
    mirvane::AddModalAnswer("Select Item", [&](TCustomForm* Form) {
        auto* tree = dynamic_cast<TCustomTreeView*>(Form->FindComponent("TreeView"));
        ASSERT_NE(tree, nullptr);
        for (TTreeNode* root = tree->Items()->GetFirstNode(); root; root = root->GetNextSibling()) root->Expand(true);
        f->Host().Buffer(header)->Change(text.substr(0, from) + text.substr(to + 2));
        ASSERT_TRUE(f->Host().SaveFile(header));
        ASSERT_TRUE(f->Host().SaveProject());
        served = ServeRuns();
        heldMeanwhile = model->FindClass("TShapeList") != nullptr;
        TTreeNode* node = nullptr;
        for (int i = 0; i < tree->Items()->Count() && !node; ++i)
            if (tree->Items()->Item(i)->Text() == "TShapeList") node = tree->Items()->Item(i);
        ASSERT_NE(node, nullptr);
        tree->SetSelected(node);
        Form->Repaint();
        dynamic_cast<TButton*>(Form->FindComponent("OkBTN"))->Click();
    });
    ExecuteAddDescriptionDialog(model, nullptr);
    EXPECT_TRUE(served) << "the runs did not end";
    EXPECT_TRUE(heldMeanwhile) << "a class went while the chooser held the model";
    EXPECT_EQ(symbol, "TShapeList");
    ASSERT_TRUE(WaitPastATick());
    EXPECT_EQ(model->FindClass("TShapeList"), nullptr);
}

}  // namespace
