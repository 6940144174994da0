/*
 * Checks panels, bevels, images, timers, splitters, radio groups and paint boxes by their bounds,
 * their events and the pixels they paint. Each test puts its controls on the borderless form made
 * in SetUp. Bounds follow as soon as the properties are set, while the tests that read pixels or
 * use the mouse call Show first, which also works off the waiting messages. The timer test swaps
 * the clock for a manual one and moves time itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Gui.h"
#include "vcl/ExtCtrls.h"
#include "win/Clock.h"

using namespace mirvane::test;

namespace {

class ExtCtrlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = mirvane::Make<TForm>(Application);
        // Without a border or a caption the client area is the full 400 by 300, so the tests can
        // work out edges from the form's size with no allowance for a frame.
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 400, 300);
    }
    void TearDown() override {
        mirvane::ResetApplication();
    }
    void Show() {
        form->Show();
        Application->ProcessMessages();
    }
    TForm* form = nullptr;
};

TEST_F(ExtCtrlsTest, PanelPaintsBevelsBorderAndFaceAndShrinksTheChildrensArea) {
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 100, 60);
    panel->SetBevelOuter(bvRaised);
    panel->SetBevelInner(bvLowered);
    panel->SetBevelWidth(2);
    panel->SetBorderWidth(3);
    panel->SetColor(clYellow);
    auto* child = new TPanel(form);
    child->SetParent(panel);
    // The child fills what the bevels and the border leave: 7 pixels go on each side, so the panel
    // of 100 by 60 leaves 86 by 46.
    child->SetAlign(alClient);
    child->SetBevelOuter(bvNone);
    child->SetColor(clRed);
    // 2 (outer) + 3 (border) + 2 (inner) on each side.
    EXPECT_EQ(child->BoundsRect(), TRect(7, 7, 93, 53));
    Show();
    // Counted from the top, the outer bevel covers rows 0 and 1, the border 2 to 4 and the inner
    // bevel 5 and 6. From the bottom it is the same in reverse: 59 and 58, 57 to 55, then 54 and
    // 53. A raised bevel is light at the top and dark at the bottom, a lowered one the other way
    // round.
    EXPECT_EQ(PixelAt(panel, 10, 0), ColorToRGB(clBtnHighlight));  // outer, raised
    EXPECT_EQ(PixelAt(panel, 10, 59), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PixelAt(panel, 10, 3), ColorToRGB(clYellow));        // border
    EXPECT_EQ(PixelAt(panel, 10, 5), ColorToRGB(clBtnShadow));     // inner, lowered
    EXPECT_EQ(PixelAt(panel, 10, 54), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(PixelAt(panel, 50, 30), ColorToRGB(clRed));          // the child
}

TEST_F(ExtCtrlsTest, BevelShapesDrawTheirLines) {
    auto* top = new TBevel(form);
    top->SetParent(form);
    top->SetBounds(10, 10, 100, 6);
    top->SetShape(bsTopLine);
    auto* frame = new TBevel(form);
    frame->SetParent(form);
    frame->SetBounds(10, 30, 50, 40);
    frame->SetShape(bsFrame);
    Show();
    EXPECT_EQ(PixelAt(top, 50, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PixelAt(top, 50, 1), ColorToRGB(clBtnHighlight));
    // The top line takes two rows, and the rest of the bevel lets the form's face through.
    EXPECT_EQ(PixelAt(top, 50, 3), ColorToRGB(clBtnFace));
    // An etched frame: dark outside, light one pixel in.
    EXPECT_EQ(PixelAt(frame, 0, 20), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PixelAt(frame, 1, 20), ColorToRGB(clBtnHighlight));
    // The dark rectangle runs from column 0 to 48 and the light one from 1 to 49, so on the right
    // side too the dark line comes first and the light one ends the frame.
    EXPECT_EQ(PixelAt(frame, 48, 20), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PixelAt(frame, 49, 20), ColorToRGB(clBtnHighlight));
}

TEST_F(ExtCtrlsTest, ImageSizesToItsPictureAndLetsTransparentPixelsThrough) {
    form->SetColor(clBlue);
    auto* image = new TImage(form);
    image->SetParent(form);
    image->SetBounds(10, 10, 100, 100);
    // The 100 by 100 set above gives way to the size of the picture, 20 by 10, once a graphic is
    // assigned.
    image->SetAutoSize(true);
    TBitmap bmp;
    bmp.SetSize(20, 10);
    bmp.Canvas()->Brush()->SetColor(clLime);
    bmp.Canvas()->FillRect(TRect(0, 0, 20, 10));
    bmp.Canvas()->Brush()->SetColor(clRed);
    // Paints the left half red over the lime, so column 5 tests an opaque pixel and column 15 one
    // in the transparent colour.
    bmp.Canvas()->FillRect(TRect(0, 0, 10, 10));
    bmp.Canvas()->SetPixels(0, 9, clLime);  // the bottom-left pixel gives the transparent colour
    image->Picture()->SetGraphic(&bmp);
    EXPECT_EQ(image->Width(), 20);
    EXPECT_EQ(image->Height(), 10);
    Show();
    EXPECT_EQ(PixelAt(image, 15, 5), RGB(0, 255, 0));
    image->SetTransparent(true);
    // The lime pixels are now left out and the blue of the form shows in their place.
    EXPECT_EQ(PixelAt(image, 15, 5), RGB(0, 0, 255));
    EXPECT_EQ(PixelAt(image, 5, 5), RGB(255, 0, 0));
}

TEST_F(ExtCtrlsTest, TimerFiresFromTheQueueOnTheManualClock) {
    mirvane::ManualClock clock(1000);
    mirvane::SetClock(&clock);
    // Puts the normal clock back however the test is left. It is declared after the manual clock
    // and so destroyed before it, which means the global pointer does not outlive the object it
    // points to.
    struct Restore {
        ~Restore() { mirvane::SetClock(nullptr); }
    } restore;
    auto* timer = new TTimer(form);
    int ticks = 0;
    timer->OnTimer = [&](TObject*) { ++ticks; };
    timer->SetInterval(500);
    Application->ProcessMessages();
    // The timer was set at 1000 with an interval of 500 and is due at 1500. This reaches 1499, and
    // the single step below makes it fire.
    clock.Advance(499);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 0);
    clock.Advance(1);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 1);
    clock.Advance(5000);  // late: one tick, not ten
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 2);
    timer->SetEnabled(false);
    clock.Advance(1000);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 2);
    timer->SetEnabled(true);
    timer->SetInterval(0);  // no interval: stopped
    clock.Advance(1000);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 2);
}

TEST_F(ExtCtrlsTest, SplitterDragResizesItsNeighbourWithinTheLimits) {
    auto* left = new TPanel(form);
    left->SetParent(form);
    left->SetWidth(100);
    left->SetAlign(alLeft);
    auto* splitter = new TSplitter(form);
    splitter->SetParent(form);
    // Controls aligned to the same side are ordered by their position, so the splitter is put at
    // 100, the right edge of the panel, to end up next to it and not before it.
    splitter->SetLeft(100);
    splitter->SetMinSize(40);
    auto* rest = new TPanel(form);
    rest->SetParent(form);
    rest->SetAlign(alClient);
    int moved = 0;
    splitter->OnMoved = [&](TObject*) { ++moved; };
    Show();
    ASSERT_EQ(splitter->Left(), 100);
    EXPECT_EQ(splitter->Cursor(), crHSplit);

    mirvane::ResetInputState();
    Press(splitter, 1, 50);
    // The splitter stays where it is during the drag, so its client coordinates measure the way
    // moved: from 1 to 61 is 60, and 100 + 60 gives the 160 checked after the release.
    MoveMouse(splitter, 61, 50);
    EXPECT_EQ(left->Width(), 100);  // only the line moves while dragging
    Release(splitter, 61, 50);
    EXPECT_EQ(left->Width(), 160);
    EXPECT_EQ(splitter->Left(), 160);
    // The splitter is 3 pixels wide, so the rest begins at 160 + 3.
    EXPECT_EQ(rest->Left(), 163);
    EXPECT_EQ(moved, 1);

    // Below the minimum and beyond the room the others need.
    mirvane::ResetInputState();
    Press(splitter, 1, 50);
    // A move by 201 to the left would make the width negative; the minimum size stops it at 40.
    Release(splitter, -200, 50);
    EXPECT_EQ(left->Width(), 40);
    mirvane::ResetInputState();
    Press(splitter, 1, 50);
    Release(splitter, 600, 50);
    // The other side keeps the same minimum, so the limit is the form's 400 less 3 for the
    // splitter and 40 for the rest, which is 357.
    EXPECT_EQ(left->Width(), 400 - 3 - 40);
}

TEST_F(ExtCtrlsTest, SplitterOnTheBottomResizesTheControlBelowIt) {
    auto* bottom = new TPanel(form);
    bottom->SetParent(form);
    bottom->SetHeight(80);
    bottom->SetAlign(alBottom);
    auto* splitter = new TSplitter(form);
    splitter->SetParent(form);
    splitter->SetAlign(alBottom);
    // A top of 150 lies above the panel at the bottom, which starts at 220, so the splitter docks
    // on the panel's upper edge.
    splitter->SetBounds(0, 150, 100, 3);
    Show();
    ASSERT_EQ(splitter->Top(), 300 - 80 - 3);
    EXPECT_EQ(splitter->Cursor(), crVSplit);
    mirvane::ResetInputState();
    Press(splitter, 50, 1);
    // Up from 1 to -19 is 20 pixels. Dragging upwards makes a control at the bottom taller: 80 +
    // 20 is 100, and its top moves to 200.
    Release(splitter, 50, -19);
    EXPECT_EQ(bottom->Height(), 100);
    EXPECT_EQ(bottom->Top(), 200);
}

TEST_F(ExtCtrlsTest, RadioGroupChecksOneItemAndClicksWhenItChanges) {
    auto* group = new TRadioGroup(form);
    group->SetParent(form);
    group->SetBounds(10, 10, 200, 100);
    group->SetCaption("Mode");
    group->Items()->Add("&Low");
    group->Items()->Add("&Normal");
    group->Items()->Add("&High");
    group->Items()->Add("&Max");
    // Four items in two columns are filled from top to bottom: 0 and 1 on the left, 2 and 3 on the
    // right.
    group->SetColumns(2);
    std::vector<int> clicks;
    group->OnClick = [&](TObject*) { clicks.push_back(group->ItemIndex()); };
    Show();
    // Two columns of two.
    EXPECT_EQ(group->Buttons(0)->Left(), group->Buttons(1)->Left());
    EXPECT_GT(group->Buttons(2)->Left(), group->Buttons(0)->Left());
    EXPECT_EQ(group->Buttons(0)->Top(), group->Buttons(2)->Top());

    group->SetItemIndex(1);  // the class library clicks for a change in code too
    TRadioButton* high = group->Buttons(2);
    Click(high, 5, high->Height() / 2);
    Click(high, 5, high->Height() / 2);  // already checked: nothing
    EXPECT_EQ(clicks, (std::vector<int>{1, 2}));
    EXPECT_EQ(group->ItemIndex(), 2);
    EXPECT_FALSE(group->Buttons(1)->Checked());
    // Removing an item behind the checked one leaves the index alone. Removing the checked item
    // itself moves the check to the last one left, index 1.
    group->Items()->Delete(3);
    EXPECT_EQ(group->ItemIndex(), 2);
    group->Items()->Delete(2);
    EXPECT_EQ(group->ItemIndex(), 1);
}

TEST_F(ExtCtrlsTest, PaintBoxPaintsThroughOnPaint) {
    auto* box = new TPaintBox(form);
    box->SetParent(form);
    box->SetBounds(10, 10, 50, 50);
    // The canvas has its origin at the corner of the box, so the fill covers the first 10 by 10
    // pixels and the form's face stays visible beyond it.
    box->OnPaint = [&](TObject*) {
        box->Canvas()->Brush()->SetColor(clFuchsia);
        box->Canvas()->FillRect(TRect(0, 0, 10, 10));
    };
    Show();
    EXPECT_EQ(PixelAt(box, 5, 5), RGB(255, 0, 255));
    EXPECT_EQ(PixelAt(box, 20, 20), ColorToRGB(clBtnFace));
}

}  // namespace
