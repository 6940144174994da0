#include "generate/help/MessageView.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/Gui.h"
#include "support/TempDir.h"
#include "vcl/Forms.h"
#include "win/Window.h"

namespace {

using mirvane::test::MoveMouse;
using mirvane::test::Pump;

const std::string kCut = "Hint: : No description found for symbol \"@LIST_OVERVIEW\".";
const std::string kCut2 = "Error: C:\\Sources\\unit.pas(12): Link to symbol \"TFoo\" could not be resolved.";

// A narrow form whose log list cuts the long lines.
class MessageViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = mirvane::Make<TForm>(Application);
        form->SetBounds(100, 120, 200, 160);
        list = new TMessageViewListBox(form);
        list->SetParent(form);
        list->SetAlign(alClient);
        list->Items()->Add(kCut);
        list->Items()->Add("Short.");
        list->Items()->Add(kCut2);
        hint = new TLogHintWindow(form);
        list->SetHintWindow(hint);
        form->Show();
        list->SetFocus();
        Pump();
    }
    void TearDown() override { mirvane::ResetApplication(); }

    // Over the middle of a line, at X pixels from the box's left.
    void Hover(int Index, int X = 20) {
        const TRect r = list->ItemRect(Index);
        MoveMouse(list, X, (r.top + r.bottom) / 2);
    }
    bool HintShows() { return hint->HandleAllocated() && IsWindowVisible(hint->Handle()); }
    RECT HintRect() {
        RECT r{};
        GetWindowRect(hint->Handle(), &r);
        return r;
    }
    TPoint LineCorner(int Index) {
        const TRect r = list->ItemRect(Index);
        return list->ClientToScreen(TPoint(r.left, r.top));
    }

    TForm* form = nullptr;
    TMessageViewListBox* list = nullptr;
    TLogHintWindow* hint = nullptr;
};

TEST_F(MessageViewTest, ACutLineShowsWholeOverItself) {
    ASSERT_FALSE(list->LineFits(0));
    Hover(0);
    ASSERT_TRUE(HintShows());
    EXPECT_EQ(list->LastHintIndex, 0);
    EXPECT_EQ(hint->Caption(), kCut);
    const RECT r = HintRect();
    const TPoint corner = LineCorner(0);
    EXPECT_EQ(r.left, corner.x - 1);
    EXPECT_EQ(r.top, corner.y - 3);
    const TRect size = hint->CalcHintRect(Screen->Width() - 1, kCut);
    EXPECT_EQ(r.right - r.left, size.Width());
    EXPECT_EQ(r.bottom - r.top, size.Height());
    // The picture: the hint colour inside the border, the text drawn on it.
    mirvane::test::TempDir dir;
    ASSERT_TRUE(mirvane::test::SavePicture(hint, dir.file("hint.png")));
    const mirvane::Surface s = mirvane::test::Picture(hint);
    ASSERT_EQ(s.Width, size.Width());
    EXPECT_EQ(mirvane::test::WindowPixel(hint->Handle(), 1, 1), ColorToRGB(clInfoBk));
    bool text = false;
    for (int x = 2; x < s.Width - 2; ++x)
        if (mirvane::test::WindowPixel(hint->Handle(), x, s.Height / 2) != ColorToRGB(clInfoBk)) text = true;
    EXPECT_TRUE(text);
}

TEST_F(MessageViewTest, ALineThatFitsShowsNoneAndHidesTheOther) {
    ASSERT_TRUE(list->LineFits(1));
    Hover(1);
    EXPECT_FALSE(HintShows());
    Hover(0);
    ASSERT_TRUE(HintShows());
    Hover(1);
    EXPECT_FALSE(HintShows());
    EXPECT_EQ(list->LastHintIndex, -1);
    // Below the last line: nothing.
    Hover(0);
    MoveMouse(list, 20, list->ItemRect(2).bottom + 5);
    EXPECT_FALSE(HintShows());
}

TEST_F(MessageViewTest, TheHintMovesOnlyWhenTheLineChanges) {
    Hover(0, 20);
    ASSERT_TRUE(HintShows());
    // Moved away by someone else: moving within the line leaves it there.
    SetWindowPos(hint->Handle(), HWND_TOPMOST, 5, 6, 50, 20, SWP_NOACTIVATE);
    Hover(0, 60);
    EXPECT_EQ(HintRect().left, 5);
    Hover(2, 60);
    EXPECT_EQ(list->LastHintIndex, 2);
    EXPECT_EQ(HintRect().left, LineCorner(2).x - 1);
    EXPECT_EQ(hint->Caption(), kCut2);
}

TEST_F(MessageViewTest, NoHintWithoutTheFocusAndNoneAfterItGoes) {
    TEdit* other = new TEdit(form);
    other->SetParent(form);
    other->SetAlign(alBottom);
    Pump();
    Hover(0);
    ASSERT_TRUE(HintShows());
    other->SetFocus();
    Pump();
    EXPECT_FALSE(HintShows());
    EXPECT_EQ(list->LastHintIndex, -1);
    Hover(2);
    EXPECT_FALSE(HintShows());
}

TEST_F(MessageViewTest, EveryHideForgetsTheLine) {
    struct Step {
        const char* What;
        std::function<void()> Hide;
    };
    const std::vector<Step> steps{
        // Onto no window of ours: the loop notices when it idles.
        {"leaving the box", [&] {
             MoveMouse(POINT{2, 2});
             Application->Idle();
         }},
        {"a click", [&] { mirvane::test::Click(list, 20, (list->ItemRect(0).top + list->ItemRect(0).bottom) / 2); }},
        {"scrolling", [&] { list->Perform(WM_VSCROLL, SB_LINEDOWN, 0); }},
        {"the wheel", [&] { mirvane::test::Wheel(-1); }},
        {"an item added", [&] { list->Items()->Insert(0, "new"); }},
        {"the items cleared", [&] { list->Items()->Clear(); }},
        {"the application deactivated", [&] { SendMessage(hint->Handle(), WM_ACTIVATEAPP, FALSE, 0); }},
    };
    for (const Step& step : steps) {
        list->Items()->Clear();
        for (const std::string& s : {kCut, std::string("Short."), kCut2}) list->Items()->Add(s);
        list->SetTopIndex(0);
        list->SetFocus();
        Pump();
        Hover(0);
        ASSERT_TRUE(HintShows()) << step.What;
        step.Hide();
        Pump();
        EXPECT_FALSE(HintShows()) << step.What;
        EXPECT_EQ(list->LastHintIndex, -1) << step.What;
    }
}

TEST_F(MessageViewTest, ComingBackOntoTheSameLineShowsItAgain) {
    Hover(0);
    ASSERT_TRUE(HintShows());
    list->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(HintShows());
    Hover(0);
    EXPECT_TRUE(HintShows());
}

TEST_F(MessageViewTest, NearTheRightEdgeTheHintEndsAtTheLastColumn) {
    form->SetLeft(Screen->Width() - 150);
    Pump();
    Hover(0);
    ASSERT_TRUE(HintShows());
    const RECT r = HintRect();
    EXPECT_EQ(r.right, Screen->Width() - 1);
    EXPECT_EQ(r.right - r.left, hint->CalcHintRect(Screen->Width() - 1, kCut).Width());
    EXPECT_EQ(r.top, LineCorner(0).y - 3);
}

TEST_F(MessageViewTest, ALineWiderThanTheScreenIsBrokenIntoLinesNotCut) {
    std::string wide = "Warning: C:\\Sources\\unit.pas(7):";
    while (list->Canvas()->TextWidth(wide) < 2 * Screen->Width()) wide += " Link to symbol \"TFoo\" not resolved.";
    list->Items()->Add(wide);
    Hover(3);
    ASSERT_TRUE(HintShows());
    EXPECT_EQ(hint->Caption(), wide);
    const RECT r = HintRect();
    const TRect size = hint->CalcHintRect(Screen->Width() - 1, wide);
    EXPECT_LE(size.Width(), Screen->Width() - 1);
    EXPECT_EQ(r.right - r.left, size.Width()) << "the whole hint is on the screen";
    EXPECT_EQ(r.bottom - r.top, size.Height());
    EXPECT_GE(r.left, 0);
    EXPECT_LE(r.right, Screen->Width() - 1);
    // Three lines at least, each of them painted.
    hint->Canvas()->SetFont(hint->Font());
    const int lineHeight = hint->Canvas()->TextHeight("Wg");
    ASSERT_GE(size.Height(), 3 * lineHeight + 4);
    const mirvane::Surface s = mirvane::test::Picture(hint);
    ASSERT_EQ(s.Width, size.Width());
    ASSERT_EQ(mirvane::test::WindowPixel(hint->Handle(), 1, 1), ColorToRGB(clInfoBk));
    const uint32_t background = s.At(1, 1);
    const int lines = (size.Height() - 4) / lineHeight;
    for (int line = 0; line < lines; ++line) {
        bool text = false;
        for (int y = 1 + line * lineHeight; y < 1 + (line + 1) * lineHeight && !text; ++y)
            for (int x = 2; x < s.Width - 2 && !text; ++x) text = s.At(x, y) != background;
        EXPECT_TRUE(text) << "line " << line;
    }
}

TEST_F(MessageViewTest, AtTheTopLeftTheHintStaysOnTheScreen) {
    form->SetBounds(-20, -30, 200, 160);
    Pump();
    Hover(0);
    ASSERT_TRUE(HintShows());
    const RECT r = HintRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_EQ(r.right, hint->CalcHintRect(Screen->Width() - 1, kCut).Width());
}

TEST_F(MessageViewTest, TheHintTextHandlerMaySuppressOrReplace) {
    list->OnGetHintText = [](TObject*, int32_t Index, std::string& Text, bool& Suppress) {
        if (Index == 0) Suppress = true;
        else Text = "replaced";
    };
    Hover(0);
    EXPECT_FALSE(HintShows());
    Hover(2);
    ASSERT_TRUE(HintShows());
    EXPECT_EQ(hint->Caption(), "replaced");
}

TEST_F(MessageViewTest, AFreedHintWindowIsForgotten) {
    Hover(0);
    ASSERT_TRUE(HintShows());
    delete hint;
    EXPECT_EQ(list->HintWindow(), nullptr);
    Hover(2);
    EXPECT_EQ(list->LastHintIndex, -1);
}

}  // namespace
