// The browse history window over a small unit parsed into the manager's
// project model in the simulated IDE: its rows, the jumps that are not
// recorded again, the popup's states, rows whose entries the history freed
// on its own, and a jump asked for while a run holds the model.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/MethodDescriptionList.h"
#include "core/project/BrowseHistory.h"
#include "core/project/MVSettings.h"
#include "core/source/ParserThread.h"
#include "ide/MVManager.h"
#include "support/Gui.h"
#include "views/ManagerWindowTest.h"
#include "views/browseHistoryview.h"
#include "win/WinHelp.h"

namespace {

// Stands in for the class browser: it keeps the "ClassView" placement.
class TFakeClassView : public TCustomRepresentationDisplayForm {
public:
    using TCustomRepresentationDisplayForm::TCustomRepresentationDisplayForm;
    TWindowPlacementSettings* GetPlacementSettings() override {
        return Settings->ProjectSettings->Placements->Find("ClassView");
    }
    void SelectObject(TRepObject* ModelObject) override { Selected.push_back(ModelObject); }
    std::vector<TRepObject*> Selected;
};

class BrowseHistoryTest : public mirvane::test::ManagerWindowTest {
protected:
    void SetUp() override {
        ManagerWindowTest::SetUp();
        header = f.Dir().write("Foo.h",
                               "class TFoo {\r\npublic:\r\n  void Bar();\r\n  int Count;\r\n};\r\n"
                               "class TOther {\r\npublic:\r\n  void Run();\r\n};\r\n");
        source = f.Dir().write("Foo.cpp",
                               "#include \"Foo.h\"\r\n\r\nvoid TFoo::Bar()\r\n{\r\n}\r\n\r\n"
                               "void TOther::Run()\r\n{\r\n}\r\n");
        for (const std::string& file : {header, source})
            ParseFileInThread(manager->ProjectClasses.get(), file, nullptr, nullptr, nullptr);
        foo = manager->ProjectClasses->FindClass("TFoo");
        ASSERT_NE(foo, nullptr);
        bar = foo->Methods->FindMethod("Bar");
        ASSERT_NE(bar, nullptr);
        window = mirvane::Make<TBrowseHistoryViewDLG>(Application);
        manager->Forms->Add(window);
    }
    TBrowseHistoryItemList* History() { return Settings->ProjectSettings->BrowseHistory.get(); }
    TListItems* Rows() { return window->SymbolListView->Items(); }
    std::vector<std::string> Captions() {
        std::vector<std::string> out;
        for (int i = 0; i < Rows()->Count(); ++i) out.push_back(Rows()->Item(i)->Caption());
        return out;
    }
    void Select(int Row) { window->SymbolListView->SetSelected(Rows()->Item(Row)); }

    std::string header, source;
    TClassDescription* foo = nullptr;
    TMethodDescription* bar = nullptr;
    TBrowseHistoryViewDLG* window = nullptr;
};

TEST_F(BrowseHistoryTest, RowsNameTheSymbolsOldestFirstAndDrawOnlyKnownImages) {
    History()->AddSymbol(manager->ProjectClasses.get(), foo);
    History()->AddSymbol(manager->ProjectClasses.get(), bar);
    struct Case {
        std::string Stored;
        int Image;
    } stored[] = {{"TFoo.Count,2,1,9999", -1}, {"Global,4,1,-3", -1}, {"TOther,1,1,21", 21}};
    for (const Case& c : stored) {
        auto item = std::make_unique<TBrowseHistoryItem>();
        ASSERT_TRUE(item->SetText(c.Stored));
        History()->Add(std::move(item));
    }
    window->Show();
    const std::vector<std::string> expected = {"TFoo", "TFoo.Bar", "TFoo.Count", "Global", "TOther"};
    EXPECT_EQ(Captions(), expected);
    EXPECT_EQ(Rows()->Item(0)->ImageIndex(), History()->Items(0)->ImageIndex);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Rows()->Item(2 + i)->ImageIndex(), stored[i].Image) << stored[i].Stored;
    // A picture with the out-of-range image paints.
    EXPECT_FALSE(mirvane::test::Picture(window).Pixels.empty());
}

TEST_F(BrowseHistoryTest, ADoubleClickGoesToTheImplementationAndRecordsNothing) {
    manager->GotoSymbol(false, bar);  // recorded, as a code find does
    ASSERT_EQ(History()->Count(), 1);
    window->Show();
    ASSERT_EQ(Captions(), std::vector<std::string>{"TFoo.Bar"});
    TRect row = Rows()->Item(0)->DisplayRect(true);
    mirvane::test::DoubleClick(window->SymbolListView, row.left + 4, (row.top + row.bottom) / 2);
    EXPECT_EQ(f.Host().FileOnView(), source);
    EXPECT_EQ(CursorLine(), 3);
    EXPECT_EQ(History()->Count(), 1);
    EXPECT_EQ(Rows()->Count(), 1);
    // The declaration through the menu command.
    Select(0);
    window->GotoDeclarationPM->Click();
    EXPECT_EQ(f.Host().FileOnView(), header);
    EXPECT_EQ(CursorLine(), 3);
    EXPECT_EQ(History()->Count(), 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(BrowseHistoryTest, ThePopupOffersWhatTheSelectedEntryAllows) {
    History()->AddSymbol(manager->ProjectClasses.get(), foo);
    History()->AddSymbol(manager->ProjectClasses.get(), bar);
    auto add = [this](const std::string& Text) {
        auto item = std::make_unique<TBrowseHistoryItem>();
        ASSERT_TRUE(item->SetText(Text));
        History()->Add(std::move(item));
    };
    add("TFoo.Count,2,1,7");
    add("Helper,4,1,7");
    window->Show();
    struct State {
        bool Decl, Impl, Find, Del, Clear;
        TMenuItem* Default;
    };
    auto state = [this]() {
        State s{window->GotoDeclarationPM->Enabled(), window->GotoImplementationPM->Enabled(),
                window->FindInClassViewPM->Enabled(), window->DeleteItemPM->Enabled(),
                window->ClearListPM->Enabled(),       nullptr};
        for (TMenuItem* m : {window->GotoDeclarationPM, window->GotoImplementationPM})
            if (m->Default()) s.Default = m;
        return s;
    };
    auto expect = [&](const State& want, const char* what) {
        window->UpdateMenu();
        State got = state();
        EXPECT_EQ(got.Decl, want.Decl) << what;
        EXPECT_EQ(got.Impl, want.Impl) << what;
        EXPECT_EQ(got.Find, want.Find) << what;
        EXPECT_EQ(got.Del, want.Del) << what;
        EXPECT_EQ(got.Clear, want.Clear) << what;
        EXPECT_EQ(got.Default, want.Default) << what;
    };
    expect({false, false, false, false, false, nullptr}, "no selection");
    Select(0);
    expect({true, false, false, true, true, window->GotoDeclarationPM}, "class");
    Select(2);
    expect({true, false, false, true, true, window->GotoDeclarationPM}, "field");
    Select(1);
    expect({true, true, false, true, true, window->GotoImplementationPM}, "method");
    Select(3);
    expect({true, true, false, true, true, window->GotoImplementationPM}, "routine");
    auto* view = mirvane::Make<TFakeClassView>(Application);
    manager->Forms->Add(view);
    expect({true, true, true, true, true, window->GotoImplementationPM}, "routine with a class view");
    view->Free();
    // The history drops its two oldest entries without the window hearing
    // it: the row's entry is gone.
    History()->OnChange = nullptr;
    History()->SetMaxCount(2);
    Select(1);
    expect({false, false, false, true, true, nullptr}, "an entry the history freed");
}

TEST_F(BrowseHistoryTest, TheRowsFollowEveryChangeOfTheHistory) {
    History()->AddSymbol(manager->ProjectClasses.get(), foo);
    window->Show();
    // A quick code find records its jump through the manager.
    manager->GotoSymbol(true, bar);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"TFoo", "TFoo.Bar"}));
    History()->SetMaxCount(1);
    EXPECT_EQ(Captions(), std::vector<std::string>{"TFoo.Bar"});
    Settings->ProjectSettings->Reset();
    EXPECT_TRUE(Captions().empty());
}

TEST_F(BrowseHistoryTest, RowsWhoseEntriesWentUnheardDoNothing) {
    History()->AddSymbol(manager->ProjectClasses.get(), foo);
    History()->AddSymbol(manager->ProjectClasses.get(), bar);
    window->Show();
    ASSERT_EQ(Rows()->Count(), 2);
    // Changes the window does not hear: a smaller capacity frees the oldest
    // entry, and a new one may take its place in memory.
    History()->OnChange = nullptr;
    History()->SetMaxCount(1);
    History()->AddSymbol(manager->ProjectClasses.get(), manager->ProjectClasses->FindClass("TOther"));
    std::string before = f.Host().FileOnView();
    for (int row : {0, 1}) {
        Select(row);
        window->GotoSelected(true);
        window->FindInClassView();
    }
    EXPECT_EQ(f.Host().FileOnView(), before);
    // Deleting a freed row deletes nothing and shows the history as it is.
    Select(0);
    window->DeleteSelected();
    EXPECT_EQ(History()->Count(), 1);
    EXPECT_EQ(Captions(), std::vector<std::string>{"TOther"});
}

TEST_F(BrowseHistoryTest, DeleteTakesTheSelectedEntryAndClearNeedsASelection) {
    for (TObject* o : std::initializer_list<TObject*>{foo, bar, manager->ProjectClasses->FindClass("TOther")})
        History()->AddSymbol(manager->ProjectClasses.get(), o);
    window->Show();
    Select(1);
    window->DeleteSelected();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"TFoo", "TOther"}));
    EXPECT_EQ(History()->Count(), 2);
    window->SymbolListView->SetSelected(nullptr);
    window->ClearList();
    EXPECT_EQ(History()->Count(), 2) << "no selection: nothing cleared";
    Select(0);
    window->ClearList();
    EXPECT_EQ(History()->Count(), 0);
    EXPECT_TRUE(Captions().empty());
}

TEST_F(BrowseHistoryTest, FindInClassViewSelectsTheSymbolInTheNewestClassView) {
    History()->AddSymbol(manager->ProjectClasses.get(), bar);
    auto* view = mirvane::Make<TFakeClassView>(Application);
    manager->Forms->Add(view);
    window->Show();
    Select(0);
    window->FindInClassViewPM->Click();
    EXPECT_EQ(view->Selected, std::vector<TRepObject*>{bar});
    view->Free();
}

TEST_F(BrowseHistoryTest, ABroadcastShowsTheHistoryWithoutTheSymbolsAParseRemoved) {
    const std::string keep = f.Dir().write("Keep.h", "class TKeep {\r\npublic:\r\n  void Stay();\r\n};\r\n");
    ParseFileInThread(manager->ProjectClasses.get(), keep, nullptr, nullptr, nullptr);
    TClassDescription* kept = manager->ProjectClasses->FindClass("TKeep");
    ASSERT_NE(kept, nullptr);
    History()->AddSymbol(manager->ProjectClasses.get(), bar);
    History()->AddSymbol(manager->ProjectClasses.get(), kept);
    History()->AddSymbol(manager->ProjectClasses.get(), manager->ProjectClasses->FindClass("TOther"));
    window->Show();
    ASSERT_EQ(Captions(), (std::vector<std::string>{"TFoo.Bar", "TKeep", "TOther"}));
    manager->RemoveFile(header, true);
    EXPECT_EQ(Captions(), std::vector<std::string>{"TKeep"}) << "the classes of the header are gone, the others stay";
}

TEST_F(BrowseHistoryTest, AJumpWhileARunHoldsTheModelWaitsForTheRunsEnd) {
    History()->AddSymbol(manager->ProjectClasses.get(), bar);
    window->Show();
    mirvane::test::RunHoldingModel run(manager->ProjectClasses.get());
    std::string before = f.Host().FileOnView();
    Select(0);
    window->GotoSelected(true);
    EXPECT_EQ(f.Host().FileOnView(), before) << "the model is busy";
    run.Release();
    manager->NotifyClassListChanged(manager->ProjectClasses.get(), "");
    EXPECT_EQ(f.Host().FileOnView(), source);
    EXPECT_EQ(CursorLine(), 3);
    EXPECT_EQ(History()->Count(), 1);
}

TEST_F(BrowseHistoryTest, ClosingFreesTheWindowAfterTheHandler) {
    window->Show();
    window->Close();
    EXPECT_EQ(manager->Forms->Count(), 1) << "still there inside the handler's message";
    mirvane::test::Pump();
    EXPECT_EQ(manager->Forms->Count(), 0);
}

}  // namespace

namespace {

TEST_F(BrowseHistoryTest, TheManagerOpensOneWindowAndActivatesItAgain) {
    window->Free();
    manager->ShowBrowseHistory();
    manager->ShowBrowseHistory();
    ASSERT_EQ(manager->Forms->Count(), 1);
    auto* shown = dynamic_cast<TBrowseHistoryViewDLG*>(manager->Forms->Forms(0));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->Visible());
}

}  // namespace

namespace {

TEST_F(BrowseHistoryTest, F1OpensItsHelpTopic) {
    window->Show();
    window->SymbolListView->SetFocus();
    mirvane::ClearWinHelpCalls();
    mirvane::test::Key(VK_F1);
    std::vector<mirvane::WinHelpCall> calls = mirvane::WinHelpCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Command, HELP_CONTEXT);
    EXPECT_EQ(calls[0].Data, 801u);
}

}  // namespace
