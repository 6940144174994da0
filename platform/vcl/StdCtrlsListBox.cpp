// The list box.
#include <algorithm>

#include "vcl/StdCtrls.h"
#include "vcl/StdCtrlsShared.h"

using namespace mirvane::stdctrls;

// ---------------------------------------------------------------------------
// TCustomListBox

TCustomListBox::TCustomListBox(TComponent* AOwner) : TCustomControl(AOwner) {
    SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks, csOpaque});
    mirvane::ControlStrings::Listener l;
    l.Inserted = [this](int i) {
        if (FItemIndex >= i) ++FItemIndex;
        if (FAnchor >= i) ++FAnchor;
        if (static_cast<int>(FSelected.size()) >= i) FSelected.insert(FSelected.begin() + i, false);
        Invalidate();
    };
    l.Deleted = [this](int i) {
        if (FItemIndex == i) FItemIndex = -1;
        else if (FItemIndex > i) --FItemIndex;
        if (FAnchor == i) FAnchor = -1;
        else if (FAnchor > i) --FAnchor;
        if (i < static_cast<int>(FSelected.size())) FSelected.erase(FSelected.begin() + i);
        SetTopIndex(FTopIndex);
        Invalidate();
    };
    l.Cleared = [this] {
        FItemIndex = -1;
        FAnchor = -1;
        FSelected.clear();
        FTopIndex = 0;
        Invalidate();
    };
    l.Changed = [this] { Invalidate(); };
    FItems = std::make_unique<mirvane::ControlStrings>(std::move(l));
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
}

TCustomListBox::~TCustomListBox() = default;

TStrings* TCustomListBox::Items() const { return FItems.get(); }

void TCustomListBox::SetItems(TStrings* Value) { FItems->Assign(Value); }

void TCustomListBox::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    if (FBorderStyle == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomListBox::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    RecreateWnd();
}

void TCustomListBox::SetItemIndex(int Value) {
    if (Value < -1 || Value >= FItems->Count()) Value = -1;
    if (FMultiSelect) {
        FItemIndex = Value;
        FAnchor = Value;
    } else {
        if (FItemIndex == Value) return;
        FItemIndex = Value;
    }
    if (Value >= 0) EnsureVisible(Value);
    Invalidate();
}

void TCustomListBox::SetMultiSelect(bool Value) {
    if (FMultiSelect == Value) return;
    FMultiSelect = Value;
    FSelected.assign(static_cast<size_t>(FItems->Count()), false);
    if (Value && FItemIndex >= 0) FSelected[static_cast<size_t>(FItemIndex)] = true;
    Invalidate();
}

bool TCustomListBox::Selected(int Index) const {
    if (Index < 0 || Index >= FItems->Count()) TList::Error(mirvane::msg::SListIndexError, Index);
    if (!FMultiSelect) return Index == FItemIndex;
    return Index < static_cast<int>(FSelected.size()) && FSelected[static_cast<size_t>(Index)];
}

void TCustomListBox::SetSelected(int Index, bool Value) {
    if (Index < 0 || Index >= FItems->Count()) TList::Error(mirvane::msg::SListIndexError, Index);
    if (!FMultiSelect) {
        if (Value) SetItemIndex(Index);
        else if (FItemIndex == Index) SetItemIndex(-1);
        return;
    }
    FSelected.resize(static_cast<size_t>(FItems->Count()), false);
    FSelected[static_cast<size_t>(Index)] = Value;
    Invalidate();
}

int TCustomListBox::SelCount() const {
    if (!FMultiSelect) return -1;  // as the native list answers LB_GETSELCOUNT
    return static_cast<int>(std::count(FSelected.begin(), FSelected.end(), true));
}

void TCustomListBox::SetStyle(TListBoxStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    Invalidate();
}

int TCustomListBox::ItemHeight() {
    if (FStyle == lbStandard) return mirvane::FontHeightOf(Font());
    return FItemHeight;
}

void TCustomListBox::SetItemHeight(int Value) {
    if (Value <= 0 || FItemHeight == Value) return;
    FItemHeight = Value;
    Invalidate();
}

void TCustomListBox::SetSorted(bool Value) {
    if (FSorted == Value) return;
    FSorted = Value;
    ResortKeepingSelection(*FItems, Value, FItemIndex);
    Invalidate();
}

int TCustomListBox::HeightOf(int Index) {
    int h = ItemHeight();
    if (FStyle == lbOwnerDrawVariable) MeasureItem(Index, h);
    return std::max(1, h);
}

int TCustomListBox::VisibleRows() {
    int h = ItemHeight();
    return std::max(1, GetClientRect().Height() / std::max(1, h));
}

void TCustomListBox::SetTopIndex(int Value) {
    int n = FItems->Count();
    int maxTop = FStyle == lbOwnerDrawVariable ? std::max(0, n - 1) : std::max(0, n - VisibleRows());
    Value = std::clamp(Value, 0, maxTop);
    if (Value == FTopIndex) return;
    FTopIndex = Value;
    if (HandleAllocated()) SetScrollPos(Handle(), SB_VERT, FTopIndex, TRUE);
    Invalidate();
}

void TCustomListBox::EnsureVisible(int Index) {
    if (Index < FTopIndex) {
        SetTopIndex(Index);
        return;
    }
    int h = GetClientRect().Height();
    int y = 0;
    for (int i = FTopIndex; i <= Index; ++i) y += HeightOf(i);
    if (y <= h) return;
    int top = Index, used = HeightOf(Index);
    while (top > 0 && used + HeightOf(top - 1) <= h) used += HeightOf(--top);
    SetTopIndex(top);
}

bool TCustomListBox::NeedsScrollBar() {
    int h = GetClientRect().Height(), total = 0;
    for (int i = 0; i < FItems->Count(); ++i) {
        total += HeightOf(i);
        if (total > h) return true;
    }
    return false;
}

// The vertical bar counts items: the page is the rows that fit.
void TCustomListBox::UpdateScrollBar() {
    if (!HandleAllocated()) return;
    int n = FItems->Count();
    int page = FStyle == lbOwnerDrawVariable ? (NeedsScrollBar() ? 1 : n) : VisibleRows();
    mirvane::SetScrollBar(this, SB_VERT, 0, std::max(n - 1, 0), page, FTopIndex);
}

TRect TCustomListBox::ItemRect(int Index) {
    TRect client = GetClientRect();
    int width = client.Width();
    if (Index < FTopIndex) {
        int y = 0;
        for (int i = Index; i < FTopIndex; ++i) y -= HeightOf(i);
        return TRect(0, y, width, y + HeightOf(Index));
    }
    int y = 0;
    for (int i = FTopIndex; i < Index; ++i) y += HeightOf(i);
    return TRect(0, y, width, y + HeightOf(Index));
}

int TCustomListBox::ItemAtPos(const TPoint& Pos, bool Existing) {
    TRect client = GetClientRect();
    if (Inside(client, Pos.x, Pos.y)) {
        int y = 0;
        for (int i = FTopIndex; i < FItems->Count(); ++i) {
            int h = HeightOf(i);
            if (Pos.y >= y && Pos.y < y + h) return i;
            y += h;
        }
        if (!Existing) return FItems->Count();
    }
    return -1;
}

void TCustomListBox::Clear() { FItems->Clear(); }

void TCustomListBox::MeasureItem(int Index, int& Height) {
    if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

void TCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
    if (OnDrawItem) {
        OnDrawItem(this, Index, Rect, State);
        return;
    }
    TCanvas* c = Canvas();
    c->FillRect(Rect);
    if (Index < FItems->Count()) {
        c->Brush()->SetStyle(bsClear);
        c->TextOut(Rect.left + 2, Rect.top, FItems->Get(Index));
    }
}

void TCustomListBox::SelectionChanged() { Click(); }

// The user moved to an item: the selection follows as the native list's
// does (single, toggle, or extended with Shift and Ctrl).
void TCustomListBox::UserFocusItem(int Index, TShiftState Shift, bool Mouse) {
    int n = FItems->Count();
    if (n == 0) return;
    Index = std::clamp(Index, 0, n - 1);
    if (!FMultiSelect) {
        FItemIndex = Index;
    } else {
        FSelected.resize(static_cast<size_t>(n), false);
        if (!FExtendedSelect) {
            if (Mouse) FSelected[static_cast<size_t>(Index)] = !FSelected[static_cast<size_t>(Index)];
        } else if (Shift.Contains(ssShift) && FAnchor >= 0) {
            if (!Shift.Contains(ssCtrl)) std::fill(FSelected.begin(), FSelected.end(), false);
            for (int i = std::min(FAnchor, Index); i <= std::max(FAnchor, Index); ++i)
                FSelected[static_cast<size_t>(i)] = true;
        } else if (Shift.Contains(ssCtrl)) {
            if (Mouse) FSelected[static_cast<size_t>(Index)] = !FSelected[static_cast<size_t>(Index)];
            FAnchor = Index;
        } else {
            std::fill(FSelected.begin(), FSelected.end(), false);
            FSelected[static_cast<size_t>(Index)] = true;
            FAnchor = Index;
        }
        FItemIndex = Index;
    }
    EnsureVisible(Index);
    Invalidate();
}

void TCustomListBox::WndProc(TMessage& Message) {
    if (Message.Msg == CM_FONTCHANGED) Invalidate();
    if (Message.Msg == WM_PAINT) UpdateScrollBar();
    TCustomControl::WndProc(Message);
}

void TCustomListBox::CreateWnd() {
    TCustomControl::CreateWnd();
    UpdateScrollBar();
}

void TCustomListBox::DefaultHandler(TMessage& Message) {
    std::weak_ptr<bool> alive = AliveToken();
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Invalidate();
        break;
    case WM_VSCROLL:
        if (LOWORD(Message.WParam) != SB_ENDSCROLL) SetTopIndex(mirvane::ScrollRequestPos(FHandle, SB_VERT, Message.WParam));
        Message.Result = 0;
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (!Focused() && CanFocus()) SetFocus();
        if (alive.expired()) return;
        int x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
        int i = ItemAtPos(TPoint(x, y), true);
        if (i >= 0) UserFocusItem(i, KeysToShiftState(static_cast<WORD>(Message.WParam)), true);
        SetCapture(Handle());
        if (Message.Msg == WM_LBUTTONDBLCLK && i >= 0) {
            DblClick();
            if (alive.expired()) return;
        }
        return;
    }
    case WM_MOUSEMOVE:
        if (GetCapture() == FHandle && (Message.WParam & MK_LBUTTON) && !FMultiSelect) {
            int i = ItemAtPos(TPoint(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)), true);
            if (i >= 0 && i != FItemIndex) UserFocusItem(i, {}, true);
        }
        return;
    case WM_LBUTTONUP:
        if (GetCapture() == FHandle) {
            ReleaseCapture();
            if (FItems->Count() > 0) SelectionChanged();
        }
        return;
    case WM_MOUSEWHEEL: {
        int delta = static_cast<SHORT>(HIWORD(Message.WParam));
        SetTopIndex(FTopIndex + (delta > 0 ? -3 : 3));
        return;
    }
    case WM_KEYDOWN: {
        WORD key = static_cast<WORD>(Message.WParam);
        TShiftState shift = KeyDataToShiftState(Message.LParam);
        int n = FItems->Count();
        int cur = FItemIndex;
        int target = -2;
        switch (key) {
        case VK_UP: case VK_LEFT: target = cur - 1; break;
        case VK_DOWN: case VK_RIGHT: target = cur + 1; break;
        case VK_PRIOR: target = cur - (VisibleRows() - 1); break;
        case VK_NEXT: target = cur + (VisibleRows() - 1); break;
        case VK_HOME: target = 0; break;
        case VK_END: target = n - 1; break;
        case VK_SPACE:
            if (FMultiSelect && cur >= 0) {
                FSelected.resize(static_cast<size_t>(n), false);
                FSelected[static_cast<size_t>(cur)] = !FSelected[static_cast<size_t>(cur)];
                FAnchor = cur;
                Invalidate();
                SelectionChanged();
                return;
            }
            break;
        default: break;
        }
        if (target != -2) {
            if (n > 0) {
                target = std::clamp(target, 0, n - 1);
                bool changed = target != cur || (FMultiSelect && !Selected(target));
                if (FMultiSelect && shift.Contains(ssCtrl) && !shift.Contains(ssShift)) {
                    FItemIndex = target;  // moves the focus only
                    EnsureVisible(target);
                    Invalidate();
                } else if (changed) {
                    UserFocusItem(target, shift, false);
                    SelectionChanged();
                }
            }
            return;
        }
        break;
    }
    case WM_CHAR: {
        char ch = static_cast<char>(Message.WParam);
        int n = FItems->Count();
        if (static_cast<unsigned char>(ch) > 0x20 && n > 0) {
            for (int k = 1; k <= n; ++k) {
                int i = (std::max(FItemIndex, -1) + k) % n;
                std::string s = FItems->Get(i);
                if (!s.empty() && mirvane::AnsiUpperChar(static_cast<unsigned char>(s[0])) == mirvane::AnsiUpperChar(static_cast<unsigned char>(ch))) {
                    if (i != FItemIndex) {
                        UserFocusItem(i, {}, false);
                        SelectionChanged();
                    }
                    break;
                }
            }
        }
        return;
    }
    default:
        break;
    }
    TCustomControl::DefaultHandler(Message);
}

void TCustomListBox::Paint() {
    TCanvas* c = Canvas();
    TRect client = GetClientRect();
    int width = client.Width();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(TRect(0, 0, width, client.Height()));
    int y = 0;
    bool focused = Focused();
    for (int i = FTopIndex; i < FItems->Count() && y < client.Height(); ++i) {
        int h = HeightOf(i);
        TRect r(0, y, width, y + h);
        TOwnerDrawState state;
        if (Selected(i)) state.Include(odSelected);
        if (focused && i == FItemIndex) state.Include(odFocused);
        if (!Enabled()) state.Include(odDisabled);
        PrepareItemCanvas(c, this, state);
        DrawItem(i, r, state);
        if (state.Contains(odFocused)) c->DrawFocusRect(r);
        y += h;
    }
}
