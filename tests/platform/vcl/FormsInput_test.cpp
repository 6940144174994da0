/*
 * Sends simulated mouse and keyboard input through real forms and checks which control gets it and
 * in what order. Later tests cover modal loops, the order of destruction and pictures of forms.
 * For a modal dialog the test queues a callback under its caption, and ShowModal runs it inside
 * its loop, so the queueing has to come first. Several tests hook a control's message procedure to
 * log what passes; hooks that refer to local variables are taken out again before the test ends,
 * because the forms live on until TearDown.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/Gui.h"
#include "support/TempDir.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "win/Clock.h"

namespace {

namespace gui = mirvane::test;

// A control that claims every key (as a memo claims Enter) and notes them.
class KeyEater : public TCustomControl {
public:
    explicit KeyEater(TComponent* AOwner) : TCustomControl(AOwner) {
        // The control must be able to take the focus, since keys are sent to the focused one.
        SetTabStop(true);
        OnKeyDown = [this](TObject*, WORD& Key, TShiftState Shift) {
            keys.push_back(Key);
            shifts.push_back(Shift);
        };
    }
    std::vector<WORD> keys;
    std::vector<TShiftState> shifts;

protected:
    // Answers the question which keys the control wants before the base class can. That answer
    // keeps the form from treating Enter and Esc as dialog keys, so they arrive in OnKeyDown.
    void WndProc(TMessage& Message) override {
        if (Message.Msg == WM_GETDLGCODE) {
            Message.Result = DLGC_WANTALLKEYS | DLGC_WANTCHARS;
            return;
        }
        TCustomControl::WndProc(Message);
    }
};

class FormsInputTest : public ::testing::Test {
protected:
    void TearDown() override { mirvane::ResetApplication(); }

    // A dialog: an edit, OK (default) and Cancel (cancel), each counting
    // its clicks.
    TForm* MakeDialog(const std::string& caption, int left = 100) {
        TForm* form = mirvane::Make<TForm>(Application);
        form->SetCaption(caption);
        form->SetBounds(left, 100, 300, 160);
        edit = new TEdit(form);
        edit->SetParent(form);
        edit->SetBounds(10, 10, 200, 21);
        other = new KeyEater(form);
        other->SetParent(form);
        other->SetBounds(10, 40, 100, 30);
        ok = new TButton(form);
        ok->SetParent(form);
        ok->SetCaption("OK");
        ok->SetBounds(10, 90, 75, 25);
        ok->SetDefault(true);
        // The click ends a modal loop by way of this result; on a form opened with Show it just
        // counts.
        ok->SetModalResult(mrOk);
        ok->OnClick = [this](TObject*) { ++okClicks; };
        cancel = new TButton(form);
        cancel->SetParent(form);
        cancel->SetCaption("Cancel");
        cancel->SetBounds(100, 90, 75, 25);
        cancel->SetCancel(true);
        cancel->SetModalResult(mrCancel);
        cancel->OnClick = [this](TObject*) { ++cancelClicks; };
        return form;
    }

    // These point into the dialog made last. A second MakeDialog call overwrites them, so a test
    // with two dialogs copies the ones it needs in between. The two counters add up over both
    // dialogs.
    TEdit* edit = nullptr;
    KeyEater* other = nullptr;
    TButton* ok = nullptr;
    TButton* cancel = nullptr;
    int okClicks = 0;
    int cancelClicks = 0;
};

// ---------------------------------------------------------------------------
// Default and cancel buttons

TEST_F(FormsInputTest, EnterAndEscFromAnEditReachTheDefaultAndCancelButtons) {
    TForm* form = MakeDialog("Name it");
    gui::Answers answers;
    // The callback runs while ShowModal is waiting. Enter at its end closes the dialog, which lets
    // ShowModal return.
    answers.Form("Name it", [&](TCustomForm*) {
        gui::Click(edit);
        gui::Type("Unit1");
        gui::Key(VK_RETURN);
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(edit->Text(), "Unit1");
    EXPECT_EQ(okClicks, 1);
    // One queued answer serves one showing of the dialog, so the second ShowModal needs its own.
    answers.Form("Name it", [&](TCustomForm*) {
        gui::Click(edit);
        gui::Key(VK_ESCAPE);
    });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(cancelClicks, 1);
    // Still the click from the first run: Esc has not touched the default button.
    EXPECT_EQ(okClicks, 1);
}

TEST_F(FormsInputTest, AFocusedControlThatClaimsTheKeyKeepsIt) {
    TForm* form = MakeDialog("Keys");
    form->Show();
    form->FocusControl(other);
    gui::Pump();
    ASSERT_EQ(form->ActiveControl(), other);
    gui::Key(VK_RETURN);
    gui::Key(VK_ESCAPE);
    // Both keys went to the control, in order, and neither button was pressed.
    EXPECT_EQ(other->keys, (std::vector<WORD>{VK_RETURN, VK_ESCAPE}));
    EXPECT_EQ(okClicks, 0);
    EXPECT_EQ(cancelClicks, 0);
    // With Shift held, Enter is no dialog key for the default button.
    gui::Click(edit);
    gui::Key(VK_RETURN, {ssShift});
    EXPECT_EQ(okClicks, 0);
}

TEST_F(FormsInputTest, TheFocusedButtonTakesEnterAndTheDefaultSwitchesAtRunTime) {
    TForm* form = MakeDialog("Switch");
    form->Show();
    // OK is still the default button, but a button with the focus takes Enter for itself.
    form->FocusControl(cancel);
    gui::Pump();
    gui::Key(VK_RETURN);
    EXPECT_EQ(cancelClicks, 1);
    EXPECT_EQ(okClicks, 0);

    ok->SetDefault(false);
    cancel->SetDefault(true);
    // Moves the focus from the button to the edit, so that Enter goes to whichever button is the
    // default now.
    gui::Click(edit);
    gui::Key(VK_RETURN);
    EXPECT_EQ(cancelClicks, 2);
    cancel->SetDefault(false);
    gui::Key(VK_RETURN);  // no default button now
    EXPECT_EQ(cancelClicks, 2);
    EXPECT_EQ(okClicks, 0);
}

TEST_F(FormsInputTest, AltKeysComeAsSystemKeysWithTheAltState) {
    TForm* form = MakeDialog("Alt");
    form->Show();
    form->FocusControl(other);
    gui::Pump();
    std::vector<UINT> kinds;
    // The old procedure is kept and called from the hook, so the control still works as usual. It
    // is put back before kinds goes out of scope.
    TWndMethod old = other->WindowProc;
    other->WindowProc = [&](TMessage& m) {
        if (m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN) kinds.push_back(m.Msg);
        old(m);
    };
    // The helper presses the modifier keys as keys of their own, so this one call sends two
    // key-down messages.
    gui::Key('X', {ssAlt});
    gui::Key('X', {ssCtrl, ssShift});
    other->WindowProc = old;
    // Alt itself, then X; then Ctrl, Shift and X.
    EXPECT_EQ(kinds, (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_KEYDOWN, WM_KEYDOWN, WM_KEYDOWN}));
    // Index 0 is Alt and 1 its X; 2 and 3 are Ctrl and Shift, and 4 is the second X. The checks
    // below look at the two letters.
    ASSERT_EQ(other->keys.size(), 5u);
    EXPECT_EQ(other->keys[1], 'X');
    EXPECT_TRUE(other->shifts[1] == TShiftState{ssAlt});
    EXPECT_EQ(other->keys[4], 'X');
    EXPECT_TRUE(other->shifts[4] == (TShiftState{ssCtrl, ssShift}));
}

TEST_F(FormsInputTest, AltLetterReachesTheControlWhoseCaptionMarksIt) {
    TForm* form = MakeDialog("Accelerators");
    auto* apply = new TButton(form);
    apply->SetParent(form);
    apply->SetCaption("&Apply");
    apply->SetBounds(190, 90, 75, 25);
    int applyClicks = 0;
    apply->OnClick = [&](TObject*) { ++applyClicks; };
    auto* panel = new TPanel(form);  // accelerators reach nested controls too
    panel->SetParent(form);
    panel->SetBounds(220, 10, 70, 60);
    auto* bold = new TCheckBox(form);
    bold->SetParent(panel);
    bold->SetCaption("&Bold");
    bold->SetBounds(5, 5, 60, 17);
    int boldClicks = 0;
    bold->OnClick = [&](TObject*) { ++boldClicks; };
    form->Show();
    gui::Click(edit);
    ASSERT_TRUE(edit->Focused());

    // A plain letter is the edit's, an Alt+letter the accelerator's.
    gui::Type("a");
    EXPECT_EQ(applyClicks, 0);
    // The edit keeps the focus and gets no second letter: the accelerator uses up the key.
    gui::Key('A', {ssAlt});
    EXPECT_EQ(applyClicks, 1);
    EXPECT_EQ(edit->Text(), "a");

    gui::Key('B', {ssAlt});
    EXPECT_TRUE(bold->Checked());
    EXPECT_EQ(boldClicks, 1);
    // An accelerator on a check box moves the focus there as well as toggling it.
    EXPECT_TRUE(bold->Focused());
    gui::Key('B', {ssAlt});
    EXPECT_FALSE(bold->Checked());

    // A letter no caption marks does nothing.
    gui::Key('Q', {ssAlt});
    EXPECT_EQ(applyClicks, 1);
    EXPECT_EQ(boldClicks, 2);
    // None of the keys used so far may have reached OK or Cancel, whose captions mark no letter.
    EXPECT_EQ(okClicks + cancelClicks, 0);

    // A disabled control gives its accelerator up.
    apply->SetEnabled(false);
    gui::Key('A', {ssAlt});
    EXPECT_EQ(applyClicks, 1);
}

TEST_F(FormsInputTest, ThePointerMovingBetweenControlsTellsTheOneLeftAndTheOneEntered) {
    TForm* form = MakeDialog("Hover");
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(200, 10, 90, 70);
    auto* label = new TLabel(form);  // a graphic control inside the panel
    label->SetParent(panel);
    label->SetCaption("Label");
    label->SetBounds(10, 10, 40, 20);
    std::vector<std::string> log;
    std::vector<TWndMethod> olds;
    for (TControl* c : std::vector<TControl*>{form, panel, label, ok, cancel}) {
        // Copied into the hook by value, since each control has its own earlier procedure. The
        // copies in olds follow the order of the loop: form, panel, label, OK, Cancel.
        TWndMethod old = c->WindowProc;
        olds.push_back(old);
        std::string name = c == form ? "form" : c == panel ? "panel" : c == label ? "label" : c == ok ? "ok" : "cancel";
        c->WindowProc = [&log, old, name](TMessage& m) {
            if (m.Msg == CM_MOUSEENTER) log.push_back("enter " + name);
            if (m.Msg == CM_MOUSELEAVE) log.push_back("leave " + name);
            old(m);
        };
    }
    form->Show();
    gui::MoveMouse(form, 250, 100);
    gui::MoveMouse(form, 251, 101);  // within the same control: nothing
    gui::MoveMouse(panel, 60, 50);
    // The label has no window of its own, so the panel's window gets the mouse message and the
    // library works out that the pointer is over the label. Going onto it counts as leaving the
    // panel.
    gui::MoveMouse(label, 5, 5);
    gui::MoveMouse(panel, 60, 50);
    gui::MoveMouse(ok, 5, 5);
    gui::MoveMouse(cancel, 5, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"enter form", "leave form", "enter panel", "leave panel", "enter label",
                                             "leave label", "enter panel", "leave panel", "enter ok", "leave ok",
                                             "enter cancel"}));
    EXPECT_EQ(mirvane::MouseControl(), cancel);

    // While a control holds the mouse captured only it hears of the pointer.
    log.clear();
    // The press captures the mouse for Cancel. On the way over OK and the panel just Cancel hears
    // that the pointer left and later came back.
    gui::Press(cancel, 5, 5);
    gui::MoveMouse(ok, 5, 5);
    gui::MoveMouse(panel, 60, 50);
    gui::MoveMouse(cancel, 6, 6);
    gui::Release(cancel, 6, 6);
    EXPECT_EQ(log, (std::vector<std::string>{"leave cancel", "enter cancel"}));
    // The button was let go over the control it was pressed on, so the detour still ends in a
    // click.
    EXPECT_EQ(cancelClicks, 1);

    // A control freed under the pointer is not told of the next move.
    log.clear();
    gui::MoveMouse(label, 5, 5);
    // Freeing the label also clears the remembered mouse control. Otherwise the next move would
    // send a leave message to a destroyed object; the log therefore has no leave for the label.
    delete label;
    EXPECT_EQ(mirvane::MouseControl(), nullptr);
    gui::MoveMouse(ok, 5, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"leave cancel", "enter label", "enter ok"}));

    // The hooks write to log, which ends with this test, so they have to go now. The label is
    // already deleted and its entry, olds[2], is skipped.
    std::vector<TControl*> rest{form, panel};
    for (size_t i = 0; i < rest.size(); ++i) rest[i]->WindowProc = olds[i];
    ok->WindowProc = olds[3];
    cancel->WindowProc = olds[4];
}

// The hint window of the application, when one exists and shows.
HWND VisibleHintWindow() {
    HWND found = nullptr;
    EnumWindows([&](HWND h) {
        char name[64] = {};
        GetClassNameA(h, name, sizeof name);
        if (std::string(name) == "THintWindow" && IsWindowVisible(h)) found = h;
        // Returning TRUE keeps the search going through every top-level window, so if two matched,
        // the last would be the result.
        return TRUE;
    });
    return found;
}

TEST_F(FormsInputTest, AHintShowsAfterThePauseNearThePointerAndGoesOnLeaveOrClick) {
    mirvane::ManualClock clock(1000);
    mirvane::SetClock(&clock);
    // Declared after the clock and so destroyed before it, which sets the global clock back while
    // the manual one still exists.
    struct Restore {
        ~Restore() { mirvane::SetClock(nullptr); }
    } restore;
    TForm* form = MakeDialog("Hints");
    ok->SetHint("Accept|Accepts the changes and closes");
    ok->SetShowHint(true);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(200, 10, 90, 70);
    panel->SetHint("Panel");
    panel->SetShowHint(true);
    auto* inner = new TLabel(form);  // shows its parent's setting
    inner->SetParent(panel);
    inner->SetBounds(10, 10, 40, 20);
    inner->SetHint("Inner");
    form->Show();
    // Time stands still unless the test moves it, and the pump then handles the timers that have
    // become due.
    auto wait = [&](int ms) {
        clock.Advance(ms);
        gui::Pump();
    };

    gui::MoveMouse(ok, 5, 5);
    // The pause before a hint is 500: after 499 there is none, and one more step brings it up.
    wait(499);
    EXPECT_EQ(VisibleHintWindow(), nullptr);
    wait(1);
    HWND hint = VisibleHintWindow();
    ASSERT_NE(hint, nullptr);
    // Of the two parts of a hint, the one before the bar is shown in the window. The longer part
    // is meant for other places, such as a status bar.
    EXPECT_EQ(mirvane::GetWindowText(hint), "Accept");  // the short part
    RECT r{};
    GetWindowRect(hint, &r);
    POINT at = gui::ScreenPoint(ok, 5, 5);
    // The hint starts at the pointer's column and lies below it, at most 32 pixels down, so the
    // pointer does not cover its text.
    EXPECT_EQ(r.left, at.x);
    EXPECT_GT(r.top, at.y);
    EXPECT_LE(r.top, at.y + 32);
    // Reads a pixel near the lower left corner, inside the border and clear of the text, where the
    // background colour shows.
    EXPECT_EQ(gui::WindowPixel(hint, 3, r.bottom - r.top - 2), ColorToRGB(clInfoBk));
    // The pointer over the hint still finds the control below it.
    EXPECT_EQ(WindowFromPoint(POINT{r.left + 2, r.top + 2}), ok->Handle());

    // Moving within the control keeps it; onto the form, which has none,
    // puts it away.
    gui::MoveMouse(ok, 8, 6);
    EXPECT_NE(VisibleHintWindow(), nullptr);
    // Leaving the button hides the hint at once, without any time passing on the clock.
    gui::MoveMouse(form, 150, 60);
    EXPECT_EQ(VisibleHintWindow(), nullptr);
    wait(1000);
    EXPECT_EQ(VisibleHintWindow(), nullptr);

    // ParentShowHint: the label inside the panel shows its own hint.
    gui::MoveMouse(inner, 5, 5);
    wait(500);
    ASSERT_NE(VisibleHintWindow(), nullptr);
    EXPECT_EQ(mirvane::GetWindowText(VisibleHintWindow()), "Inner");
    // A click puts it away and it does not come back by itself.
    gui::Click(inner, 5, 5);
    EXPECT_EQ(VisibleHintWindow(), nullptr);
    wait(1000);
    EXPECT_EQ(VisibleHintWindow(), nullptr);

    // A shown hint goes after the hide pause.
    gui::MoveMouse(ok, 5, 5);
    wait(500);
    ASSERT_NE(VisibleHintWindow(), nullptr);
    // The hide pause is over after this wait, although the pointer has not moved from the button.
    wait(2500);
    EXPECT_EQ(VisibleHintWindow(), nullptr);

    // Hints off for the application: none at all.
    Application->SetShowHint(false);
    // The pointer was still on OK. Going to the form and back makes it enter the button again,
    // which would normally start the pause anew.
    gui::MoveMouse(form, 150, 60);
    gui::MoveMouse(ok, 5, 5);
    wait(1000);
    EXPECT_EQ(VisibleHintWindow(), nullptr);
}

TEST_F(FormsInputTest, TypingGivesTheCharactersOfTheKeysAndThoseNoKeyGives) {
    TForm* form = MakeDialog("Type");
    form->Show();
    gui::Click(edit);
    // The character written as \xE9 may have no key on the keyboard layout, and the helper has to
    // deliver it all the same. The capitals, brackets and quotes need Shift.
    gui::Type("Caf\xE9 (x_1) \"A&B\"");
    EXPECT_EQ(edit->Text(), "Caf\xE9 (x_1) \"A&B\"");
    // Backspace removes the closing quote at the end. Home then puts the caret at the front, so
    // the next character lands before the C.
    gui::Key(VK_BACK);
    gui::Key(VK_HOME);
    gui::Type("#");
    EXPECT_EQ(edit->Text(), "#Caf\xE9 (x_1) \"A&B");
}

// ---------------------------------------------------------------------------
// Subclassing a control

WNDPROC gButtonOld = nullptr;
// Returning 0 for press and release keeps them from the button, while the rest goes on to the old
// procedure. That one is in a global because a plain window procedure cannot capture anything, so
// it must be set before messages arrive.
LRESULT SwallowPresses(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP) return 0;
    return CallWindowProcA(gButtonOld, h, m, w, l);
}

TEST_F(FormsInputTest, AHookOnAControlsHandleSwallowsRealClicks) {
    TForm* form = MakeDialog("Hooked");
    form->Show();
    gButtonOld = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(ok->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SwallowPresses)));
    ASSERT_NE(gButtonOld, nullptr);
    gui::Click(ok);
    EXPECT_EQ(okClicks, 0);
    gui::Key(VK_RETURN);  // Enter reaches the button as a dialog key, not through its window
    EXPECT_EQ(okClicks, 1);
    // Puts the original procedure back, and real clicks count again: one from Enter and one from
    // the click below make two.
    SetWindowLongPtrA(ok->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gButtonOld));
    gui::Click(ok);
    EXPECT_EQ(okClicks, 2);
}

// ---------------------------------------------------------------------------
// Capture

class MouseLog : public TCustomControl {
public:
    explicit MouseLog(TComponent* AOwner) : TCustomControl(AOwner) {
        // Moves without the left button are left out, so the way to the starting point of a drag
        // does not get into the list.
        OnMouseMove = [this](TObject*, TShiftState s, int x, int y) {
            if (s.Contains(ssLeft)) moves.push_back(TPoint(x, y));
        };
        OnMouseUp = [this](TObject*, TMouseButton, TShiftState s, int x, int y) {
            up = TPoint(x, y);
            upShift = s;
        };
        OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int, int) {
            downShift = s;
            downButton = b;
        };
    }
    std::vector<TPoint> moves;
    // A point that no test releases at, so a missing release shows up as a wrong value.
    TPoint up{9999, 9999};
    TShiftState upShift, downShift;
    // Starts with a button that the tests do not press, for the same reason.
    TMouseButton downButton = mbMiddle;
    int captureChanged = 0;

protected:
    // Counts how often the capture is taken from this control. The base class still gets the
    // message, since it keeps its own record of the capture.
    void WndProc(TMessage& Message) override {
        if (Message.Msg == WM_CAPTURECHANGED) ++captureChanged;
        TCustomControl::WndProc(Message);
    }
};

TEST_F(FormsInputTest, ADragOutOfAControlKeepsTheMouseWithNegativeCoordinates) {
    TForm* form = mirvane::Make<TForm>(Application);
    form->SetBounds(200, 200, 300, 200);
    auto* pad = new MouseLog(form);
    pad->SetParent(form);
    pad->SetBounds(20, 20, 100, 100);
    form->Show();
    gui::Pump();

    // Two steps from (50, 50) to (-150, -30) go by way of the halfway point (-50, 10). Coordinates
    // travel as 16-bit values, so reading them without a sign would turn these into large positive
    // numbers.
    gui::Drag(pad, TPoint(50, 50), TPoint(-150, -30), 2, mirvane::MouseButton::Left, {ssShift});
    // Past the form's left edge and above it: still the pad's, signed.
    ASSERT_EQ(pad->moves.size(), 2u);
    EXPECT_EQ(pad->moves[0], TPoint(-50, 10));
    EXPECT_EQ(pad->moves[1], TPoint(-150, -30));
    EXPECT_EQ(pad->up, TPoint(-150, -30));
    EXPECT_TRUE(pad->downShift.Contains(ssShift));
    EXPECT_TRUE(pad->upShift.Contains(ssShift));
    EXPECT_EQ(GetCapture(), nullptr);
    // The release ends the capture once; a second message would mean it had been taken and lost
    // again in between.
    EXPECT_EQ(pad->captureChanged, 1);
}

TEST_F(FormsInputTest, RightAndDoubleClicksCarryTheirButtonAndShiftState) {
    TForm* form = mirvane::Make<TForm>(Application);
    form->SetBounds(200, 200, 300, 200);
    auto* pad = new MouseLog(form);
    pad->SetParent(form);
    pad->SetBounds(20, 20, 100, 100);
    int doubles = 0;
    pad->OnDblClick = [&](TObject*) { ++doubles; };
    form->Show();
    gui::RightClick(pad, 5, 5, {ssCtrl});
    EXPECT_EQ(pad->downButton, mbRight);
    EXPECT_TRUE(pad->downShift.Contains(ssCtrl));
    // At the time of the press the shift state already includes the button that is going down.
    EXPECT_TRUE(pad->downShift.Contains(ssRight));
    EXPECT_FALSE(GetKeyState(VK_CONTROL) < 0);  // let go afterwards
    gui::DoubleClick(pad, 5, 5);
    EXPECT_EQ(doubles, 1);
    // The double-click before must not pair up with the first of these, nor the two with each
    // other, so the count stays at 1.
    gui::Click(pad, 5, 5);
    gui::Click(pad, 5, 5);  // two fresh clicks are no double-click
    EXPECT_EQ(doubles, 1);
}

// ---------------------------------------------------------------------------
// Modal loops

TEST_F(FormsInputTest, NestedModalDialogsDisableWhatIsBehindThemAndComeBackInOrder) {
    TForm* back = mirvane::Make<TForm>(Application);
    back->SetBounds(0, 0, 200, 100);
    back->Show();
    TForm* outer = MakeDialog("Outer", 50);
    // Saved now, because making the inner dialog points ok and edit at that one's controls.
    TButton* outerOk = ok;
    TEdit* outerEdit = edit;
    TForm* inner = MakeDialog("Inner", 150);
    TEdit* innerEdit = edit;
    std::string innerResult;
    auto* ask = new TButton(outer);
    ask->SetParent(outer);
    ask->SetBounds(200, 90, 75, 25);
    // Opens a second modal loop inside the click handler of the first. The handler waits until the
    // inner dialog closes and then copies its text.
    ask->OnClick = [&](TObject*) {
        if (inner->ShowModal() == mrOk) outerEdit->SetText(innerEdit->Text());
    };

    gui::Answers answers;
    answers.Form("Outer", [&](TCustomForm* f) {
        EXPECT_FALSE(IsWindowEnabled(back->Handle()));
        // Does not return until the inner dialog has been answered, so the lines below already see
        // the text it handed over and the outer form enabled again.
        gui::Click(ask);
        EXPECT_TRUE(IsWindowEnabled(f->Handle()));
        EXPECT_EQ(outerEdit->Text(), "nested");
        gui::Click(outerOk);
    });
    answers.Form("Inner", [&](TCustomForm* f) {
        // The inner loop must switch off the outer form and leave the form at the back disabled,
        // or a click could reach a form behind the dialog.
        EXPECT_FALSE(IsWindowEnabled(outer->Handle()));
        EXPECT_FALSE(IsWindowEnabled(back->Handle()));
        EXPECT_EQ(Screen->ActiveCustomForm(), f);
        gui::Click(innerEdit);
        gui::Type("nested");
        gui::Key(VK_RETURN);
    });
    EXPECT_EQ(outer->ShowModal(), mrOk);
    // The log lists dialogs as they open, not as they close, so Outer comes first although Inner
    // ended earlier.
    EXPECT_EQ(mirvane::ModalLog(), (std::vector<std::string>{"Outer", "Inner"}));
    EXPECT_TRUE(IsWindowEnabled(back->Handle()));
    EXPECT_FALSE(inner->Visible());
    EXPECT_FALSE(outer->Visible());
}

TEST_F(FormsInputTest, AnUnansweredNestedDialogFailsLoudlyThroughTheHandlers) {
    TForm* back = mirvane::Make<TForm>(Application);
    back->SetBounds(0, 0, 200, 100);
    back->Show();
    TForm* outer = MakeDialog("Outer");
    auto* ask = new TButton(outer);
    ask->SetParent(outer);
    ask->SetBounds(200, 90, 75, 25);
    // No answer is queued for this question, so MessageDlg throws from within the click.
    ask->OnClick = [&](TObject*) { MessageDlg("Really?", mtConfirmation, mbYesNoCancel, 0); };
    bool reachedAfterClick = false;
    gui::AnswerForm("Outer", [&](TCustomForm*) {
        gui::Click(ask);
        // Reached only if the click returns normally. The exception must pass through the click
        // and out of ShowModal, not end up in an error box.
        reachedAfterClick = true;
    });
    try {
        outer->ShowModal();
        FAIL() << "no error";
    } catch (EModalNotAnswered& e) {
        // The message names the dialog that lacked an answer, the question with its caption
        // Confirm, and not the outer one that was answered.
        EXPECT_NE(e.Message().find("\"Confirm\""), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(reachedAfterClick);
    // Even when it is left by an exception, ShowModal hides its form and enables the window behind
    // it again.
    EXPECT_FALSE(outer->Visible());
    EXPECT_TRUE(IsWindowEnabled(back->Handle()));
    EXPECT_EQ(mirvane::ModalLog(), (std::vector<std::string>{"Outer", "Confirm"}));
}

TEST_F(FormsInputTest, AFailingHandlerInAModalLoopShowsTheErrorBoxAndTheLoopGoesOn) {
    Application->SetTitle("Mirvane");
    TForm* form = MakeDialog("Work");
    auto* boom = new TButton(form);
    boom->SetParent(form);
    boom->SetBounds(200, 90, 75, 25);
    boom->OnClick = [](TObject*) { throw Exception("Cannot read the file"); };
    gui::SeenDialog seen;
    gui::Answers answers;
    answers.Form("Work", [&](TCustomForm*) {
        // The handler throws, the loop shows the text in a box, and the queued OK closes it. After
        // that this callback goes on to press Esc, which shows that the dialog still reacts.
        gui::Click(boom);
        gui::Key(VK_ESCAPE);
    });
    // The box carries the title of the application as its caption, so the answer is queued under
    // that name.
    answers.Message(mbOK, &seen, "Mirvane");
    EXPECT_EQ(form->ShowModal(), mrCancel);
    // The box adds a full stop to the exception's text, which was thrown without one.
    EXPECT_EQ(seen.Message, "Cannot read the file.");
    EXPECT_EQ(seen.DlgType, mtError);
    EXPECT_EQ(seen.Buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(cancelClicks, 1);
    Application->SetTitle("");
}

TEST_F(FormsInputTest, AMessageDialogIsAnsweredByAClickOnItsButton) {
    struct Case {
        TMsgDlgButtons buttons;
        TMsgDlgBtn press;
        int result;
    };
    // Each case presses one button of a set and names the result expected for it. The sets differ
    // in size and order, so a button chosen by a fixed position would give wrong results.
    const Case cases[] = {{mbYesNoCancel, mbNo, mrNo},
                          {mbYesNoCancel, mbCancel, mrCancel},
                          {TMsgDlgButtons{mbYes, mbCancel}, mbYes, mrYes},
                          {mbAbortRetryIgnore, mbRetry, mrRetry},
                          {mbAbortRetryIgnore, mbIgnore, mrIgnore},
                          {TMsgDlgButtons{mbOK}, mbOK, mrOk}};
    for (const Case& c : cases) {
        gui::SeenDialog seen;
        gui::Answers answers;
        // Queued anew in each round, since the message box of that round uses it up. The caption
        // Warning below follows from the message type.
        answers.Message(c.press, &seen);
        EXPECT_EQ(MessageDlg("Save changes?", mtWarning, c.buttons, 0), c.result);
        EXPECT_EQ(seen.Caption, "Warning");
        EXPECT_EQ(seen.Message, "Save changes?");
    }
}

// ---------------------------------------------------------------------------
// Destruction order

std::vector<std::string>* gOrder = nullptr;
// Gives the windows readable names, as a window procedure gets nothing but the handle.
std::map<HWND, std::string> gHandleNames;
// One old procedure serves for all hooked windows, which works as long as they share the same one.
WNDPROC gSharedOld = nullptr;

// Writes the entry before passing the message on, so the log shows the order in which the windows
// are told and not the order in which they finish.
LRESULT NoteDestroy(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_DESTROY && gOrder != nullptr) gOrder->push_back(gHandleNames[h] + ":destroy");
    return CallWindowProcA(gSharedOld, h, m, w, l);
}

class LoggedComponent : public TComponent {
public:
    using TComponent::TComponent;
    // The base part, and with it the name, is still intact here. Partners hear of the end after
    // this body has run, because the base destructor tells them.
    ~LoggedComponent() override {
        if (gOrder != nullptr) gOrder->push_back(Name() + ":free");
    }

protected:
    // Logs removals alone and marks a component that is already being destroyed, which tells a
    // free from a mere change of owner.
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove && gOrder != nullptr)
            gOrder->push_back(Name() + ":heard " + AComponent->Name() +
                              ((AComponent->ComponentState() & csDestroying) ? " (destroying)" : ""));
    }
};

class LoggedControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // Runs before any destructor, while the object is whole. The log can therefore tell whether
    // the window still exists when a control is freed.
    void BeforeDestruction() override {
        if (gOrder != nullptr)
            gOrder->push_back(Name() + ":free" + (HandleAllocated() ? " (with handle)" : ""));
        TCustomControl::BeforeDestruction();
    }
};

TEST_F(FormsInputTest, AFormGoesWindowFirstThenChildrenThenOwnedComponentsLastFirst) {
    std::vector<std::string> order;
    TForm* form = mirvane::Make<TForm>(Application);
    form->SetName("F");
    auto* l1 = new LoggedComponent(form);
    l1->SetName("L1");
    auto* l2 = new LoggedComponent(form);
    l2->SetName("L2");
    auto* panel = new LoggedControl(nullptr);  // no owner: its parent frees it
    panel->SetName("P");
    panel->SetParent(form);
    // K belongs to the form but sits on P. Freeing P frees its child controls too, so K goes along
    // with it, ahead of the components the form owns.
    auto* inner = new LoggedControl(form);
    inner->SetName("K");
    inner->SetParent(panel);
    auto* l3 = new LoggedComponent(form);
    l3->SetName("L3");
    // A partner outside the form hears of L1's end.
    auto* outside = new LoggedComponent(Application);
    outside->SetName("X");
    // Without this request X would not hear of L1, since the two have different owners.
    l1->FreeNotification(outside);
    form->Show();
    // Taken after Show, when the windows exist; the hooks below need real handles.
    gHandleNames = {{form->Handle(), "F"}, {panel->Handle(), "P"}, {inner->Handle(), "K"}};
    gSharedOld = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(form->Handle(), GWLP_WNDPROC));
    for (const auto& [h, name] : gHandleNames) SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NoteDestroy));

    // Logging is on for the Free call alone. The setup and the later delete also send
    // notifications, and the pointer must not outlast the local list.
    gOrder = &order;
    // The form's window goes first and takes its child windows along, so the controls are freed
    // without a handle. The owned components follow in reverse order of creation: L3, L2, L1.
    form->Free();
    gOrder = nullptr;
    const std::vector<std::string> expected{
        "F:destroy", "P:destroy", "K:destroy",
        "P:free",    "K:free",
        // K leaves its owner's list: the form's components hear it.
        "L1:heard K (destroying)", "L2:heard K (destroying)", "L3:heard K (destroying)",
        "L3:free", "L2:free", "L1:free", "X:heard L1 (destroying)",
        // Last, the form leaves its own owner.
        "X:heard F (destroying)"};
    EXPECT_EQ(order, expected);
    // X belongs to the application and outlives the form, so the test frees it itself.
    delete outside;
}

TEST_F(FormsInputTest, FreeingAComponentInCodeTellsItsPartnersAndItsOwnersComponents) {
    std::vector<std::string> order;
    TForm* form = mirvane::Make<TForm>(Application);
    auto* a = new LoggedComponent(form);
    a->SetName("A");
    auto* b = new LoggedComponent(form);
    b->SetName("B");
    auto* far = new LoggedComponent(Application);
    far->SetName("Far");
    b->FreeNotification(far);
    gOrder = &order;
    // B logs its own end first, then Far, which asked to be told, and last A, which shares B's
    // owner.
    delete b;
    gOrder = nullptr;
    EXPECT_EQ(order, (std::vector<std::string>{"B:free", "Far:heard B (destroying)", "A:heard B (destroying)"}));
    // B took itself out of the owner's list, so the form will not free it a second time below.
    EXPECT_EQ(form->ComponentCount(), 1);
    form->Free();
    delete far;
}

// ---------------------------------------------------------------------------
// Pictures

TEST_F(FormsInputTest, APictureOfAPaintedFormReadsBackPixelEqualFromItsPng) {
    mirvane::test::TempDir dir;
    TForm* form = MakeDialog("Picture");
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(220, 10, 60, 60);
    panel->SetColor(clRed);
    panel->SetBevelOuter(bvNone);
    form->Show();
    edit->SetText("Text");

    // The form is written to a file and also taken as a picture in memory; the loaded file has to
    // match the second one pixel by pixel.
    const std::string path = dir.file("form.png");
    ASSERT_TRUE(gui::SavePicture(form, path));
    mirvane::Surface saved = gui::Picture(form);
    mirvane::Surface loaded;
    ASSERT_TRUE(mirvane::LoadPng(path, loaded));
    EXPECT_EQ(loaded.Width, form->Width());
    EXPECT_EQ(loaded.Height, form->Height());
    EXPECT_TRUE(loaded == saved);

    // The panel's red shows where the panel is, frame and caption included
    // in the picture's coordinates.
    EXPECT_EQ(gui::PixelAt(panel, 30, 30), ColorToRGB(clRed));
    // Turns the panel's middle into the form's client coordinates, (250, 40). The picture starts
    // at the outer corner of the window, so the distance from there to the client area is added
    // when the pixel is read.
    TPoint inPicture = form->ScreenToClient(panel->ClientToScreen(TPoint(30, 30)));
    TPoint origin = form->ClientOrigin();
    RECT wr;
    GetWindowRect(form->Handle(), &wr);
    EXPECT_EQ(mirvane::PixelToColorRef(
                  loaded.At(inPicture.x + origin.x - wr.left, inPicture.y + origin.y - wr.top)),
              ColorToRGB(clRed));
    // A child window's own picture is its part of the form's.
    mirvane::Surface part = gui::Picture(panel);
    EXPECT_EQ(part.Width, 60);
    EXPECT_EQ(part.Height, 60);
    EXPECT_EQ(mirvane::PixelToColorRef(part.At(30, 30)), ColorToRGB(clRed));
    // A folder that does not exist makes the helper return false; it does not throw.
    EXPECT_FALSE(gui::SavePicture(form, dir.file("no/such/folder/x.png")));
}

}  // namespace

namespace {

TEST_F(FormsInputTest, TheCaptionOfTheActiveFormIsPaintedActive) {
    TForm* first = MakeDialog("First", 0);
    // The forms are 300 wide and start at 0 and 400, so neither covers the caption of the other
    // when its pixels are read.
    TForm* second = MakeDialog("Second", 400);
    // A row just below the window frame and so within the caption bar, above where the title text
    // would be in the way.
    const int inCaption = GetSystemMetrics(SM_CYFRAME) + 3;
    first->Show();
    EXPECT_EQ(GetActiveWindow(), first->Handle());
    EXPECT_EQ(gui::WindowPixel(first->Handle(), 60, inCaption), ColorToRGB(clActiveCaption));
    second->Show();
    // Activating the second form must repaint the first one's caption too, although nothing else
    // about it has changed.
    EXPECT_EQ(gui::WindowPixel(first->Handle(), 60, inCaption), ColorToRGB(clInactiveCaption));
    EXPECT_EQ(gui::WindowPixel(second->Handle(), 60, inCaption), ColorToRGB(clActiveCaption));
    // A click on the first form brings it back.
    gui::Click(first, 5, 5);
    EXPECT_EQ(gui::WindowPixel(first->Handle(), 60, inCaption), ColorToRGB(clActiveCaption));
    EXPECT_EQ(gui::WindowPixel(second->Handle(), 60, inCaption), ColorToRGB(clInactiveCaption));
}

}  // namespace
