// The list view, laid out in report style: a header of column buttons and
// one row per item.
#include <algorithm>

#include "vcl/ComCtrls.h"
#include "vcl/SysUtils.h"

// ===========================================================================
// Columns

TListColumn::TListColumn(TCustomListView* AOwner, int AIndex) : OwnedCollectionItem(AOwner, AIndex) {}

void TListColumn::SetCaption(const std::string& Value) {
    FCaption = Value;
    Changed();
}

void TListColumn::SetWidth(int Value) {
    FWidth = std::max(0, Value);
    Changed();
}

void TListColumn::SetAlignment(TAlignment Value) {
    FAlignment = Value;
    Changed();
}

// ===========================================================================
// Items

TListItem::TListItem(TListItems* AOwner) : FOwner(AOwner), FSubItems(std::make_unique<TStringList>()) {
    FSubItems->OnChange = [this](TObject*) { Changed(ctText); };
}

TListItem::~TListItem() { FSubItems->OnChange = nullptr; }

TCustomListView* TListItem::ListView() const { return FOwner != nullptr ? FOwner->Owner() : nullptr; }

void TListItem::Changed(TItemChange Change) {
    if (TCustomListView* lv = ListView()) lv->ItemChanged(this, Change);
}

void TListItem::SetCaption(const std::string& Value) {
    if (FCaption == Value) return;
    FCaption = Value;
    Changed(ctText);
}

void TListItem::SetImageIndex(int Value) {
    if (FImageIndex == Value) return;
    FImageIndex = Value;
    Changed(ctImage);
}

void TListItem::SetStateIndex(int Value) {
    if (FStateIndex == Value) return;
    FStateIndex = Value;
    Changed(ctImage);
}

void TListItem::SetData(void* Value) { FData = Value; }

void TListItem::SetSelected(bool Value) {
    TCustomListView* lv = ListView();
    if (lv == nullptr || FSelected == Value) return;
    if (lv->MultiSelect()) lv->SetItemSelected(this, Value);
    else if (Value) lv->SelectItem(this);
    else lv->SelectItem(nullptr);
}

bool TListItem::Focused() const {
    TCustomListView* lv = ListView();
    return lv != nullptr && lv->ItemFocused() == this;
}

void TListItem::SetFocused(bool Value) {
    TCustomListView* lv = ListView();
    if (lv == nullptr) return;
    if (Value) lv->SetItemFocused(this);
    else if (lv->ItemFocused() == this) lv->SetItemFocused(nullptr);
}

int TListItem::Index() const { return FOwner != nullptr ? FOwner->IndexOfOwn(this) : -1; }

void TListItem::Delete() {
    if (FOwner != nullptr) FOwner->Delete(Index());
}

void TListItem::MakeVisible(bool) {
    if (TCustomListView* lv = ListView()) lv->EnsureVisible(Index());
}

TRect TListItem::DisplayRect(bool TextOnly) const {
    TCustomListView* lv = ListView();
    if (lv == nullptr) return TRect();
    int row = Index() - lv->FTopIndex;
    int top = lv->HeaderHeight() + row * lv->RowHeight();
    int width = lv->Columns()->Count() > 0 ? lv->Columns()->Items(0)->Width() : lv->ClientWidth();
    if (TextOnly) {
        int left = lv->ColumnLeft(0);
        if (lv->SmallImages() != nullptr) left += lv->SmallImages()->Width() + 2;
        return TRect(left, top, lv->ColumnLeft(0) + width, top + lv->RowHeight());
    }
    return TRect(0, top, lv->ClientWidth(), top + lv->RowHeight());
}

TListItems::~TListItems() {
    for (TListItem* item : FItems) delete item;
}

TListItem* TListItems::Add() { return Insert(Count()); }

TListItem* TListItems::Insert(int Index) {
    Index = std::clamp(Index, 0, Count());
    auto* item = new TListItem(this);
    item->FIndexHint = Index;
    FItems.insert(FItems.begin() + Index, item);
    if (FOwner != nullptr && FUpdateCount == 0) FOwner->Invalidate();
    return item;
}

void TListItems::Delete(int Index) {
    TListItem* item = Item(Index);
    if (FOwner != nullptr) FOwner->ItemDeleting(item);
    // The deletion handler may have added or removed items before it.
    size_t at = static_cast<size_t>(Index);
    if (at >= FItems.size() || FItems[at] != item) at = static_cast<size_t>(IndexOfOwn(item));
    FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(at));
    delete item;
    if (FOwner != nullptr && FUpdateCount == 0) FOwner->Invalidate();
}

void TListItems::Clear() {
    BeginUpdate();
    try {
        // From the end, so each deletion is a constant step.
        while (!FItems.empty()) Delete(Count() - 1);
    } catch (...) {
        EndUpdate();
        throw;
    }
    if (FOwner != nullptr) FOwner->FTopIndex = 0;
    EndUpdate();
}

void TListItems::BeginUpdate() { ++FUpdateCount; }

void TListItems::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FOwner != nullptr) FOwner->Invalidate();
}

TListItem* TListItems::Item(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", Index));
    return FItems[static_cast<size_t>(Index)];
}

int TListItems::IndexOf(const TListItem* Value) const {
    auto it = std::find(FItems.begin(), FItems.end(), Value);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

// An item of this list moves only by insertions and deletions before it
// (or a sort), so it is found at or near where it last stood.
int TListItems::IndexOfOwn(const TListItem* Item) const {
    const int n = Count();
    const int hint = std::clamp(Item->FIndexHint, 0, std::max(n - 1, 0));
    for (int d = 0; hint - d >= 0 || hint + d < n; ++d) {
        if (hint - d >= 0 && FItems[static_cast<size_t>(hint - d)] == Item) return Item->FIndexHint = hint - d;
        if (hint + d < n && FItems[static_cast<size_t>(hint + d)] == Item) return Item->FIndexHint = hint + d;
    }
    return -1;
}

// ===========================================================================
// TCustomListView

TCustomListView::TCustomListView(TComponent* AOwner)
    : TCustomControl(AOwner), FColumns(std::make_unique<TListColumns>(this)),
      FItems(std::make_unique<TListItems>(this)) {
    // The native list view captures the mouse itself while it needs to.
    SetControlStyle(ControlStyle() - TControlStyle{csCaptureMouse});
    SetBounds(0, 0, 250, 150);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
}

TCustomListView::~TCustomListView() {
    mirvane::DetachControl(this);
    FInDestruction = true;
    for (TListItem* item : FItems->FItems) delete item;
    FItems->FItems.clear();
    FSelectedItem = FFocused = nullptr;
}

void TCustomListView::BeforeDestruction() {
    // As the tree view: the items go while the owner is still whole.
    FInDestruction = true;
    if (!mirvane::IsBeingDestroyed(this)) FItems->Clear();
    TCustomControl::BeforeDestruction();
}

bool TCustomListView::EventsAllowed() const {
    return !FInDestruction && !mirvane::IsBeingDestroyed(const_cast<TCustomListView*>(this));
}

void TCustomListView::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FSmallImages) SetSmallImages(nullptr);
    if (AComponent == FStateImages) SetStateImages(nullptr);
}

void TCustomListView::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    if (FBorderStyle == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}


void TCustomListView::SetItemFocused(TListItem* Value) {
    FFocused = Value;
    Invalidate();
}

TListItem* TCustomListView::TopItem() {
    return FTopIndex < FItems->Count() ? FItems->Item(FTopIndex) : nullptr;
}

void TCustomListView::SetViewStyle(TViewStyle Value) {
    FViewStyle = Value;
    Invalidate();
}

void TCustomListView::SetRowSelect(bool Value) {
    FRowSelect = Value;
    Invalidate();
}

void TCustomListView::SetHideSelection(bool Value) {
    FHideSelection = Value;
    Invalidate();
}

void TCustomListView::SetShowColumnHeaders(bool Value) {
    FShowColumnHeaders = Value;
    Invalidate();
}

void TCustomListView::SetSmallImages(TCustomImageList* Value) {
    if (FSmallImages == Value) return;
    if (FSmallImages != nullptr) FSmallImages->RemoveFreeNotification(this);
    FSmallImages = Value;
    if (FSmallImages != nullptr) FSmallImages->FreeNotification(this);
    Invalidate();
}

void TCustomListView::SetStateImages(TCustomImageList* Value) {
    if (FStateImages == Value) return;
    if (FStateImages != nullptr) FStateImages->RemoveFreeNotification(this);
    FStateImages = Value;
    if (FStateImages != nullptr) FStateImages->FreeNotification(this);
    Invalidate();
}

void TCustomListView::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomListView::SetSortType(TListSortType Value) {
    FSortType = Value;
    if (Value == lstText || Value == lstBoth) AlphaSort();
}

void TCustomListView::ItemChanged(TListItem* Item, TItemChange Change) {
    if (Change == ctText && (FSortType == lstText || FSortType == lstBoth) && FItems->FUpdateCount == 0)
        AlphaSort();
    if (OnChange && EventsAllowed()) OnChange(this, Item, Change);
    if (FItems->FUpdateCount == 0) Invalidate();
}

void TCustomListView::ItemDeleting(TListItem* Item) {
    if (OnDeletion && !mirvane::IsBeingDestroyed(this)) OnDeletion(this, Item);
    if (FSelectedItem == Item) FSelectedItem = nullptr;
    if (FFocused == Item) FFocused = nullptr;
    if (FPendingPick == Item) FPendingPick = nullptr;
}

bool TCustomListView::SelectItem(TListItem* Item) {
    if (Item == FSelectedItem) return true;
    bool events = EventsAllowed();
    if (events && OnChanging) {
        bool allow = true;
        if (FSelectedItem != nullptr) OnChanging(this, FSelectedItem, ctState, allow);
        if (allow && Item != nullptr) OnChanging(this, Item, ctState, allow);
        if (!allow) return false;
    }
    TListItem* old = FSelectedItem;
    if (old != nullptr) {
        old->FSelected = false;
        FSelectedItem = nullptr;
        if (events && OnChange) OnChange(this, old, ctState);
        if (events && OnSelectItem) OnSelectItem(this, old, false);
    }
    if (Item != nullptr && FItems->IndexOf(Item) >= 0) {
        Item->FSelected = true;
        FSelectedItem = Item;
        FFocused = Item;
        if (events && OnChange) OnChange(this, Item, ctState);
        if (events && OnSelectItem) OnSelectItem(this, Item, true);
    }
    Invalidate();
    return true;
}

// Sorting

bool TCustomListView::AlphaSort() { return CustomSort(nullptr, 0); }

bool TCustomListView::CustomSort(TLVCompare SortProc, intptr_t Data) {
    auto compare = [&](TListItem* a, TListItem* b) {
        int result = 0;
        if (SortProc) result = SortProc(a, b, Data);
        else if (OnCompare) OnCompare(this, a, b, Data, result);
        else result = AnsiCompareStr(a->Caption(), b->Caption());
        return result < 0;
    };
    std::stable_sort(FItems->FItems.begin(), FItems->FItems.end(), compare);
    for (size_t i = 0; i < FItems->FItems.size(); ++i) FItems->FItems[i]->FIndexHint = static_cast<int>(i);
    Invalidate();
    return true;
}

// Layout

int TCustomListView::HeaderHeight() {
    if (!FShowColumnHeaders || FViewStyle != vsReport) return 0;
    return mirvane::FontTextExtent(Font(), "").cy + 6;
}

int TCustomListView::RowHeight() {
    int h = mirvane::FontTextExtent(Font(), "").cy + 3;
    if (FSmallImages != nullptr) h = std::max(h, FSmallImages->Height() + 1);
    return h;
}

int TCustomListView::ColumnLeft(int Index) {
    int x = -FScrollX;
    for (int i = 0; i < Index && i < FColumns->Count(); ++i) x += FColumns->Items(i)->Width();
    return x;
}

int TCustomListView::ColumnAt(int X, int Y) {
    if (Y < 0 || Y >= HeaderHeight()) return -1;
    int x = -FScrollX;
    for (int i = 0; i < FColumns->Count(); ++i) {
        int w = FColumns->Items(i)->Width();
        if (X >= x && X < x + w) return i;
        x += w;
    }
    return -1;
}

TListItem* TCustomListView::GetItemAt(int X, int Y) {
    int top = HeaderHeight();
    if (Y < top || X < 0 || X >= ClientWidth() || Y >= ClientHeight()) return nullptr;
    int index = FTopIndex + (Y - top) / RowHeight();
    if (index < 0 || index >= FItems->Count()) return nullptr;
    // Without row select only the first column's cell is the item.
    if (!FRowSelect && FColumns->Count() > 0) {
        int left = ColumnLeft(0);
        if (X < left || X >= left + FColumns->Items(0)->Width()) return nullptr;
    }
    return FItems->Item(index);
}

void TCustomListView::Scroll(int DX, int DY) {
    int maxTop = std::max(0, FItems->Count() - VisibleRows());
    FTopIndex = std::clamp(FTopIndex + DY / std::max(1, RowHeight()), 0, maxTop);
    int total = ColumnLeft(FColumns->Count()) + FScrollX;
    FScrollX = std::clamp(FScrollX + DX, 0, std::max(0, total - ClientWidth()));
    if (HandleAllocated()) {
        SetScrollPos(Handle(), SB_VERT, FTopIndex, TRUE);
        SetScrollPos(Handle(), SB_HORZ, FScrollX, TRUE);
    }
    Invalidate();
}

int TCustomListView::VisibleRows() { return std::max(1, (ClientHeight() - HeaderHeight()) / RowHeight()); }

void TCustomListView::UpdateScrollBars() {
    if (!HandleAllocated()) return;
    // Two rounds: one bar coming can make the other needed.
    for (int round = 0; round < 2; ++round) {
        int total = ColumnLeft(FColumns->Count()) + FScrollX;
        FScrollX = std::clamp(FScrollX, 0, std::max(0, total - ClientWidth()));
        mirvane::SetScrollBar(this, SB_HORZ, 0, std::max(total - 1, 0), std::max(ClientWidth(), 1), FScrollX);
        int rows = VisibleRows();
        FTopIndex = std::clamp(FTopIndex, 0, std::max(0, FItems->Count() - rows));
        mirvane::SetScrollBar(this, SB_VERT, 0, std::max(FItems->Count() - 1, 0), rows, FTopIndex);
    }
}

void TCustomListView::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_PAINT:
        UpdateScrollBars();
        break;
    case WM_VSCROLL:
    case WM_HSCROLL:
        if (LOWORD(Message.WParam) != SB_ENDSCROLL) {
            int bar = Message.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
            int pos = mirvane::ScrollRequestPos(Handle(), bar, Message.WParam, bar == SB_VERT ? 1 : 8);
            if (bar == SB_VERT) Scroll(0, (pos - FTopIndex) * RowHeight());
            else Scroll(pos - FScrollX, 0);
        }
        Message.Result = 0;
        return;
    default:
        break;
    }
    TCustomControl::WndProc(Message);
}

void TCustomListView::EnsureVisible(int Index) {
    if (Index < 0) return;
    int rows = std::max(1, (ClientHeight() - HeaderHeight()) / RowHeight());
    if (Index < FTopIndex) FTopIndex = Index;
    else if (Index >= FTopIndex + rows) FTopIndex = Index - rows + 1;
    if (HandleAllocated()) SetScrollPos(Handle(), SB_VERT, FTopIndex, TRUE);
    Invalidate();
}

void TCustomListView::ColClick(TListColumn* Column) {
    if (OnColumnClick && EventsAllowed()) OnColumnClick(this, Column);
}

// The native list view

void TCustomListView::DefaultHandler(TMessage& Message) {
    std::weak_ptr<bool> alive = AliveToken();
    int x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
        if (Message.Msg != WM_RBUTTONDOWN && !Focused() && CanFocus()) {
            SetFocus();
            if (alive.expired()) return;
        }
        int column = ColumnAt(x, y);
        if (column >= 0) {
            if (Message.Msg == WM_LBUTTONDOWN && FColumnClick) {
                FPressedColumn = column;
                SetCapture(Handle());
                Invalidate();
            }
            break;
        }
        if (y >= HeaderHeight()) {
            TListItem* item = GetItemAt(x, y);
            PickItem(item, KeysToShiftState(static_cast<WORD>(Message.WParam)), Message.Msg == WM_LBUTTONDOWN);
        }
        break;
    }
    case WM_LBUTTONUP:
        ReleasePick();
        if (alive.expired()) return;
        if (FPressedColumn >= 0) {
            int pressed = FPressedColumn;
            FPressedColumn = -1;
            if (GetCapture() == Handle()) ReleaseCapture();
            Invalidate();
            // The header reports the click on release over the same column.
            if (ColumnAt(x, y) == pressed && pressed < FColumns->Count()) ColClick(FColumns->Items(pressed));
            if (alive.expired()) return;
        }
        break;
    case WM_CAPTURECHANGED:
        if (FPressedColumn >= 0) {
            FPressedColumn = -1;
            Invalidate();
        }
        break;
    case WM_MOUSEWHEEL:
        Scroll(0, -static_cast<short>(HIWORD(Message.WParam)) / 120 * 3 * RowHeight());
        return;
    case WM_KEYDOWN: {
        int count = FItems->Count();
        if (count == 0) break;
        TListItem* current = FMultiSelect ? (FFocused != nullptr ? FFocused : Selected()) : FSelectedItem;
        int cur = current != nullptr ? FItems->IndexOf(current) : -1;
        int rows = std::max(1, (ClientHeight() - HeaderHeight()) / RowHeight());
        int next = cur;
        switch (Message.WParam) {
        case VK_UP: next = cur < 0 ? 0 : cur - 1; break;
        case VK_DOWN: next = cur + 1; break;
        case VK_HOME: next = 0; break;
        case VK_END: next = count - 1; break;
        case VK_PRIOR: next = cur - rows + 1; break;
        case VK_NEXT: next = cur < 0 ? rows - 1 : cur + rows - 1; break;
        default: next = -2; break;  // no moving key
        }
        if (next == -2) break;
        next = std::clamp(next, 0, count - 1);
        if (next != cur) {
            PickItem(FItems->Item(next), KeyDataToShiftState(Message.LParam));
            if (alive.expired()) return;
            EnsureVisible(next);
        }
        break;
    }
    default:
        break;
    }
    if (!alive.expired()) TCustomControl::DefaultHandler(Message);
}

void TCustomListView::Paint() {
    TCanvas* c = Canvas();
    TRect client = GetClientRect();
    c->Font()->Assign(Font());
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(client);
    int hh = HeaderHeight();
    int rh = RowHeight();
    int textH = c->TextHeight("Wg");
    auto cellText = [&](const TRect& cell, const std::string& text, TAlignment align) {
        int w = c->TextWidth(text);
        int x = cell.left + 2;
        if (align == taRightJustify) x = cell.right - 2 - w;
        else if (align == taCenter) x = cell.left + (cell.Width() - w) / 2;
        c->TextRect(cell, x, cell.top + (cell.Height() - textH) / 2, text);
    };
    // The rows.
    bool focused = Focused();
    int columns = std::max(1, FColumns->Count());
    for (int i = FTopIndex; i < FItems->Count(); ++i) {
        int top = hh + (i - FTopIndex) * rh;
        if (top >= client.bottom) break;
        TListItem* item = FItems->Item(i);
        bool highlight = item->FSelected && (focused || !FHideSelection);
        TColor back = focused ? clHighlight : clBtnFace;
        TColor fore = focused ? clHighlightText : Font()->Color();
        for (int col = 0; col < columns; ++col) {
            int left = FColumns->Count() > 0 ? ColumnLeft(col) : 0;
            int width = FColumns->Count() > 0 ? FColumns->Items(col)->Width() : client.Width();
            TRect cell(left, top, left + width, top + rh);
            TAlignment align = FColumns->Count() > 0 ? FColumns->Items(col)->Alignment() : taLeftJustify;
            std::string text;
            if (col == 0) {
                text = item->Caption();
                if (FStateImages != nullptr && item->StateIndex() >= 0) {
                    FStateImages->Draw(c, cell.left, top + (rh - FStateImages->Height()) / 2, item->StateIndex(), Enabled());
                    cell.left += FStateImages->Width();
                }
                if (FSmallImages != nullptr) {
                    FSmallImages->Draw(c, cell.left + 1, top + (rh - FSmallImages->Height()) / 2, item->ImageIndex(), Enabled());
                    cell.left += FSmallImages->Width() + 2;
                }
            } else if (col - 1 < item->SubItems()->Count()) {
                text = item->SubItems()->Strings(col - 1);
            }
            bool cellHighlight = highlight && (col == 0 || FRowSelect);
            c->Brush()->SetStyle(bsSolid);
            c->Brush()->SetColor(cellHighlight ? back : Color());
            c->Font()->SetColor(cellHighlight ? fore : Font()->Color());
            if (col == 0 && cellHighlight && !FRowSelect) {
                // Only the caption's own width is highlighted.
                TRect label(cell.left, top, std::min<LONG>(cell.right, cell.left + c->TextWidth(text) + 4), top + rh);
                c->FillRect(cell);
                c->Brush()->SetColor(back);
                c->FillRect(label);
                c->Brush()->SetStyle(bsClear);
                cellText(label, text, taLeftJustify);
                if (focused) c->DrawFocusRect(label);
            } else {
                cellText(cell, text, align);
            }
        }
        if (highlight && FRowSelect && focused) c->DrawFocusRect(TRect(0, top, ColumnLeft(columns), top + rh));
    }
    // The header on top.
    if (hh > 0) {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(TRect(0, 0, client.right, hh));
        c->Font()->Assign(Font());
        c->Font()->SetColor(clBtnText);
        for (int col = 0; col < FColumns->Count(); ++col) {
            TListColumn* column = FColumns->Items(col);
            TRect r(ColumnLeft(col), 0, ColumnLeft(col) + column->Width(), hh);
            TRect edge = r;
            if (col == FPressedColumn) {
                Frame3D(c, edge, clBtnShadow, clBtnShadow, 1);
                OffsetRect(&edge, 1, 1);
            } else {
                Frame3D(c, edge, clBtnHighlight, cl3DDkShadow, 1);
                Frame3D(c, edge, clBtnFace, clBtnShadow, 1);
            }
            c->Brush()->SetStyle(bsClear);
            TRect text(edge.left + 2, edge.top, edge.right - 2, edge.bottom);
            cellText(text, column->Caption(), column->Alignment());
            c->Brush()->SetStyle(bsSolid);
        }
    }
}
