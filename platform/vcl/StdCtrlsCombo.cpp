// The combo box and its dropped-down list.
#include <algorithm>

#include "vcl/StdCtrls.h"
#include "vcl/Clipbrd.h"
#include "vcl/StdCtrlsShared.h"

using namespace mirvane::stdctrls;

// ---------------------------------------------------------------------------
// The dropped-down list of a combo box: a topmost popup below the box that
// holds the mouse while it is open, as the native list does.

namespace mirvane {

// The combo box keeps the items, the fonts and the item painting; this window keeps only which row
// is hot and which is first. It never takes the focus: keys reach the combo box, which calls
// MoveHot, and a mouse choice goes back through FCombo->CloseUp.
class ComboListWindow : public TCustomControl {
public:
    // With no owner the window is freed by the combo box's destructor. FVisible is off so that it
    // appears only through SetWindowPos in Show.
    explicit ComboListWindow(TCustomComboBox* Combo) : TCustomControl(nullptr), FCombo(Combo) {
        FVisible = false;
        SetControlStyle(TControlStyle{csOpaque, csDoubleClicks});
    }

    bool Open() const { return FOpen; }
    int Hot() const { return FHot; }

    // FTop starts at 0 and EnsureVisible scrolls from there to the hot row. SyncBar runs again
    // once the window has been shown.
    void Show(const TRect& ScreenBounds, int Hot) {
        FHot = Hot;
        FTop = 0;
        SetBounds(ScreenBounds.left, ScreenBounds.top, ScreenBounds.Width(), ScreenBounds.Height());
        EnsureVisible();
        HWND h = Handle();
        FOpen = true;
        // SWP_NOACTIVATE leaves the focus in the combo box, whose WM_KILLFOCUS branch would
        // otherwise close the list at once.
        SetWindowPos(h, HWND_TOPMOST, ScreenBounds.left, ScreenBounds.top, ScreenBounds.Width(),
                     ScreenBounds.Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
        SyncBar();
        // The capture brings presses outside the list here too, which is how they close it.
        SetCapture(h);
        Invalidate();
    }

    void Hide() {
        if (!FOpen) return;
        // FOpen is cleared before the capture is released, so the WM_CAPTURECHANGED this causes
        // does not call CloseUp again.
        FOpen = false;
        if (HandleAllocated()) {
            if (GetCapture() == FHandle) ReleaseCapture();
            ShowWindow(FHandle, SW_HIDE);
        }
    }

    void MoveHot(int Index) {
        int n = FCombo->Items()->Count();
        if (n == 0) return;
        // Callers may pass an index past either end: with nothing hot, Up asks for -2 and gets 0,
        // and Page Down near the end stops at the last item.
        FHot = std::clamp(Index, 0, n - 1);
        EnsureVisible();
        Invalidate();
    }

    // With a DropDownCount of 8, three items give 3 rows, twenty give 8 and an empty list still
    // gives 1.
    int Rows() {
        int n = FCombo->Items()->Count();
        return std::max(1, std::min(n, FCombo->DropDownCount()));
    }

protected:
    void CreateParams(TCreateParams& Params) override {
        TCustomControl::CreateParams(Params);
        // A popup without a parent is not clipped by the form. The border takes one pixel on each
        // side, which SetDroppedDown allows for in the height.
        Params.Style = WS_POPUP | WS_BORDER | WS_CLIPSIBLINGS;
        Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
        Params.WndParent = nullptr;
        Params.WinClassName = "ComboLBox";
    }

    void DefaultHandler(TMessage& Message) override {
        switch (Message.Msg) {
        case WM_MOUSEACTIVATE:
            // A click must not activate this window, as the combo box would lose the focus and
            // close the list.
            Message.Result = MA_NOACTIVATE;
            return;
        case WM_CAPTURECHANGED:
            // The scroll bar's own tracking borrows the capture.
            if (FOpen && !FScrolling && reinterpret_cast<HWND>(Message.LParam) != FHandle) FCombo->CloseUp(false);
            return;
        case WM_VSCROLL:
            // The scroll bar has finished tracking, so the list takes the capture back, unless it
            // was closed in the meantime.
            if (LOWORD(Message.WParam) == SB_ENDSCROLL) {
                FScrolling = false;
                if (FOpen) SetCapture(FHandle);
            } else {
                FTop = mirvane::ScrollRequestPos(FHandle, SB_VERT, Message.WParam);
                SyncBar();
                Invalidate();
            }
            return;
        case WM_MOUSEMOVE: {
            int i = ItemAt(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
            // Off the rows ItemAt gives -1 and the last hot row stays lit.
            if (i >= 0 && i != FHot) {
                FHot = i;
                Invalidate();
            }
            return;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN: {
            int x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
            // A press on a row does nothing yet; the choice is made at the release.
            if (Inside(GetClientRect(), x, y)) return;
            // Under the list's capture a press on its own scroll bar comes
            // as a client message: the bar takes it.
            POINT screen{x, y};
            ::ClientToScreen(FHandle, &screen);
            if (Message.Msg != WM_RBUTTONDOWN &&
                SendMessageA(FHandle, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTVSCROLL) {
                // Set before DefWindowProcA, which runs the bar's tracking inside the call and
                // moves the capture; without the flag WM_CAPTURECHANGED would close the list.
                FScrolling = true;
                DefWindowProcA(FHandle, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(screen.x, screen.y));
                if (GetCapture() != FHandle) {  // nothing to track there
                    FScrolling = false;
                    SetCapture(FHandle);
                }
                return;
            }
            // A press anywhere else closes the list with no choice. This includes the combo box
            // itself, which does not see the press while the list holds the capture.
            FCombo->CloseUp(false);
            return;
        }
        // The release that ends the opening click usually comes here as well. Over the combo box
        // it hits no row and the list stays open; dragged onto a row it chooses that row.
        case WM_LBUTTONUP: {
            int i = ItemAt(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
            if (i >= 0) {
                // CloseUp reads the choice from Hot(), so the row must be stored first.
                FHot = i;
                FCombo->CloseUp(true);
            }
            return;
        }
        case WM_MOUSEWHEEL: {
            int delta = static_cast<SHORT>(HIWORD(Message.WParam));
            // Three rows for each message, wheel up towards the start. With 20 items and 8 rows
            // the last first row is 12, so a step down from 11 gives 12, not 14. The hot row does
            // not change.
            FTop = std::clamp(FTop + (delta > 0 ? -3 : 3), 0, std::max(0, FCombo->Items()->Count() - Rows()));
            SyncBar();
            Invalidate();
            return;
        }
        default:
            break;
        }
        TCustomControl::DefaultHandler(Message);
    }

    void Paint() override {
        // The combo box's own canvas is pointed at this window's DC while painting, so PaintItem
        // and OnDrawItem handlers that draw on the combo box's Canvas land in the list. The handle
        // must be taken away again at the end.
        TCanvas* canvas = FCombo->Canvas();
        HDC dc = Canvas()->Handle();
        canvas->SetHandle(dc);
        TRect client = GetClientRect();
        int y = 0;
        int n = FCombo->Items()->Count();
        for (int i = FTop; i < n && y < client.Height(); ++i) {
            int h = FCombo->ItemHeightOf(i);
            TOwnerDrawState state;
            if (i == FHot) state = TOwnerDrawState{odSelected, odFocused};
            FCombo->PaintItem(i, TRect(0, y, client.Width(), y + h), state);
            y += h;
        }
        // The control is declared csOpaque, so the strip below the last row has to be filled here.
        if (y < client.Height()) {
            canvas->Brush()->SetStyle(bsSolid);
            canvas->Brush()->SetColor(FCombo->Color());
            canvas->FillRect(TRect(0, y, client.Width(), client.Height()));
        }
        canvas->SetHandle(nullptr);
    }

private:
    // Walks the rows just as Paint does, so both must use the same start and heights. With rows 13
    // high and FTop 2, y 30 falls in the third row, item 4. Below the last item the result is -1.
    int ItemAt(int x, int y) {
        TRect client = GetClientRect();
        if (!Inside(client, x, y)) return -1;
        int top = 0;
        int n = FCombo->Items()->Count();
        for (int i = FTop; i < n; ++i) {
            int h = FCombo->ItemHeightOf(i);
            if (y >= top && y < top + h) return i;
            top += h;
        }
        return -1;
    }

    // Scrolls as little as needed. With 8 rows from FTop 0, a hot row of 10 gives FTop 3, which
    // shows items 3 to 10. No hot row leaves the position alone.
    void EnsureVisible() {
        if (FHot < 0) return;
        if (FHot < FTop) FTop = FHot;
        int rows = Rows();
        if (FHot >= FTop + rows) FTop = FHot - rows + 1;
        SyncBar();
    }

    // More items than rows: the list's vertical bar shows the part seen.
    void SyncBar() {
        int n = FCombo->Items()->Count();
        // With 20 items and 8 rows the range is 0 to 19 with a page of 8, so the bar's last
        // position is 12, the same limit as the wheel's.
        mirvane::SetScrollBar(this, SB_VERT, 0, std::max(n - 1, 0), Rows(), FTop);
    }

    TCustomComboBox* FCombo;
    // True while the scroll bar tracks the mouse, when losing the capture must not close the list.
    bool FScrolling = false;
    bool FOpen = false;
    // The hot row, or -1 for none. It is only a candidate; the combo box's FItemIndex changes when
    // CloseUp accepts it.
    int FHot = -1;
    int FTop = 0;
};

}  // namespace mirvane

// ---------------------------------------------------------------------------
// TCustomComboBox

TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TCustomControl(AOwner) {
    SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks, csFixedHeight});
    mirvane::ControlStrings::Listener l;
    // The selection stays with its item, not its position: with item 2 selected, an insert at 2
    // moves the index to 3, while one at 3 leaves it.
    l.Inserted = [this](int i) {
        if (FItemIndex >= i) ++FItemIndex;
        Invalidate();
    };
    // Deleting the selected item leaves no selection. An editable box keeps its text, since that
    // may be typed and need not match an item.
    l.Deleted = [this](int i) {
        if (FItemIndex == i) {
            FItemIndex = -1;
            if (!Editable()) FEdit.Text.clear();
        } else if (FItemIndex > i) {
            --FItemIndex;
        }
        Invalidate();
    };
    l.Cleared = [this] {
        FItemIndex = -1;
        if (!Editable()) FEdit.Text.clear();
        // The open list has lost its rows, so it closes without a choice.
        if (DroppedDown()) CloseUp(false);
        Invalidate();
    };
    l.Changed = [this] { Invalidate(); };
    FItems = std::make_unique<mirvane::ControlStrings>(std::move(l));
    FList = new mirvane::ComboListWindow(this);
    SetBounds(0, 0, 145, 21);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
    AdjustHeight();
}

TCustomComboBox::~TCustomComboBox() {
    if (FList != nullptr) {
        // Hiding first releases the capture while the combo box still exists. The null pointer
        // afterwards makes DroppedDown() report false.
        FList->Hide();
        FList->Free();
        FList = nullptr;
    }
}

TStrings* TCustomComboBox::Items() const { return FItems.get(); }

void TCustomComboBox::SetItems(TStrings* Value) { FItems->Assign(Value); }

// An index out of range means no selection. Unlike UserSelect, this runs neither Click() nor
// Change().
void TCustomComboBox::SetItemIndex(int Value) {
    if (Value < -1 || Value >= FItems->Count()) Value = -1;
    if (FItemIndex == Value) return;
    FItemIndex = Value;
    if (Editable()) {
        FEdit.Text = Value >= 0 ? FItems->Get(Value) : std::string();
        FEdit.SelectAll();
    }
    Invalidate();
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    // A box that cannot be edited shows only items, so typed text gives way to the selected item
    // or to nothing.
    if (!Editable()) FEdit.Text = FItemIndex >= 0 ? FItems->Get(FItemIndex) : std::string();
    AdjustHeight();
    Invalidate();
}

void TCustomComboBox::SetItemHeight(int Value) {
    if (Value <= 0 || FItemHeight == Value) return;
    FItemHeight = Value;
    AdjustHeight();
    Invalidate();
}

void TCustomComboBox::SetSorted(bool Value) {
    if (FSorted == Value) return;
    FSorted = Value;
    ResortKeepingSelection(*FItems, Value, FItemIndex);
    Invalidate();
}

void TCustomComboBox::SetSelStart(int Value) {
    // Moving the start drops the selection's length, so callers should set the start first and the
    // length after it.
    FEdit.SetSelection(Value, 0);
    Invalidate();
}

void TCustomComboBox::SetSelLength(int Value) {
    FEdit.SetSelection(FEdit.SelMin(), Value);
    Invalidate();
}

void TCustomComboBox::SelectAll() {
    FEdit.SelectAll();
    Invalidate();
}

void TCustomComboBox::Clear() {
    // Clearing the items resets FItemIndex through the Cleared listener. The text of an editable
    // box survives that and is emptied separately below.
    FItems->Clear();
    FEdit.Text.clear();
    FEdit.SetSelection(0, 0);
    Invalidate();
}

int TCustomComboBox::GetItemHt() {
    if (OwnerDrawn()) return FItemHeight;
    return mirvane::FontHeightOf(Font());
}

int TCustomComboBox::ItemHeightOf(int Index) {
    int h = GetItemHt();
    // The handler gets the common height as its starting value and may change it for this one
    // item.
    if (FStyle == csOwnerDrawVariable) MeasureItem(Index, h);
    return h;
}

int TCustomComboBox::FieldHeight() {
    if (OwnerDrawn()) return GetItemHt();
    return mirvane::FontHeightOf(Font()) + 2;
}

void TCustomComboBox::AdjustHeight() {
    // Three pixels above and below the field, matching FieldRect. A font 13 high gives 13 + 2 + 6
    // = 21.
    int h = FieldHeight() + 6;
    if (h != Height()) TCustomControl::SetBounds(Left(), Top(), Width(), h);
}

void TCustomComboBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // The box's height is its field's, whatever is asked for.
    (void)AHeight;
    TCustomControl::SetBounds(ALeft, ATop, AWidth, FieldHeight() + 6);
}

void TCustomComboBox::CreateWnd() {
    TCustomControl::CreateWnd();
    AdjustHeight();
}

bool TCustomComboBox::DroppedDown() const { return FList != nullptr && FList->Open(); }

void TCustomComboBox::SetDroppedDown(bool Value) {
    if (Value == DroppedDown()) return;
    if (!Value) {
        CloseUp(false);
        return;
    }
    std::weak_ptr<bool> alive = AliveToken();
    DropDown();
    // The OnDropDown handler may have freed or hidden the combo box. It may also have filled the
    // list, so the items are counted only after it.
    if (alive.expired() || !HandleAllocated() || !IsWindowVisible(FHandle)) return;
    int rows = std::max(1, std::min(FItems->Count(), FDropDownCount));
    int height = 0;
    // An empty list still gets one blank row. Three items of 13 pixels give 39, or 41 with the
    // border.
    for (int i = 0; i < rows; ++i) height += i < FItems->Count() ? ItemHeightOf(i) : GetItemHt();
    height += 2;  // the list's border
    TPoint origin = ClientToScreen(TPoint(0, 0));
    TRect r(origin.x, origin.y + Height(), origin.x + Width(), origin.y + Height() + height);
    // The list opens above the box when it would pass the bottom of the screen and there is room
    // above. On a screen 1080 high, a box at 1000 that is 21 high with a list of 106 would end at
    // 1127, so the list goes from 894 to 1000. With no room above either, it stays below.
    if (r.bottom > GetSystemMetrics(SM_CYSCREEN) && origin.y - height >= 0)
        r = TRect(origin.x, origin.y - height, origin.x + Width(), origin.y);
    FList->Show(r, FItemIndex);
    Invalidate();
}

void TCustomComboBox::CloseUp(bool Accept) {
    if (!DroppedDown()) return;
    int chosen = FList->Hot();
    // The list is closed before UserSelect, so handlers already see DroppedDown() as false.
    FList->Hide();
    // The list's capture can keep the button's release from the combo box, so the pressed state is
    // cleared here too.
    FButtonDown = false;
    Invalidate();
    // Accepting the item that is already selected runs no handlers.
    if (Accept && chosen >= 0 && chosen != FItemIndex) UserSelect(chosen);
}

void TCustomComboBox::DropDown() {
    if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::Change() {
    Changed();
    if (OnChange) OnChange(this);
}

// The user chose an item: the native selection change (text, OnClick,
// OnChange).
void TCustomComboBox::UserSelect(int Index) {
    if (Index < 0 || Index >= FItems->Count()) return;
    FItemIndex = Index;
    FEdit.Text = FItems->Get(Index);
    FEdit.SelectAll();
    FText = FEdit.Text;
    Invalidate();
    std::weak_ptr<bool> alive = AliveToken();
    Click();
    // Click() may have freed the combo box, and then Change() must not run.
    if (alive.expired()) return;
    Change();
}

void TCustomComboBox::EditChanged() {
    // The typed text is matched against the items without regard to case. The first match becomes
    // the selection, but the text stays as typed.
    FItemIndex = -1;
    for (int i = 0; i < FItems->Count(); ++i)
        if (AnsiSameText(FItems->Get(i), FEdit.Text)) {
            FItemIndex = i;
            break;
        }
    FText = FEdit.Text;
    Invalidate();
    Change();
}

// Searches in a circle, starting with From itself: with 5 items and From 4 the order is 4, 0, 1,
// 2, 3. From may equal the count, which wraps to 0, but must not be negative. An empty list skips
// the loop, so there is no division by zero.
int TCustomComboBox::FindPrefix(const std::string& Prefix, int From) {
    int n = FItems->Count();
    for (int k = 0; k < n; ++k) {
        int i = (From + k) % n;
        std::string s = FItems->Get(i);
        if (s.size() >= Prefix.size() && AnsiSameText(s.substr(0, Prefix.size()), Prefix)) return i;
    }
    return -1;
}

std::string TCustomComboBox::GetText() {
    if (Editable()) return FEdit.Text;
    return FItemIndex >= 0 ? FItems->Get(FItemIndex) : std::string();
}

void TCustomComboBox::SetTextBuf(const std::string& Value) {
    if (Editable()) {
        FEdit.Text = Value;
        FEdit.SetSelection(0, 0);
        FItemIndex = -1;
        for (int i = 0; i < FItems->Count(); ++i)
            if (AnsiSameText(FItems->Get(i), Value)) {
                FItemIndex = i;
                break;
            }
    } else {
        // A drop-down list shows only its items: the first one the text
        // begins.
        int i = Value.empty() ? -1 : FindPrefix(Value, 0);
        // Without a match the present item stays selected and its text is shown again.
        if (i >= 0) FItemIndex = i;
        FEdit.Text = FItemIndex >= 0 ? FItems->Get(FItemIndex) : std::string();
    }
    FText = FEdit.Text;
    Invalidate();
    // Text set from code is announced by CM_TEXTCHANGED only; Change() is not called.
    Perform(CM_TEXTCHANGED, 0, 0);
}

void TCustomComboBox::MeasureItem(int Index, int& Height) {
    if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

void TCustomComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
    if (OnDrawItem) {
        OnDrawItem(this, Index, Rect, State);
        return;
    }
    TCanvas* c = Canvas();
    // The brush still has the colour PrepareItemCanvas chose for the state. The text is then drawn
    // with a clear brush so that it does not paint over it.
    c->FillRect(Rect);
    if (Index >= 0 && Index < FItems->Count()) {
        c->Brush()->SetStyle(bsClear);
        c->TextOut(Rect.left + 2, Rect.top + (Rect.Height() - c->TextHeight("Wg")) / 2, FItems->Get(Index));
    }
}

// Draws both the rows of the list and the field of a box that cannot be edited. An index without
// an item, such as -1, only fills the rectangle.
void TCustomComboBox::PaintItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    TCanvas* c = Canvas();
    PrepareItemCanvas(c, this, State);
    if (!Enabled()) State.Include(odDisabled);
    if (Index >= 0 && Index < FItems->Count()) DrawItem(Index, Rect, State);
    else c->FillRect(Rect);
    // This comes after the handler and inverts pixels, so a handler that draws the same focus
    // rectangle itself would erase it.
    if (State.Contains(odFocused)) c->DrawFocusRect(Rect);
}

TRect TCustomComboBox::ButtonRect() {
    int w = GetSystemMetrics(SM_CXVSCROLL);
    // The button is as wide as a system scroll bar and lies inside the two pixel edge. With a box
    // 145 wide and a bar of 17 it runs from 126 to 143, and the field ends at 125.
    return TRect(Width() - 2 - w, 2, Width() - 2, Height() - 2);
}

TRect TCustomComboBox::FieldRect() { return TRect(3, 3, Width() - 3 - GetSystemMetrics(SM_CXVSCROLL), Height() - 3); }

void TCustomComboBox::WndProc(TMessage& Message) {
    if (Message.Msg == CM_FONTCHANGED) AdjustHeight();
    TCustomControl::WndProc(Message);
}

void TCustomComboBox::DefaultHandler(TMessage& Message) {
    std::weak_ptr<bool> alive = AliveToken();
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        // While the list is open the box asks for all keys, so Enter and Escape close the list
        // instead of reaching the form's default and cancel buttons.
        Message.Result = DLGC_WANTARROWS | (Editable() ? DLGC_WANTCHARS | DLGC_HASSETSEL : 0) |
                         (DroppedDown() ? DLGC_WANTALLKEYS : 0);
        return;
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(Message.LParam);
        TWinControl::DefaultHandler(Message);
        // Text equal to what is shown is not set again, so it keeps the selection and sends no
        // CM_TEXTCHANGED.
        if (text != nullptr && std::string(text) != GetText()) SetTextBuf(text);
        Message.Result = TRUE;
        return;
    }
    case WM_GETTEXT: {
        std::string text = GetText();
        char* buffer = reinterpret_cast<char*>(Message.LParam);
        if (buffer == nullptr || Message.WParam == 0) return;
        // One byte is kept for the closing zero, which the result does not count: a buffer of 4
        // gets "Hel" from "Hello" and returns 3.
        size_t n = std::min(text.size(), static_cast<size_t>(Message.WParam) - 1);
        std::copy_n(text.data(), n, buffer);
        buffer[n] = 0;
        Message.Result = static_cast<LRESULT>(n);
        return;
    }
    case WM_GETTEXTLENGTH:
        Message.Result = static_cast<LRESULT>(GetText().size());
        return;
    case WM_SETFOCUS:
        if (Editable()) FEdit.SelectAll();
        Invalidate();
        break;
    case WM_KILLFOCUS:
        CloseUp(false);
        Invalidate();
        break;
    case CM_CANCELMODE:
        CloseUp(false);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (!Focused() && CanFocus()) SetFocus();
        if (alive.expired()) return;
        int x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
        // A press in the text puts the caret at the end, wherever it lands. In a box that cannot
        // be edited the whole area acts as the button.
        if (Editable() && !Inside(ButtonRect(), x, y)) {
            FEdit.MoveCaret(static_cast<int>(FEdit.Text.size()), false);
            Invalidate();
            break;
        }
        FButtonDown = true;
        SetDroppedDown(!DroppedDown());
        break;
    }
    case WM_LBUTTONUP:
        if (FButtonDown) {
            FButtonDown = false;
            Invalidate();
        }
        break;
    case WM_SYSKEYDOWN:
        // Alt+Down and Alt+Up open and close the list.
        if (Message.WParam == VK_DOWN || Message.WParam == VK_UP) {
            // Closing with Alt and an arrow accepts the hot row, as Enter and F4 do.
            if (DroppedDown()) CloseUp(true);
            else SetDroppedDown(true);
            return;
        }
        break;
    case WM_KEYDOWN: {
        WORD key = static_cast<WORD>(Message.WParam);
        TShiftState shift = KeyDataToShiftState(Message.LParam);
        // With the list open, these keys move only the hot row and nothing is selected until it is
        // accepted. With it closed, they select at once through UserSelect. Keys not used by
        // either go on to the edit field.
        if (DroppedDown()) {
            switch (key) {
            case VK_UP: FList->MoveHot(FList->Hot() - 1); return;
            case VK_DOWN: FList->MoveHot(FList->Hot() + 1); return;
            case VK_PRIOR: FList->MoveHot(FList->Hot() - FList->Rows()); return;
            case VK_NEXT: FList->MoveHot(FList->Hot() + FList->Rows()); return;
            // In an editable box Home and End belong to the caret, even while the list is open.
            case VK_HOME: if (!Editable()) { FList->MoveHot(0); return; } break;
            case VK_END: if (!Editable()) { FList->MoveHot(FItems->Count() - 1); return; } break;
            case VK_RETURN: CloseUp(true); return;
            case VK_ESCAPE: CloseUp(false); return;
            case VK_F4: CloseUp(true); return;
            default: break;
            }
        } else if (key == VK_F4) {
            SetDroppedDown(true);
            return;
        } else {
            int n = FItems->Count();
            int target = -2;
            switch (key) {
            case VK_UP: case VK_LEFT:
                if (key == VK_LEFT && Editable()) break;
                target = FItemIndex < 0 ? 0 : FItemIndex - 1;
                break;
            case VK_DOWN: case VK_RIGHT:
                if (key == VK_RIGHT && Editable()) break;
                target = FItemIndex + 1;
                break;
            case VK_PRIOR: if (!Editable()) target = FItemIndex - FDropDownCount; break;
            case VK_NEXT: if (!Editable()) target = FItemIndex + FDropDownCount; break;
            case VK_HOME: if (!Editable()) target = 0; break;
            case VK_END: if (!Editable()) target = n - 1; break;
            default: break;
            }
            if (target != -2) {
                if (n > 0) {
                    target = std::clamp(target, 0, n - 1);
                    // At either end the clamped target is the present item, so holding an arrow
                    // there runs no more handlers: Up from item 0 asks for -1 and gets 0.
                    if (target != FItemIndex) UserSelect(target);
                }
                return;
            }
        }
        if (Editable()) {
            bool handled = false;
            bool changed = FEdit.KeyDown(key, shift, handled);
            if (handled) {
                Invalidate();
                // Caret moves only need the repaint; EditChanged, which runs handlers, is for a
                // real change of text.
                if (changed) EditChanged();
                return;
            }
        }
        break;
    }
    case WM_CHAR: {
        char ch = static_cast<char>(Message.WParam);
        if (Editable()) {
            // These keys also arrive as characters and must not be typed into the text.
            if (ch == '\r' || ch == 0x1B || ch == '\t') return;
            if (FEdit.Char(ch)) EditChanged();
            Invalidate();
            return;
        }
        // The cast keeps characters from 0x80 up from counting as negative where char is signed.
        if (static_cast<unsigned char>(ch) >= 0x20 && FItems->Count() > 0) {
            // The search starts after the present item, so typing a letter again steps through its
            // matches. With Apple, Avocado and Banana and Apple selected, "a" gives Avocado, and
            // the next "a" wraps round to Apple.
            int from = DroppedDown() ? FList->Hot() + 1 : FItemIndex + 1;
            int i = FindPrefix(std::string(1, ch), std::max(0, from));
            if (i >= 0) {
                if (DroppedDown()) FList->MoveHot(i);
                else if (i != FItemIndex) UserSelect(i);
            }
        }
        return;
    }
    case WM_MOUSEWHEEL:
        if (!DroppedDown() && FItems->Count() > 0) {
            int delta = static_cast<SHORT>(HIWORD(Message.WParam));
            // One item for each message, stopping at the ends. With nothing selected, either
            // direction gives item 0.
            int target = std::clamp(FItemIndex + (delta > 0 ? -1 : 1), 0, FItems->Count() - 1);
            if (target != FItemIndex) UserSelect(target);
        }
        return;
    default:
        break;
    }
    TCustomControl::DefaultHandler(Message);
}

void TCustomComboBox::Paint() {
    TCanvas* c = Canvas();
    TRect client(0, 0, Width(), Height());
    mirvane::FillField(c, TRect(2, 2, Width() - 2, Height() - 2), Color(), Enabled());
    TRect field = FieldRect();
    c->SetFont(Font());
    if (Editable()) {
        // Text that runs past the field is covered by the button and the edge
        // painted after it.
        std::string text = FEdit.Text;
        int h = c->TextHeight("Wg");
        int x = field.left + 1, y = field.top + (field.Height() - h) / 2;
        c->Brush()->SetStyle(bsClear);
        if (!Enabled()) c->Font()->SetColor(clGrayText);
        c->TextOut(x, y, text);
        if (Focused() && FEdit.SelLength != 0) {
            // The selected part is drawn a second time over the plain text, placed by the widths
            // of the text before its two ends. For characters 1 to 3 of "Hello", a is the width of
            // "H" and b that of "Hel", and "el" is redrawn.
            int a = c->TextWidth(text.substr(0, static_cast<size_t>(FEdit.SelMin())));
            int b = c->TextWidth(text.substr(0, static_cast<size_t>(FEdit.SelMax())));
            c->Brush()->SetStyle(bsSolid);
            c->Brush()->SetColor(clHighlight);
            c->Font()->SetColor(clHighlightText);
            c->FillRect(TRect(x + a, y, x + b, y + h));
            c->Brush()->SetStyle(bsClear);
            c->TextOut(x + a, y, text.substr(static_cast<size_t>(FEdit.SelMin()),
                                             static_cast<size_t>(FEdit.SelMax() - FEdit.SelMin())));
        } else if (Focused()) {
            // The caret is a line drawn as part of the painting, so every caret move has to
            // invalidate the box.
            int cx = x + c->TextWidth(text.substr(0, static_cast<size_t>(FEdit.Caret())));
            c->Pen()->SetColor(clWindowText);
            c->MoveTo(cx, y);
            c->LineTo(cx, y + h);
        }
    } else {
        TOwnerDrawState st;
        // While the list is open its hot row carries the highlight, so the field shows none.
        if (Focused() && !DroppedDown()) st = TOwnerDrawState{odSelected, odFocused};
        PaintItem(FItemIndex, field, st);
    }
    RECT button = ButtonRect();
    UINT state = DFCS_SCROLLCOMBOBOX;
    // FButtonDown alone is not enough: if the list did not open, the button is drawn released.
    if (FButtonDown && DroppedDown()) state |= DFCS_PUSHED | DFCS_FLAT;
    if (!Enabled()) state |= DFCS_INACTIVE;
    DrawFrameControl(c->Handle(), &button, DFC_SCROLL, state);
    RECT edge = client;
    DrawEdge(c->Handle(), &edge, EDGE_SUNKEN, BF_RECT);
}
