#include "controls/TreeViewExt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/project/MVSettings.h"
#include "support/Gui.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "win/Clock.h"

namespace {

using mirvane::test::MoveMouse;
using mirvane::test::Press;
using mirvane::test::Pump;
using mirvane::test::Release;

class TreeViewExtTest : public ::testing::Test {
protected:
    void SetUp() override {
        mirvane::SetClock(&clock);
        form = mirvane::Make<TForm>(Application);
        form->SetBounds(100, 100, 300, 300);
        tree = new TTreeViewExt(form);
        tree->SetParent(form);
        tree->SetBorderStyle(bsNone);
        tree->SetBounds(10, 10, 200, 120);
        form->Show();
        Pump();
    }
    void TearDown() override {
        ShowTreeToolTipsFlag = true;
        mirvane::SetCommonControlsVersion(4, 71);
        mirvane::ResetApplication();
        mirvane::SetClock(nullptr);
    }
    // Top-level nodes "n0".."n<Count-1>"; node 2 holds a collapsed child.
    void Fill(int Count) {
        for (int i = 0; i < Count; ++i) nodes.push_back(tree->Items()->Add(nullptr, "n" + std::to_string(i)));
        tree->Items()->AddChild(nodes[2], "hidden");
        Pump();
    }
    int RowY(int Row) { return Row * tree->ItemHeight() + tree->ItemHeight() / 2; }
    int Selected() {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (tree->Selected() == nodes[i]) return static_cast<int>(i);
        return -1;
    }
    void Tick() {
        clock.Advance(10);
        Pump();
    }
    mirvane::ManualClock clock{1000};
    TForm* form = nullptr;
    TTreeViewExt* tree = nullptr;
    std::vector<TTreeNode*> nodes;
};

TEST_F(TreeViewExtTest, TracksTheSelectionAfterCreation) {
    EXPECT_TRUE(tree->SelectionTrack());
    EXPECT_FALSE(tree->Tracking());
    EXPECT_EQ(tree->TipBuffer(), nullptr);
}

TEST_F(TreeViewExtTest, DraggingSelectsTheNodeUnderThePointerAndScrollsPastTheBottom) {
    Fill(12);
    ASSERT_LT(tree->VisibleCount(), 12);
    Press(tree, 20, RowY(1));
    EXPECT_TRUE(tree->Tracking());
    EXPECT_EQ(GetCapture(), tree->Handle());
    EXPECT_EQ(Selected(), 1);
    MoveMouse(tree, 20, RowY(3));
    EXPECT_EQ(Selected(), 3);
    // Past the bottom edge: one step at once, then one node per tick.
    MoveMouse(tree, 20, tree->ClientHeight() + 6);
    EXPECT_EQ(Selected(), 4);
    std::vector<int> seen;
    for (int i = 0; i < 10; ++i) {
        Tick();
        seen.push_back(Selected());
    }
    EXPECT_EQ(seen, (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 11, 11, 11}));
    EXPECT_EQ(tree->ScrollPending(), 0);
    // Back to the top: node by node upwards, skipping the collapsed child.
    MoveMouse(tree, 20, -4);
    for (int i = 0; i < 20; ++i) Tick();
    EXPECT_EQ(Selected(), 0);
    Release(tree, 20, -4);
    EXPECT_FALSE(tree->Tracking());
    EXPECT_EQ(GetCapture(), nullptr);
    MoveMouse(tree, 20, RowY(2));
    EXPECT_EQ(Selected(), 0);
}

TEST_F(TreeViewExtTest, ThePointersReturnOrTheSideStopsTheScrolling) {
    Fill(12);
    Press(tree, 20, RowY(0));
    MoveMouse(tree, 20, tree->ClientHeight() + 6);
    Tick();
    EXPECT_EQ(Selected(), 2);
    // Beside the tree nothing is selected, and the chain ends at its tick.
    MoveMouse(tree, tree->ClientWidth() + 30, tree->ClientHeight() + 6);
    Tick();
    Tick();
    EXPECT_EQ(Selected(), 2);
    EXPECT_EQ(tree->ScrollPending(), 0);
    MoveMouse(tree, tree->ClientWidth() + 30, RowY(5));
    EXPECT_EQ(Selected(), 2);
    Release(tree, 20, RowY(0));
}

TEST_F(TreeViewExtTest, OneScrollChainAtMostWhateverTicksComeLate) {
    Fill(12);
    Press(tree, 20, RowY(0));
    MoveMouse(tree, 20, tree->ClientHeight() + 6);
    EXPECT_EQ(Selected(), 1);
    MoveMouse(tree, 20, RowY(0));  // back in: the pending step finds nothing to do
    Tick();
    EXPECT_EQ(tree->ScrollPending(), 0);
    // A tick left in the queue with no step scheduled starts nothing ...
    PostMessageA(tree->Handle(), WM_TIMER, 1, 0);
    Pump();
    EXPECT_EQ(tree->ScrollPending(), 0);
    // ... so leaving again gives one step for the first move only.
    const int selected = Selected();
    MoveMouse(tree, 20, tree->ClientHeight() + 6);
    MoveMouse(tree, 20, tree->ClientHeight() + 9);
    MoveMouse(tree, 20, tree->ClientHeight() + 12);
    EXPECT_EQ(Selected(), selected + 1);
    EXPECT_EQ(tree->ScrollPending(), 1);
    // A stray tick while a step is pending is that step, not a second chain.
    PostMessageA(tree->Handle(), WM_TIMER, 1, 0);
    Pump();
    EXPECT_EQ(Selected(), selected + 2);
    Tick();
    EXPECT_EQ(Selected(), selected + 3);
    EXPECT_LE(tree->ScrollPending(), 1);
    Release(tree, 20, 0);
}

TEST_F(TreeViewExtTest, ALostCaptureOrAMoveWithoutTheButtonEndsTracking) {
    Fill(12);
    Press(tree, 20, RowY(0));
    ASSERT_TRUE(tree->Tracking());
    SetCapture(form->Handle());
    EXPECT_FALSE(tree->Tracking());
    EXPECT_EQ(GetCapture(), form->Handle());
    ReleaseCapture();
    SendMessageA(tree->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, RowY(4)));
    EXPECT_EQ(Selected(), 0);
    Release(tree, 20, RowY(0));

    Press(tree, 20, RowY(1));
    ASSERT_TRUE(tree->Tracking());
    MoveMouse(tree, 20, tree->ClientHeight() + 6);
    EXPECT_EQ(tree->ScrollPending(), 1);
    // The button came up outside the tree where nobody saw it.
    SendMessageA(tree->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(20, RowY(5)));
    EXPECT_FALSE(tree->Tracking());
    EXPECT_EQ(GetCapture(), nullptr);
    const int selected = Selected();
    Tick();
    Tick();
    EXPECT_EQ(Selected(), selected);
}

TEST_F(TreeViewExtTest, ADoubleClickStartsNoTracking) {
    Fill(4);
    std::vector<bool> trackingAtDouble;
    tree->OnMouseDown = [&](TObject*, TMouseButton, TShiftState Shift, int, int) {
        if (Shift.Contains(ssDouble)) trackingAtDouble.push_back(tree->Tracking());
    };
    mirvane::test::DoubleClick(tree, 20, RowY(1));
    EXPECT_EQ(trackingAtDouble, (std::vector<bool>{false}));
    EXPECT_FALSE(tree->Tracking());
    // Nor does a press with tracking switched off.
    tree->SetSelectionTrack(false);
    clock.Advance(2000);
    Press(tree, 20, RowY(2));
    EXPECT_FALSE(tree->Tracking());
    Release(tree, 20, RowY(2));
}

TEST_F(TreeViewExtTest, EnterInTheTreeClicksNoDefaultButton) {
    Fill(4);
    auto* ok = new TButton(form);
    ok->SetParent(form);
    ok->SetBounds(10, 200, 75, 25);
    ok->SetDefault(true);
    int clicks = 0;
    ok->OnClick = [&](TObject*) { ++clicks; };
    std::vector<int> keys;
    tree->OnKeyPress = [&](TObject*, char& Key) { keys.push_back(static_cast<unsigned char>(Key)); };
    tree->SetFocus();
    mirvane::test::Key(VK_RETURN);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(SendMessageA(tree->Handle(), WM_CHAR, 13, 0), 1);
    EXPECT_TRUE(keys.empty());
    mirvane::test::Type("n");
    EXPECT_EQ(keys, (std::vector<int>{'n'}));
    // The default button still answers Enter elsewhere on the form.
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(10, 150, 100, 21);
    edit->SetFocus();
    mirvane::test::Key(VK_RETURN);
    EXPECT_EQ(clicks, 1);
}

// Tooltip text requests, as the tree's tooltip sends them.
struct TipCase {
    size_t Length;
    DWORD Minor;  // of common controls 4.x
    bool Switch;
    bool ByHandle;
};

void PrintTo(const TipCase& c, std::ostream* os) {
    *os << c.Length << " characters, common controls 4." << c.Minor << ", tips " << (c.Switch ? "on" : "off")
        << (c.ByHandle ? ", by handle" : ", by id");
}

class TreeViewExtTipTest : public TreeViewExtTest, public ::testing::WithParamInterface<TipCase> {};

// A text of the given length whose bytes run through 0x80-0x9F and letters.
std::string TipText(size_t Length) {
    std::string s;
    for (size_t i = 0; i < Length; ++i) s.push_back(i % 3 == 2 ? static_cast<char>('a' + i % 26) : static_cast<char>(0x80 + i % 32));
    return s;
}

// Windows-1252 as the table of the code page gives it.
std::u16string Wide(const std::string& s) {
    static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::u16string w;
    for (unsigned char c : s) w.push_back(c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c);
    return w;
}

NMTTDISPINFOW Request(TTreeViewExt* Tree, UINT Flags, UINT Code = TTN_NEEDTEXTW) {
    NMTTDISPINFOW info;
    std::memset(&info, 0xAB, sizeof(info));
    info.hdr.hwndFrom = Tree->ToolTipHandle();
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(Tree->Handle());
    info.hdr.code = Code;
    info.lpszText = info.szText;
    info.hinst = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(0x400000));
    info.uFlags = Flags;
    return info;
}

LRESULT Send(TTreeViewExt* Tree, NMTTDISPINFOW& Info) {
    return SendMessageA(Tree->Handle(), WM_NOTIFY, reinterpret_cast<WPARAM>(Tree->Handle()),
                        reinterpret_cast<LPARAM>(&Info));
}

TEST_P(TreeViewExtTipTest, AnswersTheTextRequest) {
    const TipCase& c = GetParam();
    const std::string text = TipText(c.Length);
    TTreeNode* node = tree->Items()->Add(nullptr, text);
    mirvane::SetCommonControlsVersion(4, c.Minor);
    ShowTreeToolTipsFlag = c.Switch;
    SetCursorPos(mirvane::test::ScreenPoint(tree, 30, RowY(0)).x, mirvane::test::ScreenPoint(tree, 30, RowY(0)).y);
    ASSERT_EQ(tree->GetNodeAt(30, RowY(0)), node);
    NMTTDISPINFOW info = Request(tree, c.ByHandle ? TTF_IDISHWND | TTF_CENTERTIP : TTF_CENTERTIP);
    const NMTTDISPINFOW before = info;
    RECT tipBefore{}, tipAfter{};
    GetWindowRect(tree->ToolTipHandle(), &tipBefore);
    LRESULT result = Send(tree, info);
    // Raised, perhaps, but never moved or sized.
    GetWindowRect(tree->ToolTipHandle(), &tipAfter);
    EXPECT_TRUE(EqualRect(&tipBefore, &tipAfter));

    std::u16string expected = Wide(c.Length >= 80 ? text.substr(0, 76) + "..." : text);
    if (!c.Switch) {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(std::memcmp(&info, &before, sizeof(info)), 0);
        EXPECT_EQ(tree->TipBuffer(), nullptr);
    } else if (!c.ByHandle) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(std::memcmp(&info, &before, sizeof(info)), 0);
    } else if (c.Minor >= 71 && c.Length < 80) {
        // The tree's own answer.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(info.lpszText, info.szText);
        EXPECT_EQ(std::u16string(info.szText), expected);
        EXPECT_EQ(tree->TipBuffer(), nullptr);
    } else {
        EXPECT_EQ(result, 1);
        ASSERT_NE(tree->TipBuffer(), nullptr);
        EXPECT_EQ(info.lpszText, tree->TipBuffer());
        EXPECT_EQ(std::u16string(tree->TipBuffer()), expected);
        EXPECT_LE(expected.size(), 79u);
        // The inline field holds the same 160 bytes, zeros after the text.
        EXPECT_EQ(std::memcmp(info.szText, tree->TipBuffer(), sizeof(info.szText)), 0);
        for (size_t i = expected.size(); i < 80; ++i) EXPECT_EQ(info.szText[i], 0) << i;
        EXPECT_EQ(info.hinst, nullptr);
    }
}

std::vector<TipCase> TipCases() {
    std::vector<TipCase> cases;
    for (size_t length : {79u, 80u, 200u})
        for (DWORD minor : {70u, 71u})
            for (bool on : {true, false})
                for (bool byHandle : {true, false}) cases.push_back({length, minor, on, byHandle});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Requests, TreeViewExtTipTest, ::testing::ValuesIn(TipCases()),
                         [](const ::testing::TestParamInfo<TipCase>& i) {
                             return "len" + std::to_string(i.param.Length) + "_cc4" + std::to_string(i.param.Minor) +
                                    (i.param.Switch ? "_on" : "_off") + (i.param.ByHandle ? "_hwnd" : "_id");
                         });

TEST_F(TreeViewExtTest, NoNodeOrAnEmptyTextLeavesTheRequestUnanswered) {
    mirvane::SetCommonControlsVersion(4, 70);
    tree->Items()->Add(nullptr, "");
    POINT onEmpty = mirvane::test::ScreenPoint(tree, 30, RowY(0));
    POINT below = mirvane::test::ScreenPoint(tree, 30, RowY(5));
    for (POINT p : {onEmpty, below}) {
        SetCursorPos(p.x, p.y);
        NMTTDISPINFOW info = Request(tree, TTF_IDISHWND);
        const NMTTDISPINFOW before = info;
        EXPECT_EQ(Send(tree, info), 0);
        EXPECT_EQ(std::memcmp(&info, &before, sizeof(info)), 0);
    }
    EXPECT_EQ(tree->TipBuffer(), nullptr);
}

TEST_F(TreeViewExtTest, OtherTipNotificationsAreTheTreesUnlessTipsAreOff) {
    tree->Items()->Add(nullptr, "node");
    NMTTDISPINFOW info = Request(tree, TTF_IDISHWND, TTN_SHOW);
    EXPECT_EQ(Send(tree, info), 0);
    ShowTreeToolTipsFlag = false;
    EXPECT_EQ(Send(tree, info), 1);
}

TEST_F(TreeViewExtTest, ALongLabelUnderThePointerGetsTheCutText) {
    // The whole road: the pointer over a clipped label makes the tip ask.
    mirvane::SetCommonControlsVersion(4, 70);
    const std::string text(120, 'x');
    tree->Items()->Add(nullptr, text);
    MoveMouse(tree, 40, RowY(0));
    ASSERT_NE(tree->TipBuffer(), nullptr);
    EXPECT_EQ(std::u16string(tree->TipBuffer()), std::u16string(76, u'x') + u"...");
    char shown[200] = {};
    GetWindowTextA(tree->ToolTipHandle(), shown, sizeof(shown));
    EXPECT_EQ(std::string(shown), std::string(76, 'x') + "...");
}

}  // namespace
