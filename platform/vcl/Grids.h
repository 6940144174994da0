// String grids: rows and columns of text cells with fixed (header) rows and
// columns, a current cell and a single-line cell editor.
//
// Keys: the arrows, PgUp, PgDn, Home and End move the current cell (rows
// scroll to keep it in view); F2, Enter or a typed character start editing
// the current cell (with goEditing), Enter again ends it, Esc ends it and
// restores the text the cell had. While the editor is open, Up, Down, PgUp,
// PgDn, Esc and Ctrl+Delete go to the grid's own key handling (KeyDown),
// everything else, plain Delete included, edits the text. A click selects a
// cell; a click on the current cell opens the editor.
#pragma once

#include <string>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"

enum TGridOption {
    goFixedVertLine,
    goFixedHorzLine,
    goVertLine,
    goHorzLine,
    goEditing,
    goTabs,
    goAlwaysShowEditor,
    goThumbTracking
};
using TGridOptions = mirvane::SetOf<TGridOption>;

class TStringGrid;

// The cell editor: a borderless edit over the current cell.
class TInplaceEdit : public TCustomEdit {
public:
    explicit TInplaceEdit(TStringGrid* AGrid);

protected:
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void DefaultHandler(TMessage& Message) override;
    void Change() override;

private:
    TStringGrid* FGrid;
};

class TStringGrid : public TCustomControl {
public:
    explicit TStringGrid(TComponent* AOwner);
    ~TStringGrid() override;

    int ColCount() const { return FColCount; }
    void SetColCount(int Value);
    // Rows added are empty; rows cut lose their cells.
    int RowCount() const { return FRowCount; }
    void SetRowCount(int Value);
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int Value);
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int Value);
    int DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int Value);
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int Value);
    int ColWidths(int Index) const;
    void SetColWidths(int Index, int Value);
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions Value);

    std::string Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const std::string& Value);

    // The current cell; always a cell outside the fixed ones (when the grid
    // has one).
    int Col() const { return FCol; }
    void SetCol(int Value) { MoveCurrent(Value, FRow); }
    int Row() const { return FRow; }
    void SetRow(int Value) { MoveCurrent(FCol, Value); }
    // The first non-fixed row in view.
    int TopRow() const { return FTopRow; }
    void SetTopRow(int Value);
    int VisibleRowCount();

    // Whether the cell editor is open.
    bool EditorMode() const { return FEditorMode; }
    void SetEditorMode(bool Value);
    TInplaceEdit* InplaceEditor() const { return FEditor; }
    // The client rectangle of a cell (empty when it is scrolled away).
    TRect CellRect(int ACol, int ARow);
    // The cell at a client point; false outside every cell.
    bool MouseToCell(int X, int Y, int& ACol, int& ARow);

    TNotifyEvent OnCellChanged;  // the current cell moved

protected:
    friend class TInplaceEdit;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DblClick() override;
    void Paint() override;
    void DefaultHandler(TMessage& Message) override;
    void WndProc(TMessage& Message) override;
    void Resize() override;
    // Removes a row; the rows below move up.
    void DeleteRow(int ARow);
    void MoveCurrent(int ACol, int ARow);
    // The editor's text went into the cell.
    virtual void SetEditText(int ACol, int ARow, const std::string& Value);

private:
    void ShowEditor();
    void HideEditor(bool Restore);
    void UpdateEditor();
    void UpdateScrollBar();
    void ClampCurrent();
    int ColLeft(int ACol);

    int FColCount = 5, FRowCount = 5, FFixedCols = 1, FFixedRows = 1;
    int FDefaultColWidth = 64, FDefaultRowHeight = 24;
    std::vector<int> FColWidths;
    std::vector<std::vector<std::string>> FCells;  // by row, then column
    TGridOptions FOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine};
    int FCol = 1, FRow = 1, FTopRow = 1;
    bool FEditorMode = false;
    std::string FEditOriginal;  // the cell's text when editing began
    TInplaceEdit* FEditor = nullptr;  // owned as a component child
};
