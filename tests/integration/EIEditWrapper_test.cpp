#include "integration/EIEditWrapper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/Gui.h"
#include "tests/integration/EditWindowFixture.h"

using eifixture::TEditControl;

namespace casetest {
// Owners whose class names differ from "TEditControl" in case only, or not
// at all in case but in the name.
class TEDITCONTROL : public TWinControl {
public:
    using TWinControl::TWinControl;
};
class tEditcontrol : public TWinControl {
public:
    using TWinControl::TWinControl;
};
class TEditControl2 : public TWinControl {
public:
    using TWinControl::TWinControl;
};
class TEditor : public TWinControl {
public:
    using TWinControl::TWinControl;
};
}  // namespace casetest

namespace {

class EIEditWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = mirvane::Make<TForm>(Application);
        form->SetBounds(10, 10, 300, 200);
        editor = new TEditControl(form);
        editor->SetParent(form);
        editor->SetAlign(alClient);
        form->Show();
        Application->ProcessMessages();
        editor->SetFocus();
    }
    void TearDown() override { mirvane::ResetApplication(); }

    LRESULT Echo(WPARAM value) { return SendMessageA(editor->Handle(), TEditControl::WM_ECHO, value, 0); }
    WNDPROC Proc() const { return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(editor->Handle(), GWLP_WNDPROC)); }

    TForm* form = nullptr;
    TEditControl* editor = nullptr;
};

template <typename T>
std::string TryOwner() {
    TForm* f = mirvane::Make<TForm>(Application);
    auto* owner = new T(f);
    owner->SetParent(f);
    try {
        TEIEditWrapper w(owner, nullptr, nullptr);
        return w.Hooked() ? "hooked" : "unhooked";
    } catch (Exception& e) {
        return owner->ComponentCount() == 0 ? e.Message() : "created anyway";
    }
}

TEST_F(EIEditWrapperTest, OnlyAnEditorControlInAnyCaseCanOwnIt) {
    EXPECT_EQ(TryOwner<casetest::TEDITCONTROL>(), "hooked");
    EXPECT_EQ(TryOwner<casetest::tEditcontrol>(), "hooked");
    EXPECT_EQ(TryOwner<TEditControl>(), "hooked");
    EXPECT_EQ(TryOwner<casetest::TEditControl2>(), "Invalid create class for TEIEditWrapper");
    EXPECT_EQ(TryOwner<casetest::TEditor>(), "Invalid create class for TEIEditWrapper");
    EXPECT_THROW(TEIEditWrapper(nullptr, nullptr, nullptr), Exception);
}

TEST_F(EIEditWrapperTest, WithoutEventsEveryMessageReachesTheEditorUnchanged) {
    WNDPROC before = Proc();
    auto* w = new TEIEditWrapper(editor, nullptr, nullptr);
    EXPECT_EQ(w->Owner(), editor);
    EXPECT_EQ(w->EditControl, editor);
    EXPECT_EQ(w->OldWndProc, before);
    EXPECT_EQ(w->NewWndProc, Proc());
    EXPECT_NE(Proc(), before);
    EXPECT_EQ(Echo(21), 42);
    mirvane::test::Type("ab");
    EXPECT_EQ(editor->Typed, "ab");
    delete w;
    EXPECT_EQ(Proc(), before);
    EXPECT_EQ(Echo(5), 10);
}

TEST_F(EIEditWrapperTest, ABeforeHandlerSwallowsAMessageAndTheAfterHandlersStillRun) {
    std::vector<std::string> log;
    auto before = [&](TObject* Sender, const TMessage& Copy, TMessage& M) {
        EXPECT_EQ(M.Result, 0);
        log.push_back("before " + std::to_string(Copy.Msg) + (Sender->ClassName() == "TEIEditWrapper" ? "" : "?"));
        if (M.Msg == WM_CHAR && M.WParam == 'x') M.Result = 1;
        if (M.Msg == TEditControl::WM_ECHO) M.WParam = 100;  // the editor gets what the handler leaves
    };
    auto after = [&](TObject*, const TMessage& Copy, TMessage& M) {
        if (Copy.Msg == WM_CHAR) log.push_back(std::string("after ") + static_cast<char>(Copy.WParam) + " " +
                                               std::to_string(M.Result));
        if (Copy.Msg == TEditControl::WM_ECHO)
            log.push_back("after echo " + std::to_string(Copy.WParam) + " " + std::to_string(M.Result));
    };
    new TEIEditWrapper(editor, before, after);
    mirvane::test::Type("axb");
    EXPECT_EQ(editor->Typed, "ab");
    std::vector<std::string> chars;
    for (const std::string& s : log)
        if (s.rfind("after ", 0) == 0) chars.push_back(s);
    EXPECT_EQ(chars, (std::vector<std::string>{"after a 0", "after x 1", "after b 0"}));
    for (const std::string& s : log) EXPECT_EQ(s.find('?'), std::string::npos) << s;

    log.clear();
    EXPECT_EQ(Echo(3), 200);
    EXPECT_EQ(log.back(), "after echo 3 200");
    // A swallowed message answers 1 to whoever sent it.
    EXPECT_EQ(SendMessageA(editor->Handle(), WM_CHAR, 'x', 0), 1);
    editor->Free();  // the handlers' log goes with this test
}

TEST_F(EIEditWrapperTest, TwoHooksOnOneControlKeepTheirOwnProceduresAndEitherCanGoFirst) {
    WNDPROC original = Proc();
    for (bool lowerFirst : {false, true}) {
        SCOPED_TRACE(lowerFirst);
        std::string order;
        auto* lower = new TEIEditWrapper(editor, [&](TObject*, const TMessage&, TMessage&) { order += "L"; }, nullptr);
        auto* upper = new TEIEditWrapper(editor, [&](TObject*, const TMessage&, TMessage&) { order += "U"; }, nullptr);
        EXPECT_NE(lower->NewWndProc, upper->NewWndProc);
        EXPECT_EQ(upper->OldWndProc, lower->NewWndProc);
        EXPECT_EQ(Echo(1), 2);
        EXPECT_EQ(order, "UL");
        order.clear();
        delete (lowerFirst ? lower : upper);
        EXPECT_EQ(Echo(2), 4);
        EXPECT_EQ(order, lowerFirst ? "U" : "L");
        delete (lowerFirst ? upper : lower);
        order.clear();
        EXPECT_EQ(Echo(4), 8);
        EXPECT_EQ(order, "");
        // Taken off in the order they went on: the control's own procedure
        // is back.
        if (!lowerFirst) {
            EXPECT_EQ(Proc(), original);
        }
    }
}

TEST_F(EIEditWrapperTest, ItGoesWithTheControlAndNeverTouchesADestroyedWindow) {
    int calls = 0;
    new TEIEditWrapper(editor, [&](TObject*, const TMessage&, TMessage&) { ++calls; }, nullptr);
    HWND h = editor->Handle();
    editor->DestroyHandle();
    EXPECT_FALSE(IsWindow(h));
    int seen = calls;
    editor->Free();  // frees the wrapper, whose window is gone
    EXPECT_EQ(calls, seen);
    EXPECT_EQ(form->ComponentCount(), 0);
}

TEST_F(EIEditWrapperTest, AHandlerMayFreeTheControlWhileItsMessageRuns) {
    bool afterRan = false;
    new TEIEditWrapper(
        editor,
        [&](TObject*, const TMessage&, TMessage& M) {
            if (M.Msg == TEditControl::WM_ECHO) editor->Free();
        },
        // The window's own end passes through the hook as well.
        [&](TObject*, const TMessage& Copy, TMessage&) { afterRan |= Copy.Msg == TEditControl::WM_ECHO; });
    HWND h = editor->Handle();
    afterRan = false;
    SendMessageA(h, TEditControl::WM_ECHO, 1, 0);
    EXPECT_FALSE(afterRan);
    EXPECT_EQ(form->ComponentCount(), 0);
}

TEST_F(EIEditWrapperTest, AFailingHandlerIsReportedAndTheEditorStillGetsItsMessage) {
    std::vector<std::string> reported;
    Application->OnException = [&](TObject*, Exception* E) { reported.push_back(E->Message()); };
    new TEIEditWrapper(
        editor, [](TObject*, const TMessage&, TMessage& M) {
            if (M.Msg == TEditControl::WM_ECHO) throw Exception("broken");
        },
        nullptr);
    EXPECT_EQ(Echo(8), 16);
    EXPECT_EQ(reported, std::vector<std::string>{"broken"});
    Application->OnException = nullptr;
}

TEST_F(EIEditWrapperTest, AHandlerMayClearItsOwnEvent) {
    TEIEditWrapper* w = nullptr;
    int calls = 0;
    w = new TEIEditWrapper(
        editor,
        [&](TObject*, const TMessage&, TMessage&) {
            ++calls;
            w->OnBeforeMessage = nullptr;
        },
        nullptr);
    EXPECT_EQ(Echo(1), 2);
    EXPECT_EQ(Echo(1), 2);
    EXPECT_EQ(calls, 1);
}

}  // namespace

namespace {

TEST_F(EIEditWrapperTest, WhenNoWindowProcedureCanBeMadeTheControlStaysUnhooked) {
    // Every wrapper takes a procedure of its own from a fixed pool; the
    // one that finds none left stays unhooked and lets everything through.
    std::vector<TEIEditWrapper*> hooked;
    TEIEditWrapper* last = nullptr;
    int calls = 0;
    for (int i = 0; i < 1000 && last == nullptr; ++i) {
        auto* w = new TEIEditWrapper(editor, nullptr, nullptr);
        if (w->Hooked()) {
            hooked.push_back(w);
        } else {
            last = w;
        }
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->OldWndProc, nullptr);
    EXPECT_EQ(last->NewWndProc, nullptr);
    EXPECT_EQ(Proc(), hooked.back()->NewWndProc);
    last->OnBeforeMessage = [&](TObject*, const TMessage&, TMessage&) { ++calls; };
    EXPECT_EQ(Echo(6), 12);
    EXPECT_EQ(calls, 0);
    delete last;
    // Taken off from the top, the control's own procedure comes back.
    WNDPROC original = hooked.front()->OldWndProc;
    for (auto it = hooked.rbegin(); it != hooked.rend(); ++it) delete *it;
    EXPECT_EQ(Proc(), original);
    EXPECT_EQ(Echo(7), 14);
    // The pool is free again.
    TEIEditWrapper again(editor, nullptr, nullptr);
    EXPECT_TRUE(again.Hooked());
}

}  // namespace
