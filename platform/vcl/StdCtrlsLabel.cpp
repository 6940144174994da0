// The label: text on its parent, with accelerator and focus control.
#include <algorithm>

#include "vcl/StdCtrls.h"

// ---------------------------------------------------------------------------
// TCustomLabel

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetControlStyle(ControlStyle().Include(csOpaque).Include(csSetCaption));
    SetBounds(0, 0, 65, 17);
}

void TCustomLabel::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool Value) {
    if (FAutoSize == Value) return;
    FAutoSize = Value;
    AdjustBounds();
}

void TCustomLabel::SetLayout(TTextLayout Value) {
    if (FLayout == Value) return;
    FLayout = Value;
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool Value) {
    if (FShowAccelChar == Value) return;
    FShowAccelChar = Value;
    Invalidate();
    // An "&" takes up width only when it is shown literally, so the measured size can change.
    AdjustBounds();
}

void TCustomLabel::SetTransparent(bool Value) {
    // There is no separate field for this: the state lives in csOpaque, with the opposite sense.
    if (Transparent() == Value) return;
    TControlStyle s = ControlStyle();
    if (Value) s.Exclude(csOpaque);
    else s.Include(csOpaque);
    SetControlStyle(s);
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* Value) {
    if (FFocusControl == Value) return;
    // The old control's notification is dropped before the new one is requested. Notification
    // relies on that request to clear the pointer when the control goes away, so it never dangles.
    if (FFocusControl != nullptr) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = Value;
    if (Value != nullptr) Value->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

std::string TCustomLabel::GetLabelText() { return Caption(); }

void TCustomLabel::DoDrawText(TRect& Rect, UINT Flags) {
    std::string text = GetLabelText();
    // Empty text, or a lone "&" taken as a prefix, would measure with no height. The added space
    // gives an auto-sized label one line of height, and is used only for measuring.
    if ((Flags & DT_CALCRECT) && (text.empty() || (FShowAccelChar && text == "&"))) text += ' ';
    if (!FShowAccelChar) Flags |= DT_NOPREFIX;
    TCanvas* c = Canvas();
    c->SetFont(Font());
    if (Flags & DT_CALCRECT) {
        RECT r = Rect;
        DrawTextA(c->Handle(), text.c_str(), static_cast<int>(text.size()), &r, Flags);
        Rect = TRect(r);
        return;
    }
    mirvane::DrawCaptionText(c, Rect, text, Flags, Enabled());
}

void TCustomLabel::Paint() {
    // Indexed by FAlignment, so the order must match the values of TAlignment.
    static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    TCanvas* c = Canvas();
    TRect client = GetClientRect();
    if (!Transparent()) {
        c->Brush()->SetColor(Color());
        c->Brush()->SetStyle(bsSolid);
        c->FillRect(client);
    }
    c->Brush()->SetStyle(bsClear);
    UINT flags = DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0) | alignments[FAlignment];
    TRect rect = client;
    if (FLayout != tlTop) {
        TRect calc = client;
        // The text is measured with the same flags and width as the final drawing, so lines wrap
        // alike. In a client 40 high, text 16 high starts at 24 for bottom layout and at 12 for
        // centre.
        DoDrawText(calc, flags | DT_CALCRECT);
        int offset = client.Height() - calc.Height();
        if (FLayout == tlCenter) offset /= 2;
        rect.top += offset;
    }
    DoDrawText(rect, flags);
}

void TCustomLabel::AdjustBounds() {
    if (!FAutoSize) return;
    // Measuring uses a screen DC, so the label can be sized without a window to paint on. Both
    // exits detach it from the canvas before releasing it, so the canvas is not left with a dead
    // handle.
    HDC dc = GetDC(nullptr);
    Canvas()->SetHandle(dc);
    // Starting from the current client area makes wrapped text keep to the present width while the
    // height follows the lines.
    TRect rect = GetClientRect();
    try {
        DoDrawText(rect, DT_EXPANDTABS | DT_CALCRECT | (FWordWrap ? DT_WORDBREAK : 0));
    } catch (...) {
        Canvas()->SetHandle(nullptr);
        ReleaseDC(nullptr, dc);
        throw;
    }
    Canvas()->SetHandle(nullptr);
    ReleaseDC(nullptr, dc);
    int x = Left();
    // Keeps the right edge still: a label at 10 with width 65 that shrinks to 40 moves to 35, and
    // both end at 75.
    if (FAlignment == taRightJustify) x += Width() - rect.right;
    SetBounds(x, Top(), rect.right, rect.bottom);
}

void TCustomLabel::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
        // The repaint is requested separately because new text may measure the same, or
        // auto-sizing may be off.
        Invalidate();
        AdjustBounds();
        break;
    case CM_FONTCHANGED:
        AdjustBounds();
        break;
    case CM_DIALOGCHAR:
        // The accelerator acts for the linked control, and only if that control can take focus. A
        // match sets the result and returns; otherwise the message goes on to the inherited
        // handler.
        if (FFocusControl != nullptr && Enabled() && FShowAccelChar &&
            mirvane::IsAccel(static_cast<char>(Message.WParam), Caption()) && FFocusControl->CanFocus()) {
            FFocusControl->SetFocus();
            Message.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    TGraphicControl::WndProc(Message);
}
