/*
 * Checks a rich edit's character attributes and a hot key control's key rules on shown windows.
 * Each fixture puts one control on a borderless form, and each test changes it from code or with
 * simulated keys, then reads back its properties or its painted pixels. The control has the focus
 * before keys are sent to it. TearDown resets the application after each test, so the controls are
 * built anew in SetUp.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/Gui.h"
#include "vcl/ComCtrls.h"
#include "vcl/Menus.h"

using namespace mirvane::test;

namespace {

class RichEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = mirvane::Make<TForm>(Application);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 400, 300);
        rich = new TRichEdit(form);
        rich->SetParent(form);
        rich->SetBounds(10, 10, 300, 150);
        form->Show();
        Pump();
    }
    void TearDown() override { mirvane::ResetApplication(); }
    // Appends at the end in the given style, as a program fills a preview.
    void Append(const std::string& text, TFontStyles style) {
        // The caret goes to the end first, because SelAttributes then stands for the insertion
        // point and SetSelText puts the text there in that style. In another order the style or
        // the text would land elsewhere.
        rich->SetSelStart(static_cast<int>(rich->Text().size()));
        rich->SelAttributes()->SetStyle(style);
        rich->SetSelText(text);
    }
    static TFontStyles Bold() {
        TFontStyles s;
        s.Include(fsBold);
        return s;
    }
    TForm* form = nullptr;
    TRichEdit* rich = nullptr;
};

TEST_F(RichEditTest, AppendedRunsKeepTheirOwnStyle) {
    Append("plain ", {});
    Append("<%TAG%>", Bold());
    Append(" more", {});
    EXPECT_EQ(rich->Text(), "plain <%TAG%> more");
    // The offsets lie at the edges of the runs: "plain " fills 0 to 5, "<%TAG%>" 6 to 12 and "
    // more" 13 to 17. A style that leaks by one character fails.
    struct Case {
        int offset;
        bool bold;
    };
    for (Case c : {Case{0, false}, Case{5, false}, Case{6, true}, Case{12, true}, Case{13, false}, Case{17, false}})
        EXPECT_EQ(rich->CharFont(c.offset)->Style().Contains(fsBold), c.bold) << c.offset;
    // Characters without attributes of their own follow the control's font.
    EXPECT_EQ(rich->CharFont(0), rich->Font());
    // Selects offsets 8 to 10 inside the bold run, so 9 is selected while 7 is bold but outside.
    rich->SetSelStart(8);
    rich->SetSelLength(3);
    EXPECT_TRUE(rich->SelAttributes()->Style().Contains(fsBold));
    TFont copy;
    copy.Assign(rich->SelAttributes());
    EXPECT_TRUE(copy.Style().Contains(fsBold)) << "a font takes the attributes";
    rich->SelAttributes()->SetColor(clRed);
    EXPECT_EQ(rich->CharFont(9)->Color(), clRed);
    EXPECT_EQ(rich->CharFont(7)->Color(), rich->Font()->Color()) << "outside the selection";
    EXPECT_TRUE(rich->CharFont(9)->Style().Contains(fsBold)) << "other attributes stay";
}

TEST_F(RichEditTest, TypedTextContinuesTheStyleBeforeIt) {
    rich->SetFocus();
    Pump();
    Append("bold", Bold());
    // These letters land at offsets 4 and 5 with no style set for them, so bold can only come from
    // the run before.
    Type("er");
    EXPECT_EQ(rich->Text(), "bolder");
    EXPECT_TRUE(rich->CharFont(5)->Style().Contains(fsBold));
    // The insertion point's attributes go to what is typed next.
    rich->SelAttributes()->SetStyle({});
    Type("!");
    EXPECT_FALSE(rich->CharFont(6)->Style().Contains(fsBold));
    // Deleting text takes its attributes with it.
    rich->SetSelStart(0);
    // Removes "bold" and leaves "er!", where offsets 0 and 1 are bold and 2 is not.
    rich->SetSelLength(4);
    rich->SetSelText("");
    EXPECT_EQ(rich->Text(), "er!");
    EXPECT_TRUE(rich->CharFont(0)->Style().Contains(fsBold));
    EXPECT_FALSE(rich->CharFont(2)->Style().Contains(fsBold));
    rich->Clear();
    Append("x", {});
    EXPECT_FALSE(rich->CharFont(0)->Style().Contains(fsBold));
}

TEST_F(RichEditTest, BoldRunIsPaintedInTheBoldFont) {
    // Read-only stops typing but not SetSelText, so the appends below still work.
    rich->SetReadOnly(true);
    Append("mmmm", {});
    Append("mmmm", Bold());
    TSize plain = mirvane::TextExtentOf(rich->Font(), "mmmm");
    TFont bold;
    bold.Assign(rich->Font());
    bold.SetStyle(Bold());
    TSize wide = mirvane::TextExtentOf(&bold, "mmmm");
    // The bounds at the end can tell bold from plain only if bold text is wider in this font.
    ASSERT_GT(wide.cx, plain.cx);
    // The right-most ink lies where a bold second run ends, not a plain one.
    mirvane::Surface shot = Picture(rich);
    RECT wr, cr;
    GetWindowRect(rich->Handle(), &wr);
    POINT origin{0, 0};
    ClientToScreen(rich->Handle(), &origin);
    // The picture starts at the window's corner, while text is measured from the client area; dx
    // and dy lead from one to the other.
    int dx = origin.x - wr.left, dy = origin.y - wr.top;
    // Stays -1 if no pixel has the text colour, which fails the lower bound.
    int right = -1;
    for (int y = 0; y < mirvane::FontHeightOf(rich->Font()); ++y)
        for (int x = 0; x < 200; ++x)
            if (mirvane::PixelToColorRef(shot.At(x + dx, y + dy)) == ColorToRGB(clWindowText)) right = std::max(right, x);
    (void)cr;
    // With widths of 40 plain and 44 bold, two plain runs would end by 81, so the last ink must
    // lie from 82 to 85.
    EXPECT_GT(right, 1 + 2 * plain.cx);
    EXPECT_LE(right, 1 + plain.cx + wide.cx);
    // Read-only: typing changes nothing.
    rich->SetFocus();
    Type("zz");
    EXPECT_EQ(rich->Text(), "mmmmmmmm");
}

class HotKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = mirvane::Make<TForm>(Application);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 300, 200);
        hk = new THotKey(form);
        hk->SetParent(form);
        hk->SetBounds(10, 10, 150, 21);
        // Counts notifications, which lets a test tell a user's key from an assignment in code.
        hk->OnChange = [this](TObject*) { ++changes; };
        form->Show();
        hk->SetFocus();
        Pump();
    }
    void TearDown() override { mirvane::ResetApplication(); }
    TForm* form = nullptr;
    THotKey* hk = nullptr;
    int changes = 0;
};

TEST_F(HotKeyTest, PressedCombinationBecomesTheHotKey) {
    struct Case {
        WORD key;
        TShiftState shift;
        WORD expected;
    };
    // Each expected value joins the modifier bits and the key code in one WORD. Shift with B
    // expects Alt+B: the default modifier replaces Shift and is not added to it.
    const Case cases[] = {
        {VK_F5, {ssCtrl}, static_cast<WORD>(scCtrl | VK_F5)},
        {'K', {ssCtrl, ssShift}, static_cast<WORD>(scCtrl | scShift | 'K')},
        {'Q', {ssAlt}, static_cast<WORD>(scAlt | 'Q')},
        // A key alone or with Shift alone gets the default modifier Alt.
        {'A', {}, static_cast<WORD>(scAlt | 'A')},
        {'B', {ssShift}, static_cast<WORD>(scAlt | 'B')},
    };
    for (const Case& c : cases) {
        Key(c.key, c.shift);
        EXPECT_EQ(hk->HotKey(), c.expected) << c.key;
    }
    EXPECT_EQ(changes, 5);
    // Backspace clears the hot key to 0 and counts as the sixth change by the user.
    Key(VK_BACK);
    EXPECT_EQ(hk->HotKey(), 0);
    // Setting it in code is no user change.
    hk->SetHotKey(static_cast<WORD>(scCtrl | 'S'));
    EXPECT_EQ(changes, 6);
    EXPECT_EQ(hk->HotKey(), static_cast<WORD>(scCtrl | 'S'));
}

TEST_F(HotKeyTest, RulesCanAllowKeysAlone) {
    // With no combination marked invalid, no default modifier is added.
    hk->SetInvalidKeys(THKInvalidKeys{});
    Key(VK_F7);
    EXPECT_EQ(hk->HotKey(), VK_F7);
    // hcNone makes a bare key invalid again, so the same F7 now gets both modifiers set on the
    // next line.
    hk->SetInvalidKeys(THKInvalidKeys{hcNone});
    hk->SetModifiers(THKModifiers{hkCtrl, hkShift});
    Key(VK_F7);
    EXPECT_EQ(hk->HotKey(), static_cast<WORD>(scCtrl | scShift | VK_F7));
}

TEST_F(HotKeyTest, ShowsTheCombinationAsText) {
    mirvane::Surface before = Picture(hk);
    // Finds the right-most column in the text colour, or -1 if there is none.
    auto ink = [](const mirvane::Surface& shot) {
        int right = -1;
        // Inside the sunken edge, whose inner line is black too.
        for (int y = 2; y < shot.Height - 2; ++y)
            for (int x = 2; x < shot.Width - 2; ++x)
                if (mirvane::PixelToColorRef(shot.At(x, y)) == ColorToRGB(clWindowText)) right = std::max(right, x);
        return right;
    };
    int none = ink(before);
    Key('A', TShiftState{ssCtrl});
    TSize text = mirvane::TextExtentOf(hk->Font(), "Ctrl + A");
    int shown = ink(Picture(hk));
    EXPECT_GT(shown, none) << "\"Ctrl + A\" is longer than \"None\"";
    // The text starts after 2 pixels of edge and 1 of margin; the tolerance allows for a last
    // glyph narrower than its advance.
    EXPECT_NEAR(shown, 2 + 1 + text.cx, 2);
    // Tab still moves on: the control does not take it.
    auto* next = new TEdit(form);
    next->SetParent(form);
    next->SetBounds(10, 50, 100, 21);
    hk->SetFocus();
    Pump();
    Key(VK_TAB);
    EXPECT_TRUE(next->Focused());
    EXPECT_EQ(hk->HotKey(), static_cast<WORD>(scCtrl | 'A'));
}

}  // namespace
