#include <gtest/gtest.h>

#include <string>

#include "support/Gui.h"
#include "vcl/StdCtrls.h"

using namespace mirvane::test;

namespace {

class MemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = mirvane::Make<TForm>(Application);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 400, 300);
        memo = new TMemo(form);
        memo->SetParent(form);
        memo->SetBounds(10, 10, 200, 120);
        form->Show();
        memo->SetFocus();
        Pump();
    }
    void TearDown() override { mirvane::ResetApplication(); }
    TForm* form = nullptr;
    TMemo* memo = nullptr;
};

TEST_F(MemoTest, LinesSplitOnEveryKindOfLineEnd) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
        {"one\r\n", {"one"}},
        {"", {}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        memo->SetText(c.text);
        ASSERT_EQ(memo->Lines()->Count(), static_cast<int>(c.lines.size())) << c.text;
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(memo->Lines()->Strings(static_cast<int>(i)), c.lines[i]);
    }
}

TEST_F(MemoTest, EditingTheLinesRewritesTheText) {
    memo->Lines()->Add("first");
    memo->Lines()->Add("second");
    EXPECT_EQ(memo->Text(), "first\r\nsecond\r\n");
    memo->Lines()->Insert(1, "middle");
    memo->Lines()->Put(2, "last");
    EXPECT_EQ(memo->Text(), "first\r\nmiddle\r\nlast\r\n");
    memo->Lines()->Delete(0);
    EXPECT_EQ(memo->Text(), "middle\r\nlast\r\n");
    memo->SetText("no break at the end");
    memo->Lines()->Add("next");
    EXPECT_EQ(memo->Text(), "no break at the end\r\nnext\r\n");
    EXPECT_THROW(memo->Lines()->Delete(5), EStringListError);
    // Taking a whole list is one change.
    TStringList source;
    source.Add("a");
    source.Add("b");
    int changes = 0;
    memo->OnChange = [&](TObject*) { ++changes; };
    memo->SetLines(&source);
    EXPECT_EQ(memo->Text(), "a\r\nb\r\n");
    EXPECT_EQ(changes, 1);
}

TEST_F(MemoTest, TypingEnterAndBackspaceWorkOnWholeLineBreaks) {
    int changes = 0;
    memo->OnChange = [&](TObject*) { ++changes; };
    Type("ab");
    Key(VK_RETURN);
    Type("cd");
    EXPECT_EQ(memo->Text(), "ab\r\ncd");
    EXPECT_EQ(memo->CaretPos(), TPoint(2, 1));
    EXPECT_EQ(changes, 5);
    Key(VK_HOME);
    EXPECT_EQ(memo->CaretPos(), TPoint(0, 1));
    Key(VK_LEFT);
    EXPECT_EQ(memo->SelStart(), 2) << "over CR LF in one step";
    Key(VK_RIGHT);
    EXPECT_EQ(memo->SelStart(), 4);
    Key(VK_BACK);
    EXPECT_EQ(memo->Text(), "abcd");
    Key(VK_LEFT);
    Key(VK_RETURN);
    Key(VK_LEFT);
    Key(VK_DELETE);
    EXPECT_EQ(memo->Text(), "abcd") << "Delete takes the break whole";
}

TEST_F(MemoTest, UpAndDownKeepTheColumn) {
    memo->SetText("abcdef\r\nab\r\nabcdef");
    memo->SetCaretPos(TPoint(5, 0));
    Key(VK_DOWN);
    EXPECT_EQ(memo->CaretPos(), TPoint(2, 1));
    Key(VK_DOWN);
    EXPECT_EQ(memo->CaretPos(), TPoint(5, 2)) << "back to the column it came from";
    Key(VK_UP, TShiftState{ssShift});
    EXPECT_EQ(memo->SelText(), "\r\nabcde");
    Key(VK_END, TShiftState{ssCtrl});
    EXPECT_EQ(memo->SelStart(), static_cast<int>(memo->Text().size()));
}

TEST_F(MemoTest, LongLinesWrapAtBlanksUnlessTheHorizontalBarIsOn) {
    memo->SetWordWrap(true);
    memo->SetText("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda");
    Pump();
    EXPECT_EQ(memo->Lines()->Count(), 1);
    EXPECT_GT(memo->RowCount(), 1);
    memo->SetScrollBars(ssHorizontal);
    memo->SetText(memo->Text());
    Pump();
    EXPECT_EQ(memo->RowCount(), 1);
    // The caret at the end scrolls the text to the left.
    memo->SetFocus();
    Key(VK_END);
    EXPECT_GT(GetScrollPos(memo->Handle(), SB_HORZ), 0);
}

TEST_F(MemoTest, VerticalBarStaysDisabledUntilTheTextOverflows) {
    memo->SetScrollBars(ssVertical);
    memo->SetText("one\r\ntwo");
    Pump();
    ASSERT_TRUE(GetWindowLongA(memo->Handle(), GWL_STYLE) & static_cast<LONG>(WS_VSCROLL));
    EXPECT_TRUE(ScrollBarPartRect(memo, SB_VERT, BarPart::Thumb).right == 0) << "disabled: no thumb";
    std::string text;
    for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\r\n";
    memo->SetText(text);
    Pump();
    EXPECT_GT(ScrollBarPartRect(memo, SB_VERT, BarPart::Thumb).right, 0);
    ASSERT_TRUE(ClickScrollBar(memo, SB_VERT, BarPart::LineDown));
    EXPECT_EQ(memo->TopRow(), 1);
    ASSERT_TRUE(ClickScrollBar(memo, SB_VERT, BarPart::PageDown));
    EXPECT_GT(memo->TopRow(), 2);
    // Clicking into the text puts the caret on the row shown there.
    int row = memo->TopRow();
    Click(memo, 1, 2);
    EXPECT_EQ(memo->CaretPos(), TPoint(0, row));
    // A double click takes the word; the wheel scrolls three rows.
    DoubleClick(memo, 3, 2);
    EXPECT_EQ(memo->SelText(), "line");
    Wheel(-1);
    EXPECT_EQ(memo->TopRow(), row + 3);
}

TEST_F(MemoTest, ReturnsAndTabsGoToTheFormUnlessWanted) {
    auto* ok = new TButton(form);
    ok->SetParent(form);
    ok->SetBounds(250, 10, 75, 25);
    ok->SetDefault(true);
    int clicks = 0;
    ok->OnClick = [&](TObject*) { ++clicks; };
    auto* other = new TEdit(form);
    other->SetParent(form);
    other->SetBounds(250, 50, 75, 21);
    memo->SetFocus();
    Pump();
    Key(VK_RETURN);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(memo->Text(), "\r\n");
    memo->SetWantReturns(false);
    Key(VK_RETURN);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(memo->Text(), "\r\n");
    memo->SetWantTabs(true);
    Key(VK_TAB);
    EXPECT_EQ(memo->Text(), "\r\n\t");
    memo->SetWantTabs(false);
    Key(VK_TAB);
    EXPECT_FALSE(memo->Focused());
}

TEST_F(MemoTest, SelectionPaintsHighlightedOnTheRowsItCovers) {
    memo->SetText("first line\r\nsecond line");
    memo->SetSelStart(3);
    memo->SetSelLength(12);
    Pump();
    int rowH = mirvane::FontHeightOf(memo->Font());
    EXPECT_EQ(PixelAt(memo, 30, rowH / 2), ColorToRGB(clHighlight)) << "end of the first row";
    EXPECT_EQ(PixelAt(memo, 2, rowH + 1), ColorToRGB(clHighlight)) << "start of the second";
    EXPECT_EQ(PixelAt(memo, 150, rowH + rowH / 2), ColorToRGB(clWindow)) << "after the selection";
    memo->SetReadOnly(true);
    Type("x");
    EXPECT_EQ(memo->Text(), "first line\r\nsecond line");
}

}  // namespace
