#include "controls/SplitterControl.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/Gui.h"
#include "vcl/ExtCtrls.h"

namespace {

using mirvane::Surface;

class SplitTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = mirvane::Make<TForm>(Application);
        form->SetBounds(40, 40, 320, 260);
        top = Panel(TRect(0, 0, 300, 100), clWhite);
        bar = Panel(TRect(0, 100, 300, 104), clBtnFace);
        bottom = Panel(TRect(0, 104, 300, 220), clWhite);
        left = Panel(TRect(0, 0, 0, 0), clWhite);
        form->Show();
        mirvane::test::Pump();
        before = mirvane::test::Picture(form);
        dcs = mirvane::WindowDCsOut();
        split = std::make_unique<TSplitControl>(form);
    }
    void TearDown() override {
        split.reset();
        mirvane::ResetApplication();
    }
    TPanel* Panel(const TRect& r, TColor c) {
        auto* p = new TPanel(form);
        p->SetParent(form);
        p->SetBevelOuter(bvNone);
        p->SetCaption("");
        p->SetColor(c);
        p->SetBounds(r.left, r.top, r.Width(), r.Height());
        return p;
    }
    // The form's pixels as they are: a full picture would paint the band
    // away.
    Surface Shot() {
        mirvane::test::Pump();
        return *mirvane::WindowSurface(form->Handle());
    }
    // The frame's offset: client point -> picture point.
    POINT Offset() {
        RECT frame{};
        GetWindowRect(form->Handle(), &frame);
        TPoint c = form->ClientToScreen(TPoint(0, 0));
        return POINT{c.x - frame.left, c.y - frame.top};
    }
    // The client rows of the picture that differ from the picture before.
    std::vector<int> ChangedRows(const Surface& now) {
        std::vector<int> rows;
        POINT o = Offset();
        for (int y = 0; y < form->ClientHeight(); ++y)
            // The middle of the band: the pen's ends overhang a little.
            if (now.At(o.x + 150, o.y + y) != before.At(o.x + 150, o.y + y)) rows.push_back(y);
        return rows;
    }
    static std::vector<int> Rows(int From, int Count) {
        std::vector<int> r;
        for (int i = 0; i < Count; ++i) r.push_back(From + i);
        return r;
    }
    TForm* form = nullptr;
    TPanel *top = nullptr, *bar = nullptr, *bottom = nullptr, *left = nullptr;
    Surface before;
    int dcs = 0;
    std::unique_ptr<TSplitControl> split;
};

TEST_F(SplitTest, TheBandFollowsTheClampedPointerAndGoesWithTheSplit) {
    split->BeginSplit(bar, form, -60, 80, true);
    EXPECT_TRUE(split->IsActive());
    EXPECT_EQ(GetCapture(), bar->Handle());
    EXPECT_EQ(mirvane::WindowDCsOut(), dcs + 1);
    EXPECT_EQ(ChangedRows(Shot()), Rows(100, 4));
    // The band is the inverse of what lies below.
    POINT o = Offset();
    Surface now = Shot();
    EXPECT_EQ(now.At(o.x + 150, o.y + 101), before.At(o.x + 150, o.y + 101) ^ 0xFFFFFF);
    struct Case {
        int Y, Row;
    };
    for (Case c : {Case{30, 130}, Case{-20, 80}, Case{200, 180}, Case{-500, 40}, Case{80, 180}, Case{-60, 40}}) {
        split->MoveSplit(7, c.Y);
        EXPECT_EQ(split->Position.y, c.Row - 100) << c.Y;
        EXPECT_EQ(ChangedRows(Shot()), Rows(c.Row, 4)) << c.Y;
    }
    split->MoveSplit(0, 25);
    EXPECT_EQ(split->EndSplit(), 125);
    EXPECT_FALSE(split->IsActive());
    EXPECT_EQ(Shot(), before);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(mirvane::WindowDCsOut(), dcs);
}

TEST_F(SplitTest, LoAboveHiHoldsTheBandAtLo) {
    // A window too narrow for both panes.
    struct Case {
        int Lo, Hi, Y, Want;
    };
    for (Case c : {Case{50, 20, 10, 50}, Case{50, 20, 100, 50}, Case{50, 20, 35, 50}, Case{-5, 5, 3, 3}}) {
        split->BeginSplit(bar, form, c.Lo, c.Hi, true);
        split->MoveSplit(0, c.Y);
        EXPECT_EQ(ChangedRows(Shot()), Rows(100 + c.Want, 4)) << c.Lo << " " << c.Hi;
        EXPECT_EQ(split->EndSplit(), 100 + c.Want);
    }
    EXPECT_EQ(Shot(), before);
}

TEST_F(SplitTest, EndSplitWithoutAMoveAnswersTheSplittersPlaceInTheReference) {
    split->BeginSplit(bar, bottom, 0, 100, true);
    EXPECT_EQ(split->EndSplit(), -4);
    split->BeginSplit(bar, top, 0, 100, true);
    EXPECT_EQ(split->EndSplit(), 100);
    // Across: a vertical bar moves left and right.
    TPanel* side = Panel(TRect(200, 0, 205, 100), clBtnFace);
    mirvane::test::Pump();
    before = mirvane::test::Picture(form);
    split->BeginSplit(side, form, -150, 50, false);
    split->MoveSplit(-300, 999);
    EXPECT_EQ(split->Position, TPoint(-150, 0));
    EXPECT_EQ(split->EndSplit(), 50);
    EXPECT_EQ(Shot(), before);
    EXPECT_EQ(mirvane::WindowDCsOut(), dcs);
}

TEST_F(SplitTest, MoveAndEndWhileIdleTouchNothing) {
    split->MoveSplit(10, 10);
    EXPECT_EQ(split->EndSplit(), 0);
    EXPECT_FALSE(split->IsActive());
    EXPECT_EQ(Shot(), before);
    EXPECT_EQ(mirvane::WindowDCsOut(), dcs);
    split->BeginSplit(bar, form, 0, 50, true);
    split->EndSplit();
    split->MoveSplit(0, 30);
    EXPECT_EQ(split->EndSplit(), 0);
    EXPECT_EQ(Shot(), before);
}

TEST_F(SplitTest, ALostCaptureMidDragCancelsIt) {
    int movesSeen = 0;
    split->BeginSplit(bar, form, -50, 50, true);
    split->MoveSplit(0, 20);
    SetCapture(top->Handle());
    EXPECT_FALSE(split->IsActive());
    EXPECT_EQ(GetCapture(), top->Handle());
    EXPECT_EQ(Shot(), before);
    EXPECT_EQ(mirvane::WindowDCsOut(), dcs);
    ReleaseCapture();
    split->MoveSplit(0, 30);
    EXPECT_EQ(Shot(), before);
    // The splitter's messages reach it as before.
    bar->OnMouseMove = [&](TObject*, TShiftState, int, int) { ++movesSeen; };
    mirvane::test::MoveMouse(bar, 10, 2);
    EXPECT_GT(movesSeen, 0);
}

TEST_F(SplitTest, DestroyingItMidDragCancelsIt) {
    split->BeginSplit(bar, form, -50, 50, true);
    split->MoveSplit(0, -30);
    split.reset();
    EXPECT_EQ(Shot(), before);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(mirvane::WindowDCsOut(), dcs);
    mirvane::test::MoveMouse(bar, 10, 2);
}

TEST_F(SplitTest, TheFormStillPaintsWhileASplitRuns) {
    split->BeginSplit(bar, form, -50, 50, true);
    // No window updates are locked: a pane repaints as usual.
    top->SetColor(clYellow);
    top->Repaint();
    POINT o = Offset();
    EXPECT_EQ(Shot().At(o.x + 150, o.y + 50), mirvane::ColorRefToPixel(ColorToRGB(clYellow)));
    split->EndSplit();
}

}  // namespace
