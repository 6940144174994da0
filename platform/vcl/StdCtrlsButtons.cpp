// Push buttons, check boxes and radio buttons.
#include <algorithm>

#include "vcl/StdCtrls.h"
#include "vcl/StdCtrlsShared.h"

using namespace mirvane::stdctrls;

namespace {

// Every control below a window, depth first.
template <typename F>
void ForEachControl(TWinControl* root, F&& f) {
    // The count is read again on each pass. A control is visited before its own children, and root
    // itself is not passed to f.
    for (int i = 0; i < root->ControlCount(); ++i) {
        TControl* c = root->Controls(i);
        f(c);
        // f runs before this cast, so it must leave c alive.
        if (auto* w = dynamic_cast<TWinControl*>(c)) ForEachControl(w, f);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// TButtonControl

TButtonControl::TButtonControl(TComponent* AOwner) : TCustomControl(AOwner) {
    SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks});
    SetTabStop(true);
}

// These changes alter how the button looks, so it is marked for repaint. The message still goes on
// to the base class in every case.
void TButtonControl::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
    case CM_ENABLEDCHANGED:
        Invalidate();
        break;
    default:
        break;
    }
    TCustomControl::WndProc(Message);
}

// A mouse press and a space press are tracked apart, in FPressing and FSpaceDown, and both drive
// FPushed, the pressed look. Branches that return keep the message from the base handler; focus
// changes and other keys break out and go on to it.
void TButtonControl::DefaultHandler(TMessage& Message) {
    std::weak_ptr<bool> alive = AliveToken();
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!Focused() && CanFocus()) {
            // A focus that comes with a press is no keyboard choice.
            FClicksDisabled = true;
            // TRadioButton asks ClicksDisabled() in its WM_SETFOCUS branch, which runs inside this
            // call, so the flag has to be up before it and down again after.
            SetFocus();
            // Focus handlers can destroy the control. After that no member may be written, not
            // even to reset the flag.
            if (alive.expired()) return;
            FClicksDisabled = false;
        }
        FPressing = true;
        FPushed = true;
        // With the capture, moves and the release arrive here even when the pointer has left the
        // button, and the inside tests below rely on that.
        SetCapture(Handle());
        Invalidate();
        return;
    case WM_MOUSEMOVE:
        if (FPressing) {
            // The pointer may be left of or above the button during the capture, so the
            // coordinates are read as signed values.
            bool inside = Inside(GetClientRect(), GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
            if (inside != FPushed) {
                FPushed = inside;
                Invalidate();
            }
        }
        return;
    case WM_LBUTTONUP:
        if (FPressing) {
            bool inside = Inside(GetClientRect(), GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
            // The press is ended before ReleaseCapture, which sends WM_CAPTURECHANGED at once;
            // with FPressing still set, that branch would treat the release as a cancelled press.
            // Clicked() comes last because it runs handlers, and no member is used after it.
            FPressing = false;
            FPushed = false;
            if (GetCapture() == FHandle) ReleaseCapture();
            Invalidate();
            if (inside) Clicked();
        }
        return;
    case WM_CAPTURECHANGED:
        // LParam is the window that gains the capture. Losing it to another window cancels the
        // press without a click.
        if (FPressing && reinterpret_cast<HWND>(Message.LParam) != FHandle) {
            FPressing = false;
            FPushed = false;
            Invalidate();
        }
        return;
    case WM_KILLFOCUS:
        // A space press is dropped when the focus leaves, so a later key release finds FSpaceDown
        // false and does not click.
        if (FSpaceDown) {
            FSpaceDown = false;
            FPushed = false;
        }
        Invalidate();
        break;
    case WM_SETFOCUS:
        Invalidate();
        break;
    case WM_KEYDOWN:
        if (Message.WParam == VK_SPACE) {
            // Holding the key repeats WM_KEYDOWN, which only sets the same flags again; the click
            // comes once, at the release.
            FSpaceDown = true;
            FPushed = true;
            Invalidate();
            return;
        }
        break;
    case WM_KEYUP:
        // A space that went down in another control and comes up here has no FSpaceDown, so it
        // does not click.
        if (Message.WParam == VK_SPACE && FSpaceDown) {
            FSpaceDown = false;
            FPushed = false;
            Invalidate();
            Clicked();
            return;
        }
        break;
    case WM_GETDLGCODE:
        Message.Result = DLGC_BUTTON;
        return;
    default:
        break;
    }
    TCustomControl::DefaultHandler(Message);
}

// ---------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
    SetBounds(0, 0, 75, 25);
    SetParentColor(false);
    SetColor(clBtnFace);
}

void TButton::SetDefault(bool Value) {
    if (FDefault == Value) return;
    FDefault = Value;
    Invalidate();
}

// Tells which button shows the default frame and answers Enter. A focused TButton wins over the
// default one. With the focus in an edit box the FDefault button is active; once the focus moves
// to another button, that one is active and the default one is not.
bool TButton::Active() {
    TCustomForm* form = GetParentForm(this);
    TWinControl* focused = form != nullptr ? form->ActiveControl() : nullptr;
    if (focused == this) return true;
    if (dynamic_cast<TButton*>(focused) != nullptr) return false;
    return FDefault;
}

void TButton::Click() {
    // The result is set before the inherited Click, so code run by the click can still change it,
    // for instance to keep a dialog open.
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
    TButtonControl::Click();
}

void TButton::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_DIALOGKEY:
        // Enter belongs to the active button and Escape to the one with FCancel, both only without
        // Shift, Ctrl or Alt. Result 1 marks the key as used.
        if (((Message.WParam == VK_RETURN && Active()) || (Message.WParam == VK_ESCAPE && FCancel)) &&
            KeyDataToShiftState(Message.LParam).Empty() && CanFocus()) {
            Click();
            Message.Result = 1;
            return;
        }
        break;
    case CM_DIALOGCHAR:
        // An accelerator clicks the button without moving the focus, unlike the check box and
        // radio button, which take the focus first.
        if (mirvane::IsAccel(static_cast<char>(Message.WParam), Caption()) && CanFocus()) {
            Click();
            Message.Result = 1;
            return;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The default frame moves between the buttons of the form.
        if (TCustomForm* form = GetParentForm(this))
            ForEachControl(form, [](TControl* c) {
                // Active() depends on the focus of the whole form, so buttons other than this one
                // can gain or lose their frame.
                if (dynamic_cast<TButton*>(c) != nullptr) c->Invalidate();
            });
        break;
    case WM_GETDLGCODE:
        // The inherited code assigns Result, so it has to run before the default-button bit is
        // added.
        TButtonControl::WndProc(Message);
        Message.Result |= Active() ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON;
        return;
    default:
        break;
    }
    TButtonControl::WndProc(Message);
}

void TButton::Paint() {
    TCanvas* c = Canvas();
    TRect r = GetClientRect();
    HDC dc = c->Handle();
    if (Active() && Enabled()) {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clWindowFrame);
        c->FrameRect(r);
        // The frame takes one pixel on each side, and the button face is drawn inside it.
        InflateRect(&r, -1, -1);
        dc = c->Handle();
    }
    RECT face = r;
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (Pushed() ? DFCS_PUSHED : 0));
    TRect text = r;
    if (Pushed()) OffsetRect(&text, 1, 1);
    c->SetFont(Font());
    c->Font()->SetColor(clBtnText);
    mirvane::DrawCaptionText(c, text, Caption(), DT_CENTER | DT_VCENTER | DT_SINGLELINE, Enabled());
    if (Focused()) {
        // The inset is taken from the whole client area and not from r, so the focus rectangle
        // stays put whether or not the frame is drawn. At 75 by 25 it spans (4, 4) to (71, 21).
        TRect f = GetClientRect();
        InflateRect(&f, -4, -4);
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clBtnFace);
        c->Font()->SetColor(clBtnText);
        c->DrawFocusRect(f);
    }
}

// ---------------------------------------------------------------------------
// Check boxes and radio buttons

void mirvane::DrawCheckBox(TCanvas* Canvas, int X, int Y, TCheckBoxState State, bool Enabled, bool Pushed) {
    RECT box{X, Y, X + 13, Y + 13};
    UINT state = DFCS_BUTTONCHECK;
    if (State == cbChecked) state |= DFCS_CHECKED;
    // The third state already carries DFCS_INACTIVE, so a grayed box looks the same enabled or
    // disabled.
    if (State == cbGrayed) state |= DFCS_BUTTON3STATE | DFCS_CHECKED | DFCS_INACTIVE;
    if (!Enabled) state |= DFCS_INACTIVE;
    if (Pushed) state |= DFCS_PUSHED;
    DrawFrameControl(Canvas->Handle(), &box, DFC_BUTTON, state);
}

void mirvane::DrawRadioBox(TCanvas* Canvas, int X, int Y, bool Checked, bool Enabled, bool Pushed) {
    // Rings by the distance from the centre (5.5, 5.5), in half pixels
    // squared: the outer ring shadow/highlight, the inner one dark
    // shadow/light, split along the falling diagonal.
    TColor inside = Enabled && !Pushed ? clWindow : clBtnFace;
    TColor dot = Enabled ? clWindowText : clGrayText;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            // Doubling the offsets keeps them whole numbers. Pixel (0, 5) gives dx -11, dy -1 and
            // d 122, the outer ring in shadow; pixel (1, 5) gives 82, the inner ring; pixel (5, 5)
            // gives 2, the dot. The corner (0, 0) gives 242 and is skipped.
            int dx = 2 * x - 11, dy = 2 * y - 11;
            int d = dx * dx + dy * dy;
            bool upperLeft = x + y < 11;
            TColor c;
            // Pixels outside the circle keep what is under them, so the caller must have filled
            // the background.
            if (d >= 144) continue;
            if (d >= 100) c = upperLeft ? clBtnShadow : clBtnHighlight;
            else if (d >= 64) c = upperLeft ? cl3DDkShadow : cl3DLight;
            else if (Checked && d < 16) c = dot;
            else c = inside;
            Canvas->SetPixels(X + x, Y + y, c);
        }
}

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
    SetBounds(0, 0, 97, 17);
    // This replaces the set given by the base constructor and so drops csDoubleClicks.
    SetControlStyle(TControlStyle{csSetCaption});
}

void TCustomCheckBox::SetAlignment(TLeftRight Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

// The cycle is unchecked, grayed, checked, unchecked, with grayed left out when FAllowGrayed is
// off. A box already grayed moves on to checked either way.
void TCustomCheckBox::Toggle() {
    switch (FState) {
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
    }
}

// A change made from code also runs Click(), unless clicks are disabled. Setting the present state
// does nothing, which also ends any recursion from a click handler that sets it again.
void TCustomCheckBox::SetState(TCheckBoxState Value) {
    if (FState == Value) return;
    FState = Value;
    Invalidate();
    if (!ClicksDisabled()) Click();
}

void TCustomCheckBox::WndProc(TMessage& Message) {
    if (Message.Msg == CM_DIALOGCHAR && mirvane::IsAccel(static_cast<char>(Message.WParam), Caption()) && CanFocus()) {
        SetFocus();
        // The focus may not have arrived here, and then the state is left alone although the key
        // still counts as used.
        if (Focused()) Toggle();
        Message.Result = 1;
        return;
    }
    TButtonControl::WndProc(Message);
}

namespace {
// The caption of a check box or radio button beside its box, and its focus
// rectangle.
void PaintButtonCaption(TCanvas* c, TButtonControl* control, TLeftRight alignment, int boxSize, bool focused) {
    TRect client = control->ClientRect();
    TRect text = client;
    // Four pixels separate box and text: with a 13 pixel box the text starts at 17, or, in a
    // control 97 wide with the box on the right, ends at 80.
    if (alignment == lrRight) text.left = boxSize + 4;
    else text.right = client.right - boxSize - 4;
    std::string caption = control->Caption();
    c->SetFont(control->Font());
    // DT_CALCRECT draws nothing and only sizes calc, which may grow wider than the control; the
    // std::min below cuts the line back to the room there is.
    RECT calc = text;
    DrawTextA(c->Handle(), caption.c_str(), static_cast<int>(caption.size()), &calc, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
    int h = calc.bottom - calc.top;
    TRect line(text.left, (client.Height() - h) / 2, std::min<int>(calc.right, text.right), (client.Height() - h) / 2 + h);
    mirvane::DrawCaptionText(c, line, caption, DT_LEFT | DT_SINGLELINE, control->Enabled());
    if (focused && !caption.empty()) {
        TRect f(line.left - 1, line.top, line.right + 1, line.bottom + 1);
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(control->Color());
        c->DrawFocusRect(f);
    }
}
}  // namespace

void TCustomCheckBox::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(GetClientRect());
    // lrRight means the caption is on the right, so the box sits at the left edge.
    int x = FAlignment == lrRight ? 0 : Width() - 13;
    mirvane::DrawCheckBox(c, x, (Height() - 13) / 2, FState, Enabled(), Pushed());
    PaintButtonCaption(c, this, FAlignment, 13, Focused());
}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
    SetBounds(0, 0, 113, 17);
    // Only a checked radio button is a tab stop, and SetChecked keeps this in step, so Tab enters
    // a group at its checked button.
    SetTabStop(false);
}

void TRadioButton::SetAlignment(TLeftRight Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

// Checking a button unchecks the other radio buttons of the same parent. Those calls return at the
// !Value test, so they neither recurse further nor click. Unchecking by code leaves the group with
// no choice.
void TRadioButton::SetChecked(bool Value) {
    if (FChecked == Value) return;
    FChecked = Value;
    SetTabStop(Value);
    Invalidate();
    if (!Value) return;
    if (TWinControl* parent = Parent())
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* sibling = dynamic_cast<TRadioButton*>(parent->Controls(i)); sibling != nullptr && sibling != this)
                sibling->SetChecked(false);
    // This runs after the siblings are cleared, so handlers already see the group in its final
    // state.
    Changed();
    if (!ClicksDisabled()) Click();
}

void TRadioButton::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_DIALOGCHAR:
        if (mirvane::IsAccel(static_cast<char>(Message.WParam), Caption()) && CanFocus()) {
            SetFocus();
            // SetFocus may have checked the button through WM_SETFOCUS already; this call then
            // does nothing.
            if (Focused()) SetChecked(true);
            Message.Result = 1;
            return;
        }
        break;
    case WM_SETFOCUS:
        TButtonControl::WndProc(Message);
        // A radio button reached with the keyboard becomes checked.
        if (!ClicksDisabled() && !FChecked && GetCapture() != FHandle) SetChecked(true);
        return;
    case WM_GETDLGCODE:
        TButtonControl::WndProc(Message);
        Message.Result |= DLGC_RADIOBUTTON;
        return;
    case WM_LBUTTONDBLCLK:
        TButtonControl::WndProc(Message);
        DblClick();
        return;
    default:
        break;
    }
    TButtonControl::WndProc(Message);
}

void TRadioButton::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    // DrawRadioBox leaves the corners of its square unpainted, so the background must be filled
    // first.
    c->FillRect(GetClientRect());
    int x = FAlignment == lrRight ? 0 : Width() - 12;
    mirvane::DrawRadioBox(c, x, (Height() - 12) / 2, FChecked, Enabled(), Pushed());
    PaintButtonCaption(c, this, FAlignment, 12, Focused());
}
