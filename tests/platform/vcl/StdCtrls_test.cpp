/*
 * Drives the standard controls with simulated mouse and keyboard input and compares the resulting
 * state, events and painted pixels with what is expected. A test places controls on the fixture's
 * borderless form, attaches lambdas that append to local logs, shows the form and then sends
 * input. Keys name no target and act on the focused control, so a click or SetFocus comes before
 * them. Where an event is not enough, small subclasses override drawing, measuring or text methods
 * to record or replace what the control uses. The application is reset after each test, so no form
 * or control carries over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Gui.h"
#include "vcl/Dialogs.h"
#include "vcl/StdCtrls.h"

using namespace mirvane::test;

namespace {

// Holds one form per test. Controls are created with that form as their owner, which is why the
// tests keep raw pointers and never delete them.
class StdCtrlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = mirvane::Make<TForm>(Application);
        // Without a border or caption the client area starts at the form's own corner, so a
        // control at (10, 10) is at (110, 110) on the screen.
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 400, 300);
    }
    void TearDown() override { mirvane::ResetApplication(); }

    // Showing the form only starts the work: the message loop has to run as well, so that pending
    // messages are handled before a test sends input or reads pixels.
    void Show() {
        form->Show();
        Application->ProcessMessages();
    }

    // The constructor argument makes the form the owner, while SetParent makes it the container
    // the control is shown in. Both are the form here, so a control that belongs inside another
    // container has to be built by hand, as the radio button test does.
    template <typename T>
    T* Add(int x, int y, int w, int h) {
        T* c = new T(form);
        c->SetParent(form);
        c->SetBounds(x, y, w, h);
        return c;
    }

    TForm* form = nullptr;
};

// ---------------------------------------------------------------------------
// Edits

TEST_F(StdCtrlsTest, EditReportsEveryRealChangeAndOnlyThose) {
    auto* edit = Add<TEdit>(10, 10, 120, 21);
    std::vector<std::string> seen;
    // The handler logs the text it reads from the control, so the log also proves that Text()
    // already holds the new value when OnChange runs.
    edit->OnChange = [&](TObject*) { seen.push_back(edit->Text()); };
    Show();
    edit->SetText("abc");
    edit->SetText("abc");  // the same value: nothing
    EXPECT_EQ(seen, (std::vector<std::string>{"abc"}));

    // The click lands right of the short text. Focusing by SetFocus would select everything
    // instead, and the typing below would then replace "abc" rather than extend it.
    Click(edit, 60, 8);  // caret to the end of the text
    EXPECT_TRUE(edit->Focused());
    // Every character is a change of its own: "abcd", then "abcde", and Backspace returns to
    // "abcd". With the first SetText that makes four entries.
    Type("de");
    Key(VK_BACK);
    EXPECT_EQ(edit->Text(), "abcd");
    EXPECT_EQ(seen, (std::vector<std::string>{"abc", "abcd", "abcde", "abcd"}));
    // The window's own text has to agree with the control's property after typing, not just after
    // SetText.
    EXPECT_EQ(mirvane::GetWindowText(edit->Handle()), "abcd");
    // Keys that change nothing run nothing.
    Key(VK_RIGHT);
    // The caret is at the end of "abcd", so Right cannot move it and Delete finds no character
    // behind it. The count stays at the four entries logged above.
    Key(VK_DELETE);
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(StdCtrlsTest, EditLimitsTypingButNotCodeAndHonoursReadOnly) {
    auto* edit = Add<TEdit>(10, 10, 120, 21);
    edit->SetMaxLength(3);
    Show();
    edit->SetFocus();
    // The first three characters fill the limit and the last two are dropped. SetText below is not
    // bound by the limit and stores all six.
    Type("12345");
    EXPECT_EQ(edit->Text(), "123");
    edit->SetText("123456");
    EXPECT_EQ(edit->Text(), "123456");

    edit->SetReadOnly(true);
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    // With everything selected, an accepted "x" or Backspace would wipe the whole text, so
    // unchanged text shows that both keys were refused.
    edit->SelectAll();
    Type("x");
    Key(VK_BACK);
    EXPECT_EQ(edit->Text(), "123456");
    EXPECT_EQ(changes, 0);
}

TEST_F(StdCtrlsTest, EditSelectionReplacesAndMovesWithShiftArrows) {
    auto* edit = Add<TEdit>(10, 10, 120, 21);
    edit->SetText("hello world");
    Show();
    edit->SetFocus();  // focus by keyboard: everything is selected
    EXPECT_EQ(edit->SelStart(), 0);
    EXPECT_EQ(edit->SelLength(), 11);
    // Home drops the selection and puts the caret at 0. Each Shift+Right then extends the
    // selection by one character, which gives "he".
    Key(VK_HOME);
    Key(VK_RIGHT, TShiftState{ssShift});
    Key(VK_RIGHT, TShiftState{ssShift});
    EXPECT_EQ(edit->SelText(), "he");
    // Typing replaces the selection: "he" becomes "J", leaving "Jllo world".
    Type("J");
    EXPECT_EQ(edit->Text(), "Jllo world");
    // Position 4 of "Jllo world" is the space, and six characters from there are " world".
    // Replacing them with "!" leaves "Jllo!".
    edit->SetSelStart(4);
    edit->SetSelLength(6);
    EXPECT_EQ(edit->SelText(), " world");
    edit->SetSelText("!");
    EXPECT_EQ(edit->Text(), "Jllo!");
}

TEST_F(StdCtrlsTest, EditHeightFollowsItsFont) {
    // The height of 50 asked for here does not last: once shown, the edit is as tall as its font
    // plus 8 pixels, so a 13-pixel font would give 21.
    auto* edit = Add<TEdit>(10, 10, 120, 50);
    Show();  // the window takes the font's height
    int h = mirvane::FontHeightOf(edit->Font());
    EXPECT_EQ(edit->Height(), h + 8);
    // A font change on a visible edit must resize it at once, without another Show or a pass of
    // the message loop. Size 14 has to be taller than the default font for the last check to hold.
    edit->Font()->SetSize(14);
    EXPECT_EQ(edit->Height(), mirvane::FontHeightOf(edit->Font()) + 8);
    EXPECT_GT(edit->Height(), h + 8);
}

// ---------------------------------------------------------------------------
// Buttons

TEST_F(StdCtrlsTest, ButtonGivesItsModalResultBeforeOnClick) {
    form->SetCaption("Modal");
    auto* ok = Add<TButton>(10, 10, 75, 25);
    ok->SetModalResult(mrOk);
    // The start value differs from mrOk, so the test also fails if the handler never runs.
    TModalResult seenInClick = -1;
    ok->OnClick = [&](TObject*) { seenInClick = form->ModalResult(); };
    // The answer is registered before ShowModal because that call returns only once the form has a
    // modal result. It is filed under the caption set above and clicks the button while the form
    // is open.
    mirvane::AddModalAnswer("Modal", [&](TCustomForm*) { Click(ok, 30, 12); });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(seenInClick, mrOk);
}

TEST_F(StdCtrlsTest, ButtonClicksOnlyWhenReleasedOverIt) {
    auto* b = Add<TButton>(10, 10, 75, 25);
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    Show();
    // The press alone already moves the focus to the button, though it does not count as a click
    // yet.
    Press(b, 20, 10);
    EXPECT_TRUE(b->Focused());
    // The point is relative to the button, which is 75 by 25, so (200, 200) is well outside it.
    Release(b, 200, 200);  // dragged off before the release
    EXPECT_EQ(clicks, 0);
    Click(b, 20, 10);
    EXPECT_EQ(clicks, 1);
    Key(VK_SPACE);  // focused: Space clicks
    EXPECT_EQ(clicks, 2);
}

TEST_F(StdCtrlsTest, EnterAndEscReachDefaultAndCancelButtonsUnlessTheFocusClaimsThem) {
    auto* edit = Add<TEdit>(10, 10, 100, 21);
    auto* okBtn = Add<TButton>(10, 40, 75, 25);
    auto* cancelBtn = Add<TButton>(100, 40, 75, 25);
    auto* other = Add<TButton>(190, 40, 75, 25);
    okBtn->SetDefault(true);
    cancelBtn->SetCancel(true);
    std::vector<std::string> log;
    okBtn->OnClick = [&](TObject*) { log.push_back("ok"); };
    cancelBtn->OnClick = [&](TObject*) { log.push_back("cancel"); };
    other->OnClick = [&](TObject*) { log.push_back("other"); };
    Show();
    edit->SetFocus();
    // The edit makes no use of Enter or Esc, so they go on to the default and the cancel button
    // although neither has the focus.
    Key(VK_RETURN);
    Key(VK_ESCAPE);
    EXPECT_EQ(log, (std::vector<std::string>{"ok", "cancel"}));

    // A focused button takes Enter itself.
    log.clear();
    // okBtn is still the default here, so a log with only "other" shows that the focused button
    // comes first.
    other->SetFocus();
    Key(VK_RETURN);
    EXPECT_EQ(log, (std::vector<std::string>{"other"}));

    // The default can change at run time.
    log.clear();
    edit->SetFocus();
    // The focus is back on the edit, so that Enter reaches "other" through its default setting and
    // not because it is focused.
    okBtn->SetDefault(false);
    other->SetDefault(true);
    Key(VK_RETURN);
    EXPECT_EQ(log, (std::vector<std::string>{"other"}));

    // A dropped-down combo box claims Enter for itself.
    log.clear();
    // This combo box joins a form that is already visible, so messages are processed again before
    // it gets the focus.
    auto* combo = Add<TComboBox>(10, 80, 100, 21);
    combo->SetStyle(csDropDownList);
    combo->Items()->Add("a");
    combo->Items()->Add("b");
    Application->ProcessMessages();
    combo->SetFocus();
    combo->SetDroppedDown(true);
    // Nothing is selected at first, so Down goes from -1 to item 0. Enter then closes the list and
    // keeps that choice, while "other", still the default button, must not log a click.
    Key(VK_DOWN);
    Key(VK_RETURN);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->ItemIndex(), 0);
}

TEST_F(StdCtrlsTest, CheckBoxClicksOnEveryChangeOfStateTheSetterIncluded) {
    auto* box = Add<TCheckBox>(10, 10, 120, 17);
    box->SetCaption("&Check");
    std::vector<TCheckBoxState> log;
    box->OnClick = [&](TObject*) { log.push_back(box->State()); };
    Show();
    box->SetChecked(true);
    box->SetChecked(true);  // no change: no click
    // The box is checked at this point, so the mouse click unchecks it and adds the second entry.
    Click(box, 5, 8);
    EXPECT_EQ(log, (std::vector<TCheckBoxState>{cbChecked, cbUnchecked}));

    // With the grayed state allowed, clicks go round three states. From unchecked they give
    // grayed, checked and unchecked again; Space takes the same step as a mouse click.
    box->SetAllowGrayed(true);
    log.clear();
    Click(box, 5, 8);
    Click(box, 5, 8);
    Key(VK_SPACE);
    EXPECT_EQ(log, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
}

TEST_F(StdCtrlsTest, RadioButtonClicksOnlyOnBecomingCheckedAndUnchecksItsSiblings) {
    auto* a = Add<TRadioButton>(10, 10, 100, 17);
    auto* b = Add<TRadioButton>(10, 30, 100, 17);
    auto* c = Add<TRadioButton>(10, 50, 100, 17);
    auto* group = Add<TGroupBox>(150, 10, 150, 80);
    // Built without Add, because its parent must be the group box and not the form. The form still
    // owns it.
    auto* elsewhere = new TRadioButton(form);
    elsewhere->SetParent(group);
    elsewhere->SetBounds(8, 20, 100, 17);
    elsewhere->SetChecked(true);
    std::vector<std::string> log;
    // The name is copied into each handler because the loop variable is gone by the time an event
    // runs. The log is shared by reference.
    for (auto [r, n] : {std::pair{a, "a"}, std::pair{b, "b"}, std::pair{c, "c"}})
        r->OnClick = [&log, n = std::string(n)](TObject*) { log.push_back(n); };
    Show();
    // Checking a logs "a", and clicking b logs "b" and unchecks a without an event for a. Clearing
    // c changes nothing, as it was never checked.
    a->SetChecked(true);
    Click(b, 5, 8);
    Click(b, 5, 8);  // checked already: nothing
    c->SetChecked(false);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
    EXPECT_FALSE(c->Checked());
    EXPECT_TRUE(elsewhere->Checked());  // another parent, another group
}

// ---------------------------------------------------------------------------
// Combo boxes

TEST_F(StdCtrlsTest, ComboItemIndexInCodeIsSilentUserChoiceIsNot) {
    auto* combo = Add<TComboBox>(10, 10, 120, 21);
    combo->SetStyle(csDropDownList);
    for (const char* s : {"one", "two", "three"}) combo->Items()->Add(s);
    std::vector<int> changes;
    int dropDowns = 0;
    combo->OnChange = [&](TObject*) { changes.push_back(combo->ItemIndex()); };
    combo->OnDropDown = [&](TObject*) { ++dropDowns; };
    Show();
    // Selecting in code updates the text but does not run OnChange. The choices by mouse and key
    // further down do.
    combo->SetItemIndex(1);
    EXPECT_EQ(combo->Text(), "two");
    EXPECT_TRUE(changes.empty());

    // Open with a click, choose the third row of the list with another.
    Click(combo, 60, 10);
    ASSERT_TRUE(combo->DroppedDown());
    EXPECT_EQ(dropDowns, 1);
    // The list opens directly under the combo box with a border of one pixel. The middle of the
    // third row is therefore 1 + 2 * h + h / 2 below the box: 33 pixels for a row height of 13.
    int h = combo->ItemHeight();
    TPoint below = combo->ClientToScreen(TPoint(0, combo->Height()));
    POINT row{below.x + 20, below.y + 1 + 2 * h + h / 2};
    // This Click takes a screen point, since the open list extends beyond the combo box and cannot
    // be addressed by the box's own coordinates.
    Click(row);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(changes, (std::vector<int>{2}));

    // Keys move the selection; Esc in the open list keeps it.
    Key(VK_UP);
    EXPECT_EQ(changes, (std::vector<int>{2, 1}));
    Key(VK_DOWN, TShiftState{ssAlt});
    ASSERT_TRUE(combo->DroppedDown());
    // Down moves the open list's selection from item 1 to item 2, and Esc gives it up. Item 1
    // remains and OnChange does not run, so there are still two changes.
    Key(VK_DOWN);
    Key(VK_ESCAPE);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(changes.size(), 2u);

    // A click outside closes the list without a choice.
    combo->SetDroppedDown(true);
    Click(form, 300, 250);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(StdCtrlsTest, EditableComboChangesWithTypingAndKeepsItemIndexInStep) {
    auto* combo = Add<TComboBox>(10, 10, 120, 21);
    combo->Items()->Add("alpha");
    combo->Items()->Add("beta");
    std::vector<std::string> changes;
    combo->OnChange = [&](TObject*) { changes.push_back(combo->Text()); };
    Show();
    // ItemIndex follows the text only on a match with a whole entry: "be" is merely the start of
    // "beta", so the index is -1.
    combo->SetText("be");  // code: silent
    EXPECT_EQ(combo->ItemIndex(), -1);
    combo->SetFocus();
    // End puts the caret behind "be" and clears any selection made on focus, so the typing
    // appends. "bet" matches no entry, but "beta" brings the index to 1.
    Key(VK_END);
    Type("ta");
    EXPECT_EQ(changes, (std::vector<std::string>{"bet", "beta"}));
    EXPECT_EQ(combo->ItemIndex(), 1);
    Key(VK_UP);
    EXPECT_EQ(combo->Text(), "alpha");
    EXPECT_EQ(changes.back(), "alpha");
}

TEST_F(StdCtrlsTest, ComboKeepsItsSelectionOnTheSameEntryAsItemsComeAndGo) {
    auto* combo = Add<TComboBox>(10, 10, 120, 21);
    combo->SetStyle(csDropDownList);
    for (const char* s : {"a", "b", "c"}) combo->Items()->Add(s);
    combo->SetItemIndex(1);
    // The new entry pushes "b" from 1 to 2, and deleting it brings "b" back to 1. Deleting index 1
    // then removes "b" itself, which leaves no selection and an empty text.
    combo->Items()->Insert(0, "z");
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->Text(), "b");
    combo->Items()->Delete(0);
    EXPECT_EQ(combo->ItemIndex(), 1);
    combo->Items()->Delete(1);
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Text(), "");
}

// An owner-drawn combo that records the draw calls it gets.
class RecordingCombo : public TComboBox {
public:
    using TComboBox::TComboBox;
    // State as it was on entry to one DrawItem call. The brush colour is taken before the override
    // changes it, so it shows what the control had prepared.
    struct Call {
        int index;
        TRect rect;
        bool selected;
        bool dropped;
        COLORREF brush;
    };
    std::vector<Call> calls;

protected:
    void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override {
        calls.push_back({Index, Rect, State.Contains(odSelected), DroppedDown(), ColorToRGB(Canvas()->Brush()->Color())});
        // Fills the row with the colour the control chose, then paints a red strip four pixels
        // wide at the left as a marker the test can find on screen.
        Canvas()->FillRect(Rect);
        Canvas()->Brush()->SetColor(clRed);
        Canvas()->FillRect(TRect(Rect.left, Rect.top, Rect.left + 4, Rect.bottom));
    }
    // Fixes the item height, so that sizes and row positions in the test do not depend on the
    // font.
    int GetItemHt() override { return 20; }
};

TEST_F(StdCtrlsTest, OwnerDrawnComboDrawsItsFieldAndItsDroppedListThroughDrawItem) {
    auto* combo = new RecordingCombo(form);
    combo->SetParent(form);
    combo->SetStyle(csOwnerDrawFixed);
    // The height of 10 is overruled by the item height: 20 for the item and 6 for the frame give
    // 26.
    combo->SetBounds(10, 10, 150, 10);
    for (const char* s : {"one", "two", "three"}) combo->Items()->Add(s);
    combo->SetItemIndex(0);
    EXPECT_EQ(combo->Height(), 26);  // the item height (20) and the frame
    Show();
    // Showing the form may already have drawn the field. Clearing the log leaves only the calls
    // made by Repaint, of which there must be exactly one.
    combo->calls.clear();
    combo->Repaint();
    ASSERT_EQ(combo->calls.size(), 1u);
    EXPECT_EQ(combo->calls[0].index, 0);
    EXPECT_FALSE(combo->calls[0].dropped);
    EXPECT_EQ(combo->calls[0].rect.Height(), 20);
    // This pixel is inside the red strip, which proves that the override's drawing reaches the
    // screen.
    EXPECT_EQ(PixelAt(combo, 4, 10), RGB(255, 0, 0));

    combo->calls.clear();
    combo->SetFocus();
    combo->SetDroppedDown(true);
    Application->ProcessMessages();
    // The field can be redrawn while the list is open, so the dropped flag alone does not identify
    // a list row. Rows start at left 0, and three rows of 20 pixels have tops below 60.
    std::vector<int> listed;
    for (const auto& c : combo->calls)
        if (c.dropped && c.rect.top < 60 && c.rect.left == 0) listed.push_back(c.index);
    EXPECT_EQ(listed, (std::vector<int>{0, 1, 2}));
    // The hot row (the selected item) is drawn in the highlight colours.
    for (const auto& c : combo->calls)
        if (c.index == 0 && c.rect.left == 0) {
            EXPECT_TRUE(c.selected);
            EXPECT_EQ(c.brush, ColorToRGB(clHighlight));
        }
    combo->SetDroppedDown(false);
}

// Gives each item a height that depends on its index: 10, 15 and 20 pixels for the three items.
// The log shows which indexes were asked for.
class MeasuringCombo : public TComboBox {
public:
    using TComboBox::TComboBox;
    std::vector<int> measured;

protected:
    void MeasureItem(int Index, int& Height) override {
        measured.push_back(Index);
        Height = 10 + 5 * Index;
    }
};

TEST_F(StdCtrlsTest, VariableOwnerDrawnComboMeasuresEachItemForItsList) {
    auto* combo = new MeasuringCombo(form);
    combo->SetParent(form);
    combo->SetStyle(csOwnerDrawVariable);
    combo->SetBounds(10, 10, 150, 21);
    for (const char* s : {"a", "b", "c"}) combo->Items()->Add(s);
    Show();
    combo->SetDroppedDown(true);
    Application->ProcessMessages();
    // The list holds 10 + 15 + 20 pixels of rows and a border.
    HWND list = WindowFromPoint(ScreenPoint(combo, 5, combo->Height() + 5));
    // The window at a point just under the combo box has to be the list. If it were the form, the
    // height measured below would mean nothing.
    ASSERT_NE(list, form->Handle());
    RECT r;
    GetWindowRect(list, &r);
    EXPECT_EQ(r.bottom - r.top, 10 + 15 + 20 + 2);
    // The last item must have been asked for by its own index.
    EXPECT_NE(std::find(combo->measured.begin(), combo->measured.end(), 2), combo->measured.end());
    combo->SetDroppedDown(false);
}

// ---------------------------------------------------------------------------
// List boxes

TEST_F(StdCtrlsTest, ListBoxClickSelectsAndClicksCodeDoesNot) {
    auto* list = Add<TListBox>(10, 10, 120, 100);
    for (int i = 0; i < 20; ++i) list->Items()->Add("item " + std::to_string(i));
    int clicks = 0, doubles = 0;
    list->OnClick = [&](TObject*) { ++clicks; };
    list->OnDblClick = [&](TObject*) { ++doubles; };
    Show();
    int h = list->ItemHeight();
    list->SetItemIndex(3);
    EXPECT_EQ(clicks, 0);
    // One pixel into the third row, hence index 2. The double click below uses the same sum with 4
    // and hits index 4.
    Click(list, 20, 2 * h + 1);
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_EQ(clicks, 1);
    DoubleClick(list, 20, 4 * h + 1);
    EXPECT_EQ(list->ItemIndex(), 4);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(list->ItemAtPos(TPoint(5, h + 1), true), 1);

    // Keys scroll the list to keep the selection in view.
    Key(VK_END);
    EXPECT_EQ(list->ItemIndex(), 19);
    // Twenty items do not fit into a box 100 pixels high, so showing item 19 forces the first
    // visible row down.
    EXPECT_GT(list->TopIndex(), 0);
    // ItemRect and ItemAtPos have to agree on a scrolled list: the top of item 19's rectangle must
    // lead back to item 19.
    EXPECT_EQ(list->ItemAtPos(TPoint(5, list->ItemRect(19).top), true), 19);
    Key(VK_HOME);
    EXPECT_EQ(list->TopIndex(), 0);
}

TEST_F(StdCtrlsTest, ListBoxItemAtPosBelowTheItems) {
    auto* list = Add<TListBox>(10, 10, 120, 100);
    list->Items()->Add("only");
    Show();
    int h = list->ItemHeight();
    // The point is in the empty space below the single item. When an existing item is required the
    // answer is -1; otherwise it is the item count, 1, the index after the last item.
    EXPECT_EQ(list->ItemAtPos(TPoint(5, h + 5), true), -1);
    EXPECT_EQ(list->ItemAtPos(TPoint(5, h + 5), false), 1);
    EXPECT_EQ(list->ItemAtPos(TPoint(5, 500), false), -1);  // outside the client area
}

TEST_F(StdCtrlsTest, MultiSelectListTakesCtrlAndShiftClicks) {
    auto* list = Add<TListBox>(10, 10, 120, 100);
    list->SetMultiSelect(true);
    for (int i = 0; i < 6; ++i) list->Items()->Add(std::to_string(i));
    Show();
    int h = list->ItemHeight();
    Click(list, 10, 1 * h + 1);
    // A Ctrl click adds item 3 to item 1 and also makes it the anchor for the next Shift click.
    Click(list, 10, 3 * h + 1, mirvane::MouseButton::Left, TShiftState{ssCtrl});
    std::vector<bool> sel;
    for (int i = 0; i < 6; ++i) sel.push_back(list->Selected(i));
    EXPECT_EQ(sel, (std::vector<bool>{false, true, false, true, false, false}));
    // The Shift click selects from the anchor at 3 to 5 and drops the rest, so item 1 is no longer
    // selected.
    Click(list, 10, 5 * h + 1, mirvane::MouseButton::Left, TShiftState{ssShift});
    EXPECT_EQ(list->SelCount(), 3);  // 3 to 5 from the anchor
    EXPECT_TRUE(list->Selected(4));
    EXPECT_FALSE(list->Selected(1));
}

TEST_F(StdCtrlsTest, OwnerDrawnListBoxDrawsThroughItsEvent) {
    auto* list = Add<TListBox>(10, 10, 120, 100);
    list->SetStyle(lbOwnerDrawFixed);
    // With rows of 18 pixels, item 1 must be drawn at top 18.
    list->SetItemHeight(18);
    list->Items()->Add("x");
    list->Items()->Add("y");
    std::vector<std::pair<int, int>> drawn;  // index, top
    list->OnDrawItem = [&](TWinControl*, int Index, TRect Rect, TOwnerDrawState) {
        drawn.emplace_back(Index, Rect.top);
        list->Canvas()->Brush()->SetColor(clLime);
        list->Canvas()->FillRect(Rect);
    };
    Show();
    list->Repaint();
    // Show may have drawn the rows before Repaint did, so only the last two calls are compared.
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(drawn[drawn.size() - 2], std::make_pair(0, 0));
    EXPECT_EQ(drawn.back(), std::make_pair(1, 18));
    // Row 20 falls in the second item, which covers 18 to 35, so the lime colour comes from the
    // handler's fill.
    EXPECT_EQ(PixelAt(list, 30, 20), RGB(0, 255, 0));
}

// ---------------------------------------------------------------------------
// Labels

class EllipsisLabel : public TLabel {
public:
    using TLabel::TLabel;

protected:
    // Ignores the caption. "WWWW" is far wider than the "i" set by the test, so the label's width
    // tells which of the two was measured.
    std::string GetLabelText() override { return "WWWW"; }
};

TEST_F(StdCtrlsTest, LabelSizesToItsTextAndDrawsWhatItsOverrideGives) {
    // Auto-sizing is on by default, so setting the caption replaces the 5 by 5 size even before
    // the form is shown.
    auto* label = Add<TLabel>(10, 10, 5, 5);
    label->SetCaption("Hello");
    TSize s = mirvane::TextExtentOf(label->Font(), "Hello");
    EXPECT_EQ(label->Width(), s.cx);
    EXPECT_EQ(label->Height(), s.cy);
    label->SetAutoSize(false);
    // With auto-sizing off the longer caption must leave the width as it was for "Hello".
    label->SetCaption("A much longer caption");
    EXPECT_EQ(label->Width(), s.cx);

    auto* custom = new EllipsisLabel(form);
    custom->SetParent(form);
    custom->SetLeft(10);
    custom->SetTop(50);
    custom->SetCaption("i");  // measured and drawn as "WWWW"
    EXPECT_EQ(custom->Width(), mirvane::TextExtentOf(custom->Font(), "WWWW").cx);
}

TEST_F(StdCtrlsTest, OpaqueLabelFillsItsColourTransparentLeavesTheParent) {
    form->SetColor(clBlue);
    auto* opaque = Add<TLabel>(10, 10, 40, 20);
    opaque->SetAutoSize(false);
    opaque->SetColor(clYellow);
    // Same colour as the opaque label, so that only the transparent setting can account for the
    // blue pixel.
    auto* clear = Add<TLabel>(60, 10, 40, 20);
    clear->SetAutoSize(false);
    clear->SetColor(clYellow);
    clear->SetTransparent(true);
    Show();
    EXPECT_EQ(PixelAt(opaque, 30, 15), RGB(255, 255, 0));
    EXPECT_EQ(PixelAt(clear, 30, 15), RGB(0, 0, 255));
}

TEST_F(StdCtrlsTest, LabelAcceleratorFocusesItsControl) {
    auto* label = Add<TLabel>(10, 10, 40, 20);
    label->SetCaption("&Name:");
    auto* button = Add<TButton>(10, 40, 75, 25);
    auto* edit = Add<TEdit>(60, 10, 100, 21);
    label->SetFocusControl(edit);
    Show();
    // The button gets the focus because it has no use for letters, which lets a plain "n" act as
    // the accelerator marked by "&". The label passes the focus on to the control it was given.
    button->SetFocus();
    Type("n");
    EXPECT_TRUE(edit->Focused());
}

// ---------------------------------------------------------------------------
// Pictures of the controls

TEST_F(StdCtrlsTest, ControlsPaintTheWindows95Look) {
    auto* button = Add<TButton>(10, 10, 75, 25);
    auto* check = Add<TCheckBox>(10, 50, 100, 17);
    check->SetChecked(true);
    auto* radio = Add<TRadioButton>(10, 80, 100, 17);
    radio->SetChecked(true);
    auto* group = Add<TGroupBox>(150, 10, 120, 80);
    group->SetCaption("Group");
    auto* combo = Add<TComboBox>(150, 120, 120, 21);
    Show();
    // Focus is kept away from the button, because a focused button has a dark frame that would
    // cover the light edge checked next.
    check->SetFocus();
    // Push button: light and white top-left edges, black and grey
    // bottom-right ones, grey face.
    EXPECT_EQ(PixelAt(button, 5, 0), ColorToRGB(cl3DLight));
    EXPECT_EQ(PixelAt(button, 5, 1), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(PixelAt(button, 5, 24), ColorToRGB(cl3DDkShadow));
    EXPECT_EQ(PixelAt(button, 74, 5), ColorToRGB(cl3DDkShadow));
    EXPECT_EQ(PixelAt(button, 5, 23), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PixelAt(button, 3, 3), ColorToRGB(clBtnFace));
    // Check box: a white square with a sunken edge and a dark tick.
    int by = (17 - 13) / 2;
    // The box is 13 pixels high and centred in a control of 17, so it starts at row 2.
    EXPECT_EQ(PixelAt(check, 0, by + 6), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PixelAt(check, 3, by + 3), ColorToRGB(clWindow));
    // The tick may have any shape: one pixel in the text colour anywhere inside the box is enough.
    bool tick = false;
    for (int y = by + 2; y < by + 11; ++y)
        for (int x = 2; x < 11; ++x) tick |= PixelAt(check, x, y) == ColorToRGB(clBtnText);
    EXPECT_TRUE(tick);
    // Radio button: round, a dark dot in the middle, window colour around it.
    int ry = (17 - 12) / 2;
    // The circle is 12 pixels across and starts at row 2, so its middle is near column 5, row 7.
    EXPECT_EQ(PixelAt(radio, 5, ry + 5), ColorToRGB(clWindowText));
    EXPECT_EQ(PixelAt(radio, 3, ry + 5), ColorToRGB(clWindow));
    EXPECT_EQ(PixelAt(radio, 0, ry + 0), ColorToRGB(clBtnFace));  // outside the circle
    EXPECT_EQ(PixelAt(radio, 0, ry + 5), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PixelAt(radio, 11, ry + 6), ColorToRGB(clBtnHighlight));
    // Group box: an etched frame below the middle of its caption.
    int h = mirvane::TextExtentOf(group->Font(), "0").cy;
    EXPECT_EQ(PixelAt(group, 0, h / 2 + 10), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PixelAt(group, 1, h / 2 + 10), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(PixelAt(group, 4, h / 2 - 1), ColorToRGB(clBtnShadow));
    // Combo box: a sunken edge and the arrow button at the right.
    EXPECT_EQ(PixelAt(combo, 5, 0), ColorToRGB(clBtnShadow));
    // The arrow button takes columns 102 to 117 of the 120, inside a two-pixel edge.
    EXPECT_EQ(PixelAt(combo, 104, 4), ColorToRGB(clBtnFace));
    bool arrow = false;
    for (int y = 2; y < 19; ++y)
        for (int x = 102; x < 118; ++x) arrow |= PixelAt(combo, x, y) == ColorToRGB(clBtnText);
    EXPECT_TRUE(arrow);
}

TEST_F(StdCtrlsTest, DefaultButtonWearsTheDarkFrameAndTheFocusedOneTakesIt) {
    auto* a = Add<TButton>(10, 10, 75, 25);
    auto* b = Add<TButton>(100, 10, 75, 25);
    auto* edit = Add<TEdit>(10, 50, 100, 21);
    a->SetDefault(true);
    Show();
    edit->SetFocus();
    // Repainting follows a focus change through the message loop, so messages have to run before
    // pixels are read.
    Application->ProcessMessages();
    EXPECT_EQ(PixelAt(a, 5, 0), ColorToRGB(clWindowFrame));
    EXPECT_EQ(PixelAt(b, 5, 0), ColorToRGB(cl3DLight));
    // Focusing b makes it the button that Enter would press, so the frame moves to it although a
    // keeps its default setting.
    b->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(PixelAt(a, 5, 0), ColorToRGB(cl3DLight));
    EXPECT_EQ(PixelAt(b, 5, 0), ColorToRGB(clWindowFrame));
}

}  // namespace
