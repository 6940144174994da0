// The project options dialog over a project file list and its settings:
// what moves between the lists, what OK stores and reports, and when the
// runner opens it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/ClassList.h"
#include "core/model/FilesList.h"
#include "core/project/CurrentProjectSettings.h"
#include "support/Gui.h"
#include "support/HeldRun.h"
#include "support/TempDir.h"
#include "vcl/Forms.h"
#include "views/TProjectOptionsDLG.h"

namespace {

using namespace mirvane::projectoptions;
using mirvane::test::Answers;

class ProjectOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        project.SetProjectFile(dir.file("Sketchpad.bpr"));
        for (const std::string& f : {dir.file("Main.cpp"), dir.file("Shapes/Shapes.h"), dir.file("Shapes/Shapes.cpp"),
                                     dir.file("About.pas")})
            files.AddFile(f);
    }
    void TearDown() override { mirvane::ResetApplication(); }

    bool Run(std::function<void(TProjectOptionsDLG*)> Steps, uint32_t& Mask, bool Ok = true) {
        answers.Form("Mirvane Project Options", [Steps, Ok](TCustomForm* Form) {
            auto* d = static_cast<TProjectOptionsDLG*>(Form);
            Steps(d);
            (Ok ? d->OkBTN : d->CancelBTN)->Click();
        });
        return ExecuteProjectOptionsDialog(&model, &files, &project, Mask);
    }
    static std::vector<std::string> Captions(TListView* List) {
        std::vector<std::string> c;
        for (int i = 0; i < List->Items()->Count(); ++i) c.push_back(List->Items()->Item(i)->Caption());
        return c;
    }
    static void Select(TListView* List, std::initializer_list<const char*> Captions) {
        for (const char* caption : Captions)
            for (int i = 0; i < List->Items()->Count(); ++i)
                if (List->Items()->Item(i)->Caption() == caption) List->Items()->Item(i)->SetSelected(true);
    }
    std::vector<std::string> Excluded() {
        std::vector<std::string> e;
        for (int i = 0; i < project.ExcludeList->Count(); ++i) e.push_back(project.ExcludeList->Strings(i));
        return e;
    }

    mirvane::test::TempDir dir;
    TClasslist model;
    TFilesList files;
    TCurrentProjectSettings project;
    Answers answers;
};

TEST_F(ProjectOptionsTest, AnUntouchedOkReportsNoChange) {
    project.ExcludeList->Add(dir.file("About.pas"));
    uint32_t mask = 99;
    std::vector<std::string> included, excluded;
    EXPECT_FALSE(Run([&](TProjectOptionsDLG* d) {
        included = Captions(d->IncludeListView);
        excluded = Captions(d->ExcludeListView);
    }, mask));
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(included, (std::vector<std::string>{"Main.cpp", "Shapes.cpp", "Shapes.h"}));
    EXPECT_EQ(excluded, (std::vector<std::string>{"About.pas"}));
}

TEST_F(ProjectOptionsTest, MovingTwoFilesExcludesThemByTheirSortedFullNames) {
    uint32_t mask = 0;
    std::vector<std::string> target;
    EXPECT_TRUE(Run([&](TProjectOptionsDLG* d) {
        d->PageControl->SetActivePageIndex(1);
        Select(d->IncludeListView, {"Shapes.h", "Main.cpp"});
        d->MoveRightBTN->Click();
        target = Captions(d->ExcludeListView);
    }, mask));
    EXPECT_EQ(target, (std::vector<std::string>{"Main.cpp", "Shapes.h"}));
    EXPECT_EQ(mask, pcExclusions);
    EXPECT_EQ(Excluded(), (std::vector<std::string>{dir.file("Main.cpp"), dir.file("Shapes/Shapes.h")}));
    project.Save();
    std::string text = mirvane::test::ReadFileBytes(project.SettingsFileName());
    EXPECT_NE(text.find("[Exclude From Parsing]\r\nCount=2\r\nFile0=" + dir.file("Main.cpp") + "\r\nFile1=" +
                        dir.file("Shapes/Shapes.h") + "\r\n"),
              std::string::npos)
        << text;
}

TEST_F(ProjectOptionsTest, MovingOutAndBackIsNoChange) {
    project.ExcludeList->Add(dir.file("Shapes/Shapes.cpp"));
    uint32_t mask = 0;
    EXPECT_FALSE(Run([](TProjectOptionsDLG* d) {
        Select(d->ExcludeListView, {"Shapes.cpp"});
        d->MoveLeftBTN->Click();
        EXPECT_EQ(Captions(d->IncludeListView),
                  (std::vector<std::string>{"About.pas", "Main.cpp", "Shapes.cpp", "Shapes.h"}));
        Select(d->IncludeListView, {"Shapes.cpp"});
        d->MoveRightBTN->Click();
    }, mask));
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(Excluded(), (std::vector<std::string>{dir.file("Shapes/Shapes.cpp")}));
}

TEST_F(ProjectOptionsTest, ADeadEntryIsDroppedAndCountsAsAChange) {
    project.ExcludeList->Add(dir.file("Gone.h"));
    project.ExcludeList->Add(dir.file("About.pas"));
    uint32_t mask = 0;
    EXPECT_TRUE(Run([](TProjectOptionsDLG*) {}, mask));
    EXPECT_EQ(mask, pcExclusions);
    EXPECT_EQ(Excluded(), (std::vector<std::string>{dir.file("About.pas")}));
}

TEST_F(ProjectOptionsTest, ThePrivateExternalsSwitchHasItsOwnBitAndCancelStoresNothing) {
    uint32_t mask = 0;
    EXPECT_FALSE(Run([](TProjectOptionsDLG* d) {
        d->UseProjectExternalsCHB->SetChecked(true);
        Select(d->IncludeListView, {"Main.cpp"});
        d->MoveRightBTN->Click();
    }, mask, false));
    EXPECT_FALSE(project.UseProjectExternals);
    EXPECT_TRUE(Excluded().empty());
    EXPECT_TRUE(Run([](TProjectOptionsDLG* d) { d->UseProjectExternalsCHB->SetChecked(true); }, mask));
    EXPECT_EQ(mask, pcProjectExternals);
    EXPECT_TRUE(project.UseProjectExternals);
}

TEST_F(ProjectOptionsTest, NamesWithEitherSeparatorShowTheirFileName) {
    files.Clear();
    files.AddFile("C:\\Sketchpad\\Units\\Win.cpp");
    files.AddFile("/src/lin/Lin.h");
    uint32_t mask = 0;
    std::vector<std::string> captions;
    Run([&](TProjectOptionsDLG* d) { captions = Captions(d->IncludeListView); }, mask);
    EXPECT_EQ(captions, (std::vector<std::string>{"Lin.h", "Win.cpp"}));
}

TEST_F(ProjectOptionsTest, TheRunnerWaitsForARunningRunThenOpensAndHoldsTheModel) {
    uint32_t mask = 0;
    const std::string unit = dir.write("Late.h", "class TLate {};\r\n");
    {
        mirvane::test::HeldRun run(&model, unit);
        ASSERT_TRUE(run.Holding) << "the run did not reach its file";
        ASSERT_TRUE(run.ReleaseOnceWaiting(mirvane::test::CurrentThreadId()))
            << "the system does not show what a thread waits for";
        bool openedAfterRun = false, parsed = false;
        EXPECT_TRUE(Run([&](TProjectOptionsDLG* d) {
            openedAfterRun = run.Released.load();
            parsed = model.FindClass("TLate") != nullptr;
            d->PageControl->SetActivePageIndex(1);
            Select(d->IncludeListView, {"Main.cpp"});
            d->MoveRightBTN->Click();
        }, mask)) << "the user's command is carried out";
        EXPECT_TRUE(run.SawWait) << "the command did not wait for the run";
        EXPECT_TRUE(openedAfterRun) << "the dialog opened while the run held the model";
        EXPECT_TRUE(parsed) << "the run's file is in the model when the dialog shows";
        EXPECT_EQ(mask, pcExclusions);
    }
    bool held = false;
    Run([&](TProjectOptionsDLG*) { held = model.Hold.IsHeld(); }, mask);
    EXPECT_TRUE(held);
    EXPECT_FALSE(model.Hold.IsHeld());
}

}  // namespace
