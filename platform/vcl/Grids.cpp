/*
 * Shows a grid of strings with fixed heading rows and columns, and lets the user move through it
 * and edit cells in place. The texts lie row by row in FCells, while FCol, FRow and FTopRow hold
 * the current cell and the first scrolled row; painting, hit testing and the editor's position all
 * derive from them. Keys and clicks lead to MoveCurrent, which closes the editor, scrolls the new
 * cell into view, raises OnCellChanged and may open the editor again. A single edit box serves all
 * cells and writes its text to the current one as it changes.
 */
#include "vcl/Grids.h"

#include <algorithm>
#include <memory>

#include "win/Window.h"

// ---------------------------------------------------------------------------
// TInplaceEdit

TInplaceEdit::TInplaceEdit(TStringGrid* AGrid) : TCustomEdit(AGrid), FGrid(AGrid) {
    SetBorderStyle(bsNone);
    SetAutoSize(false);
    SetVisible(false);
    // As a child of the grid, the editor is placed in the grid's client coordinates, the ones
    // CellRect returns.
    SetParent(AGrid);
}

void TInplaceEdit::KeyDown(WORD& Key, TShiftState Shift) {
    // The grid's keys; the rest edits the text.
    const bool toGrid = Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT || Key == VK_ESCAPE ||
                        Key == VK_RETURN || (Key == VK_DELETE && Shift.Contains(ssCtrl));
    if (toGrid) {
        // The grid's handling can run event handlers that free the grid and this editor. The token
        // shows that afterwards, before anything more is done.
        const std::weak_ptr<bool> alive = AliveToken();
        FGrid->KeyDown(Key, Shift);
        if (alive.expired()) return;
        // The key is used up even when the grid did nothing with it, so it never edits the text as
        // well.
        Key = 0;
        return;
    }
    TCustomEdit::KeyDown(Key, Shift);
}

void TInplaceEdit::DefaultHandler(TMessage& Message) {
    // Enter and Esc belong to the cell, not to the dialog's buttons.
    if (Message.Msg == WM_GETDLGCODE) {
        // The inherited answer comes first, as the flags are added to its result.
        TCustomEdit::DefaultHandler(Message);
        Message.Result |= DLGC_WANTARROWS | DLGC_WANTALLKEYS;
        return;
    }
    TCustomEdit::DefaultHandler(Message);
}

void TInplaceEdit::Change() {
    TCustomEdit::Change();
    // Typing goes into the cell at once, so closing the editor needs no further saving.
    // SetEditText doesn't write back to the editor, which keeps the two from calling each other in
    // a circle.
    if (FGrid->FEditorMode) FGrid->SetEditText(FGrid->FCol, FGrid->FRow, GetText());
}

// ---------------------------------------------------------------------------
// TStringGrid

TStringGrid::TStringGrid(TComponent* AOwner) : TCustomControl(AOwner) {
    FColWidths.assign(static_cast<size_t>(FColCount), FDefaultColWidth);
    FCells.assign(static_cast<size_t>(FRowCount), std::vector<std::string>(static_cast<size_t>(FColCount)));
    SetBounds(0, 0, 320, 120);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
    FEditor = new TInplaceEdit(this);
}

TStringGrid::~TStringGrid() = default;

void TStringGrid::SetColCount(int Value) {
    Value = std::max(Value, 1);
    if (Value == FColCount) return;
    // The editor is closed while FCol and FRow still name an existing cell. The typed text is
    // already in the cell, so nothing is lost by it.
    HideEditor(false);
    FColCount = Value;
    FColWidths.resize(static_cast<size_t>(Value), FDefaultColWidth);
    for (auto& row : FCells) row.resize(static_cast<size_t>(Value));
    // At least one column must remain that isn't fixed. Going from 5 columns with 2 fixed to 2
    // columns leaves 1 fixed.
    FFixedCols = std::min(FFixedCols, Value - 1);
    ClampCurrent();
    Invalidate();
}

void TStringGrid::SetRowCount(int Value) {
    Value = std::max(Value, 1);
    if (Value == FRowCount) return;
    HideEditor(false);
    FRowCount = Value;
    // New rows get FColCount empty cells, so every row keeps the same length and the range checks
    // on FColCount hold for all of them.
    FCells.resize(static_cast<size_t>(Value), std::vector<std::string>(static_cast<size_t>(FColCount)));
    FFixedRows = std::min(FFixedRows, Value - 1);
    ClampCurrent();
    // Needed even after ClampCurrent, because SetTopRow doesn't touch the scroll bar when the top
    // row stays the same, though the range has changed.
    UpdateScrollBar();
    Invalidate();
}

void TStringGrid::SetFixedCols(int Value) {
    FFixedCols = std::clamp(Value, 0, FColCount - 1);
    ClampCurrent();
    Invalidate();
}

void TStringGrid::SetFixedRows(int Value) {
    FFixedRows = std::clamp(Value, 0, FRowCount - 1);
    ClampCurrent();
    Invalidate();
}

void TStringGrid::SetDefaultColWidth(int Value) {
    FDefaultColWidth = Value;
    // Widths set for single columns are overwritten too.
    std::fill(FColWidths.begin(), FColWidths.end(), Value);
    UpdateEditor();
    Invalidate();
}

void TStringGrid::SetDefaultRowHeight(int Value) {
    // The height is a divisor in VisibleRowCount, so it may not reach 0.
    FDefaultRowHeight = std::max(Value, 1);
    UpdateScrollBar();
    UpdateEditor();
    Invalidate();
}

int TStringGrid::ColWidths(int Index) const {
    return Index >= 0 && Index < FColCount ? FColWidths[static_cast<size_t>(Index)] : 0;
}

void TStringGrid::SetColWidths(int Index, int Value) {
    if (Index < 0 || Index >= FColCount) return;
    // A width of 0 hides the column, since Paint skips cells without width; its one pixel line
    // still takes up room.
    FColWidths[static_cast<size_t>(Index)] = std::max(Value, 0);
    UpdateEditor();
    Invalidate();
}

void TStringGrid::SetOptions(TGridOptions Value) {
    FOptions = Value;
    if (!FOptions.Contains(goEditing)) HideEditor(false);
    Invalidate();
}

std::string TStringGrid::Cells(int ACol, int ARow) const {
    if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= FRowCount) return {};
    return FCells[static_cast<size_t>(ARow)][static_cast<size_t>(ACol)];
}

void TStringGrid::SetCells(int ACol, int ARow, const std::string& Value) {
    if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= FRowCount) return;
    FCells[static_cast<size_t>(ARow)][static_cast<size_t>(ACol)] = Value;
    // An open editor follows a change made by the program, but an equal text isn't set again.
    if (FEditorMode && ACol == FCol && ARow == FRow && FEditor->GetText() != Value) FEditor->SetText(Value);
    Invalidate();
}

// The way from the editor to the cell. It doesn't repaint, because the editor covers the cell
// while it is being edited.
void TStringGrid::SetEditText(int ACol, int ARow, const std::string& Value) {
    if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= FRowCount) return;
    FCells[static_cast<size_t>(ARow)][static_cast<size_t>(ACol)] = Value;
}

// Brings the current cell back into the scrollable part after counts change, without raising
// OnCellChanged. With FRow at 9 and the rows cut to 4, FRow becomes 3. Setting the top row to
// itself applies its limits anew.
void TStringGrid::ClampCurrent() {
    const int col = std::clamp(FCol, std::min(FFixedCols, FColCount - 1), FColCount - 1);
    const int row = std::clamp(FRow, std::min(FFixedRows, FRowCount - 1), FRowCount - 1);
    FCol = col;
    FRow = row;
    SetTopRow(FTopRow);
}

int TStringGrid::VisibleRowCount() {
    const int fixed = FFixedRows * FDefaultRowHeight;
    return std::max(1, (ClientHeight() - fixed) / FDefaultRowHeight);
}

void TStringGrid::SetTopRow(int Value) {
    // The last useful top row is the one that puts the final row at the bottom. With 20 rows, 1
    // fixed and 5 visible it is 15, which shows rows 15 to 19.
    const int last = std::max(FFixedRows, FRowCount - VisibleRowCount());
    Value = std::clamp(Value, FFixedRows, std::max(FFixedRows, last));
    if (Value == FTopRow) return;
    FTopRow = Value;
    UpdateScrollBar();
    UpdateEditor();
    Invalidate();
}

// Targets outside the scrollable cells are clamped to the nearest one, so callers may pass FRow -
// 1 or a whole page without checking. Nothing happens, and no event is raised, when the cell stays
// the same.
void TStringGrid::MoveCurrent(int ACol, int ARow) {
    ACol = std::clamp(ACol, std::min(FFixedCols, FColCount - 1), FColCount - 1);
    ARow = std::clamp(ARow, std::min(FFixedRows, FRowCount - 1), FRowCount - 1);
    if (ACol == FCol && ARow == FRow) return;
    // Remembered here because HideEditor clears the mode. The editor must really close between
    // cells: ShowEditor saves the text for Esc only when it starts from closed.
    const bool editing = FEditorMode;
    HideEditor(false);
    FCol = ACol;
    FRow = ARow;
    if (FRow < FTopRow) SetTopRow(FRow);
    else if (FRow >= FTopRow + VisibleRowCount()) SetTopRow(FRow - VisibleRowCount() + 1);
    Invalidate();
    if (OnCellChanged) OnCellChanged(this);
    if (editing || FOptions.Contains(goAlwaysShowEditor)) ShowEditor();
}

void TStringGrid::DeleteRow(int ARow) {
    if (ARow < 0 || ARow >= FRowCount || FRowCount <= 1) return;
    // The editor writes to FRow, which will name another row's text once the rows below have moved
    // up.
    HideEditor(false);
    FCells.erase(FCells.begin() + ARow);
    --FRowCount;
    FFixedRows = std::min(FFixedRows, FRowCount - 1);
    ClampCurrent();
    UpdateScrollBar();
    Invalidate();
}

// Each column takes its width plus one pixel for the grid line. With two columns of 64, the third
// starts at 130.
int TStringGrid::ColLeft(int ACol) {
    int x = 0;
    for (int c = 0; c < ACol && c < FColCount; ++c) x += FColWidths[static_cast<size_t>(c)] + 1;
    return x;
}

// The rectangle leaves out the grid line at the right and bottom. Cells that don't exist or are
// scrolled out of view give an empty one, which callers take as not visible.
TRect TStringGrid::CellRect(int ACol, int ARow) {
    if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= FRowCount) return {};
    int y;
    if (ARow < FFixedRows) {
        y = ARow * (FDefaultRowHeight + 1);
    } else {
        if (ARow < FTopRow || ARow >= FTopRow + VisibleRowCount()) return {};
        // Scrolled rows start below the fixed ones. With 1 fixed row, height 24 and top row 5, row
        // 7 starts at (1 + 7 - 5) * 25 = 75.
        y = (FFixedRows + ARow - FTopRow) * (FDefaultRowHeight + 1);
    }
    const int x = ColLeft(ACol);
    return TRect(x, y, x + FColWidths[static_cast<size_t>(ACol)], y + FDefaultRowHeight);
}

bool TStringGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) {
    ACol = ARow = -1;
    for (int c = 0; c < FColCount; ++c) {
        const int left = ColLeft(c);
        if (X >= left && X < left + FColWidths[static_cast<size_t>(c)] + 1) ACol = c;
    }
    const int line = Y / (FDefaultRowHeight + 1);
    if (Y >= 0) ARow = line < FFixedRows ? line : FTopRow + line - FFixedRows;
    if (ARow >= FRowCount) ARow = -1;
    return ACol >= 0 && ARow >= 0;
}

void TStringGrid::SetEditorMode(bool Value) {
    if (Value)
        ShowEditor();
    else
        HideEditor(false);
}

void TStringGrid::ShowEditor() {
    // Opening can be refused without notice, so a caller that needs the editor must check
    // FEditorMode afterwards.
    if (!FOptions.Contains(goEditing) || FCol < FFixedCols || FRow < FFixedRows) return;
    // Saved only when an edit begins; a second call during the edit must not replace the text that
    // Esc brings back.
    if (!FEditorMode) FEditOriginal = Cells(FCol, FRow);
    // Must be set before UpdateEditor, which does nothing outside editor mode.
    FEditorMode = true;
    FEditor->SetText(Cells(FCol, FRow));
    UpdateEditor();
    FEditor->SetVisible(true);
    if (Focused() || (FEditor->HandleAllocated() && GetFocus() != FEditor->Handle())) FEditor->SetFocus();
    FEditor->SelectAll();
}

// The cell already holds what was typed. Restore puts the text from before the edit back over it,
// as Esc does.
void TStringGrid::HideEditor(bool Restore) {
    if (!FEditorMode) return;
    FEditorMode = false;
    // The focus is looked up before the editor is hidden, while it can still have it; the grid
    // then takes it over so the keys keep working.
    const bool hadFocus = FEditor->HandleAllocated() && GetFocus() == FEditor->Handle();
    if (Restore) SetEditText(FCol, FRow, FEditOriginal);
    FEditor->SetVisible(false);
    if (hadFocus && CanFocus()) SetFocus();
    Invalidate();
}

void TStringGrid::UpdateEditor() {
    if (!FEditorMode) return;
    const TRect r = CellRect(FCol, FRow);
    if (r.Width() <= 0) {
        // The current cell is scrolled out of view. The editor is moved outside the grid instead
        // of being closed, so the edit goes on and it returns when the cell does.
        FEditor->SetBounds(-r.Width() - 100, 0, 0, 0);
        return;
    }
    FEditor->SetBounds(r.left + 1, r.top + 1, r.Width() - 1, r.Height() - 1);
}

void TStringGrid::UpdateScrollBar() {
    const int rows = FRowCount - FFixedRows;
    // Positions count from the first scrolled row, so top row 1 under one fixed row is position 0.
    // The WM_VSCROLL handling adds FFixedRows back.
    mirvane::SetScrollBar(this, SB_VERT, 0, std::max(0, rows - 1), VisibleRowCount(), FTopRow - FFixedRows);
}

void TStringGrid::Resize() {
    TCustomControl::Resize();
    // A taller grid shows more rows, so the limit for the top row drops and it may have to move
    // back.
    SetTopRow(FTopRow);
    UpdateScrollBar();
    UpdateEditor();
}

void TStringGrid::KeyDown(WORD& Key, TShiftState Shift) {
    const std::weak_ptr<bool> alive = AliveToken();
    TCustomControl::KeyDown(Key, Shift);
    // An inherited handler may have freed the grid or used up the key by setting it to 0.
    if (alive.expired() || Key == 0) return;
    const int page = VisibleRowCount();
    switch (Key) {
    case VK_UP: MoveCurrent(FCol, FRow - 1); break;
    case VK_DOWN: MoveCurrent(FCol, FRow + 1); break;
    case VK_PRIOR: MoveCurrent(FCol, FRow - page); break;
    case VK_NEXT: MoveCurrent(FCol, FRow + page); break;
    case VK_LEFT:
        // During an edit these keys move within the text, so the key is left unhandled.
        if (FEditorMode) return;
        MoveCurrent(FCol - 1, FRow);
        break;
    case VK_RIGHT:
        if (FEditorMode) return;
        MoveCurrent(FCol + 1, FRow);
        break;
    case VK_HOME:
        if (FEditorMode) return;
        // One of these two calls changes nothing: with Ctrl only the row moves to the top, without
        // it only the column moves to the first one not fixed.
        MoveCurrent(FCol, Shift.Contains(ssCtrl) ? FFixedRows : FRow);
        MoveCurrent(Shift.Contains(ssCtrl) ? FCol : FFixedCols, FRow);
        break;
    case VK_END:
        if (FEditorMode) return;
        MoveCurrent(Shift.Contains(ssCtrl) ? FCol : FColCount - 1, Shift.Contains(ssCtrl) ? FRowCount - 1 : FRow);
        break;
    case VK_F2: ShowEditor(); break;
    case VK_RETURN:
        if (FEditorMode)
            HideEditor(false);
        else
            ShowEditor();
        break;
    case VK_ESCAPE:
        // Without an open editor Esc stays unhandled and can serve others.
        if (!FEditorMode) return;
        HideEditor(true);
        break;
    case VK_TAB:
        if (!FOptions.Contains(goTabs)) return;
        // Tab stops at the ends of the row, since MoveCurrent clamps the column.
        MoveCurrent(Shift.Contains(ssShift) ? FCol - 1 : FCol + 1, FRow);
        break;
    default: return;
    }
    Key = 0;
}

void TStringGrid::KeyPress(char& Key) {
    TCustomControl::KeyPress(Key);
    // A typed character starts editing with it in place of the text.
    if (Key == 0 || FEditorMode || static_cast<unsigned char>(Key) < ' ' || !FOptions.Contains(goEditing)) return;
    const char typed = Key;
    ShowEditor();
    if (!FEditorMode) return;
    FEditor->SetText(std::string(1, typed));
    // ShowEditor has selected the whole text; the caret goes behind the typed character so that
    // the next one follows it.
    FEditor->SetSelStart(1);
    Key = 0;
}

void TStringGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    const std::weak_ptr<bool> alive = AliveToken();
    if (!Focused() && CanFocus()) SetFocus();
    // Taking the focus can run handlers that free the grid.
    if (alive.expired()) return;
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (alive.expired() || Button != mbLeft) return;
    int c = 0, r = 0;
    if (!MouseToCell(X, Y, c, r) || c < FFixedCols || r < FFixedRows) return;
    // The first click makes a cell current and a click on the current cell opens the editor.
    if (c == FCol && r == FRow)
        ShowEditor();
    else
        MoveCurrent(c, r);
}

void TStringGrid::DblClick() {
    TCustomControl::DblClick();
    ShowEditor();
}

void TStringGrid::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (FOptions.Contains(goTabs) ? DLGC_WANTTAB : 0);
        return;
    case WM_VSCROLL: {
        const WORD code = LOWORD(Message.WParam);
        // The end of scrolling brings no new position. Without goThumbTracking the rows don't
        // follow the dragged thumb and move only when it is released.
        if (code != SB_ENDSCROLL && (code != SB_THUMBTRACK || FOptions.Contains(goThumbTracking)))
            SetTopRow(FFixedRows + mirvane::ScrollRequestPos(Handle(), SB_VERT, Message.WParam));
        Message.Result = 0;
        return;
    }
    case WM_MOUSEWHEEL:
        // The wheel's distance is signed and must be read as such; a positive one scrolls 3 rows
        // up. SetTopRow keeps the result in range.
        SetTopRow(FTopRow + (static_cast<SHORT>(HIWORD(Message.WParam)) > 0 ? -3 : 3));
        return;
    default: break;
    }
    TCustomControl::DefaultHandler(Message);
}

void TStringGrid::WndProc(TMessage& Message) {
    // The current cell is highlighted only while the grid has the focus, so gaining or losing it
    // needs a repaint.
    if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) Invalidate();
    if (Message.Msg == CM_FONTCHANGED) Invalidate();
    TCustomControl::WndProc(Message);
}

void TStringGrid::Paint() {
    TCanvas* canvas = Canvas();
    canvas->SetFont(Font());
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(GetClientRect());
    const bool focused = Focused();
    for (int r = 0; r < FRowCount; ++r) {
        for (int c = 0; c < FColCount; ++c) {
            const TRect cell = CellRect(c, r);
            // Leaves out hidden columns and rows scrolled out of view, for which CellRect is
            // empty.
            if (cell.Width() <= 0 || cell.Height() <= 0) continue;
            const bool fixed = c < FFixedCols || r < FFixedRows;
            const bool current = !fixed && c == FCol && r == FRow && !FEditorMode;
            // One pixel larger than the cell, to take in the grid line that CellRect leaves out.
            TRect box(cell.left, cell.top, cell.right + 1, cell.bottom + 1);
            canvas->Brush()->SetColor(fixed ? clBtnFace : current && focused ? clHighlight : Color());
            canvas->FillRect(box);
            if (fixed) {
                TRect edge = box;
                Frame3D(canvas, edge, clBtnHighlight, clBtnShadow, 1);
            } else {
                // The grid lines: right and bottom of every cell.
                canvas->Pen()->SetColor(clSilver);
                canvas->MoveTo(box.right - 1, box.top);
                canvas->LineTo(box.right - 1, box.bottom);
                canvas->MoveTo(box.left, box.bottom - 1);
                canvas->LineTo(box.right, box.bottom - 1);
            }
            canvas->Font()->SetColor(current && focused ? clHighlightText : clWindowText);
            // The text is drawn without a ground of its own over the cell's colour. The style is
            // set back below, as the next cell needs a solid brush to fill.
            canvas->Brush()->SetStyle(bsClear);
            canvas->TextRect(TRect(cell.left + 2, cell.top, cell.right - 1, cell.bottom), cell.left + 2,
                             cell.top + (cell.Height() - canvas->TextHeight("Wg")) / 2, Cells(c, r));
            canvas->Brush()->SetStyle(bsSolid);
        }
    }
}
