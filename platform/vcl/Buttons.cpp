// Speed buttons.
#include "vcl/Buttons.h"

#include <algorithm>

#include "vcl/StdCtrls.h"

namespace {

// The dither of a button that stays down.
TBitmap* DownPattern() {
    static TBitmap* pattern = [] {
        auto* b = new TBitmap();
        b->SetSize(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) b->Canvas()->SetPixels(x, y, (x + y) % 2 == 0 ? clBtnFace : clBtnHighlight);
        return b;
    }();
    return pattern;
}

}  // namespace

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {
    SetControlStyle(TControlStyle{csCaptureMouse, csDoubleClicks});
    SetBounds(0, 0, 23, 22);
    FGlyph->OnChange = [this](TObject*) { Invalidate(); };
}

TSpeedButton::~TSpeedButton() { FGlyph->OnChange = nullptr; }

void TSpeedButton::SetGroupIndex(int Value) {
    if (FGroupIndex == Value) return;
    FGroupIndex = Value;
    UpdateExclusive();
}

void TSpeedButton::SetDown(bool Value) {
    if (FGroupIndex == 0) Value = false;
    if (Value == FDown) return;
    if (FDown && !FAllowAllUp) return;
    FDown = Value;
    if (Value) {
        FState = bsExclusive;
        Invalidate();
        UpdateExclusive();
    } else {
        FState = bsUp;
        Repaint();
    }
}

void TSpeedButton::SetAllowAllUp(bool Value) {
    if (FAllowAllUp == Value) return;
    FAllowAllUp = Value;
    UpdateExclusive();
}

void TSpeedButton::SetFlat(bool Value) {
    if (FFlat == Value) return;
    FFlat = Value;
    Invalidate();
}

void TSpeedButton::SetGlyph(TBitmap* Value) {
    FGlyph->Assign(Value);
    if (Value != nullptr && Value->Height() > 0 && Value->Width() % Value->Height() == 0) {
        int n = Value->Width() / Value->Height();
        if (n >= 1 && n <= 4) FNumGlyphs = n;
    }
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(TNumGlyphs Value) {
    Value = std::clamp(Value, 1, 4);
    if (FNumGlyphs == Value) return;
    FNumGlyphs = Value;
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout Value) {
    if (FLayout == Value) return;
    FLayout = Value;
    Invalidate();
}

void TSpeedButton::SetMargin(int Value) {
    if (FMargin == Value || Value < -1) return;
    FMargin = Value;
    Invalidate();
}

void TSpeedButton::SetSpacing(int Value) {
    if (FSpacing == Value) return;
    FSpacing = Value;
    Invalidate();
}

void TSpeedButton::SetMouseInControl(bool Value) {
    if (FMouseInControl == Value) return;
    FMouseInControl = Value;
    if (FFlat && Enabled()) Invalidate();
}

// The other buttons of the group let go when this one goes down, and all
// of them take over its AllowAllUp.
void TSpeedButton::UpdateExclusive() {
    if (FGroupIndex == 0 || Parent() == nullptr) return;
    TWinControl* parent = Parent();
    for (int i = 0; i < parent->ControlCount(); ++i) {
        auto* other = dynamic_cast<TSpeedButton*>(parent->Controls(i));
        if (other == nullptr || other == this || other->FGroupIndex != FGroupIndex) continue;
        if (FDown && other->FDown) {
            other->FDown = false;
            other->FState = bsUp;
            other->Invalidate();
        }
        other->FAllowAllUp = FAllowAllUp;
    }
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_MOUSEENTER:
        if (Enabled()) SetMouseInControl(true);
        break;
    case CM_MOUSELEAVE:
        SetMouseInControl(false);
        break;
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        Invalidate();
        break;
    case WM_LBUTTONDBLCLK:
        TGraphicControl::WndProc(Message);
        if (FDown) DblClick();
        return;
    default:
        break;
    }
    TGraphicControl::WndProc(Message);
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft && Enabled()) {
        if (!FDown) {
            FState = bsDown;
            Invalidate();
        }
        FDragging = true;
    }
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    bool inside = X >= 0 && X < Width() && Y >= 0 && Y <= Height();
    if (FDragging) {
        TButtonState next = FDown ? bsExclusive : bsUp;
        if (inside) next = FDown ? bsExclusive : bsDown;
        if (next != FState) {
            FState = next;
            Invalidate();
        }
    }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (!FDragging) return;
    FDragging = false;
    bool doClick = X >= 0 && X < Width() && Y >= 0 && Y <= Height();
    if (FGroupIndex == 0) {
        FState = bsUp;
        if (!doClick) FMouseInControl = false;
        Invalidate();
    } else if (doClick) {
        SetDown(!FDown);
        if (FDown) Repaint();
        else Invalidate();
    } else {
        if (FDown) FState = bsExclusive;
        Repaint();
    }
    if (doClick) Click();
}

void TSpeedButton::CalcButtonLayout(const TRect& Client, const TPoint& Offset, TPoint& GlyphPos, TRect& TextBounds) {
    TPoint clientSize(Client.Width(), Client.Height());
    TPoint glyphSize(0, 0);
    if (!FGlyph->Empty()) glyphSize = TPoint(FGlyph->Width() / FNumGlyphs, FGlyph->Height());
    std::string caption = Caption();
    TPoint textSize(0, 0);
    TextBounds = TRect(0, 0, 0, 0);
    if (!caption.empty()) {
        RECT r{0, 0, Client.Width(), 0};
        DrawTextA(Canvas()->Handle(), caption.c_str(), static_cast<int>(caption.size()), &r, DT_CALCRECT);
        TextBounds = TRect(r);
        textSize = TPoint(r.right - r.left, r.bottom - r.top);
    }
    bool horizontal = FLayout == blGlyphLeft || FLayout == blGlyphRight;
    TPoint textPos(0, 0);
    GlyphPos = TPoint(0, 0);
    if (horizontal) {
        GlyphPos.y = (clientSize.y - glyphSize.y + 1) / 2;
        textPos.y = (clientSize.y - textSize.y + 1) / 2;
    } else {
        GlyphPos.x = (clientSize.x - glyphSize.x + 1) / 2;
        textPos.x = (clientSize.x - textSize.x + 1) / 2;
    }
    int spacing = FSpacing, margin = FMargin;
    if (textSize.x == 0 || glyphSize.x == 0) spacing = 0;
    if (margin == -1) {
        if (spacing == -1) {
            TPoint total(glyphSize.x + textSize.x, glyphSize.y + textSize.y);
            margin = horizontal ? (clientSize.x - total.x) / 3 : (clientSize.y - total.y) / 3;
            spacing = margin;
        } else {
            TPoint total(glyphSize.x + spacing + textSize.x, glyphSize.y + spacing + textSize.y);
            margin = horizontal ? (clientSize.x - total.x + 1) / 2 : (clientSize.y - total.y + 1) / 2;
        }
    } else if (spacing == -1) {
        TPoint total(clientSize.x - (margin + glyphSize.x), clientSize.y - (margin + glyphSize.y));
        spacing = horizontal ? (total.x - textSize.x) / 2 : (total.y - textSize.y) / 2;
    }
    switch (FLayout) {
    case blGlyphLeft:
        GlyphPos.x = margin;
        textPos.x = GlyphPos.x + glyphSize.x + spacing;
        break;
    case blGlyphRight:
        GlyphPos.x = clientSize.x - margin - glyphSize.x;
        textPos.x = GlyphPos.x - spacing - textSize.x;
        break;
    case blGlyphTop:
        GlyphPos.y = margin;
        textPos.y = GlyphPos.y + glyphSize.y + spacing;
        break;
    case blGlyphBottom:
        GlyphPos.y = clientSize.y - margin - glyphSize.y;
        textPos.y = GlyphPos.y - spacing - textSize.y;
        break;
    }
    GlyphPos.x += Client.left + Offset.x;
    GlyphPos.y += Client.top + Offset.y;
    OffsetRect(&TextBounds, textPos.x + Client.left + Offset.x, textPos.y + Client.top + Offset.y);
}

void TSpeedButton::DrawGlyph(const TPoint& Pos, TButtonState State) {
    const mirvane::Surface* s = FGlyph->Surface();
    if (s == nullptr || s->Width == 0) return;
    int w = s->Width / FNumGlyphs, h = s->Height;
    int index = 0;
    switch (State) {
    case bsUp: index = 0; break;
    case bsDisabled: index = FNumGlyphs > 1 ? 1 : -1; break;
    case bsDown: index = FNumGlyphs > 2 ? 2 : 0; break;
    case bsExclusive: index = FNumGlyphs > 3 ? 3 : 0; break;
    }
    uint32_t transparent = s->At(0, h - 1);
    TCanvas* c = Canvas();
    if (index >= 0) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t p = s->At(index * w + x, y);
                if (p != transparent) c->SetPixels(Pos.x + x, Pos.y + y, static_cast<TColor>(mirvane::PixelToColorRef(p)));
            }
        return;
    }
    // No disabled image: the glyph's dark pixels embossed.
    auto dark = [&](int x, int y) {
        uint32_t p = s->At(x, y);
        if (p == transparent) return false;
        int lum = static_cast<int>(((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
        return lum < 192;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (dark(x, y)) c->SetPixels(Pos.x + x + 1, Pos.y + y + 1, clBtnHighlight);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (dark(x, y)) c->SetPixels(Pos.x + x, Pos.y + y, clBtnShadow);
}

void TSpeedButton::Paint() {
    if (!Enabled()) {
        FState = bsDisabled;
        FDragging = false;
    } else if (FState == bsDisabled) {
        FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
    }
    TCanvas* c = Canvas();
    c->SetFont(Font());
    RECT paint{0, 0, Width(), Height()};
    bool down = FState == bsDown || FState == bsExclusive;
    if (!FFlat) {
        DrawFrameControl(c->Handle(), &paint, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (down ? DFCS_PUSHED : 0));
    } else {
        if (down || (FMouseInControl && FState != bsDisabled)) {
            RECT e = paint;
            DrawEdge(c->Handle(), &e, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
        }
        InflateRect(&paint, -1, -1);
    }
    TPoint offset(0, 0);
    if (down) {
        if (FState == bsExclusive && (!FFlat || !FMouseInControl)) {
            c->Brush()->SetBitmap(DownPattern());
            c->FillRect(TRect(paint));
            c->Brush()->SetBitmap(nullptr);
        }
        offset = TPoint(1, 1);
    }
    TPoint glyphPos;
    TRect text;
    CalcButtonLayout(TRect(paint), offset, glyphPos, text);
    DrawGlyph(glyphPos, FState);
    std::string caption = Caption();
    if (!caption.empty()) {
        c->Font()->SetColor(clBtnText);
        mirvane::DrawCaptionText(c, text, caption, DT_CENTER | DT_VCENTER, FState != bsDisabled);
    }
}
