// Standard controls, self-painted in the Windows 95 look: what they share
// (text and caption helpers, the item lists, the edit buffer). Each control
// has a file of its own (StdCtrlsEdit.cpp, StdCtrlsCombo.cpp, ...).
#include "vcl/StdCtrls.h"

#include <algorithm>

#include "vcl/Clipbrd.h"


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
