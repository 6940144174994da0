// Tool bar and tool buttons, status bar, progress bar and up-down.
#include <algorithm>

#include "vcl/ComCtrls.h"
#include "vcl/SysUtils.h"

namespace {
constexpr int kSeparatorWidth = 8;
// ArrangeButtons adds this to a drop-down button's width and Paint takes it off again to find the
// arrow's area, so both must use the same value.
constexpr int kDropDownWidth = 11;
// PanelRect keeps this much free at the right edge and PaintWindow draws the grip into it. A
// different size in either place would let the last panel and the grip overlap or leave a gap.
constexpr int kGripSize = 15;

// Leaves the brush solid and in the given colour. Callers that draw text afterwards set bsClear
// themselves.
void Fill(TCanvas* C, const TRect& R, TColor Color) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color);
    C->FillRect(R);
}
}  // namespace

// ===========================================================================
// TToolButton

TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 23, 22);
    // With the mouse captured, the button still gets the mouse-up when the pointer has left it,
    // and that is what clears FPressed.
    SetControlStyle(ControlStyle() + TControlStyle{csCaptureMouse});
}

// The tool bar keeps plain pointers in FButtons, so a dying button has to take itself out of the
// list.
TToolButton::~TToolButton() {
    if (TToolBar* bar = ToolBar()) {
        auto& list = bar->FButtons;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

// Gives null without a parent, with a parent of another class, and also once a tool bar's own
// destructor has finished and only its base part is being destroyed. Callers must test the result.
TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

// Keeps FButtons in step with the parent. The old bar is looked up before the inherited call,
// because ToolBar() answers from the current parent, and the new one after it. The button always
// joins at the end of the list, even when it is given the same bar again.
void TToolButton::SetParent(TWinControl* AParent) {
    if (TToolBar* old = ToolBar()) {
        auto& list = old->FButtons;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    TGraphicControl::SetParent(AParent);
    if (TToolBar* bar = ToolBar()) {
        bar->FButtons.push_back(this);
        bar->ArrangeButtons();
    }
}

// Position in the bar's button list, hidden buttons included. It is -1 without a tool bar or while
// the button is not in the list.
int TToolButton::Index() const {
    TToolBar* bar = ToolBar();
    if (bar == nullptr) return -1;
    auto it = std::find(bar->FButtons.begin(), bar->FButtons.end(), this);
    return it == bar->FButtons.end() ? -1 : static_cast<int>(it - bar->FButtons.begin());
}

void TToolButton::SetStyle(TToolButtonStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    // The style decides the button's width, so the buttons after it may have to move.
    if (TToolBar* bar = ToolBar()) bar->ArrangeButtons();
    Invalidate();
}

void TToolButton::SetImageIndex(int Value) {
    FImageIndex = Value;
    Invalidate();
}

// Setting a button down releases the rest of its group through UpdateGroup. Letting one up can be
// refused: in a group without FAllowAllUp the call does nothing unless another member is down.
void TToolButton::SetDown(bool Value) {
    if (FDown == Value) return;
    if (!Value && FStyle == tbsCheck && FGrouped && !FAllowAllUp) {
        // The last button down of a group stays down.
        bool other = false;
        if (TToolBar* bar = ToolBar()) {
            int i = Index();
            // A group is an unbroken run of neighbouring buttons that are grouped and of style
            // tbsCheck. The search goes left and then right and ends at the first button that does
            // not fit, so a separator divides two groups.
            for (int j = i - 1; j >= 0 && bar->FButtons[static_cast<size_t>(j)]->FGrouped &&
                                bar->FButtons[static_cast<size_t>(j)]->FStyle == tbsCheck; --j)
                other = other || bar->FButtons[static_cast<size_t>(j)]->FDown;
            for (size_t j = static_cast<size_t>(i) + 1; j < bar->FButtons.size() && bar->FButtons[j]->FGrouped &&
                                                     bar->FButtons[j]->FStyle == tbsCheck; ++j)
                other = other || bar->FButtons[j]->FDown;
        }
        // A grouped button without a tool bar also ends here, since no other member can be found
        // for it.
        if (!other) return;
    }
    FDown = Value;
    if (FDown) UpdateGroup();
    Invalidate();
}

void TToolButton::SetIndeterminate(bool Value) {
    FIndeterminate = Value;
    Invalidate();
}

// Releases the other members of this button's run. With check buttons A, B, a separator and C,
// pressing B releases A but leaves C alone. SetDown calls this after setting FDown, and this
// button itself is never visited.
void TToolButton::UpdateGroup() {
    TToolBar* bar = ToolBar();
    if (bar == nullptr || !FGrouped || FStyle != tbsCheck) return;
    int i = Index();
    auto release = [&](TToolButton* b) {
        if (b->FDown) {
            // Written directly rather than through SetDown, so the rule about the last button down
            // is not applied to the neighbours.
            b->FDown = false;
            b->Invalidate();
        }
    };
    for (int j = i - 1; j >= 0; --j) {
        TToolButton* b = bar->FButtons[static_cast<size_t>(j)];
        if (!b->FGrouped || b->FStyle != tbsCheck) break;
        release(b);
    }
    for (size_t j = static_cast<size_t>(i) + 1; j < bar->FButtons.size(); ++j) {
        TToolButton* b = bar->FButtons[j];
        if (!b->FGrouped || b->FStyle != tbsCheck) break;
        release(b);
    }
}

void TToolButton::Click() {
    if (FStyle == tbsSeparator || FStyle == tbsDivider) return;
    // Toggled before the inherited click, so code run by that click sees the new state. A group's
    // last button may refuse to come up, but the click still goes through.
    if (FStyle == tbsCheck) SetDown(!FDown);
    TGraphicControl::Click();
}

void TToolButton::Dispatch(TMessage& Message) {
    // The caption is drawn by Paint, so a new text needs a repaint.
    if (Message.Msg == CM_TEXTCHANGED) Invalidate();
    TGraphicControl::Dispatch(Message);
}

void TToolButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft && Enabled() && FStyle != tbsSeparator && FStyle != tbsDivider) {
        FPressed = true;
        Invalidate();
    }
    TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TToolButton::MouseMove(TShiftState Shift, int X, int Y) {
    // While the mouse is captured, moves also arrive from outside the button, with negative or too
    // large coordinates. Testing the bounds here turns FHot off when the pointer leaves during a
    // drag.
    bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
    if (inside != FHot) {
        FHot = inside;
        Invalidate();
    }
    TGraphicControl::MouseMove(Shift, X, Y);
}

void TToolButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // FPressed is set only by a left press on an enabled button that is no separator or divider,
    // so other releases cause no repaint.
    if (Button == mbLeft && FPressed) {
        FPressed = false;
        Invalidate();
    }
    TGraphicControl::MouseUp(Button, Shift, X, Y);
}

// Draws the frame first, then image, caption and drop-down arrow. A button that is down or pressed
// gets a sunken frame and its content moves one pixel right and down. On a flat bar a raised frame
// appears only while FHot is set.
void TToolButton::Paint() {
    TCanvas* c = Canvas();
    TToolBar* bar = ToolBar();
    TRect r = ClientRect();
    bool flat = bar != nullptr && bar->Flat();
    if (FStyle == tbsSeparator || FStyle == tbsDivider) {
        // A divider always shows its line, a plain separator only on a flat bar; otherwise it is
        // just a gap. With a width of 8 the dark line is at x = 3 and the light one at x = 4.
        if (flat || FStyle == tbsDivider) {
            int x = r.Width() / 2 - 1;
            c->Pen()->SetColor(clBtnShadow);
            c->MoveTo(x, r.top);
            c->LineTo(x, r.bottom);
            c->Pen()->SetColor(clBtnHighlight);
            c->MoveTo(x + 1, r.top);
            c->LineTo(x + 1, r.bottom);
        }
        return;
    }
    bool sunken = FDown || FPressed;
    TRect face = r;
    if (sunken) {
        Frame3D(c, face, clBtnShadow, clBtnHighlight, 1);
        if (FDown && !FPressed) Fill(c, face, cl3DLight);
    } else if (!flat || FHot) {
        Frame3D(c, face, clBtnHighlight, flat ? clBtnShadow : cl3DDkShadow, 1);
        if (!flat) Frame3D(c, face, clBtnFace, clBtnShadow, 1);
    }
    int shift = sunken ? 1 : 0;
    // Image and caption are centred in the part left of the arrow. A drop-down button 34 wide has
    // 23 pixels for them.
    int contentRight = r.right - (FStyle == tbsDropDown ? kDropDownWidth : 0);
    // A disabled button takes its picture from DisabledImages if the bar has that list, and from
    // Images otherwise.
    TCustomImageList* images = bar != nullptr ? (!Enabled() && bar->DisabledImages() != nullptr ? bar->DisabledImages() : bar->Images()) : nullptr;
    bool captions = bar != nullptr && bar->ShowCaptions();
    int textH = c->TextHeight("Wg");
    int imageH = images != nullptr ? images->Height() : 0;
    // Image and caption are centred as one block with two pixels between them. For a height of 40,
    // an image of 16 and text of 13, top is 4 and the caption starts at 22.
    int top = captions ? (r.Height() - imageH - textH - 2) / 2 : (r.Height() - imageH) / 2;
    if (images != nullptr && FImageIndex >= 0) {
        // Pictures from the disabled list already show the disabled state, so they are drawn as
        // enabled ones. The bar cannot be null here, because images came from it.
        bool enabled = Enabled() || bar->DisabledImages() != nullptr;
        images->Draw(c, (contentRight - images->Width()) / 2 + shift, top + shift, FImageIndex, enabled);
    }
    if (captions) {
        std::string caption = Caption();
        // A clear brush keeps the text from painting a box over the button face.
        c->Brush()->SetStyle(bsClear);
        c->Font()->Assign(Font());
        c->Font()->SetColor(Enabled() ? clBtnText : clGrayText);
        c->TextOut((contentRight - c->TextWidth(caption)) / 2 + shift, top + imageH + 2 + shift, caption);
    }
    if (FStyle == tbsDropDown) {
        int ax = contentRight + (kDropDownWidth - 5) / 2 + shift, ay = r.Height() / 2 - 1 + shift;
        c->Pen()->SetColor(Enabled() ? clBtnText : clGrayText);
        // LineTo leaves out its end point, so the three rows are 5, 3 and 1 pixels long and form a
        // triangle pointing down.
        for (int i = 0; i < 3; ++i) {
            c->MoveTo(ax + i, ay + i);
            c->LineTo(ax + 5 - i, ay + i);
        }
    }
}

// ===========================================================================
// TToolBar

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner) {
    SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
    SetBounds(0, 0, 150, 29);
    SetAlign(alTop);
    SetParentColor(false);
    SetColor(clBtnFace);
}

// The buttons are freed as children afterwards; they find no tool bar then.
TToolBar::~TToolBar() {
    FButtons.clear();
    mirvane::DetachControl(this);
}

// Checks the range itself and throws EListError, so a bad index never reaches the vector.
TToolButton* TToolBar::Buttons(int Index) const {
    if (Index < 0 || Index >= ButtonCount()) throw EListError(Format("List index out of bounds (%d)", Index));
    return FButtons[static_cast<size_t>(Index)];
}

// Drops the pointer to an image list that is being destroyed. The two fields are tested separately
// because one list may serve as both.
void TToolBar::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FImages) SetImages(nullptr);
    if (AComponent == FDisabledImages) SetDisabledImages(nullptr);
}

void TToolBar::SetImages(TCustomImageList* Value) {
    if (FImages == Value) return;
    if (FImages != nullptr) FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages != nullptr) FImages->FreeNotification(this);
    // The height of these images counts in the layout when captions are shown. DisabledImages has
    // no part in it, so its setter only repaints.
    ArrangeButtons();
    Invalidate();
}

void TToolBar::SetDisabledImages(TCustomImageList* Value) {
    if (FDisabledImages == Value) return;
    if (FDisabledImages != nullptr) FDisabledImages->RemoveFreeNotification(this);
    FDisabledImages = Value;
    if (FDisabledImages != nullptr) FDisabledImages->FreeNotification(this);
    Invalidate();
}

void TToolBar::SetButtonWidth(int Value) {
    FButtonWidth = std::max(1, Value);
    ArrangeButtons();
}

void TToolBar::SetButtonHeight(int Value) {
    FButtonHeight = std::max(1, Value);
    ArrangeButtons();
}

void TToolBar::SetFlat(bool Value) {
    FFlat = Value;
    Invalidate();
}

void TToolBar::SetShowCaptions(bool Value) {
    FShowCaptions = Value;
    ArrangeButtons();
    Invalidate();
}

// Puts the visible buttons in one row from the left, in list order. FButtonWidth and FButtonHeight
// are minimums: with captions on, all buttons grow to fit the widest caption and the image with
// the text below it.
void TToolBar::ArrangeButtons() {
    // Setting a button's bounds can lead back here through AlignControls. The flag makes such a
    // nested call return at once.
    if (FArranging) return;
    FArranging = true;
    int height = FButtonHeight, width = FButtonWidth;
    if (FShowCaptions) {
        int textH = mirvane::FontTextExtent(Font(), "").cy;
        int imageH = FImages != nullptr ? FImages->Height() : 0;
        // An image of 16 and text of 13 need 16 + 13 + 8 = 37, so a set height of 22 would be
        // raised to 37.
        height = std::max(height, imageH + textH + 8);
        // Hidden buttons are measured too, so showing one later does not change the common width.
        for (TToolButton* b : FButtons)
            width = std::max(width, mirvane::FontTextExtent(Font(), b->Caption()).cx + 8);
    }
    int x = 0;
    for (TToolButton* b : FButtons) {
        if (!b->Visible()) continue;
        // With a width of 23, a plain button, a separator and a drop-down button start at 0, 23
        // and 31, and the row ends at 65.
        int w = b->FStyle == tbsSeparator || b->FStyle == tbsDivider ? kSeparatorWidth
                : b->FStyle == tbsDropDown                         ? width + kDropDownWidth
                                                                   : width;
        b->SetBounds(x, 2, w, height);
        x += w;
    }
    FArranging = false;
}

void TToolBar::AlignControls(TControl* AControl, TRect& Rect) {
    ArrangeButtons();
    TWinControl::AlignControls(AControl, Rect);
}

void TToolBar::PaintWindow(HDC DC) {
    RECT r{0, 0, ClientWidth(), ClientHeight()};
    // ColorToRGB turns system colours such as clBtnFace into the real RGB value CreateSolidBrush
    // needs. The brush is a GDI object and must be deleted after use.
    HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
    FillRect(DC, &r, brush);
    DeleteObject(brush);
}

// ===========================================================================
// TStatusBar

void TStatusPanel::SetText(const std::string& Value) {
    // An equal text stops here without a call to Changed. The other setters of the panel call it
    // every time.
    if (FText == Value) return;
    FText = Value;
    Changed();
}

void TStatusPanel::SetWidth(int Value) {
    // Negative widths become 0. PanelRect does not use the width of the last panel, which takes
    // the space that is left.
    FWidth = std::max(0, Value);
    Changed();
}

void TStatusPanel::SetAlignment(TAlignment Value) {
    FAlignment = Value;
    Changed();
}

void TStatusPanel::SetBevel(TStatusPanelBevel Value) {
    FBevel = Value;
    Changed();
}

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner), FPanels(std::make_unique<TStatusPanels>(this)) {
    SetBounds(0, 0, 150, 19);
    SetAlign(alBottom);
    SetParentColor(false);
    SetColor(clBtnFace);
}

TStatusBar::~TStatusBar() {
    mirvane::DetachControl(this);
}

void TStatusBar::SetSimplePanel(bool Value) {
    FSimplePanel = Value;
    Invalidate();
}

void TStatusBar::SetSimpleText(const std::string& Value) {
    if (FSimpleText == Value) return;
    FSimpleText = Value;
    // While the panels are showing, the simple text is only stored; SetSimplePanel repaints when
    // it is switched on.
    if (FSimplePanel) Invalidate();
}

void TStatusBar::SetSizeGrip(bool Value) {
    if (FSizeGrip == Value) return;
    FSizeGrip = Value;
    Invalidate();
}

// Gives a panel's area in client coordinates. A negative index, or any index in simple mode, means
// the single area across the bar; an index past the end gives an empty rectangle. In a bar 300
// wide with a grip, panels of width 100 and 50 cover 0 to 100 and 102 to 285.
TRect TStatusBar::PanelRect(int Index) {
    int w = ClientWidth(), h = ClientHeight();
    int right = w - (FSizeGrip ? kGripSize : 0);
    if (Index < 0 || FSimplePanel) return TRect(0, 2, std::max(0, right), h);
    if (Index >= FPanels->Count()) return TRect();
    int x = 0;
    for (int i = 0; i < Index; ++i) x += FPanels->Items(i)->Width() + 2;
    // The last panel stretches to the grip or the edge. If the panels before it have used up the
    // space its width becomes 0, and PaintWindow skips it.
    int pw = Index == FPanels->Count() - 1 ? std::max(0, right - x) : FPanels->Items(Index)->Width();
    return TRect(x, 2, x + pw, h);
}

void TStatusBar::Dispatch(TMessage& Message) {
    // The last panel and the grip depend on the width. By default Windows would repaint only the
    // newly exposed strip and leave their old edges standing.
    if (Message.Msg == WM_SIZE) Invalidate();
    TWinControl::Dispatch(Message);
}

void TStatusBar::PaintWindow(HDC DC) {
    TCanvas canvas;
    // The canvas only borrows the DC for this call. The handle is taken away again at the end,
    // before the canvas is destroyed.
    canvas.SetHandle(DC);
    TCanvas* c = &canvas;
    TRect client(0, 0, ClientWidth(), ClientHeight());
    Fill(c, client, Color());
    c->Font()->Assign(Font());
    int textH = c->TextHeight("Wg");
    auto panel = [&](TRect r, const std::string& text, TAlignment align, TStatusPanelBevel bevel) {
        if (r.Width() <= 0) return;
        if (bevel == pbLowered) Frame3D(c, r, clBtnShadow, clBtnHighlight, 1);
        else if (bevel == pbRaised) Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
        int w = c->TextWidth(text);
        // Left-aligned text starts two pixels in, right-aligned text ends two pixels before the
        // edge. Centred text 40 wide in a panel from 102 to 202 starts at 132.
        int x = r.left + 2;
        if (align == taRightJustify) x = r.right - 2 - w;
        else if (align == taCenter) x = r.left + (r.Width() - w) / 2;
        c->Brush()->SetStyle(bsClear);
        c->Font()->SetColor(clBtnText);
        c->TextRect(r, x, r.top + (r.Height() - textH) / 2, text);
        c->Brush()->SetStyle(bsSolid);
    };
    if (FSimplePanel) {
        panel(PanelRect(-1), FSimpleText, taLeftJustify, pbLowered);
    } else {
        for (int i = 0; i < FPanels->Count(); ++i) {
            TStatusPanel* p = FPanels->Items(i);
            panel(PanelRect(i), p->Text(), p->Alignment(), p->Bevel());
        }
    }
    if (FSizeGrip) {
        RECT grip{client.right - kGripSize, client.bottom - kGripSize, client.right, client.bottom};
        DrawFrameControl(DC, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    }
    canvas.SetHandle(nullptr);
}

// ===========================================================================
// TProgressBar

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 150, 16);
    SetParentColor(false);
    SetColor(clBtnFace);
}

TProgressBar::~TProgressBar() {
    mirvane::DetachControl(this);
}

void TProgressBar::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    // Windows draws this thin sunken edge outside the client area, so PaintWindow need not allow
    // for it. It is added after the inherited call, which fills in Params.
    Params.ExStyle |= WS_EX_STATICEDGE;
}

// A minimum above the maximum pulls the maximum along. With 0 to 100 and position 50, SetMin(120)
// makes all three 120. The bounds must be in order before std::clamp, which is undefined for a low
// bound above the high one.
void TProgressBar::SetMin(int Value) {
    FMin = Value;
    if (FMax < FMin) FMax = FMin;
    FPosition = std::clamp(FPosition, FMin, FMax);
    Invalidate();
}

void TProgressBar::SetMax(int Value) {
    FMax = Value;
    // Here the minimum gives way, so the value set last wins.
    if (FMin > FMax) FMin = FMax;
    FPosition = std::clamp(FPosition, FMin, FMax);
    Invalidate();
}

void TProgressBar::SetPosition(int Value) {
    Value = std::clamp(Value, FMin, FMax);
    if (Value == FPosition) return;
    FPosition = Value;
    Invalidate();
}

// Stops at the ends, unlike StepIt: from 95 in a range of 0 to 100, a delta of 10 gives 100.
void TProgressBar::StepBy(int Delta) { SetPosition(FPosition + Delta); }

void TProgressBar::StepIt() {
    // Worked out in 64 bits, so a position near the limits of int cannot overflow.
    int64_t next = static_cast<int64_t>(FPosition) + FStep;
    int64_t range = static_cast<int64_t>(FMax) - FMin;
    // Past either end the bar starts over, as the native one does.
    if ((next < FMin || next > FMax) && range > 0) next = FMin + ((next - FMin) % range + range) % range;
    FPosition = static_cast<int>(std::clamp<int64_t>(next, FMin, FMax));
    Invalidate();
}

void TProgressBar::SetSmooth(bool Value) {
    FSmooth = Value;
    Invalidate();
}

void TProgressBar::SetOrientation(TProgressBarOrientation Value) {
    FOrientation = Value;
    Invalidate();
}

void TProgressBar::PaintWindow(HDC DC) {
    TCanvas canvas;
    canvas.SetHandle(DC);
    TCanvas* c = &canvas;
    TRect client(0, 0, ClientWidth(), ClientHeight());
    Fill(c, client, Color());
    TRect inner = client;
    InflateRect(&inner, -1, -1);
    bool vertical = FOrientation == pbVertical;
    int length = vertical ? inner.Height() : inner.Width();
    int64_t range = static_cast<int64_t>(FMax) - FMin;
    // Scaled in 64 bits because the product may not fit an int. Position 50 of 0 to 200 on a
    // length of 146 fills 36 pixels. An empty range shows nothing and avoids a division by zero.
    int filled = range > 0 ? static_cast<int>((static_cast<int64_t>(FPosition) - FMin) * length / range) : 0;
    if (FSmooth) {
        // A vertical bar grows from the bottom up, so its filled part is measured back from
        // inner.bottom.
        TRect bar = vertical ? TRect(inner.left, inner.bottom - filled, inner.right, inner.bottom)
                             : TRect(inner.left, inner.top, inner.left + filled, inner.bottom);
        Fill(c, bar, clHighlight);
    } else {
        // Blocks two thirds as wide as the bar is thick, two pixels apart.
        int thick = vertical ? inner.Width() : inner.Height();
        int block = std::max(2, thick * 2 / 3);
        // A block is drawn whole as soon as the filled part reaches into it. With a thickness of
        // 12 the blocks are 8 wide and start at 0, 10, 20 and 30 for 36 filled pixels; the last
        // one ends at 38. Only the end of the bar cuts a block short.
        for (int at = 0; at < filled; at += block + 2) {
            int end = std::min(at + block, length);
            TRect b = vertical ? TRect(inner.left, inner.bottom - end, inner.right, inner.bottom - at)
                               : TRect(inner.left + at, inner.top, inner.left + end, inner.bottom);
            Fill(c, b, clHighlight);
        }
    }
    canvas.SetHandle(nullptr);
}

// ===========================================================================
// TUpDown

TUpDown::TUpDown(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 16, 24);
    SetParentColor(false);
    SetColor(clBtnFace);
}

TUpDown::~TUpDown() {
    // The associated control may outlive this one and must not go on notifying it.
    if (FAssociate != nullptr) FAssociate->RemoveFreeNotification(this);
    mirvane::DetachControl(this);
}

void TUpDown::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FAssociate) FAssociate = nullptr;
}

void TUpDown::SetMin(int Value) {
    FMin = Value;
    // Setting the position again brings it into the new range and refreshes the associated text.
    SetPosition(FPosition);
}

void TUpDown::SetMax(int Value) {
    FMax = Value;
    SetPosition(FPosition);
}

// FMin may be greater than FMax, so the bounds are put in order first: 100 and 0 allow the same
// positions as 0 and 100. The associated text is written even if the position is unchanged, which
// replaces anything typed there.
void TUpDown::SetPosition(int Value) {
    int lo = std::min(FMin, FMax), hi = std::max(FMin, FMax);
    FPosition = std::clamp(Value, lo, hi);
    UpdateAssociate();
}

void TUpDown::SetThousands(bool Value) {
    FThousands = Value;
    UpdateAssociate();
}

void TUpDown::SetOrientation(TUDOrientation Value) {
    FOrientation = Value;
    Invalidate();
}

void TUpDown::SetAlignButton(TUDAlignButton Value) {
    FAlignButton = Value;
    PlaceBesideAssociate();
}

void TUpDown::SetAssociate(TWinControl* Value) {
    if (FAssociate == Value) return;
    if (FAssociate != nullptr) FAssociate->RemoveFreeNotification(this);
    FAssociate = Value;
    if (FAssociate != nullptr) {
        FAssociate->FreeNotification(this);
        PlaceBesideAssociate();
        UpdateAssociate();
    }
}

// Gives the up-down the associated control's parent and height and puts it at the chosen side. An
// edit at left 10 with width 120 and an up-down 16 wide become an edit of 104 with the buttons at
// 114; on the left side the buttons take 10 and the edit moves to 26.
void TUpDown::PlaceBesideAssociate() {
    if (FAssociate == nullptr) return;
    // Bounds are relative to the parent, so the two can only be lined up when they share one.
    if (FAssociate->Parent() != nullptr && Parent() != FAssociate->Parent()) SetParent(FAssociate->Parent());
    // The associated control gives up the room the buttons take.
    TRect r = FAssociate->BoundsRect();
    int w = Width();
    if (FAlignButton == udRight) {
        FAssociate->SetBounds(r.left, r.top, std::max<LONG>(0, r.Width() - w), r.Height());
        // The edge is read back from the control, so the buttons touch it whatever bounds it has
        // taken.
        SetBounds(FAssociate->Left() + FAssociate->Width(), r.top, w, r.Height());
    } else {
        FAssociate->SetBounds(r.left + w, r.top, std::max<LONG>(0, r.Width() - w), r.Height());
        SetBounds(r.left, r.top, w, r.Height());
    }
}

void TUpDown::UpdateAssociate() {
    if (FAssociate == nullptr) return;
    // The digits are made without the sign. The negation is done in 64 bits because the lowest int
    // has no positive counterpart.
    std::string text = IntToStr(FPosition < 0 ? -static_cast<int64_t>(FPosition) : FPosition);
    if (FThousands)
        for (int i = static_cast<int>(text.size()) - 3; i > 0; i -= 3) text.insert(static_cast<size_t>(i), ",");
    if (FPosition < 0) text.insert(text.begin(), '-');
    FAssociate->SetText(text);
}

// Makes one step: takes over a typed number, asks OnChanging, moves and writes the new position,
// then reports through OnClick. If OnChanging refuses, the typed number stays in FPosition, but
// the text is not rewritten.
void TUpDown::Click(TUDBtnType Button) {
    // A number typed into the associated control counts first.
    if (FAssociate != nullptr) {
        std::string text = FAssociate->Text();
        // UpdateAssociate may have put in thousands separators, so 1,234 must be read as 1234.
        // Text that is no number leaves the position as it was.
        text.erase(std::remove(text.begin(), text.end(), ','), text.end());
        int value = 0;
        if (TryStrToInt(text, value)) FPosition = std::clamp(value, std::min(FMin, FMax), std::max(FMin, FMax));
    }
    bool allow = true;
    if (OnChanging && !mirvane::IsBeingDestroyed(this)) OnChanging(this, allow);
    if (!allow) return;
    int64_t next = static_cast<int64_t>(FPosition) + (Button == btNext ? FIncrement : -FIncrement);
    int lo = std::min(FMin, FMax), hi = std::max(FMin, FMax);
    // With FWrap, passing one end goes to the other end itself, however far the step overshot: in
    // 0 to 100, a step of 7 from 98 gives 0. Without it the position stops at 100.
    if (next > hi) next = FWrap ? lo : hi;
    if (next < lo) next = FWrap ? hi : lo;
    SetPosition(static_cast<int>(next));
    Invalidate();
    if (OnClick && !mirvane::IsBeingDestroyed(this)) OnClick(this, Button);
}

void TUpDown::DefaultHandler(TMessage& Message) {
    // Handlers run by Click may free this control. The token is a local copy, so it can still be
    // asked afterwards, when no member may be touched.
    std::weak_ptr<bool> alive = AliveToken();
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    // Where Windows reports the second of two quick presses as a double click, it must count as a
    // step too.
    case WM_LBUTTONDBLCLK: {
        int x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
        // The upper half steps forward in a vertical control and the right half in a horizontal
        // one. At a height of 24, y from 0 to 11 means btNext.
        bool first = FOrientation == udVertical ? y < Height() / 2 : x >= Width() / 2;
        // FPressed is 0 for the next button, 1 for the previous one and -1 when neither is held.
        FPressed = first ? 0 : 1;
        SetCapture(Handle());
        Invalidate();
        Click(first ? btNext : btPrev);
        if (alive.expired()) return;
        break;
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (FPressed >= 0) {
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED straight back to this
            // handler. That nested message then finds nothing pressed and does not repeat the
            // work.
            FPressed = -1;
            if (Message.Msg == WM_LBUTTONUP && GetCapture() == Handle()) ReleaseCapture();
            Invalidate();
        }
        break;
    default:
        break;
    }
    if (!alive.expired()) TCustomControl::DefaultHandler(Message);
}

void TUpDown::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    HDC dc = c->Handle();
    RECT a, b;
    if (FOrientation == udVertical) {
        a = RECT{r.left, r.top, r.right, r.top + r.Height() / 2};
        // The second half starts where the first ends, so an odd height leaves no gap: 25 splits
        // into 12 and 13.
        b = RECT{r.left, a.bottom, r.right, r.bottom};
        DrawFrameControl(dc, &a, DFC_SCROLL, DFCS_SCROLLUP | (FPressed == 0 ? DFCS_PUSHED : 0));
        DrawFrameControl(dc, &b, DFC_SCROLL, DFCS_SCROLLDOWN | (FPressed == 1 ? DFCS_PUSHED : 0));
    } else {
        a = RECT{r.left, r.top, r.left + r.Width() / 2, r.bottom};
        b = RECT{a.right, r.top, r.right, r.bottom};
        // The left arrow is the previous button, so it tests for 1, whereas the first half of a
        // vertical control tests for 0. This must match the choice made in DefaultHandler.
        DrawFrameControl(dc, &a, DFC_SCROLL, DFCS_SCROLLLEFT | (FPressed == 1 ? DFCS_PUSHED : 0));
        DrawFrameControl(dc, &b, DFC_SCROLL, DFCS_SCROLLRIGHT | (FPressed == 0 ? DFCS_PUSHED : 0));
    }
}
