// The rich edit (a memo with a font per character) and the hot-key control.
#include <algorithm>

#include "vcl/ComCtrls.h"
#include "vcl/Menus.h"

// ---------------------------------------------------------------------------
// TTextAttributes

TFont* TTextAttributes::Current() const {
    return FType == atDefaultText ? FOwner->Font() : FOwner->SelectionFont();
}

void TTextAttributes::Change(const std::function<void(TFont&)>& Edit) {
    if (FType == atDefaultText) {
        Edit(*FOwner->Font());
        FOwner->InvalidateLayout();
        FOwner->Invalidate();
        return;
    }
    FOwner->ApplyToSelection(Edit);
}

TColor TTextAttributes::Color() const { return Current()->Color(); }
void TTextAttributes::SetColor(TColor Value) { Change([&](TFont& f) { f.SetColor(Value); }); }
std::string TTextAttributes::Name() const { return Current()->Name(); }
void TTextAttributes::SetName(const std::string& Value) { Change([&](TFont& f) { f.SetName(Value); }); }
int TTextAttributes::Size() const { return Current()->Size(); }
void TTextAttributes::SetSize(int Value) { Change([&](TFont& f) { f.SetSize(Value); }); }
int TTextAttributes::Height() const { return Current()->Height(); }
void TTextAttributes::SetHeight(int Value) { Change([&](TFont& f) { f.SetHeight(Value); }); }
TFontStyles TTextAttributes::Style() const { return Current()->Style(); }
void TTextAttributes::SetStyle(TFontStyles Value) { Change([&](TFont& f) { f.SetStyle(Value); }); }

void TTextAttributes::Assign(TPersistent* Source) {
    TFont source;
    if (auto* font = dynamic_cast<TFont*>(Source)) source.Assign(font);
    else if (auto* attrs = dynamic_cast<TTextAttributes*>(Source)) source.Assign(attrs->Current());
    else return TPersistent::Assign(Source);
    Change([&](TFont& f) {
        f.SetName(source.Name());
        f.SetHeight(source.Height());
        f.SetStyle(source.Style());
        f.SetColor(source.Color());
    });
}

void TTextAttributes::AssignTo(TPersistent* Dest) {
    if (auto* font = dynamic_cast<TFont*>(Dest)) font->Assign(Current());
    else TPersistent::AssignTo(Dest);
}

// ---------------------------------------------------------------------------
// TCustomRichEdit

TCustomRichEdit::TCustomRichEdit(TComponent* AOwner)
    : TCustomMemo(AOwner),
      FSelAttributes(std::make_unique<TTextAttributes>(this, atSelected)),
      FDefAttributes(std::make_unique<TTextAttributes>(this, atDefaultText)),
      FProbe(std::make_unique<TFont>()) {
    FFonts.push_back(nullptr);
}

TCustomRichEdit::~TCustomRichEdit() = default;

// Which characters were replaced: the text between the common start and
// the common end. New characters take the insertion point's attributes,
// else those of the character before them.
void TCustomRichEdit::Sync() {
    const std::string& text = Buffer().Text;
    if (text == FAttrText) return;
    const std::string& old = FAttrText;
    size_t prefix = 0;
    while (prefix < old.size() && prefix < text.size() && old[prefix] == text[prefix]) ++prefix;
    size_t suffix = 0;
    while (suffix < old.size() - prefix && suffix < text.size() - prefix &&
           old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    uint16_t attr = 0;
    bool pending = FPending >= 0 && FPendingAt == static_cast<int>(prefix);
    if (pending) attr = static_cast<uint16_t>(FPending);
    else if (prefix > 0 && prefix - 1 < FAttrs.size()) attr = FAttrs[prefix - 1];
    FAttrs.resize(old.size(), 0);
    FAttrs.erase(FAttrs.begin() + static_cast<long>(prefix), FAttrs.end() - static_cast<long>(suffix));
    FAttrs.insert(FAttrs.begin() + static_cast<long>(prefix), text.size() - prefix - suffix, attr);
    FAttrText = text;
    if (pending) FPendingAt = Buffer().Caret();
    else FPending = -1;
}

void TCustomRichEdit::Change() {
    Sync();
    InvalidateLayout();
    TCustomMemo::Change();
}

TFont* TCustomRichEdit::FontAt(int Offset) {
    Sync();
    if (Offset < 0 || Offset >= static_cast<int>(FAttrs.size())) return Font();
    uint16_t i = FAttrs[static_cast<size_t>(Offset)];
    return i == 0 ? Font() : FFonts[i].get();
}

int TCustomRichEdit::FontIndex(const TFont& F) {
    auto same = [&](const TFont& a) {
        return a.Name() == F.Name() && a.Height() == F.Height() && a.Style() == F.Style() && a.Color() == F.Color();
    };
    if (same(*Font())) return 0;
    for (size_t i = 1; i < FFonts.size(); ++i)
        if (same(*FFonts[i])) return static_cast<int>(i);
    auto f = std::make_unique<TFont>();
    f->Assign(const_cast<TFont*>(&F));
    FFonts.push_back(std::move(f));
    return static_cast<int>(FFonts.size()) - 1;
}

TFont* TCustomRichEdit::SelectionFont() {
    Sync();
    const mirvane::EditBuffer& b = Buffer();
    int at = b.SelMin();
    if (b.SelLength == 0) {
        if (FPending >= 0 && FPendingAt == b.Caret()) return FPending == 0 ? Font() : FFonts[static_cast<size_t>(FPending)].get();
        at = b.Caret() - 1;  // what typing continues
    }
    return FontAt(std::max(at, 0));
}

void TCustomRichEdit::ApplyToSelection(const std::function<void(TFont&)>& Edit) {
    Sync();
    const mirvane::EditBuffer& b = Buffer();
    if (b.SelLength == 0) {
        FProbe->Assign(SelectionFont());
        Edit(*FProbe);
        FPending = FontIndex(*FProbe);
        FPendingAt = b.Caret();
        return;
    }
    for (int i = b.SelMin(); i < b.SelMax() && i < static_cast<int>(FAttrs.size()); ++i) {
        FProbe->Assign(FontAt(i));
        Edit(*FProbe);
        FAttrs[static_cast<size_t>(i)] = static_cast<uint16_t>(FontIndex(*FProbe));
    }
    InvalidateLayout();
    Invalidate();
}

// ---------------------------------------------------------------------------
// TCustomHotKey

TCustomHotKey::TCustomHotKey(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 121, 25);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
    AdjustHeight();
}

void TCustomHotKey::SetHotKey(WORD Value) {
    if (FHotKey == Value) return;
    FHotKey = Value;
    FHeldModifiers = 0;
    Invalidate();
}

void TCustomHotKey::SetAutoSize(bool Value) {
    if (FAutoSize == Value) return;
    FAutoSize = Value;
    AdjustHeight();
}

void TCustomHotKey::AdjustHeight() {
    if (!FAutoSize) return;
    int h = mirvane::FontHeightOf(Font()) + 8;
    if (h != Height()) SetHeight(h);
}

void TCustomHotKey::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomHotKey::Change() {
    if (OnChange) OnChange(this);
}

namespace {
WORD ModifierBits(bool shift, bool ctrl, bool alt) {
    return static_cast<WORD>((shift ? scShift : 0) | (ctrl ? scCtrl : 0) | (alt ? scAlt : 0));
}
THKInvalidKey Combination(WORD bits) {
    bool s = bits & scShift, c = bits & scCtrl, a = bits & scAlt;
    if (s && c && a) return hcShiftCtrlAlt;
    if (s && c) return hcShiftCtrl;
    if (s && a) return hcShiftAlt;
    if (c && a) return hcCtrlAlt;
    if (s) return hcShift;
    if (c) return hcCtrl;
    if (a) return hcAlt;
    return hcNone;
}
bool IsModifierKey(WORD key) {
    return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_LSHIFT || key == VK_RSHIFT ||
           key == VK_LCONTROL || key == VK_RCONTROL || key == VK_LMENU || key == VK_RMENU;
}
}  // namespace

std::string TCustomHotKey::DisplayText() {
    WORD bits = FHeldModifiers != 0 ? FHeldModifiers : static_cast<WORD>(FHotKey & (scShift | scCtrl | scAlt));
    BYTE key = FHeldModifiers != 0 ? 0 : static_cast<BYTE>(FHotKey & 0xFF);
    if (bits == 0 && key == 0) return "None";
    std::string text;
    if (bits & scCtrl) text += "Ctrl + ";
    if (bits & scShift) text += "Shift + ";
    if (bits & scAlt) text += "Alt + ";
    if (key != 0) text += ShortCutToText(key);
    return text;
}

void TCustomHotKey::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        FHeldModifiers = 0;
        Invalidate();
        break;
    case CM_FONTCHANGED:
        AdjustHeight();
        break;
    default:
        break;
    }
    TCustomControl::WndProc(Message);
}

void TCustomHotKey::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        Message.Result = DLGC_WANTCHARS | DLGC_WANTARROWS;
        return;
    case WM_LBUTTONDOWN:
        if (!Focused() && CanFocus()) SetFocus();
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        WORD key = static_cast<WORD>(Message.WParam);
        WORD bits = ModifierBits(GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0,
                                 GetKeyState(VK_MENU) < 0 || (Message.LParam & (1 << 29)) != 0);
        if (IsModifierKey(key)) {
            FHeldModifiers = bits;
            Invalidate();
            Message.Result = 0;
            return;
        }
        WORD value = 0;
        if ((key == VK_BACK || key == VK_DELETE) && bits == 0) {
            value = 0;  // clears it
        } else {
            if (FInvalidKeys.Contains(Combination(bits))) {
                bits = ModifierBits(FModifiers.Contains(hkShift), FModifiers.Contains(hkCtrl), FModifiers.Contains(hkAlt));
            }
            value = static_cast<WORD>((key & 0xFF) | bits);
        }
        FHeldModifiers = 0;
        bool changed = value != FHotKey;
        FHotKey = value;
        Invalidate();
        if (changed) Change();
        Message.Result = 0;
        return;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (IsModifierKey(static_cast<WORD>(Message.WParam))) {
            FHeldModifiers = ModifierBits(GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0);
            Invalidate();
        }
        Message.Result = 0;
        return;
    case WM_CHAR:
    case WM_SYSCHAR:
        Message.Result = 0;  // the key itself is what counts
        return;
    default:
        break;
    }
    TCustomControl::DefaultHandler(Message);
}

void TCustomHotKey::Paint() {
    TCanvas* c = Canvas();
    TRect client = GetClientRect();
    c->SetFont(Font());
    mirvane::FillField(c, client, Color(), Enabled());
    std::string text = DisplayText();
    int h = c->TextHeight("Wg");
    int y = std::max(0, (client.Height() - h) / 2);
    if (!Enabled()) c->Font()->SetColor(clGrayText);
    c->Brush()->SetStyle(bsClear);
    c->TextOut(1, y, text);
    if (Focused()) {
        int x = 1 + (text == "None" ? 0 : c->TextWidth(text));
        c->Pen()->SetColor(clWindowText);
        c->MoveTo(x, y);
        c->LineTo(x, y + h);
    }
}
