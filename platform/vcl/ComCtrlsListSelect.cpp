// The list view's selection: one item, or several with MultiSelect.
#include <algorithm>

#include "vcl/ComCtrls.h"

TListItem* TCustomListView::Selected() const {
    if (!FMultiSelect) return FSelectedItem;
    for (int i = 0; i < FItems->Count(); ++i)
        if (FItems->Item(i)->Selected()) return FItems->Item(i);
    return nullptr;
}

void TCustomListView::SetSelected(TListItem* Value) {
    if (!FMultiSelect) {
        SelectItem(Value);
        return;
    }
    if (Value != nullptr) {
        SetItemSelected(Value, true);
        return;
    }
    for (int i = FItems->Count() - 1; i >= 0; --i) SetItemSelected(FItems->Item(i), false);
}

int TCustomListView::SelCount() const {
    if (!FMultiSelect) return FSelectedItem != nullptr ? 1 : 0;
    int n = 0;
    for (int i = 0; i < FItems->Count(); ++i) n += FItems->Item(i)->Selected() ? 1 : 0;
    return n;
}

void TCustomListView::SetMultiSelect(bool Value) {
    if (FMultiSelect == Value) return;
    FMultiSelect = Value;
    if (Value) {
        FSelectedItem = nullptr;
        return;
    }
    // Back to one item: the first selected keeps its state.
    TListItem* keep = nullptr;
    for (int i = 0; i < FItems->Count(); ++i) {
        TListItem* item = FItems->Item(i);
        if (!item->FSelected) continue;
        if (keep == nullptr) keep = item;
        else item->FSelected = false;
    }
    FSelectedItem = keep;
    Invalidate();
}

void TCustomListView::SetItemSelected(TListItem* Item, bool Value) {
    if (Item == nullptr || Item->FSelected == Value || Item->FOwner != FItems.get()) return;
    bool events = EventsAllowed();
    if (events && OnChanging) {
        bool allow = true;
        OnChanging(this, Item, ctState, allow);
        if (!allow) return;
    }
    Item->FSelected = Value;
    if (Value) FFocused = Item;
    if (events && OnChange) OnChange(this, Item, ctState);
    if (events && OnSelectItem) OnSelectItem(this, Item, Value);
    Invalidate();
}

void TCustomListView::ReleasePick() {
    TListItem* item = FPendingPick;
    FPendingPick = nullptr;
    if (item != nullptr && FMultiSelect) PickItem(item, {});
}

void TCustomListView::PickItem(TListItem* Item, TShiftState Shift, bool Press) {
    FPendingPick = nullptr;
    if (!FMultiSelect) {
        SelectItem(Item);
        return;
    }
    bool plain = !Shift.Contains(ssCtrl) && !Shift.Contains(ssShift);
    if (Press && plain && Item != nullptr && Item->Selected() && SelCount() > 1) {
        FPendingPick = Item;
        FFocused = Item;
        return;
    }
    std::weak_ptr<bool> alive = AliveToken();
    if (Item != nullptr && Shift.Contains(ssCtrl) && !Shift.Contains(ssShift)) {
        SetItemSelected(Item, !Item->Selected());
        if (!alive.expired()) FFocused = Item;
        return;
    }
    int from = -1, to = -1;
    if (Item != nullptr) {
        from = to = FItems->IndexOf(Item);
        int anchor = FFocused != nullptr ? FItems->IndexOf(FFocused) : -1;
        if (Shift.Contains(ssShift) && anchor >= 0) {
            from = std::min(anchor, to);
            to = std::max(anchor, to);
        }
    }
    // Those leaving the selection hear of it first, as the control reports.
    for (int i = FItems->Count() - 1; i >= 0 && !alive.expired(); --i)
        if (i < from || i > to) SetItemSelected(FItems->Item(i), false);
    for (int i = from; i >= 0 && i <= to && !alive.expired(); ++i) SetItemSelected(FItems->Item(i), true);
    if (!alive.expired() && Item != nullptr) FFocused = Item;
}
