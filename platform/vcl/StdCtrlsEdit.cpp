// The single-line edit.
#include <algorithm>

#include "vcl/StdCtrls.h"
#include "vcl/Clipbrd.h"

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

// Paint never reads this flag, so the only follow-up is a new height. Turning it off leaves the
// current height as it is, because AdjustHeight then returns at once.
void TCustomEdit::SetAutoSize(bool Value) {
    if (FAutoSize == Value) return;
    FAutoSize = Value;
    AdjustHeight();
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    // The border comes from an extended style that CreateParams puts in at creation, so the window
    // has to be made again to show it. The height follows because the border allowance changes
    // from 8 to 2 or back.
    RecreateWnd();
    AdjustHeight();
}

// The buffer holds this state, and Paint does not look at it, so no repaint is needed.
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
    // With a font height of 16 this gives 24 with a border and 18 without.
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
    // The start is the lower end of the present selection, whichever way it was made, so setting
    // the length leaves SelStart in place.
    FBuffer.SetSelection(FBuffer.SelMin(), Value);
    Invalidate();
}

std::string TCustomEdit::SelText() const {
    // substr throws if its start lies past the end, so the selection has to stay within the text.
    // Code that assigns FBuffer.Text directly must reset the selection too, as the WM_SETTEXT case
    // does.
    return FBuffer.Text.substr(static_cast<size_t>(FBuffer.SelMin()),
                               static_cast<size_t>(FBuffer.SelMax() - FBuffer.SelMin()));
}

void TCustomEdit::SetSelText(const std::string& Value) {
    int keep = FBuffer.MaxLength;
    FBuffer.MaxLength = 0;  // code is not held to the user's limit
    bool changed = FBuffer.ReplaceSelection(Value);
    // The limit is back in place before BufferChanged runs OnChange, so a handler sees the real
    // MaxLength.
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
    // Text set by code takes the same WM_SETTEXT path as text set through the window, which also
    // resets the selection and scroll.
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
    // FText and the window are brought up to date before Change, so an OnChange handler reads the
    // new text everywhere. The message goes straight to TWinControl's handler because this class's
    // own WM_SETTEXT case would move the caret to the start after each typed character.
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
    // The mask has one character per byte of the text, so buffer positions also fit the displayed
    // string. "cat" shows as "***", and a caret at 2 is measured after "**".
    if (FPasswordChar != 0) return std::string(FBuffer.Text.size(), FPasswordChar);
    return FBuffer.Text;
}

// Paint and CharIndexAt both take the text origin from here, so a click lands on the character
// drawn there.
int TCustomEdit::TextLeft() { return 1 - FScroll; }

int TCustomEdit::CharIndexAt(int X) {
    std::string text = DisplayText();
    int left = TextLeft();
    // A click goes to the nearer edge of a character. With two characters 8 wide each and no
    // scroll, the midpoints lie at 5 and 13: X = 4 gives 0, X = 5 gives 1 and X = 13 gives 2, the
    // end of the text.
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
        // A negative key state means the left button is down. In that case focus came from a
        // click, and the mouse handler places the caret itself.
        if (FAutoSelect && !(GetKeyState(VK_LBUTTON) < 0)) FBuffer.SelectAll();
        Invalidate();
        return;
    }
    TCustomControl::WndProc(Message);
}

void TCustomEdit::DefaultHandler(TMessage& Message) {
    // Cases that return have answered the message fully, while those that break also pass it to
    // the inherited handler at the end.
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        Message.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        return;
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(Message.LParam);
        // The text is copied before any member changes, and null counts as empty. Setting the same
        // text again still resets caret and scroll, but OnChange runs only when the text differs.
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
        // WParam counts the terminator: a size of 4 with "hello" copies "hel", adds the zero and
        // returns 3. A size of 0 must leave here, since the unsigned subtraction below would wrap
        // round.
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
        // The caret and a hidden selection depend on focus in Paint, so losing it needs a repaint.
        Invalidate();
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Focus comes first because gaining it may select everything; the caret move below then
        // has the last word.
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
            // The coordinate keeps its sign, so dragging beyond the left edge gives a negative X
            // rather than a huge one.
            FBuffer.MoveCaret(CharIndexAt(GET_X_LPARAM(Message.LParam)), true);
            Invalidate();
        }
        break;
    case WM_KEYDOWN: {
        bool handled = false;
        // The two results are separate: a key may be handled without changing the text, which
        // repaints but does not run OnChange. Unhandled keys go on to the inherited handler.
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
    // Scrolling is settled here, at paint time, so edits need only invalidate. With a client width
    // of 100, room is 97; a caret at 120 moves FScroll from 0 to 23 and is drawn at 98. A caret at
    // 10 then sets FScroll to 10 and is drawn at 1.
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
    // The whole text is already drawn, and the selected part is painted over it in highlight
    // colours. The caret line appears only with focus and an empty selection.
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
