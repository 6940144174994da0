#include "controls/StructureViewers.h"

#include <algorithm>

#include "vcl/Forms.h"

TCustomImageListComboBox::TCustomImageListComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
    if (Screen) ItemHeightFixed = 16 * Screen->PixelsPerInch() / 96;
    SetStyle(csOwnerDrawFixed);
    SetItemHeight(ItemHeightFixed);
}

void TCustomImageListComboBox::SetImageList(TCustomImageList* Value) {
    if (Value == FImageList) return;
    if (FImageList) FImageList->RemoveFreeNotification(this);
    FImageList = Value;
    if (FImageList) FImageList->FreeNotification(this);
    Invalidate();
}

void TCustomImageListComboBox::SetIndentWidth(int Value) {
    if (Value == FIndentWidth) return;
    FIndentWidth = Value;
    Invalidate();
}

void TCustomImageListComboBox::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomComboBox::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImageList) {
        FImageList = nullptr;
        Invalidate();
    }
}

int TCustomImageListComboBox::GetItemHt() { return ItemHeightFixed; }

void TCustomImageListComboBox::MeasureItem(int, int& Height) { Height = ItemHeightFixed; }

void TCustomImageListComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState) {
    TCanvas* c = Canvas();
    const TColor state = c->Brush()->Color();
    c->Brush()->SetColor(clWindow);
    c->FillRect(Rect);
    c->Brush()->SetColor(state);

    int indent = 0, image = -1;
    if (OnGetItemViewProps) OnGetItemViewProps(this, Index, indent, image);
    // The box's own field shows the chosen item flush left.
    if (!DroppedDown()) indent = 0;

    const std::string text = Index >= 0 && Index < Items()->Count() ? Items()->Get(Index) : std::string();
    const int w = FImageList ? FImageList->Width() : ItemHeight();
    TRect t = Rect;
    t.left = Rect.left + w + FIndentWidth * indent + 2;
    if (!FFullTextSelect) t.right = t.left + c->TextWidth(text) + 4;
    // Never past the item's own row.
    t.right = std::min(t.right, Rect.right);
    if (t.right > t.left) c->FillRect(t);
    if (image != -1 && FImageList) FImageList->Draw(c, Rect.left + 1 + FIndentWidth * indent, Rect.top, image);
    if (t.right > t.left) c->TextRect(t, t.left + 2, Rect.top + (Rect.Height() - c->TextHeight(text)) / 2, text);
}
