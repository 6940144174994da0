// The domain dialogs over a small model: the name rules, moving classes by
// buttons and by dragging, removing and importing domains, what the domain
// file holds afterwards, and the runner's hold on the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/model/ClassList.h"
#include "core/model/DomainList.h"
#include "support/Gui.h"
#include "support/HeldRun.h"
#include "support/TempDir.h"
#include "vcl/FileDialogs.h"
#include "vcl/Forms.h"
#include "views/AddDomain.h"
#include "views/DomainManager.h"

namespace {

using mirvane::MouseButton;
using mirvane::test::Answers;
using mirvane::test::SeenDialog;

const char* const kDuplicate = "Domain names must be unique and may not be blank!";

class DomainTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto [name, ancestor] : {std::pair{"TShape", "TObject"}, std::pair{"TRect", "TShape"},
                                      std::pair{"TCircle", "TShape"}, std::pair{"TMainForm", "TForm"}}) {
            TClassDescription* c = model.AddClass(name, lgCpp);
            c->Ancestors->Add(0, ancestor);
        }
        core = model.Domains->AddDomain("Core");
        ui = model.Domains->AddDomain("UI");
        core->AddClass(model.FindClass("TShape"));
    }
    void TearDown() override { mirvane::ResetApplication(); }

    // Runs the manager; Steps act on the open dialog, then it closes.
    bool Run(std::function<void(TDomainManagerDLG*)> Steps) {
        answers.Form("Domain Manager - Sketchpad", [Steps](TCustomForm* Form) {
            auto* d = static_cast<TDomainManagerDLG*>(Form);
            Steps(d);
            if (d->ModalResult() == mrNone) d->CloseBTN->Click();
        });
        return ExecuteDomainManager(nullptr, "Sketchpad", &model);
    }
    static TTreeNode* Node(TDomainManagerDLG* d, const std::string& Text) {
        TTreeNodes* nodes = d->DomainsTree->Items();
        for (int i = 0; i < nodes->Count(); ++i)
            if (nodes->Item(i)->Text() == Text) return nodes->Item(i);
        return nullptr;
    }
    static TListItem* Item(TDomainManagerDLG* d, const std::string& Caption) {
        for (int i = 0; i < d->ClassesListView->Items()->Count(); ++i)
            if (d->ClassesListView->Items()->Item(i)->Caption() == Caption) return d->ClassesListView->Items()->Item(i);
        return nullptr;
    }
    static std::vector<std::string> ListCaptions(TDomainManagerDLG* d) {
        std::vector<std::string> c;
        for (int i = 0; i < d->ClassesListView->Items()->Count(); ++i)
            c.push_back(d->ClassesListView->Items()->Item(i)->Caption());
        return c;
    }
    std::vector<std::string> Members(TDomain* Domain) {
        std::vector<std::string> m;
        for (int i = 0; i < Domain->Count(); ++i) m.push_back(Domain->Items(i)->Name);
        return m;
    }

    TClasslist model;
    TDomain* core = nullptr;
    TDomain* ui = nullptr;
    Answers answers;
};

TEST_F(DomainTest, TheNameDialogAddsAndRenamesByOneTrimmedNameAndRefusesDuplicates) {
    struct Case {
        const char* Edit;  // the domain renamed, or "" to add
        const char* Typed;
        bool Accepted;
        const char* Domains;  // afterwards
    } cases[] = {
        {"", "  Net ", true, "Core Net UI"},
        {"", "core", false, "Core Net UI"},
        {"Core", "CORE", true, "CORE Net UI"},
        {"CORE", "ui", false, "CORE Net UI"},
        {"Net", " Aaa", true, "Aaa CORE UI"},
    };
    for (const Case& c : cases) {
        SeenDialog seen;
        bool stayed = false;
        answers.Form("Add Domain", [&](TCustomForm* Form) {
            auto* d = static_cast<TDomainDLG*>(Form);
            if (!c.Accepted) answers.Message(mbOK, &seen, Application->Title());
            d->NameEdit->SetText(c.Typed);
            mirvane::test::Click(d->OkBTN);  // as the user: the failure is shown at the click
            stayed = d->ModalResult() == mrNone;
            if (stayed) d->CancelBTN->Click();
        });
        TDomainDLG* dlg = mirvane::Make<TDomainDLG>(Application);
        bool ok = *c.Edit ? dlg->ExecuteEdit(model.Domains.get(), model.Domains->FindDomain(c.Edit))
                          : dlg->ExecuteAdd(model.Domains.get());
        dlg->Free();
        EXPECT_EQ(ok, c.Accepted) << c.Typed;
        EXPECT_EQ(stayed, !c.Accepted) << c.Typed;
        if (!c.Accepted) {
            EXPECT_EQ(seen.Message, kDuplicate);
            // The class library's error box: the application's title.
            EXPECT_EQ(seen.Caption, Application->Title());
            EXPECT_FALSE(seen.Caption.empty());
        }
        std::string names;
        for (int i = 0; i < model.Domains->Count(); ++i) names += (i ? " " : "") + model.Domains->Items(i)->Name;
        EXPECT_EQ(names, c.Domains) << c.Typed;
    }
}

TEST_F(DomainTest, BlankNamesKeepOkDisabledAndAreRefusedAnyway) {
    TDomainDLG* dlg = mirvane::Make<TDomainDLG>(Application);
    dlg->Domains = model.Domains.get();
    dlg->NameEdit->SetText("   ");
    EXPECT_FALSE(dlg->OkBTN->Enabled());
    dlg->NameEdit->SetText(" x ");
    EXPECT_TRUE(dlg->OkBTN->Enabled());
    dlg->NameEdit->SetText("\t");
    EXPECT_THROW(dlg->OkBTNClick(), EDuplicateDomainError);
    dlg->Free();
}

TEST_F(DomainTest, ButtonsMoveClassesInAndOut) {
    EXPECT_TRUE(Run([&](TDomainManagerDLG* d) {
        EXPECT_EQ(d->Caption(), "Domain Manager - Sketchpad");
        EXPECT_EQ(ListCaptions(d), (std::vector<std::string>{"TCircle", "TMainForm", "TRect"}));
        EXPECT_EQ(Item(d, "TRect")->SubItems()->Get(0), "TShape");
        d->DomainsTree->SetSelected(Node(d, "UI"));
        EXPECT_TRUE(d->LeftALLBTN->Enabled());
        EXPECT_FALSE(d->LeftBTN->Enabled());
        Item(d, "TMainForm")->SetSelected(true);
        EXPECT_TRUE(d->LeftBTN->Enabled());
        d->LeftBTN->Click();
        EXPECT_EQ(Members(ui), (std::vector<std::string>{"TMainForm"}));
        d->DomainsTree->SetSelected(Node(d, "Core"));
        d->LeftALLBTN->Click();  // every class, selected or not
        EXPECT_EQ(Members(core), (std::vector<std::string>{"TCircle", "TRect", "TShape"}));
        EXPECT_TRUE(ListCaptions(d).empty());
        EXPECT_NE(Node(d, "TCircle"), nullptr);
        // ">" on a class takes it out; on a domain empties the domain.
        d->DomainsTree->SetSelected(Node(d, "TRect"));
        d->RightBTN->Click();
        EXPECT_EQ(ListCaptions(d), (std::vector<std::string>{"TRect"}));
        d->DomainsTree->SetSelected(Node(d, "Core"));
        d->RightBTN->Click();
        EXPECT_EQ(core->Count(), 0);
        EXPECT_EQ(core->MemberNameCount(), 0);
        EXPECT_NE(model.Domains->FindDomain("Core"), nullptr);
        EXPECT_EQ(Node(d, "TCircle"), nullptr);
        EXPECT_EQ(ListCaptions(d).size(), 3u);
    }));
    EXPECT_EQ(model.FindClass("TCircle")->Domain, nullptr);
    EXPECT_EQ(model.FindClass("TMainForm")->Domain, ui);
}

TEST_F(DomainTest, ClosingWithoutChangesAnswersFalseAndEscAfterChangesTrue) {
    EXPECT_FALSE(Run([](TDomainManagerDLG*) {}));
    EXPECT_TRUE(Run([&](TDomainManagerDLG* d) {
        d->DomainsTree->SetSelected(Node(d, "UI"));
        d->LeftALLBTN->Click();
        mirvane::test::Key(VK_ESCAPE);
        EXPECT_NE(d->ModalResult(), mrNone);
    }));
}

TEST_F(DomainTest, RemovingADomainAsksAndFreesItsClassesOfIt) {
    SeenDialog seen;
    answers.Message(mbYes, &seen, "Information");
    EXPECT_TRUE(Run([&](TDomainManagerDLG* d) {
        d->DomainsTree->SetSelected(Node(d, "Core"));
        d->RemoveDomainBTN->Click();
        EXPECT_EQ(Node(d, "Core"), nullptr);
        EXPECT_NE(Item(d, "TShape"), nullptr);
    }));
    EXPECT_EQ(seen.Message, "Do you really want to remove the domain \"Core\"?");
    EXPECT_EQ(seen.DlgType, mtInformation);
    EXPECT_EQ(model.Domains->FindDomain("Core"), nullptr);
    EXPECT_EQ(model.FindClass("TShape")->Domain, nullptr);
}

TEST_F(DomainTest, DraggingRowsAndClassNodesOntoADomain) {
    EXPECT_TRUE(Run([&](TDomainManagerDLG* d) {
        d->DomainsTree->FullExpand();
        Application->ProcessMessages();
        auto rowPoint = [d](const std::string& Caption) {
            TRect r = Item(d, Caption)->DisplayRect(true);
            return mirvane::test::ScreenPoint(d->ClassesListView, r.left + 4, (r.top + r.bottom) / 2);
        };
        auto nodePoint = [d](const std::string& Text) {
            TRect r = Node(d, Text)->DisplayRect(true);
            return mirvane::test::ScreenPoint(d->DomainsTree, r.left + 4, (r.top + r.bottom) / 2);
        };
        mirvane::test::Click(rowPoint("TCircle"));
        mirvane::test::Click(rowPoint("TRect"), MouseButton::Left, TShiftState{ssCtrl});
        mirvane::test::Drag(rowPoint("TCircle"), nodePoint("UI"), 6);
        EXPECT_EQ(Members(ui), (std::vector<std::string>{"TCircle", "TRect"}));
        EXPECT_EQ(ListCaptions(d), (std::vector<std::string>{"TMainForm"}));
        // A class node onto another domain moves it; onto its own leaves it.
        d->DomainsTree->FullExpand();
        Application->ProcessMessages();
        mirvane::test::Drag(nodePoint("TShape"), nodePoint("UI"), 6);
        EXPECT_EQ(Members(core), std::vector<std::string>{});
        EXPECT_EQ(Members(ui), (std::vector<std::string>{"TCircle", "TRect", "TShape"}));
        d->DomainsTree->FullExpand();
        Application->ProcessMessages();
        mirvane::test::Drag(nodePoint("TRect"), nodePoint("UI"), 6);
        EXPECT_EQ(model.FindClass("TRect")->Domain, ui);
        // Not over a domain: nothing happens.
        d->DomainsTree->FullExpand();
        Application->ProcessMessages();
        mirvane::test::Drag(rowPoint("TMainForm"), nodePoint("Domains"), 6);
        EXPECT_EQ(ListCaptions(d), (std::vector<std::string>{"TMainForm"}));
    }));
}

TEST_F(DomainTest, TheDomainFileOfTheChangesLoadsAndSavesBackByteForByte) {
    mirvane::test::TempDir dir;
    answers.Form("Add Domain", [](TCustomForm* f) {
        auto* d = static_cast<TDomainDLG*>(f);
        d->NameEdit->SetText("Shapes");
        d->OkBTN->Click();
    });
    ASSERT_TRUE(Run([&](TDomainManagerDLG* d) {
        d->AddDomainBTN->Click();
        ASSERT_NE(Node(d, "Shapes"), nullptr);
        d->DomainsTree->SetSelected(Node(d, "Shapes"));
        Item(d, "TRect")->SetSelected(true);
        Item(d, "TCircle")->SetSelected(true);
        d->LeftBTN->Click();
    }));
    std::string file = dir.file("Sketchpad.domain");
    model.Domains->SaveToFile(file);
    TClasslist other;
    for (const char* n : {"TRect", "TCircle"}) other.AddClass(n, lgCpp);
    other.Domains->LoadFromFile(file);
    ASSERT_NE(other.Domains->FindDomain("Shapes"), nullptr);
    EXPECT_EQ(Members(other.Domains->FindDomain("Shapes")), (std::vector<std::string>{"TCircle", "TRect"}));
    std::string again = dir.file("again.domain");
    other.Domains->SaveToFile(again);
    EXPECT_EQ(mirvane::test::ReadFileBytes(again), mirvane::test::ReadFileBytes(file));
}

TEST_F(DomainTest, AnImportCutOffShowsTheErrorAndStillShowsWhatItRead) {
    mirvane::test::TempDir dir;
    TClasslist source;
    source.AddClass("TRect", lgCpp);
    source.Domains->AddDomain("Alpha")->AddClass(source.FindClass("TRect"));
    source.Domains->AddDomain("Beta")->AddMemberName("TCircle");
    std::string whole = dir.file("whole.domain");
    source.Domains->SaveToFile(whole);
    std::string bytes = mirvane::test::ReadFileBytes(whole);
    std::string cut = dir.write("cut.domain", bytes.substr(0, bytes.size() - 5));
    mirvane::AddFileDialogAnswer("Select domain file to import", [&](TOpenDialog* o) {
        EXPECT_EQ(o->DefaultExt(), "domain");
        return std::vector<std::string>{cut};
    });
    SeenDialog seen;
    EXPECT_TRUE(Run([&](TDomainManagerDLG* d) {
        answers.Message(mbOK, &seen, Application->Title());
        mirvane::test::Click(d->ImportBTN);
        EXPECT_NE(Node(d, "Alpha"), nullptr);
        EXPECT_EQ(Node(d, "Core"), nullptr);
        EXPECT_NE(Node(d, "TRect"), nullptr);
        EXPECT_EQ(ListCaptions(d), (std::vector<std::string>{"TCircle", "TMainForm", "TShape"}));
    }));
    EXPECT_EQ(seen.Message.rfind("The class information is invalid and cannot be read! Unexpected end of file", 0), 0u)
        << seen.Message;
    EXPECT_EQ(seen.Caption, Application->Title());
    EXPECT_FALSE(seen.Caption.empty());
    EXPECT_EQ(model.FindClass("TRect")->Domain, model.Domains->FindDomain("Alpha"));
}

TEST_F(DomainTest, TheListSortsByEitherColumn) {
    Run([&](TDomainManagerDLG* d) {
        d->SortByColumn(1);
        EXPECT_EQ(ListCaptions(d), (std::vector<std::string>{"TMainForm", "TCircle", "TRect"}));
        d->SortByColumn(0);
        EXPECT_EQ(ListCaptions(d), (std::vector<std::string>{"TCircle", "TMainForm", "TRect"}));
    });
}

TEST_F(DomainTest, TheRunnerWaitsForARunningRunThenOpensOnWhatItParsed) {
    mirvane::test::TempDir dir;
    const std::string unit = dir.write("Late.h", "class TLate {};\r\n");
    {
        mirvane::test::HeldRun run(&model, unit);
        ASSERT_TRUE(run.Holding) << "the run did not reach its file";
        ASSERT_TRUE(run.ReleaseOnceWaiting(mirvane::test::CurrentThreadId()))
            << "the system does not show what a thread waits for";
        bool openedAfterRun = false;
        std::vector<std::string> listed;
        EXPECT_TRUE(Run([&](TDomainManagerDLG* d) {
            openedAfterRun = run.Released.load();
            listed = ListCaptions(d);
            d->DomainsTree->SetSelected(Node(d, "UI"));
            d->LeftALLBTN->Click();
        })) << "the user's command is carried out";
        EXPECT_TRUE(run.SawWait) << "the command did not wait for the run";
        EXPECT_TRUE(openedAfterRun) << "the dialog opened while the run held the model";
        EXPECT_NE(std::find(listed.begin(), listed.end(), "TLate"), listed.end()) << "the run's class is listed";
        ASSERT_NE(model.FindClass("TLate"), nullptr);
        EXPECT_EQ(model.FindClass("TLate")->Domain, ui);
    }
    // Meanwhile the dialog holds the model against freeing actions.
    bool heldDuringRun = false;
    Run([&](TDomainManagerDLG*) { heldDuringRun = model.Hold.IsHeld(); });
    EXPECT_TRUE(heldDuringRun);
    EXPECT_FALSE(model.Hold.IsHeld());
}

}  // namespace

#include "views/CustomClassDetailsForm.h"
#include "views/ManagerServices.h"

namespace {

// A window that notes when it lets go of a model's nodes, and whether the
// domains it showed still existed then.
class TRecordingForm : public TCustomDisplayForm {
public:
    using TCustomDisplayForm::TCustomDisplayForm;
    void ClassListCleared(TClasslist* ClassList) override {
        Cleared.push_back(ClassList);
        DomainsThen = ClassList->Domains->Count();
    }
    std::vector<TClasslist*> Cleared;
    int DomainsThen = -1;
};

class TFormsOnly : public TManagerServices {
public:
    TClasslist* GetClassList(bool) override { return nullptr; }
    TFilesList* GetFilesList(bool) override { return nullptr; }
    TClasslist* GetClassListOf(TObject*) override { return nullptr; }
    void GotoSymbol(bool, TObject*) override {}
    void GotoSource(bool, TObject*) override {}
    void GotoFileLine(const std::string&, int) override {}
    void NotifyAllChanged(bool) override {}
    bool IsEditorIntegrationActive() override { return false; }
    bool HasEditWindowManager() override { return false; }
    TCustomDisplayFormList* FormList() override { return &Forms; }
    void ShowInfo(TObject*, TClasslist*, TCustomDisplayForm*, const TPoint&, TFilesList*) override {}
    void UpdateInfo(TObject*, TClasslist*, TCustomDisplayForm*, const TPoint&, TFilesList*) override {}
    void ShowInheritanceTree(const std::string&, TCustomDisplayForm*) override {}
    void UpdateInheritanceTree(const std::string&, TCustomDisplayForm*) override {}
    TCustomDisplayFormList Forms;
};

TEST_F(DomainTest, EveryWindowLetsGoOfTheDomainsBeforeTheyAreFreed) {
    TFormsOnly services;
    TManagerServices* before = SetManagerServices(&services);
    auto* window = mirvane::Make<TRecordingForm>(Application);
    services.Forms.Add(window);
    answers.Message(mbYes, nullptr, "Information");
    Run([&](TDomainManagerDLG* d) {
        d->DomainsTree->SetSelected(Node(d, "UI"));
        d->RemoveDomainBTN->Click();
    });
    ASSERT_EQ(window->Cleared.size(), 1u);
    EXPECT_EQ(window->Cleared[0], &model);
    EXPECT_EQ(window->DomainsThen, 2) << "told while the domain still existed";
    EXPECT_EQ(model.Domains->Count(), 1);
    services.Forms.Remove(window);
    window->Free();
    SetManagerServices(before);
}

}  // namespace
