// The group box: a frame with a caption that holds other controls.
#include <algorithm>

#include "vcl/StdCtrls.h"

// ---------------------------------------------------------------------------
// TCustomGroupBox

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
    SetControlStyle(TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
    SetBounds(0, 0, 185, 105);
}

void TCustomGroupBox::AdjustClientRect(TRect& Rect) {
    // Children are kept clear of the caption and frame. If the inherited call leaves a 185 by 105
    // area unchanged and the text is 13 high, the result runs from (2, 15) to (183, 103).
    TCustomControl::AdjustClientRect(Rect);
    Rect.top += mirvane::TextExtentOf(Font(), "0").cy;
    InflateRect(&Rect, -2, -2);
}

void TCustomGroupBox::Paint() {
    TCanvas* c = Canvas();
    c->SetFont(Font());
    int h = c->TextHeight("0");
    // The frame starts near half the text height, so its top edge runs behind the caption: a
    // height of 16 puts it at 7. The highlight frame goes first, one pixel down and right, and the
    // shadow frame covers it where they meet.
    TRect r(0, h / 2 - 1, Width(), Height());
    r.left += 1;
    r.top += 1;
    c->Brush()->SetColor(clBtnHighlight);
    c->FrameRect(r);
    OffsetRect(&r, -1, -1);
    c->Brush()->SetColor(clBtnShadow);
    c->FrameRect(r);
    std::string text = Caption();
    if (!text.empty()) {
        RECT t{8, 0, 0, h};
        // This call only measures, setting the right edge of t, so the fill below erases just the
        // piece of frame behind the caption.
        DrawTextA(c->Handle(), text.c_str(), static_cast<int>(text.size()), &t, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
        c->Brush()->SetColor(Color());
        c->FillRect(TRect(t));
        mirvane::DrawCaptionText(c, TRect(t), text, DT_LEFT | DT_SINGLELINE, Enabled());
    }
}

void TCustomGroupBox::WndProc(TMessage& Message) {
    if (Message.Msg == CM_TEXTCHANGED || Message.Msg == CM_FONTCHANGED) {
        Invalidate();
        // The area for children depends on the font height, so they must be laid out again; a new
        // caption leaves it unchanged.
        if (Message.Msg == CM_FONTCHANGED) Realign();
    }
    TCustomControl::WndProc(Message);
}
