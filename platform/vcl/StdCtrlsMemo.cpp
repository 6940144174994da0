// Memos: the multi-line edit, its lines, rows, keys, scroll bars and
// painting. Text offsets count bytes of the text; a line break (CR LF, LF or
// CR) is never split by the caret.
#include <algorithm>
#include <cctype>

#include "vcl/StdCtrls.h"

namespace {

bool IsBreak(char c) { return c == '\r' || c == '\n'; }

// The length of the line break at an offset (0 when there is none).
int BreakLength(const std::string& text, int at) {
    if (at < 0 || at >= static_cast<int>(text.size())) return 0;
    if (text[static_cast<size_t>(at)] == '\r')
        return at + 1 < static_cast<int>(text.size()) && text[static_cast<size_t>(at) + 1] == '\n' ? 2 : 1;
    return text[static_cast<size_t>(at)] == '\n' ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// The lines

std::string mirvane::MemoStrings::Get(int Index) const {
    auto spans = FMemo->LineSpans();
    if (Index < 0 || Index >= static_cast<int>(spans.size())) Error(mirvane::msg::SListIndexError, Index);
    const std::string& text = FMemo->Buffer().Text;
    auto& s = spans[static_cast<size_t>(Index)];
    return text.substr(static_cast<size_t>(s.Start), static_cast<size_t>(s.End - s.Start));
}

int mirvane::MemoStrings::GetCount() const {
    const std::string& text = FMemo->Buffer().Text;
    if (text.empty()) return 0;
    int n = static_cast<int>(FMemo->LineSpans().size());
    // A break at the very end closes the last line; it opens no new one.
    if (IsBreak(text.back())) --n;
    return n;
}

void mirvane::MemoStrings::Put(int Index, const std::string& S) {
    auto spans = FMemo->LineSpans();
    if (Index < 0 || Index >= GetCount()) Error(mirvane::msg::SListIndexError, Index);
    std::string text = FMemo->Buffer().Text;
    auto& s = spans[static_cast<size_t>(Index)];
    text.replace(static_cast<size_t>(s.Start), static_cast<size_t>(s.End - s.Start), S);
    FMemo->SetText(text);
}

void mirvane::MemoStrings::Insert(int Index, const std::string& S) {
    int count = GetCount();
    if (Index < 0 || Index > count) Error(mirvane::msg::SListIndexError, Index);
    std::string text = FMemo->Buffer().Text;
    if (Index == count) {
        // After the last line: it gets its break first if it has none.
        if (!text.empty() && !IsBreak(text.back())) text += "\r\n";
        text += S + "\r\n";
    } else {
        auto spans = FMemo->LineSpans();
        text.insert(static_cast<size_t>(spans[static_cast<size_t>(Index)].Start), S + "\r\n");
    }
    FMemo->SetText(text);
}

void mirvane::MemoStrings::Delete(int Index) {
    if (Index < 0 || Index >= GetCount()) Error(mirvane::msg::SListIndexError, Index);
    auto spans = FMemo->LineSpans();
    std::string text = FMemo->Buffer().Text;
    auto& s = spans[static_cast<size_t>(Index)];
    text.erase(static_cast<size_t>(s.Start), static_cast<size_t>(s.Next - s.Start));
    FMemo->SetText(text);
}

void mirvane::MemoStrings::Clear() { FMemo->SetText(""); }

std::string mirvane::MemoStrings::GetTextStr() const { return FMemo->Buffer().Text; }

void mirvane::MemoStrings::SetTextStr(const std::string& Value) { FMemo->SetText(Value); }

// ---------------------------------------------------------------------------
// TCustomMemo

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner) {
    FLines = std::make_unique<mirvane::MemoStrings>(this);
    SetAutoSize(false);
    SetControlStyle(TControlStyle{csCaptureMouse, csSetCaption, csDoubleClicks});
    SetAutoSelect(false);
    SetBounds(0, 0, 185, 89);
}

TCustomMemo::~TCustomMemo() = default;

TStrings* TCustomMemo::Lines() const { return FLines.get(); }

// One change of the whole text, not one per line.
void TCustomMemo::SetLines(TStrings* Value) {
    if (Value != nullptr && Value != FLines.get()) FLines->SetTextStr(Value->GetTextStr());
}

void TCustomMemo::SetScrollBars(TScrollStyle Value) {
    if (FScrollBars == Value) return;
    FScrollBars = Value;
    FLayoutValid = false;
    RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    FLayoutValid = false;
    Invalidate();
}

void TCustomMemo::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

bool TCustomMemo::Wrapping() const { return FWordWrap && FScrollBars != ssHorizontal && FScrollBars != ssBoth; }

void TCustomMemo::CreateParams(TCreateParams& Params) {
    TCustomEdit::CreateParams(Params);
    if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
}

void TCustomMemo::CreateWnd() {
    TCustomEdit::CreateWnd();
    FLayoutValid = false;
    UpdateScrollBars();
}

std::vector<TCustomMemo::LineSpan> TCustomMemo::LineSpans() const {
    std::vector<LineSpan> out;
    const std::string& text = Buffer().Text;
    int n = static_cast<int>(text.size());
    int start = 0;
    for (int i = 0; i < n; ++i) {
        int b = BreakLength(text, i);
        if (b == 0) continue;
        out.push_back(LineSpan{start, i, i + b});
        i += b - 1;
        start = i + 1;
    }
    out.push_back(LineSpan{start, n, n});
    return out;
}

TFont* TCustomMemo::FontAt(int) { return Font(); }

int TCustomMemo::CharWidth(int Offset, int X) {
    const std::string& text = Buffer().Text;
    char ch = text[static_cast<size_t>(Offset)];
    if (ch == '\t') {
        // Tab stops every eight average characters, as the native edit's.
        int stop = std::max(1, mirvane::TextExtentOf(Font(), "x").cx * 8);
        return stop - (X % stop);
    }
    return mirvane::TextExtentOf(FontAt(Offset), std::string(1, ch)).cx;
}

void TCustomMemo::Layout() {
    int width = std::max(1, ClientWidth() - 3);
    if (FLayoutValid && FLayoutWidth == width && FLayoutText == Buffer().Text) return;
    FRows.clear();
    FWidest = 0;
    const std::string& text = Buffer().Text;
    int top = 0;
    int plainHeight = mirvane::FontHeightOf(Font());
    bool wrap = Wrapping();
    for (const LineSpan& line : LineSpans()) {
        int start = line.Start;
        do {
            Row row;
            row.Start = start;
            int x = 0, height = plainHeight, lastSpace = -1, xAtSpace = 0;
            int i = start;
            for (; i < line.End; ++i) {
                int w = CharWidth(i, x);
                if (wrap && x + w > width && i > start) {
                    // Break after the last blank of the row, else here.
                    if (lastSpace >= start) {
                        i = lastSpace + 1;
                        x = xAtSpace;
                    }
                    break;
                }
                x += w;
                height = std::max(height, mirvane::FontHeightOf(FontAt(i)));
                if (text[static_cast<size_t>(i)] == ' ') {
                    lastSpace = i;
                    xAtSpace = x;
                }
            }
            row.End = i;
            row.Width = x;
            row.Top = top;
            row.Height = height;
            top += height;
            FWidest = std::max(FWidest, x);
            FRows.push_back(row);
            start = i;
        } while (start < line.End);
    }
    FLayoutValid = true;
    FLayoutWidth = width;
    FLayoutText = text;
}

int TCustomMemo::RowCount() {
    Layout();
    return static_cast<int>(FRows.size());
}

int TCustomMemo::RowLeft(const Row& R) {
    int room = ClientWidth() - 3;
    int left = 1 - FScrollX;
    if (FAlignment == taRightJustify) left += std::max(0, room - R.Width);
    else if (FAlignment == taCenter) left += std::max(0, (room - R.Width) / 2);
    return left;
}

int TCustomMemo::XOf(const Row& R, int Offset) {
    int x = 0;
    for (int i = R.Start; i < Offset && i < R.End; ++i) x += CharWidth(i, x);
    return x;
}

int TCustomMemo::OffsetAt(const Row& R, int X) {
    int x = 0;
    for (int i = R.Start; i < R.End; ++i) {
        int w = CharWidth(i, x);
        if (X < x + w / 2) return i;
        x += w;
    }
    return R.End;
}

int TCustomMemo::RowOf(int Offset) {
    Layout();
    for (size_t r = 0; r < FRows.size(); ++r) {
        const Row& row = FRows[r];
        if (Offset < row.Start) continue;
        bool continued = r + 1 < FRows.size() && FRows[r + 1].Start == row.End;
        if (Offset < row.End || (Offset == row.End && !continued)) return static_cast<int>(r);
    }
    return FRows.empty() ? 0 : static_cast<int>(FRows.size()) - 1;
}

TPoint TCustomMemo::CaretPos() {
    int caret = Buffer().Caret();
    auto spans = LineSpans();
    for (size_t i = 0; i < spans.size(); ++i)
        if (caret <= spans[i].End || i + 1 == spans.size())
            return TPoint(caret - spans[i].Start, static_cast<int>(i));
    return TPoint(0, 0);
}

void TCustomMemo::SetCaretPos(const TPoint& Value) {
    auto spans = LineSpans();
    int line = std::clamp(Value.y, 0, static_cast<int>(spans.size()) - 1);
    const LineSpan& s = spans[static_cast<size_t>(line)];
    MoveTo(std::clamp(s.Start + Value.x, s.Start, s.End), false);
}

void TCustomMemo::MoveTo(int Offset, bool Extend) {
    Buffer().MoveCaret(std::clamp(Offset, 0, static_cast<int>(Buffer().Text.size())), Extend);
    ScrollCaretIntoView();
    Invalidate();
}

void TCustomMemo::ScrollCaretIntoView() {
    Layout();
    if (FRows.empty()) return;
    int row = RowOf(Buffer().Caret());
    int height = ClientHeight();
    if (row < FTopRow) FTopRow = row;
    const Row& r = FRows[static_cast<size_t>(row)];
    while (FTopRow < row && r.Top + r.Height - FRows[static_cast<size_t>(FTopRow)].Top > height) ++FTopRow;
    if (!Wrapping()) {
        int x = XOf(r, Buffer().Caret());
        int room = std::max(1, ClientWidth() - 3);
        if (x - FScrollX > room) FScrollX = x - room + room / 4;
        if (x < FScrollX) FScrollX = std::max(0, x - room / 4);
    } else {
        FScrollX = 0;
    }
    if (HandleAllocated()) {
        SetScrollPos(Handle(), SB_VERT, FTopRow, TRUE);
        SetScrollPos(Handle(), SB_HORZ, FScrollX, TRUE);
    }
}

void TCustomMemo::UpdateScrollBars() {
    if (!HandleAllocated() || FScrollBars == ssNone) return;
    Layout();
    int rows = static_cast<int>(FRows.size());
    int fit = 0;
    if (!FRows.empty()) {
        int top = FRows[static_cast<size_t>(std::min(FTopRow, rows - 1))].Top;
        for (int r = FTopRow; r < rows && FRows[static_cast<size_t>(r)].Top + FRows[static_cast<size_t>(r)].Height - top <= ClientHeight(); ++r) ++fit;
    }
    if (FScrollBars == ssVertical || FScrollBars == ssBoth)
        mirvane::SetScrollBar(this, SB_VERT, 0, std::max(rows - 1, 0), std::max(fit, 1), FTopRow, true);
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
        mirvane::SetScrollBar(this, SB_HORZ, 0, std::max(FWidest + 3, 1) - 1, std::max(ClientWidth(), 1), FScrollX, true);
}

bool TCustomMemo::DeleteAround(bool Forward) {
    mirvane::EditBuffer& b = Buffer();
    if (b.ReadOnly) return false;
    if (b.SelLength != 0) return b.ReplaceSelection("");
    int caret = b.Caret();
    const std::string& text = b.Text;
    int from = caret, to = caret;
    if (Forward) {
        if (caret >= static_cast<int>(text.size())) return false;
        to = caret + std::max(1, BreakLength(text, caret));
    } else {
        if (caret == 0) return false;
        from = caret - 1;
        if (from > 0 && text[static_cast<size_t>(from)] == '\n' && text[static_cast<size_t>(from) - 1] == '\r') --from;
    }
    b.SetSelection(from, to - from);
    return b.ReplaceSelection("");
}

void TCustomMemo::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_PAINT:
        UpdateScrollBars();
        break;
    case WM_SIZE:
    case CM_FONTCHANGED:
        FLayoutValid = false;
        break;
    case WM_VSCROLL:
    case WM_HSCROLL:
        if (LOWORD(Message.WParam) != SB_ENDSCROLL) {
            int bar = Message.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
            int pos = mirvane::ScrollRequestPos(Handle(), bar, Message.WParam, bar == SB_VERT ? 1 : 8);
            if (bar == SB_VERT) FTopRow = std::clamp(pos, 0, std::max(RowCount() - 1, 0));
            else FScrollX = std::max(pos, 0);
            SetScrollPos(Handle(), bar, pos, TRUE);
            Invalidate();
        }
        Message.Result = 0;
        return;
    default:
        break;
    }
    TCustomEdit::WndProc(Message);
}

void TCustomMemo::DefaultHandler(TMessage& Message) {
    mirvane::EditBuffer& b = Buffer();
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        Message.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        if (FWantTabs) Message.Result |= DLGC_WANTTAB;
        if (FWantReturns) Message.Result |= DLGC_WANTALLKEYS;
        return;
    case WM_SETTEXT:
        TCustomEdit::DefaultHandler(Message);
        FTopRow = 0;
        FScrollX = 0;
        FLayoutValid = false;
        return;
    case WM_MOUSEWHEEL: {
        int delta = static_cast<SHORT>(HIWORD(Message.WParam));
        FTopRow = std::clamp(FTopRow + (delta > 0 ? -3 : 3), 0, std::max(RowCount() - 1, 0));
        if (HandleAllocated()) SetScrollPos(Handle(), SB_VERT, FTopRow, TRUE);
        Invalidate();
        return;
    }
    case WM_LBUTTONDBLCLK: {
        // The word under the pointer (the caret is already there).
        const std::string& text = b.Text;
        auto word = [&](int i) {
            unsigned char c = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
            return std::isalnum(c) || c == '_' || c >= 0xC0;
        };
        int from = b.Caret(), to = b.Caret();
        int n = static_cast<int>(text.size());
        while (from > 0 && word(from - 1)) --from;
        while (to < n && word(to)) ++to;
        b.SetSelection(from, to - from);
        Invalidate();
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE: {
        if (Message.Msg == WM_MOUSEMOVE && !(Message.WParam & MK_LBUTTON)) return;
        if (Message.Msg == WM_LBUTTONDOWN && !Focused() && CanFocus()) SetFocus();
        Layout();
        if (FRows.empty()) return;
        int y = GET_Y_LPARAM(Message.LParam) + FRows[static_cast<size_t>(std::min<int>(FTopRow, static_cast<int>(FRows.size()) - 1))].Top;
        size_t r = 0;
        while (r + 1 < FRows.size() && y >= FRows[r].Top + FRows[r].Height) ++r;
        if (y < 0) r = 0;
        const Row& row = FRows[r];
        int offset = OffsetAt(row, GET_X_LPARAM(Message.LParam) - RowLeft(row));
        bool extend = Message.Msg == WM_MOUSEMOVE || (Message.WParam & MK_SHIFT) != 0;
        FGoalX = -1;
        MoveTo(offset, extend);
        return;
    }
    case WM_KEYDOWN: {
        WORD key = static_cast<WORD>(Message.WParam);
        TShiftState shift = KeyDataToShiftState(Message.LParam);
        bool extend = shift.Contains(ssShift);
        bool ctrl = shift.Contains(ssCtrl);
        Layout();
        int caret = b.Caret();
        int row = RowOf(caret);
        auto toRow = [&](int target) {
            target = std::clamp(target, 0, static_cast<int>(FRows.size()) - 1);
            const Row& from = FRows[static_cast<size_t>(row)];
            if (FGoalX < 0) FGoalX = XOf(from, caret);
            int goal = FGoalX;
            MoveTo(OffsetAt(FRows[static_cast<size_t>(target)], goal), extend);
            FGoalX = goal;
        };
        const std::string& text = b.Text;
        switch (key) {
        case VK_UP: toRow(row - 1); return;
        case VK_DOWN: toRow(row + 1); return;
        case VK_PRIOR:
        case VK_NEXT: {
            int page = std::max(1, ClientHeight() / std::max(1, mirvane::FontHeightOf(Font())) - 1);
            toRow(row + (key == VK_NEXT ? page : -page));
            return;
        }
        case VK_HOME:
            FGoalX = -1;
            MoveTo(ctrl ? 0 : FRows[static_cast<size_t>(row)].Start, extend);
            return;
        case VK_END:
            FGoalX = -1;
            MoveTo(ctrl ? static_cast<int>(text.size()) : FRows[static_cast<size_t>(row)].End, extend);
            return;
        case VK_LEFT:
        case VK_RIGHT:
            if (ctrl) break;
            FGoalX = -1;
            if (!extend && b.SelLength != 0) {
                MoveTo(key == VK_LEFT ? b.SelMin() : b.SelMax(), false);
                return;
            }
            if (key == VK_RIGHT) {
                MoveTo(caret + std::max(1, BreakLength(text, caret)), extend);
            } else {
                int to = caret - 1;
                if (to > 0 && text[static_cast<size_t>(to)] == '\n' && text[static_cast<size_t>(to) - 1] == '\r') --to;
                MoveTo(to, extend);
            }
            return;
        case VK_DELETE:
            if (shift.Contains(ssShift)) break;  // cut
            FGoalX = -1;
            if (DeleteAround(true)) TextChanged();
            ScrollCaretIntoView();
            Invalidate();
            return;
        default:
            break;
        }
        FGoalX = -1;
        TCustomEdit::DefaultHandler(Message);
        ScrollCaretIntoView();
        return;
    }
    case WM_CHAR: {
        char ch = static_cast<char>(Message.WParam);
        FGoalX = -1;
        bool changed = false;
        if (ch == '\b') {
            changed = DeleteAround(false);
        } else if (ch == '\r' || ch == '\n') {
            // Ctrl+Enter breaks the line even where Enter goes to the form.
            if ((FWantReturns || ch == '\n') && !b.ReadOnly) changed = b.ReplaceSelection("\r\n");
        } else if (ch == '\t') {
            if (FWantTabs && !b.ReadOnly) changed = b.ReplaceSelection("\t");
        } else {
            changed = b.Char(ch);
        }
        if (changed) TextChanged();
        ScrollCaretIntoView();
        Invalidate();
        return;
    }
    default:
        break;
    }
    TCustomEdit::DefaultHandler(Message);
}

void TCustomMemo::Paint() {
    TCanvas* c = Canvas();
    TRect client = GetClientRect();
    mirvane::FillField(c, client, Color(), Enabled());
    Layout();
    if (FRows.empty()) return;
    const std::string& text = Buffer().Text;
    const mirvane::EditBuffer& b = Buffer();
    bool focused = Focused();
    bool showSel = b.SelLength != 0 && (focused || !HideSelection());
    int selMin = b.SelMin(), selMax = b.SelMax();
    int top = FRows[static_cast<size_t>(std::min<int>(FTopRow, static_cast<int>(FRows.size()) - 1))].Top;
    int caret = b.Caret();
    int caretRow = RowOf(caret);
    for (int r = FTopRow; r < static_cast<int>(FRows.size()); ++r) {
        const Row& row = FRows[static_cast<size_t>(r)];
        int y = row.Top - top;
        if (y >= client.Height()) break;
        int left = RowLeft(row);
        int x = 0;
        // Runs of one font and one selection state.
        for (int i = row.Start; i < row.End;) {
            TFont* font = FontAt(i);
            bool sel = showSel && i >= selMin && i < selMax;
            int j = i;
            int runX = x;
            std::string run;
            while (j < row.End && FontAt(j) == font && (showSel && j >= selMin && j < selMax) == sel) {
                int w = CharWidth(j, x);
                char ch = text[static_cast<size_t>(j)];
                if (ch == '\t') {
                    if (!run.empty() || sel) break;
                    x += w;
                    ++j;
                    runX = x;
                    continue;
                }
                run += ch;
                x += w;
                ++j;
            }
            if (j == i) {  // a lone selected tab
                x += CharWidth(i, x);
                j = i + 1;
            }
            c->SetFont(font);
            if (!Enabled()) c->Font()->SetColor(clGrayText);
            int h = mirvane::FontHeightOf(font);
            int ty = y + row.Height - h;
            if (sel) {
                c->Brush()->SetStyle(bsSolid);
                c->Brush()->SetColor(clHighlight);
                c->FillRect(TRect(left + runX, y, left + x, y + row.Height));
                c->Font()->SetColor(clHighlightText);
            }
            c->Brush()->SetStyle(bsClear);
            if (!run.empty()) c->TextOut(left + runX, ty, run);
            i = j;
        }
        if (focused && !showSel && r == caretRow) {
            int cx = left + XOf(row, caret);
            c->Pen()->SetColor(clWindowText);
            c->MoveTo(cx, y);
            c->LineTo(cx, y + row.Height);
        }
    }
}
