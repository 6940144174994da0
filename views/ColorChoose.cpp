/*
 * Lists the class library's named colours in an owner-drawn combo box and finds or selects them by
 * value. Each colour is kept as its item's object pointer, a plain number and not an object, so
 * one list entry serves lookup, selection and drawing.
 */
#include "views/ColorChoose.h"

#include <algorithm>
#include <cstdint>

#include "vcl/Forms.h"

TCustomColorComboBox::TCustomColorComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
    SetStyle(csOwnerDrawVariable);
    SetItemHeight(ScaledItemHeight());
}

int TCustomColorComboBox::ScaledItemHeight() {
    int ppi = Screen ? Screen->PixelsPerInch() : 96;
    return 16 * ppi / 96;
}

std::string TCustomColorComboBox::DisplayName(const std::string& ColorName) {
    // A leading "cl" goes, and each later capital letter gets a space before it: "clBtnFace" gives
    // "Btn Face".
    std::string name = ColorName.rfind("cl", 0) == 0 ? ColorName.substr(2) : ColorName;
    std::string shown;
    for (size_t i = 0; i < name.size(); ++i) {
        if (i > 0 && name[i] >= 'A' && name[i] <= 'Z') shown += ' ';
        shown += name[i];
    }
    return shown;
}

void TCustomColorComboBox::FillColors() {
    GetColorValues([this](const std::string& Name) {
        int32_t color = 0;
        if (!IdentToColor(Name, color)) return;
        Items()->AddObject(DisplayName(Name), reinterpret_cast<TObject*>(static_cast<intptr_t>(color)));
    });
}

TColor TCustomColorComboBox::ColorOf(int Index) const {
    return static_cast<TColor>(reinterpret_cast<intptr_t>(Items()->Objects(Index)));
}

int TCustomColorComboBox::SelectColor(TColor Color) {
    int found = -1;
    for (int i = 0; i < Items()->Count(); ++i)
        if (ColorOf(i) == Color) found = i;
    if (found >= 0) SetItemIndex(found);
    return found;
}

void TCustomColorComboBox::MeasureItem(int, int& Height) { Height = ItemHeight(); }

void TCustomColorComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState) {
    TCanvas* c = Canvas();
    c->FillRect(Rect);
    if (Index < 0 || Index >= Items()->Count()) return;
    // TextRect fills its background with the current brush, so the item's own brush colour is kept
    // here and put back once the swatch is drawn.
    TColor brushColor = c->Brush()->Color();
    // For an item 16 pixels high at left 0, the swatch runs from 1 to 25 and the text starts at
    // 31.
    TRect swatch(Rect.left + 1, Rect.top + 1, Rect.Height() + 10 - 1, Rect.bottom - 1);
    c->Brush()->SetColor(ColorOf(Index));
    c->FillRect(swatch);
    c->Brush()->SetColor(clBlack);
    c->FrameRect(swatch);
    c->Brush()->SetColor(brushColor);
    std::string text = Items()->Get(Index);
    int x = Rect.Height() + 10 + 5;
    int y = Rect.top + (Rect.Height() - c->TextHeight(text)) / 2;
    // Clipped to the item right of the swatch, which the text's own
    // background must not cover.
    c->TextRect(TRect(std::max(x, static_cast<int>(Rect.left)), Rect.top, Rect.right, Rect.bottom), x, y, text);
}
