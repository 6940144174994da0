#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/Gui.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "win/Resources.h"

namespace {

class FormsTest : public ::testing::Test {
protected:
    void TearDown() override { mirvane::ResetApplication(); }
};

TEST_F(FormsTest, AlignedControlsAreLaidOutInTheClassLibraryOrder) {
    TForm* form = mirvane::Make<TForm>(Application);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 200, 100);
    auto* top = new TCustomControl(form);
    top->SetParent(form);
    top->SetHeight(10);
    top->SetAlign(alTop);
    auto* client = new TCustomControl(form);
    client->SetParent(form);
    client->SetAlign(alClient);
    auto* left = new TCustomControl(form);
    left->SetParent(form);
    left->SetWidth(30);
    left->SetAlign(alLeft);
    auto* top2 = new TCustomControl(form);
    top2->SetParent(form);
    top2->SetBounds(0, 0, 10, 5);  // above the first top control by coordinate
    top2->SetAlign(alTop);
    EXPECT_EQ(top2->BoundsRect(), TRect(0, 0, 200, 5));
    EXPECT_EQ(top->BoundsRect(), TRect(0, 5, 200, 15));
    EXPECT_EQ(left->BoundsRect(), TRect(0, 15, 30, 100));
    EXPECT_EQ(client->BoundsRect(), TRect(30, 15, 200, 100));
    form->Free();
}

TEST_F(FormsTest, ModalFormRunsItsAnswerAfterOnShow) {
    TForm* form = mirvane::Make<TForm>(Application);
    form->SetCaption("Answer me");
    bool shown = false;
    form->OnShow = [&](TObject*) { shown = true; };
    mirvane::AddModalAnswer("Answer me", [&](TCustomForm* f) {
        EXPECT_TRUE(shown);
        f->SetModalResult(mrOk);
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_FALSE(form->Visible());
    form->Free();
}

TEST_F(FormsTest, UnansweredModalDialogRaisesNamingItsCaption) {
    TForm* form = mirvane::Make<TForm>(Application);
    form->SetCaption("Nobody home");
    try {
        form->ShowModal();
        FAIL() << "no error";
    } catch (EModalNotAnswered& e) {
        EXPECT_NE(e.Message().find("Nobody home"), std::string::npos);
    }
    EXPECT_FALSE(form->Visible());
    form->Free();
}

TEST_F(FormsTest, MessageDialogIsAnsweredThroughItsButtonsAndNests) {
    mirvane::AddModalAnswer("Confirm", [](TCustomForm* f) {
        TMessageForm* m = mirvane::AsMessageForm(f);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->Message(), "Go on?");
        EXPECT_EQ(m->ButtonCaptions(), (std::vector<std::string>{"&Yes", "&No", "Cancel"}));
        // A nested dialog from inside the answer.
        mirvane::AddModalAnswer("Warning", [](TCustomForm* w) { w->SetModalResult(mrOk); });
        EXPECT_EQ(MessageDlg("Inner", mtWarning, TMsgDlgButtons{mbOK}, 0), mrOk);
        m->Button(mbNo)->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        m->Button(mbNo)->Perform(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    });
    EXPECT_EQ(MessageDlg("Go on?", mtConfirmation, mbYesNoCancel, 0), mrNo);
    EXPECT_EQ(mirvane::PendingModalAnswers(), 0);
}

}  // namespace

namespace {

TEST(ApplicationTitle, IsTheModulesNameAsTheClassLibraryMakesIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\CBUILDER3\\BIN\\BCB.EXE", "Bcb"},
        {"/usr/lib/mirvane/bin/idehost", "idehost"},
        {"/opt/X/SETUP.Tool.exe", "Setup"},
        {"views_tests", "views_tests"},
        {"/a/b", "b"},
        {"", ""},
    };
    for (auto [module, title] : cases) EXPECT_EQ(mirvane::ApplicationTitleOf(module), title) << module;
}

TEST_F(FormsTest, TheErrorBoxOfAFailureCarriesTheApplicationsTitle) {
    // Not set by anyone: the program's own name, as the class library gives it.
    const std::string title = mirvane::ApplicationTitleOf(mirvane::GetModuleFileName(nullptr));
    ASSERT_FALSE(title.empty());
    EXPECT_EQ(Application->Title(), title);
    mirvane::test::SeenDialog seen;
    mirvane::test::Answers answers;
    answers.Message(mbOK, &seen);
    Exception e("Domain names must be unique and may not be blank!");
    Application->ShowException(&e);
    EXPECT_EQ(seen.Caption, title);
    EXPECT_EQ(seen.Message, "Domain names must be unique and may not be blank!");
}

TEST_F(FormsTest, AWindowedControlFreedAloneLeavesItsParentAndTheScreen) {
    TForm* form = mirvane::Make<TForm>(Application);
    form->SetBounds(0, 0, 200, 100);
    auto* panel = new TCustomControl(form);
    panel->SetParent(form);
    auto* inner = new TCustomControl(form);
    inner->SetParent(panel);
    form->Show();
    Screen->SetActiveControl(inner);
    const int before = form->ControlCount();
    panel->Free();  // takes its child along
    EXPECT_EQ(form->ControlCount(), before - 1);
    EXPECT_EQ(Screen->ActiveControl(), nullptr);
    // The parent's lists hold nothing freed: a realign and a repaint walk them.
    form->Realign();
    form->Repaint();
    form->Free();
}

}  // namespace

// ---------------------------------------------------------------------------
// The edge of handlers and window procedures

namespace {

class EdgeTest : public FormsTest {
protected:
    void SetUp() override {
        saved = Application->OnException;
        Application->OnException = [this](TObject* Sender, Exception* E) {
            reports.push_back({Sender, E->Message()});
        };
    }
    void TearDown() override {
        Application->OnException = saved;
        FormsTest::TearDown();
    }
    struct Report {
        TObject* Sender;
        std::string Message;
    };
    std::vector<Report> reports;
    TExceptionEvent saved;
};

TEST_F(EdgeTest, AFailureEndsAtTheEdgeAndAnUnansweredDialogGoesOn) {
    struct Case {
        const char* name;
        std::function<void()> body;
        bool senderFreed;
        bool passes;            // goes on up instead of being reported
        const char* reported;   // the message reported, nullptr for none
    };
    const Case cases[] = {
        {"class library error", [] { throw EInvalidOperation("disk full"); }, false, false, "disk full"},
        {"standard error", [] { throw std::runtime_error("bad state"); }, false, false, "bad state"},
        {"anything else", [] { throw 42; }, false, false, "Unknown exception"},
        {"sender freed meanwhile", [] { throw Exception("late"); }, true, false, "late"},
        {"unanswered dialog", [] { throw EModalNotAnswered("Nobody home"); }, false, true, nullptr},
        {"no failure", [] {}, false, false, nullptr},
    };
    TObject sender;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        auto alive = std::make_shared<bool>(true);
        std::weak_ptr<bool> watch = alive;
        if (c.senderFreed) alive.reset();
        bool passed = false;
        try {
            mirvane::CallAtEdge(&sender, watch, c.body);
        } catch (EModalNotAnswered&) {
            passed = true;
        }
        EXPECT_EQ(passed, c.passes);
        if (c.reported == nullptr) {
            EXPECT_TRUE(reports.empty());
            continue;
        }
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].Message, c.reported);
        EXPECT_EQ(reports[0].Sender, c.senderFreed ? nullptr : &sender);
    }
}

TEST_F(EdgeTest, AControlsWindowProcedureReportsWithTheControlAsSender) {
    TForm* form = mirvane::Make<TForm>(Application);
    auto* control = new TCustomControl(form);
    control->SetParent(form);
    const UINT fail = WM_USER + 1, unanswered = WM_USER + 2;
    const TWndMethod old = control->WindowProc;
    control->WindowProc = [old](TMessage& m) {
        if (m.Msg == fail) throw Exception("handler failed");
        if (m.Msg == unanswered) throw EModalNotAnswered("Nobody home");
        old(m);
    };
    SendMessageA(control->Handle(), fail, 0, 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Sender, control);
    EXPECT_EQ(reports[0].Message, "handler failed");
    EXPECT_THROW(SendMessageA(control->Handle(), unanswered, 0, 0), EModalNotAnswered);
    EXPECT_EQ(reports.size(), 1u);
    control->WindowProc = old;
    form->Free();
}

}  // namespace
