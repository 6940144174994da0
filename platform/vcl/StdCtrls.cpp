// Standard controls, self-painted in the Windows 95 look.
#include "vcl/StdCtrls.h"

#include <algorithm>

#include "vcl/Clipbrd.h"

namespace {

// Sorts or unsorts a control's items; the selected item stays selected.
void ResortKeepingSelection(mirvane::ControlStrings& Items, bool Sorted, int& ItemIndex) {
    const bool had = ItemIndex >= 0;
    const std::string selected = had ? Items.Get(ItemIndex) : std::string();
    Items.SetSorted(Sorted);
    if (had) ItemIndex = Items.IndexOf(selected);
}

bool Inside(const TRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Every control below a window, depth first.
template <typename F>
void ForEachControl(TWinControl* root, F&& f) {
    for (int i = 0; i < root->ControlCount(); ++i) {
        TControl* c = root->Controls(i);
        f(c);
        if (auto* w = dynamic_cast<TWinControl*>(c)) ForEachControl(w, f);
    }
}

// The canvas's brush and font for an item in a state, as the native owner
// drawing sets them before the item is drawn.
void PrepareItemCanvas(TCanvas* canvas, TControl* control, TOwnerDrawState state) {
    canvas->SetFont(control->Font());
    canvas->Brush()->SetStyle(bsSolid);
    if (state.Contains(odSelected)) {
        canvas->Brush()->SetColor(clHighlight);
        canvas->Font()->SetColor(clHighlightText);
    } else {
        canvas->Brush()->SetColor(control->Color());
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

TSize mirvane::TextExtentOf(TFont* Font, const std::string& Text) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font->Handle());
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, Text.c_str(), static_cast<int>(Text.size()), &size);
    if (Text.empty()) {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        size.cy = tm.tmHeight;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return TSize(size);
}

int mirvane::FontHeightOf(TFont* Font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font->Handle());
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    return tm.tmHeight;
}

std::string mirvane::StripAccelChar(const std::string& Caption) {
    std::string out;
    for (size_t i = 0; i < Caption.size(); ++i) {
        if (Caption[i] == '&') {
            if (i + 1 < Caption.size() && Caption[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += Caption[i];
    }
    return out;
}

bool mirvane::IsAccel(char Ch, const std::string& Caption) {
    for (size_t i = 0; i + 1 < Caption.size(); ++i) {
        if (Caption[i] != '&') continue;
        if (Caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return mirvane::AnsiUpperChar(static_cast<unsigned char>(Caption[i + 1])) ==
               mirvane::AnsiUpperChar(static_cast<unsigned char>(Ch));
    }
    return false;
}

void mirvane::FillField(TCanvas* Canvas, const TRect& Rect, TColor Color, bool Enabled) {
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Enabled ? Color : clBtnFace);
    Canvas->FillRect(Rect);
}

void mirvane::DrawCaptionText(TCanvas* Canvas, TRect Rect, const std::string& Text, UINT Format, bool Enabled) {
    Canvas->Brush()->SetStyle(bsClear);
    HDC dc = Canvas->Handle();
    if (!Enabled) {
        TColor keep = Canvas->Font()->Color();
        RECT r = Rect;
        OffsetRect(&r, 1, 1);
        Canvas->Font()->SetColor(clBtnHighlight);
        dc = Canvas->Handle();
        DrawTextA(dc, Text.c_str(), static_cast<int>(Text.size()), &r, Format);
        Canvas->Font()->SetColor(clBtnShadow);
        dc = Canvas->Handle();
        r = Rect;
        DrawTextA(dc, Text.c_str(), static_cast<int>(Text.size()), &r, Format);
        Canvas->Font()->SetColor(keep);
        return;
    }
    RECT r = Rect;
    DrawTextA(dc, Text.c_str(), static_cast<int>(Text.size()), &r, Format);
}

// ---------------------------------------------------------------------------
// ControlStrings

int mirvane::ControlStrings::Add(const std::string& S) {
    int before = Count();
    int index = TStringList::Add(S);
    if (Count() > before && FListener.Inserted) FListener.Inserted(index);
    return index;
}

void mirvane::ControlStrings::Insert(int Index, const std::string& S) {
    TStringList::Insert(Index, S);
    if (FListener.Inserted) FListener.Inserted(Index);
}

void mirvane::ControlStrings::Delete(int Index) {
    TStringList::Delete(Index);
    if (FListener.Deleted) FListener.Deleted(Index);
}

void mirvane::ControlStrings::Clear() {
    TStringList::Clear();
    if (FListener.Cleared) FListener.Cleared();
}

void mirvane::ControlStrings::Changed() {
    TStringList::Changed();
    if (UpdateCount() == 0 && FListener.Changed) FListener.Changed();
}

// ---------------------------------------------------------------------------
// EditBuffer

void mirvane::EditBuffer::SetSelection(int Start, int Length) {
    int n = static_cast<int>(Text.size());
    Start = std::clamp(Start, 0, n);
    Length = std::clamp(Length, -Start, n - Start);
    SelStart = Start;
    SelLength = Length;
}

bool mirvane::EditBuffer::ReplaceSelection(const std::string& S) {
    int lo = SelMin(), hi = SelMax();
    std::string insert = S;
    if (MaxLength > 0) {
        int room = MaxLength - (static_cast<int>(Text.size()) - (hi - lo));
        if (room < 0) room = 0;
        if (static_cast<int>(insert.size()) > room) insert.resize(static_cast<size_t>(room));
    }
    if (insert.empty() && lo == hi) return false;
    Text.replace(static_cast<size_t>(lo), static_cast<size_t>(hi - lo), insert);
    SelStart = lo + static_cast<int>(insert.size());
    SelLength = 0;
    return true;
}

void mirvane::EditBuffer::MoveCaret(int Position, bool Extend) {
    int n = static_cast<int>(Text.size());
    Position = std::clamp(Position, 0, n);
    if (Extend) {
        SelLength = Position - SelStart;
    } else {
        SelStart = Position;
        SelLength = 0;
    }
}

bool mirvane::EditBuffer::KeyDown(WORD Key, TShiftState Shift, bool& Handled) {
    Handled = true;
    bool extend = Shift.Contains(ssShift);
    int caret = Caret();
    switch (Key) {
    case VK_LEFT:
        if (!extend && SelLength != 0) MoveCaret(SelMin(), false);
        else MoveCaret(caret - 1, extend);
        return false;
    case VK_RIGHT:
        if (!extend && SelLength != 0) MoveCaret(SelMax(), false);
        else MoveCaret(caret + 1, extend);
        return false;
    case VK_HOME: MoveCaret(0, extend); return false;
    case VK_END: MoveCaret(static_cast<int>(Text.size()), extend); return false;
    case VK_DELETE:
        if (ReadOnly) return false;
        if (Shift.Contains(ssShift)) {  // cut
            if (SelLength == 0) return false;
            Clipboard()->SetAsText(Text.substr(static_cast<size_t>(SelMin()), static_cast<size_t>(SelMax() - SelMin())));
            return ReplaceSelection("");
        }
        if (SelLength == 0) {
            if (caret >= static_cast<int>(Text.size())) return false;
            SelLength = 1;
        }
        return ReplaceSelection("");
    case VK_INSERT:
        if (Shift.Contains(ssCtrl)) {
            if (SelLength != 0)
                Clipboard()->SetAsText(Text.substr(static_cast<size_t>(SelMin()), static_cast<size_t>(SelMax() - SelMin())));
            return false;
        }
        if (Shift.Contains(ssShift) && !ReadOnly) return ReplaceSelection(Clipboard()->AsText());
        Handled = false;
        return false;
    default:
        Handled = false;
        return false;
    }
}

bool mirvane::EditBuffer::Char(char Ch) {
    auto selected = [&] { return Text.substr(static_cast<size_t>(SelMin()), static_cast<size_t>(SelMax() - SelMin())); };
    switch (Ch) {
    case 0x03:  // Ctrl+C
        if (SelLength != 0) Clipboard()->SetAsText(selected());
        return false;
    case 0x18:  // Ctrl+X
        if (SelLength == 0) return false;
        Clipboard()->SetAsText(selected());
        return !ReadOnly && ReplaceSelection("");
    case 0x16: {  // Ctrl+V: the first line of the clipboard's text
        if (ReadOnly) return false;
        std::string s = Clipboard()->AsText();
        size_t eol = s.find_first_of("\r\n");
        if (eol != std::string::npos) s.resize(eol);
        return ReplaceSelection(s);
    }
    case '\b':
        if (ReadOnly) return false;
        if (SelLength == 0) {
            if (SelStart == 0) return false;
            SelLength = -1;
        }
        return ReplaceSelection("");
    default:
        if (ReadOnly || static_cast<unsigned char>(Ch) < 0x20) return false;
        return ReplaceSelection(std::string(1, Ch));
    }
}

// ---------------------------------------------------------------------------
// TCustomGroupBox

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
    SetControlStyle(TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
    SetBounds(0, 0, 185, 105);
}

void TCustomGroupBox::AdjustClientRect(TRect& Rect) {
    TCustomControl::AdjustClientRect(Rect);
    Rect.top += mirvane::TextExtentOf(Font(), "0").cy;
    InflateRect(&Rect, -2, -2);
}

void TCustomGroupBox::Paint() {
    TCanvas* c = Canvas();
    c->SetFont(Font());
    int h = c->TextHeight("0");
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
        DrawTextA(c->Handle(), text.c_str(), static_cast<int>(text.size()), &t, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
        c->Brush()->SetColor(Color());
        c->FillRect(TRect(t));
        mirvane::DrawCaptionText(c, TRect(t), text, DT_LEFT | DT_SINGLELINE, Enabled());
    }
}

void TCustomGroupBox::WndProc(TMessage& Message) {
    if (Message.Msg == CM_TEXTCHANGED || Message.Msg == CM_FONTCHANGED) {
        Invalidate();
        if (Message.Msg == CM_FONTCHANGED) Realign();
    }
    TCustomControl::WndProc(Message);
}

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
    AdjustBounds();
}

void TCustomLabel::SetTransparent(bool Value) {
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
        DoDrawText(calc, flags | DT_CALCRECT);
        int offset = client.Height() - calc.Height();
        if (FLayout == tlCenter) offset /= 2;
        rect.top += offset;
    }
    DoDrawText(rect, flags);
}

void TCustomLabel::AdjustBounds() {
    if (!FAutoSize) return;
    HDC dc = GetDC(nullptr);
    Canvas()->SetHandle(dc);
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
    if (FAlignment == taRightJustify) x += Width() - rect.right;
    SetBounds(x, Top(), rect.right, rect.bottom);
}

void TCustomLabel::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
        Invalidate();
        AdjustBounds();
        break;
    case CM_FONTCHANGED:
        AdjustBounds();
        break;
    case CM_DIALOGCHAR:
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

// ---------------------------------------------------------------------------
// TCustomEdit

TCustomEdit::TCustomEdit(TComponent* AOwner) : TCustomControl(AOwner) {
    SetControlStyle(TControlStyle{csCaptureMouse, csSetCaption, csDoubleClicks, csFixedHeight});
    SetBounds(0, 0, 121, 25);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
    AdjustHeight();
}

void TCustomEdit::SetAutoSize(bool Value) {
    if (FAutoSize == Value) return;
    FAutoSize = Value;
    AdjustHeight();
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    RecreateWnd();
    AdjustHeight();
}

void TCustomEdit::SetReadOnly(bool Value) { FBuffer.ReadOnly = Value; }

void TCustomEdit::SetHideSelection(bool Value) {
    if (FHideSelection == Value) return;
    FHideSelection = Value;
    Invalidate();
}

void TCustomEdit::SetPasswordChar(char Value) {
    if (FPasswordChar == Value) return;
    FPasswordChar = Value;
    Invalidate();
}

void TCustomEdit::AdjustHeight() {
    if (!FAutoSize) return;
    int h = mirvane::FontHeightOf(Font()) + (FBorderStyle == bsSingle ? 8 : 2);
    if (h != Height()) SetHeight(h);
}

void TCustomEdit::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    if (FBorderStyle == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
    Params.WindowClass.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
}

void TCustomEdit::WndProcFont(TMessage& Message) {
    if (Message.Msg == CM_FONTCHANGED) AdjustHeight();
}

void TCustomEdit::CreateWnd() {
    TCustomControl::CreateWnd();
    AdjustHeight();
}

void TCustomEdit::SetSelStart(int Value) {
    FBuffer.SetSelection(Value, 0);
    Invalidate();
}

void TCustomEdit::SetSelLength(int Value) {
    FBuffer.SetSelection(FBuffer.SelMin(), Value);
    Invalidate();
}

std::string TCustomEdit::SelText() const {
    return FBuffer.Text.substr(static_cast<size_t>(FBuffer.SelMin()),
                               static_cast<size_t>(FBuffer.SelMax() - FBuffer.SelMin()));
}

void TCustomEdit::SetSelText(const std::string& Value) {
    int keep = FBuffer.MaxLength;
    FBuffer.MaxLength = 0;  // code is not held to the user's limit
    bool changed = FBuffer.ReplaceSelection(Value);
    FBuffer.MaxLength = keep;
    if (changed) BufferChanged();
    Invalidate();
}

void TCustomEdit::SelectAll() {
    FBuffer.SelectAll();
    Invalidate();
}

void TCustomEdit::ClearSelection() { SetSelText(""); }

void TCustomEdit::CopyToClipboard() {
    if (FBuffer.SelLength != 0) Clipboard()->SetAsText(SelText());
}

void TCustomEdit::CutToClipboard() {
    CopyToClipboard();
    ClearSelection();
}

void TCustomEdit::PasteFromClipboard() { SetSelText(Clipboard()->AsText()); }

std::string TCustomEdit::GetText() { return FBuffer.Text; }

void TCustomEdit::SetTextBuf(const std::string& Value) {
    Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Value.c_str()));
    Perform(CM_TEXTCHANGED, 0, 0);
}

void TCustomEdit::Change() {
    Changed();
    if (OnChange) OnChange(this);
}

// After every change of the text: the window's own text follows (others
// read it with GetWindowText), and OnChange runs.
void TCustomEdit::BufferChanged() {
    FText = FBuffer.Text;
    if (HandleAllocated()) {
        TMessage m{WM_SETTEXT, 0, reinterpret_cast<LPARAM>(FText.c_str()), 0};
        TWinControl::DefaultHandler(m);
    }
    FModified = true;
    Invalidate();
    Change();
}

std::string TCustomEdit::DisplayText() const {
    if (FPasswordChar != 0) return std::string(FBuffer.Text.size(), FPasswordChar);
    return FBuffer.Text;
}

int TCustomEdit::TextLeft() { return 1 - FScroll; }

int TCustomEdit::CharIndexAt(int X) {
    std::string text = DisplayText();
    int left = TextLeft();
    for (size_t i = 0; i < text.size(); ++i) {
        int a = mirvane::TextExtentOf(Font(), text.substr(0, i)).cx;
        int b = mirvane::TextExtentOf(Font(), text.substr(0, i + 1)).cx;
        if (X < left + (a + b) / 2) return static_cast<int>(i);
    }
    return static_cast<int>(text.size());
}

void TCustomEdit::WndProc(TMessage& Message) {
    WndProcFont(Message);
    if (Message.Msg == WM_SETFOCUS) {
        TCustomControl::WndProc(Message);
        if (FAutoSelect && !(GetKeyState(VK_LBUTTON) < 0)) FBuffer.SelectAll();
        Invalidate();
        return;
    }
    TCustomControl::WndProc(Message);
}

void TCustomEdit::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        Message.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        return;
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(Message.LParam);
        std::string value = text != nullptr ? text : "";
        bool changed = value != FBuffer.Text;
        FBuffer.Text = value;
        FBuffer.SetSelection(0, 0);
        FScroll = 0;
        FText = value;
        TWinControl::DefaultHandler(Message);
        Message.Result = TRUE;
        if (changed) BufferChanged();
        return;
    }
    case WM_GETTEXT: {
        char* buffer = reinterpret_cast<char*>(Message.LParam);
        if (buffer == nullptr || Message.WParam == 0) return;
        size_t n = std::min(FBuffer.Text.size(), static_cast<size_t>(Message.WParam) - 1);
        std::copy_n(FBuffer.Text.data(), n, buffer);
        buffer[n] = 0;
        Message.Result = static_cast<LRESULT>(n);
        return;
    }
    case WM_GETTEXTLENGTH:
        Message.Result = static_cast<LRESULT>(FBuffer.Text.size());
        return;
    case WM_KILLFOCUS:
        Invalidate();
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!Focused() && CanFocus()) SetFocus();
        if (Message.Msg == WM_LBUTTONDBLCLK) {
            FBuffer.SelectAll();
        } else {
            bool shift = (Message.WParam & MK_SHIFT) != 0;
            FBuffer.MoveCaret(CharIndexAt(GET_X_LPARAM(Message.LParam)), shift);
        }
        Invalidate();
        break;
    case WM_MOUSEMOVE:
        if (Message.WParam & MK_LBUTTON) {
            FBuffer.MoveCaret(CharIndexAt(GET_X_LPARAM(Message.LParam)), true);
            Invalidate();
        }
        break;
    case WM_KEYDOWN: {
        bool handled = false;
        bool changed = FBuffer.KeyDown(static_cast<WORD>(Message.WParam), KeyDataToShiftState(Message.LParam), handled);
        if (handled) {
            Invalidate();
            if (changed) BufferChanged();
            return;
        }
        break;
    }
    case WM_CHAR:
        if (FBuffer.Char(static_cast<char>(Message.WParam))) BufferChanged();
        Invalidate();
        return;
    default:
        break;
    }
    TCustomControl::DefaultHandler(Message);
}

void TCustomEdit::Paint() {
    TCanvas* c = Canvas();
    TRect client = GetClientRect();
    c->SetFont(Font());
    mirvane::FillField(c, client, Color(), Enabled());
    std::string text = DisplayText();
    // Keep the caret in view.
    int caretX = mirvane::TextExtentOf(Font(), text.substr(0, static_cast<size_t>(FBuffer.Caret()))).cx;
    int room = std::max(1, client.Width() - 3);
    if (caretX - FScroll > room) FScroll = caretX - room;
    if (caretX < FScroll) FScroll = caretX;
    int x = TextLeft();
    int h = c->TextHeight("Wg");
    int y = FBorderStyle == bsSingle ? std::max(0, (client.Height() - h) / 2) : 1;
    if (!Enabled()) c->Font()->SetColor(clGrayText);
    c->Brush()->SetStyle(bsClear);
    c->TextOut(x, y, text);
    bool focused = Focused();
    if (FBuffer.SelLength != 0 && (focused || !FHideSelection)) {
        int a = mirvane::TextExtentOf(Font(), text.substr(0, static_cast<size_t>(FBuffer.SelMin()))).cx;
        int b = mirvane::TextExtentOf(Font(), text.substr(0, static_cast<size_t>(FBuffer.SelMax()))).cx;
        std::string part = text.substr(static_cast<size_t>(FBuffer.SelMin()),
                                       static_cast<size_t>(FBuffer.SelMax() - FBuffer.SelMin()));
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clHighlight);
        c->Font()->SetColor(clHighlightText);
        c->FillRect(TRect(x + a, y, x + b, y + h));
        c->Brush()->SetStyle(bsClear);
        c->TextOut(x + a, y, part);
    } else if (focused) {
        c->Pen()->SetColor(clWindowText);
        c->MoveTo(x + caretX, y);
        c->LineTo(x + caretX, y + h);
    }
}

// ---------------------------------------------------------------------------
// The dropped-down list of a combo box: a topmost popup below the box that
// holds the mouse while it is open, as the native list does.

namespace mirvane {

class ComboListWindow : public TCustomControl {
public:
    explicit ComboListWindow(TCustomComboBox* Combo) : TCustomControl(nullptr), FCombo(Combo) {
        FVisible = false;
        SetControlStyle(TControlStyle{csOpaque, csDoubleClicks});
    }

    bool Open() const { return FOpen; }
    int Hot() const { return FHot; }

    void Show(const TRect& ScreenBounds, int Hot) {
        FHot = Hot;
        FTop = 0;
        SetBounds(ScreenBounds.left, ScreenBounds.top, ScreenBounds.Width(), ScreenBounds.Height());
        EnsureVisible();
        HWND h = Handle();
        FOpen = true;
        SetWindowPos(h, HWND_TOPMOST, ScreenBounds.left, ScreenBounds.top, ScreenBounds.Width(),
                     ScreenBounds.Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
        SyncBar();
        SetCapture(h);
        Invalidate();
    }

    void Hide() {
        if (!FOpen) return;
        FOpen = false;
        if (HandleAllocated()) {
            if (GetCapture() == FHandle) ReleaseCapture();
            ShowWindow(FHandle, SW_HIDE);
        }
    }

    void MoveHot(int Index) {
        int n = FCombo->Items()->Count();
        if (n == 0) return;
        FHot = std::clamp(Index, 0, n - 1);
        EnsureVisible();
        Invalidate();
    }

    int Rows() {
        int n = FCombo->Items()->Count();
        return std::max(1, std::min(n, FCombo->DropDownCount()));
    }

protected:
    void CreateParams(TCreateParams& Params) override {
        TCustomControl::CreateParams(Params);
        Params.Style = WS_POPUP | WS_BORDER | WS_CLIPSIBLINGS;
        Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
        Params.WndParent = nullptr;
        Params.WinClassName = "ComboLBox";
    }

    void DefaultHandler(TMessage& Message) override {
        switch (Message.Msg) {
        case WM_MOUSEACTIVATE:
            Message.Result = MA_NOACTIVATE;
            return;
        case WM_CAPTURECHANGED:
            // The scroll bar's own tracking borrows the capture.
            if (FOpen && !FScrolling && reinterpret_cast<HWND>(Message.LParam) != FHandle) FCombo->CloseUp(false);
            return;
        case WM_VSCROLL:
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
            if (Inside(GetClientRect(), x, y)) return;
            // Under the list's capture a press on its own scroll bar comes
            // as a client message: the bar takes it.
            POINT screen{x, y};
            ::ClientToScreen(FHandle, &screen);
            if (Message.Msg != WM_RBUTTONDOWN &&
                SendMessageA(FHandle, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTVSCROLL) {
                FScrolling = true;
                DefWindowProcA(FHandle, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(screen.x, screen.y));
                if (GetCapture() != FHandle) {  // nothing to track there
                    FScrolling = false;
                    SetCapture(FHandle);
                }
                return;
            }
            FCombo->CloseUp(false);
            return;
        }
        case WM_LBUTTONUP: {
            int i = ItemAt(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
            if (i >= 0) {
                FHot = i;
                FCombo->CloseUp(true);
            }
            return;
        }
        case WM_MOUSEWHEEL: {
            int delta = static_cast<SHORT>(HIWORD(Message.WParam));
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
        if (y < client.Height()) {
            canvas->Brush()->SetStyle(bsSolid);
            canvas->Brush()->SetColor(FCombo->Color());
            canvas->FillRect(TRect(0, y, client.Width(), client.Height()));
        }
        canvas->SetHandle(nullptr);
    }

private:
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
        mirvane::SetScrollBar(this, SB_VERT, 0, std::max(n - 1, 0), Rows(), FTop);
    }

    TCustomComboBox* FCombo;
    bool FScrolling = false;
    bool FOpen = false;
    int FHot = -1;
    int FTop = 0;
};

}  // namespace mirvane

// ---------------------------------------------------------------------------
// TCustomComboBox

TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TCustomControl(AOwner) {
    SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks, csFixedHeight});
    mirvane::ControlStrings::Listener l;
    l.Inserted = [this](int i) {
        if (FItemIndex >= i) ++FItemIndex;
        Invalidate();
    };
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
        FList->Hide();
        FList->Free();
        FList = nullptr;
    }
}

TStrings* TCustomComboBox::Items() const { return FItems.get(); }

void TCustomComboBox::SetItems(TStrings* Value) { FItems->Assign(Value); }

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
    if (FStyle == csOwnerDrawVariable) MeasureItem(Index, h);
    return h;
}

int TCustomComboBox::FieldHeight() {
    if (OwnerDrawn()) return GetItemHt();
    return mirvane::FontHeightOf(Font()) + 2;
}

void TCustomComboBox::AdjustHeight() {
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
    if (alive.expired() || !HandleAllocated() || !IsWindowVisible(FHandle)) return;
    int rows = std::max(1, std::min(FItems->Count(), FDropDownCount));
    int height = 0;
    for (int i = 0; i < rows; ++i) height += i < FItems->Count() ? ItemHeightOf(i) : GetItemHt();
    height += 2;  // the list's border
    TPoint origin = ClientToScreen(TPoint(0, 0));
    TRect r(origin.x, origin.y + Height(), origin.x + Width(), origin.y + Height() + height);
    if (r.bottom > GetSystemMetrics(SM_CYSCREEN) && origin.y - height >= 0)
        r = TRect(origin.x, origin.y - height, origin.x + Width(), origin.y);
    FList->Show(r, FItemIndex);
    Invalidate();
}

void TCustomComboBox::CloseUp(bool Accept) {
    if (!DroppedDown()) return;
    int chosen = FList->Hot();
    FList->Hide();
    FButtonDown = false;
    Invalidate();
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
    if (alive.expired()) return;
    Change();
}

void TCustomComboBox::EditChanged() {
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
        if (i >= 0) FItemIndex = i;
        FEdit.Text = FItemIndex >= 0 ? FItems->Get(FItemIndex) : std::string();
    }
    FText = FEdit.Text;
    Invalidate();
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
    c->FillRect(Rect);
    if (Index >= 0 && Index < FItems->Count()) {
        c->Brush()->SetStyle(bsClear);
        c->TextOut(Rect.left + 2, Rect.top + (Rect.Height() - c->TextHeight("Wg")) / 2, FItems->Get(Index));
    }
}

void TCustomComboBox::PaintItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    TCanvas* c = Canvas();
    PrepareItemCanvas(c, this, State);
    if (!Enabled()) State.Include(odDisabled);
    if (Index >= 0 && Index < FItems->Count()) DrawItem(Index, Rect, State);
    else c->FillRect(Rect);
    if (State.Contains(odFocused)) c->DrawFocusRect(Rect);
}

TRect TCustomComboBox::ButtonRect() {
    int w = GetSystemMetrics(SM_CXVSCROLL);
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
        Message.Result = DLGC_WANTARROWS | (Editable() ? DLGC_WANTCHARS | DLGC_HASSETSEL : 0) |
                         (DroppedDown() ? DLGC_WANTALLKEYS : 0);
        return;
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(Message.LParam);
        TWinControl::DefaultHandler(Message);
        if (text != nullptr && std::string(text) != GetText()) SetTextBuf(text);
        Message.Result = TRUE;
        return;
    }
    case WM_GETTEXT: {
        std::string text = GetText();
        char* buffer = reinterpret_cast<char*>(Message.LParam);
        if (buffer == nullptr || Message.WParam == 0) return;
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
            if (DroppedDown()) CloseUp(true);
            else SetDroppedDown(true);
            return;
        }
        break;
    case WM_KEYDOWN: {
        WORD key = static_cast<WORD>(Message.WParam);
        TShiftState shift = KeyDataToShiftState(Message.LParam);
        if (DroppedDown()) {
            switch (key) {
            case VK_UP: FList->MoveHot(FList->Hot() - 1); return;
            case VK_DOWN: FList->MoveHot(FList->Hot() + 1); return;
            case VK_PRIOR: FList->MoveHot(FList->Hot() - FList->Rows()); return;
            case VK_NEXT: FList->MoveHot(FList->Hot() + FList->Rows()); return;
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
                if (changed) EditChanged();
                return;
            }
        }
        break;
    }
    case WM_CHAR: {
        char ch = static_cast<char>(Message.WParam);
        if (Editable()) {
            if (ch == '\r' || ch == 0x1B || ch == '\t') return;
            if (FEdit.Char(ch)) EditChanged();
            Invalidate();
            return;
        }
        if (static_cast<unsigned char>(ch) >= 0x20 && FItems->Count() > 0) {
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
            int cx = x + c->TextWidth(text.substr(0, static_cast<size_t>(FEdit.Caret())));
            c->Pen()->SetColor(clWindowText);
            c->MoveTo(cx, y);
            c->LineTo(cx, y + h);
        }
    } else {
        TOwnerDrawState st;
        if (Focused() && !DroppedDown()) st = TOwnerDrawState{odSelected, odFocused};
        PaintItem(FItemIndex, field, st);
    }
    RECT button = ButtonRect();
    UINT state = DFCS_SCROLLCOMBOBOX;
    if (FButtonDown && DroppedDown()) state |= DFCS_PUSHED | DFCS_FLAT;
    if (!Enabled()) state |= DFCS_INACTIVE;
    DrawFrameControl(c->Handle(), &button, DFC_SCROLL, state);
    RECT edge = client;
    DrawEdge(c->Handle(), &edge, EDGE_SUNKEN, BF_RECT);
}

// ---------------------------------------------------------------------------
// TButtonControl

TButtonControl::TButtonControl(TComponent* AOwner) : TCustomControl(AOwner) {
    SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks});
    SetTabStop(true);
}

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

void TButtonControl::DefaultHandler(TMessage& Message) {
    std::weak_ptr<bool> alive = AliveToken();
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!Focused() && CanFocus()) {
            // A focus that comes with a press is no keyboard choice.
            FClicksDisabled = true;
            SetFocus();
            if (alive.expired()) return;
            FClicksDisabled = false;
        }
        FPressing = true;
        FPushed = true;
        SetCapture(Handle());
        Invalidate();
        return;
    case WM_MOUSEMOVE:
        if (FPressing) {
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
            FPressing = false;
            FPushed = false;
            if (GetCapture() == FHandle) ReleaseCapture();
            Invalidate();
            if (inside) Clicked();
        }
        return;
    case WM_CAPTURECHANGED:
        if (FPressing && reinterpret_cast<HWND>(Message.LParam) != FHandle) {
            FPressing = false;
            FPushed = false;
            Invalidate();
        }
        return;
    case WM_KILLFOCUS:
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
            FSpaceDown = true;
            FPushed = true;
            Invalidate();
            return;
        }
        break;
    case WM_KEYUP:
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

bool TButton::Active() {
    TCustomForm* form = GetParentForm(this);
    TWinControl* focused = form != nullptr ? form->ActiveControl() : nullptr;
    if (focused == this) return true;
    if (dynamic_cast<TButton*>(focused) != nullptr) return false;
    return FDefault;
}

void TButton::Click() {
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
    TButtonControl::Click();
}

void TButton::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_DIALOGKEY:
        if (((Message.WParam == VK_RETURN && Active()) || (Message.WParam == VK_ESCAPE && FCancel)) &&
            KeyDataToShiftState(Message.LParam).Empty() && CanFocus()) {
            Click();
            Message.Result = 1;
            return;
        }
        break;
    case CM_DIALOGCHAR:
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
                if (dynamic_cast<TButton*>(c) != nullptr) c->Invalidate();
            });
        break;
    case WM_GETDLGCODE:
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
            int dx = 2 * x - 11, dy = 2 * y - 11;
            int d = dx * dx + dy * dy;
            bool upperLeft = x + y < 11;
            TColor c;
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
    SetControlStyle(TControlStyle{csSetCaption});
}

void TCustomCheckBox::SetAlignment(TLeftRight Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

void TCustomCheckBox::Toggle() {
    switch (FState) {
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
    }
}

void TCustomCheckBox::SetState(TCheckBoxState Value) {
    if (FState == Value) return;
    FState = Value;
    Invalidate();
    if (!ClicksDisabled()) Click();
}

void TCustomCheckBox::WndProc(TMessage& Message) {
    if (Message.Msg == CM_DIALOGCHAR && mirvane::IsAccel(static_cast<char>(Message.WParam), Caption()) && CanFocus()) {
        SetFocus();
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
    if (alignment == lrRight) text.left = boxSize + 4;
    else text.right = client.right - boxSize - 4;
    std::string caption = control->Caption();
    c->SetFont(control->Font());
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
    int x = FAlignment == lrRight ? 0 : Width() - 13;
    mirvane::DrawCheckBox(c, x, (Height() - 13) / 2, FState, Enabled(), Pushed());
    PaintButtonCaption(c, this, FAlignment, 13, Focused());
}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
    SetBounds(0, 0, 113, 17);
    SetTabStop(false);
}

void TRadioButton::SetAlignment(TLeftRight Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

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
    Changed();
    if (!ClicksDisabled()) Click();
}

void TRadioButton::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_DIALOGCHAR:
        if (mirvane::IsAccel(static_cast<char>(Message.WParam), Caption()) && CanFocus()) {
            SetFocus();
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
    c->FillRect(GetClientRect());
    int x = FAlignment == lrRight ? 0 : Width() - 12;
    mirvane::DrawRadioBox(c, x, (Height() - 12) / 2, FChecked, Enabled(), Pushed());
    PaintButtonCaption(c, this, FAlignment, 12, Focused());
}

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
