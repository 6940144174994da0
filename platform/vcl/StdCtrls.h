// The class library's standard controls: group boxes, labels, edits,
// combo and list boxes, push buttons, check boxes and radio buttons.
//
// There are no native controls here: each control is a custom control
// that paints itself in the Windows 95 look and does in its DefaultHandler
// what the native control's window procedure does (after the class
// library's own events, as there). Notifications the native control would
// send (a click, a selection change, an edit change) run synchronously from
// that handler, as the native WM_COMMAND does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Forms.h"

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TLeftRight { lrLeft = taLeftJustify, lrRight = taRightJustify };
enum TTextLayout { tlTop, tlCenter, tlBottom };

enum TOwnerDrawStateItem { odSelected, odGrayed, odDisabled, odChecked, odFocused };
using TOwnerDrawState = mirvane::SetOf<TOwnerDrawStateItem>;

class TCustomComboBox;
class TCustomListBox;

using TDrawItemEvent =
    std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

namespace mirvane {

// Text metrics in a font without a window (a memory DC): the text's
// extent, and the font's cell height (tmHeight).
TSize TextExtentOf(TFont* Font, const std::string& Text);
int FontHeightOf(TFont* Font);

// Caption text without its accelerator marks ("&&" stays one "&").
std::string StripAccelChar(const std::string& Caption);
// Whether Caption marks Ch (any case) as its accelerator ("&x").
bool IsAccel(char Ch, const std::string& Caption);
// Draws a caption (accelerator underlined) in the canvas's font; a
// disabled one embossed in the button highlight and shadow colours.
void DrawCaptionText(TCanvas* Canvas, TRect Rect, const std::string& Text, UINT Format, bool Enabled);
// Fills the background of an entry field: its colour, or the button face
// when the field is disabled.
void FillField(TCanvas* Canvas, const TRect& Rect, TColor Color, bool Enabled);

// The items of a list or combo box: a string list that tells its control
// where entries came and went, so the control keeps its selection on the
// same entry, as the native list does.
class ControlStrings : public TStringList {
public:
    struct Listener {
        std::function<void(int Index)> Inserted;
        std::function<void(int Index)> Deleted;
        std::function<void()> Cleared;
        std::function<void()> Changed;
    };
    explicit ControlStrings(Listener L) : FListener(std::move(L)) {}

    int Add(const std::string& S) override;
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    void Clear() override;

protected:
    void Changed() override;

private:
    Listener FListener;
};

// The text, caret and selection of a single-line edit field, with the
// editing keys of the native edit. Shared by edits and editable combos.
class EditBuffer {
public:
    std::string Text;
    int SelStart = 0;   // caret, or the fixed end of the selection
    int SelLength = 0;  // may be negative while the caret is left of the anchor
    int MaxLength = 0;  // 0: no limit
    bool ReadOnly = false;

    int SelMin() const { return SelLength < 0 ? SelStart + SelLength : SelStart; }
    int SelMax() const { return SelLength < 0 ? SelStart : SelStart + SelLength; }
    int Caret() const { return SelStart + SelLength; }
    void SetSelection(int Start, int Length);
    void SelectAll() { SetSelection(0, static_cast<int>(Text.size())); }
    // Replaces the selection by S (cut to MaxLength); answers whether the
    // text changed.
    bool ReplaceSelection(const std::string& S);
    // Moves the caret (extending the selection from its anchor when Extend).
    void MoveCaret(int Position, bool Extend);
    // A key of the native edit (arrows, Home, End, Delete, clipboard keys);
    // answers whether the text changed. Handled tells whether it was one.
    bool KeyDown(WORD Key, TShiftState Shift, bool& Handled);
    // A typed character (Backspace included); answers whether the text changed.
    bool Char(char Ch);
};

}  // namespace mirvane

// ---------------------------------------------------------------------------
// Group boxes

class TCustomGroupBox : public TCustomControl {
public:
    explicit TCustomGroupBox(TComponent* AOwner);

protected:
    void AdjustClientRect(TRect& Rect) override;
    void Paint() override;
    void WndProc(TMessage& Message) override;
};

class TGroupBox : public TCustomGroupBox {
public:
    using TCustomGroupBox::TCustomGroupBox;
};

// ---------------------------------------------------------------------------
// Labels

class TCustomLabel : public TGraphicControl {
public:
    explicit TCustomLabel(TComponent* AOwner);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout Value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    // Not transparent: the label fills its rectangle in its colour first.
    bool Transparent() const { return !ControlStyle().Contains(csOpaque); }
    void SetTransparent(bool Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    // The control that an accelerator of the caption focuses.
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* Value);

protected:
    // The text the label draws (and measures); the caption by default.
    virtual std::string GetLabelText();
    virtual void DoDrawText(TRect& Rect, UINT Flags);
    void Paint() override;
    virtual void AdjustBounds();
    void WndProc(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = true;
    TTextLayout FLayout = tlTop;
    bool FShowAccelChar = true;
    bool FWordWrap = false;
    TWinControl* FFocusControl = nullptr;
};

class TLabel : public TCustomLabel {
public:
    using TCustomLabel::TCustomLabel;
};

// ---------------------------------------------------------------------------
// Edits

class TCustomEdit : public TCustomControl {
public:
    explicit TCustomEdit(TComponent* AOwner);

    // The height follows the font (text height + 8) while AutoSize is on.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    // The limit on what the user types (text set in code is not cut).
    int MaxLength() const { return FBuffer.MaxLength; }
    void SetMaxLength(int Value) { FBuffer.MaxLength = Value; }
    bool ReadOnly() const { return FBuffer.ReadOnly; }
    void SetReadOnly(bool Value);
    // The whole text is selected when the edit gets the focus.
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char Value);
    // Set by a change of the text, by the user or in code.
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }

    int SelStart() const { return FBuffer.SelMin(); }
    void SetSelStart(int Value);
    int SelLength() const { return FBuffer.SelMax() - FBuffer.SelMin(); }
    void SetSelLength(int Value);
    std::string SelText() const;
    void SetSelText(const std::string& Value);
    void SelectAll();
    void ClearSelection();
    void Clear() { SetText(""); }
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();

    std::string GetText() override;

    // Runs after every change of the text, by the user or in code.
    TNotifyEvent OnChange;

protected:
    virtual void Change();
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DefaultHandler(TMessage& Message) override;
    void WndProc(TMessage& Message) override;
    void SetTextBuf(const std::string& Value) override;
    void Paint() override;
    void AdjustHeight();

    // A multi-line edit works on the same text and selection.
    mirvane::EditBuffer& Buffer() { return FBuffer; }
    const mirvane::EditBuffer& Buffer() const { return FBuffer; }
    void TextChanged() { BufferChanged(); }

private:
    void BufferChanged();
    void WndProcFont(TMessage& Message);
    int CharIndexAt(int X);
    int TextLeft();
    std::string DisplayText() const;

    mirvane::EditBuffer FBuffer;
    bool FAutoSize = true;
    TBorderStyle FBorderStyle = bsSingle;
    bool FAutoSelect = true;
    bool FHideSelection = true;
    char FPasswordChar = 0;
    bool FModified = false;
    int FScroll = 0;  // pixels scrolled to the left
};

class TEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
};

// ---------------------------------------------------------------------------
// Memos: multi-line edits. The text keeps the line breaks it was given; CR
// LF, LF and CR each end a line, and Enter inserts CR LF. With WordWrap (and
// no horizontal scroll bar) long lines wrap at word boundaries into more
// rows. Scroll bars shown by ScrollBars stay (disabled while everything
// fits), as the native multi-line edit's do.

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TCustomMemo;
namespace mirvane {
// The lines of a memo, read from and written into its text.
class MemoStrings : public TStrings {
public:
    explicit MemoStrings(TCustomMemo* Memo) : FMemo(Memo) {}
    std::string Get(int Index) const override;
    int GetCount() const override;
    void Put(int Index, const std::string& S) override;
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    void Clear() override;
    std::string GetTextStr() const override;
    void SetTextStr(const std::string& Value) override;

private:
    TCustomMemo* FMemo;
};
}  // namespace mirvane

class TCustomMemo : public TCustomEdit {
public:
    explicit TCustomMemo(TComponent* AOwner);
    ~TCustomMemo() override;

    TStrings* Lines() const;
    void SetLines(TStrings* Value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    // Enter inserts a line break (else it goes to the default button).
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool Value) { FWantReturns = Value; }
    // Tab inserts a tab character (else it moves the focus).
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool Value) { FWantTabs = Value; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    // The caret as column (X) and line (Y), both from 0.
    TPoint CaretPos();
    void SetCaretPos(const TPoint& Value);
    // The first row shown (a row is a line, or a part of a wrapped one).
    int TopRow() const { return FTopRow; }
    int RowCount();
    // Scrolls the caret into view.
    void ScrollCaretIntoView();

    // Where each line of the text starts and ends (without its break).
    struct LineSpan {
        int Start = 0, End = 0, Next = 0;  // Next: where the following line starts
    };
    std::vector<LineSpan> LineSpans() const;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DefaultHandler(TMessage& Message) override;
    void WndProc(TMessage& Message) override;
    void Paint() override;
    // The font of the character at an offset (a rich edit's runs).
    virtual TFont* FontAt(int Offset);
    // Drops what was laid out (the text, the width or the fonts changed).
    void InvalidateLayout() { FLayoutValid = false; }

private:
    friend class mirvane::MemoStrings;
    struct Row {
        int Start = 0, End = 0;  // offsets of the characters shown
        int Top = 0, Height = 0; // in pixels from the first row
        int Width = 0;
    };
    void Layout();
    int CharWidth(int Offset, int X);
    int XOf(const Row& R, int Offset);
    int OffsetAt(const Row& R, int X);
    int RowOf(int Offset);
    int RowLeft(const Row& R);
    void UpdateScrollBars();
    void MoveTo(int Offset, bool Extend);
    bool DeleteAround(bool Forward);
    bool Wrapping() const;

    std::unique_ptr<mirvane::MemoStrings> FLines;
    TScrollStyle FScrollBars = ssNone;
    bool FWordWrap = true;
    bool FWantReturns = true;
    bool FWantTabs = false;
    TAlignment FAlignment = taLeftJustify;
    std::vector<Row> FRows;
    bool FLayoutValid = false;
    int FLayoutWidth = -1;
    std::string FLayoutText;
    int FTopRow = 0;
    int FScrollX = 0;
    int FWidest = 0;
    int FGoalX = -1;  // the column kept by up and down moves
};

class TMemo : public TCustomMemo {
public:
    using TCustomMemo::TCustomMemo;
};

// ---------------------------------------------------------------------------
// Combo boxes

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

namespace mirvane {
class ComboListWindow;
}

class TCustomComboBox : public TCustomControl {
public:
    explicit TCustomComboBox(TComponent* AOwner);
    ~TCustomComboBox() override;

    TStrings* Items() const;
    void SetItems(TStrings* Value);
    // -1: nothing selected. Setting it in code runs no OnChange.
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);
    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle Value);
    // The height of one item (owner-drawn styles: as set; others: the font's).
    int ItemHeight() { return GetItemHt(); }
    void SetItemHeight(int Value);
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int Value) { FDropDownCount = Value; }
    bool DroppedDown() const;
    void SetDroppedDown(bool Value);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    int MaxLength() const { return FEdit.MaxLength; }
    void SetMaxLength(int Value) { FEdit.MaxLength = Value; }
    int SelStart() const { return FEdit.SelMin(); }
    void SetSelStart(int Value);
    int SelLength() const { return FEdit.SelMax() - FEdit.SelMin(); }
    void SetSelLength(int Value);
    void SelectAll();
    void Clear();

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    std::string GetText() override;

    // The user changed the text or chose an item.
    TNotifyEvent OnChange;
    TNotifyEvent OnDropDown;
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

protected:
    // The class library's item drawing and measuring; the canvas holds the
    // colours of the item's state when DrawItem runs.
    virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
    virtual void MeasureItem(int Index, int& Height);
    virtual int GetItemHt();
    virtual void Change();
    virtual void DropDown();
    void CreateWnd() override;
    void DefaultHandler(TMessage& Message) override;
    void WndProc(TMessage& Message) override;
    void SetTextBuf(const std::string& Value) override;
    void Paint() override;

private:
    friend class mirvane::ComboListWindow;
    bool Editable() const { return FStyle == csDropDown || FStyle == csSimple; }
    bool OwnerDrawn() const { return FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable; }
    int ItemHeightOf(int Index);
    int FieldHeight();
    void AdjustHeight();
    TRect ButtonRect();
    TRect FieldRect();
    // Paints one item on the canvas's current DC as the native owner-draw
    // call does (state colours, the item, the focus rectangle).
    void PaintItem(int Index, const TRect& Rect, TOwnerDrawState State);
    void UserSelect(int Index);
    void CloseUp(bool Accept);
    void EditChanged();
    int FindPrefix(const std::string& Prefix, int From);

    std::unique_ptr<mirvane::ControlStrings> FItems;
    int FItemIndex = -1;
    TComboBoxStyle FStyle = csDropDown;
    int FItemHeight = 16;
    int FDropDownCount = 8;
    bool FSorted = false;
    mirvane::EditBuffer FEdit;
    mirvane::ComboListWindow* FList = nullptr;  // owned
    bool FButtonDown = false;
};

class TComboBox : public TCustomComboBox {
public:
    using TCustomComboBox::TCustomComboBox;
};

// ---------------------------------------------------------------------------
// Buttons

class TButtonControl : public TCustomControl {
public:
    explicit TButtonControl(TComponent* AOwner);

protected:
    // While set, a change of state made in code runs no OnClick.
    bool ClicksDisabled() const { return FClicksDisabled; }
    void SetClicksDisabled(bool Value) { FClicksDisabled = Value; }
    // The native button's press: focus and capture on the press, the
    // pushed look while the pointer is over it, Clicked on a release over it
    // (or Space).
    void DefaultHandler(TMessage& Message) override;
    void WndProc(TMessage& Message) override;
    virtual void Clicked() = 0;
    bool Pushed() const { return FPushed; }

private:
    bool FClicksDisabled = false;
    bool FPressing = false;
    bool FPushed = false;
    bool FSpaceDown = false;
};

class TButton : public TButtonControl {
public:
    explicit TButton(TComponent* AOwner);

    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }
    // Gives the form the button's modal result, then runs OnClick.
    void Click() override;

protected:
    void Clicked() override { Click(); }
    void Paint() override;
    void WndProc(TMessage& Message) override;
    // Enter reaches the default button (or the focused button), Esc the
    // cancel button, when the focused control does not claim the key.
    bool Active();

private:
    bool FDefault = false;
    bool FCancel = false;
    TModalResult FModalResult = mrNone;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCustomCheckBox : public TButtonControl {
public:
    explicit TCustomCheckBox(TComponent* AOwner);

    // taRightJustify (the default): the caption right of the box.
    TLeftRight Alignment() const { return FAlignment; }
    void SetAlignment(TLeftRight Value);
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
    TCheckBoxState State() const { return FState; }
    // Any change of state runs OnClick, made in code or by the user.
    void SetState(TCheckBoxState Value);
    bool Checked() const { return FState == cbChecked; }
    void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }

protected:
    virtual void Toggle();
    void Clicked() override { Toggle(); }
    void Paint() override;
    void WndProc(TMessage& Message) override;

private:
    TLeftRight FAlignment = lrRight;
    bool FAllowGrayed = false;
    TCheckBoxState FState = cbUnchecked;
};

class TCheckBox : public TCustomCheckBox {
public:
    using TCustomCheckBox::TCustomCheckBox;
};

class TRadioButton : public TButtonControl {
public:
    explicit TRadioButton(TComponent* AOwner);

    TLeftRight Alignment() const { return FAlignment; }
    void SetAlignment(TLeftRight Value);
    bool Checked() const { return FChecked; }
    // Becoming checked unchecks the radio buttons beside it and runs OnClick;
    // becoming unchecked runs nothing.
    void SetChecked(bool Value);

protected:
    void Clicked() override { SetChecked(true); }
    void Paint() override;
    void WndProc(TMessage& Message) override;

private:
    TLeftRight FAlignment = lrRight;
    bool FChecked = false;
};

namespace mirvane {
// The classic round radio box (12 by 12) with its top-left corner at X, Y.
void DrawRadioBox(TCanvas* Canvas, int X, int Y, bool Checked, bool Enabled, bool Pushed);
// The 13 by 13 check box square with its top-left corner at X, Y.
void DrawCheckBox(TCanvas* Canvas, int X, int Y, TCheckBoxState State, bool Enabled, bool Pushed);
}  // namespace mirvane

// ---------------------------------------------------------------------------
// List boxes

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

class TCustomListBox : public TCustomControl {
public:
    explicit TCustomListBox(TComponent* AOwner);
    ~TCustomListBox() override;

    TStrings* Items() const;
    void SetItems(TStrings* Value);
    // The selected item (the focused one with MultiSelect); -1 for none.
    // Setting it in code runs no OnClick.
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool Value);
    // With MultiSelect: Shift extends and Ctrl toggles (the native extended
    // selection); without it a click toggles the item.
    bool ExtendedSelect() const { return FExtendedSelect; }
    void SetExtendedSelect(bool Value) { FExtendedSelect = Value; }
    bool Selected(int Index) const;
    void SetSelected(int Index, bool Value);
    int SelCount() const;
    TListBoxStyle Style() const { return FStyle; }
    void SetStyle(TListBoxStyle Value);
    int ItemHeight();
    void SetItemHeight(int Value);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    int TopIndex() const { return FTopIndex; }
    void SetTopIndex(int Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    // The item under a client point; with Existing, -1 below the last item,
    // else the index one past the last.
    int ItemAtPos(const TPoint& Pos, bool Existing);
    TRect ItemRect(int Index);
    void Clear();

    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

protected:
    virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
    virtual void MeasureItem(int Index, int& Height);
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DefaultHandler(TMessage& Message) override;
    void WndProc(TMessage& Message) override;
    void Paint() override;
    // The native list's selection change: OnClick.
    virtual void SelectionChanged();

private:
    // The scroll bar follows the items and the top index when the list
    // paints.
    void UpdateScrollBar();
    int HeightOf(int Index);
    int VisibleRows();
    void EnsureVisible(int Index);
    void UserFocusItem(int Index, TShiftState Shift, bool Mouse);
    bool NeedsScrollBar();

    std::unique_ptr<mirvane::ControlStrings> FItems;
    std::vector<bool> FSelected;  // per item, with MultiSelect
    int FItemIndex = -1;
    int FAnchor = -1;
    bool FMultiSelect = false;
    bool FExtendedSelect = true;
    TListBoxStyle FStyle = lbStandard;
    int FItemHeight = 16;
    bool FSorted = false;
    int FTopIndex = 0;
    TBorderStyle FBorderStyle = bsSingle;
};

class TListBox : public TCustomListBox {
public:
    using TCustomListBox::TCustomListBox;
};
