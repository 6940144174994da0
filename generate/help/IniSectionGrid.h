// A two-column string grid that loads and saves one whole INI section:
// row 0 is the header, every row below holds a key and its value. In
// counter mode the keys are numbered (CounterVariable followed by 0, 1, ...)
// and not editable, and the section holds their number under CounterName.
//
// Cursor down on a filled last row adds a row; Delete (Ctrl+Delete while
// a cell is being edited) removes the current row.
#pragma once

#include <string>

#include "vcl/Grids.h"
#include "vcl/IniFiles.h"

class TIniSectionGrid : public TStringGrid {
public:
    explicit TIniSectionGrid(TComponent* AOwner);

    std::string KeyName() const { return Cells(0, 0); }
    void SetKeyName(const std::string& Value) { SetCells(0, 0, Value); }
    std::string ValueName() const { return Cells(1, 0); }
    void SetValueName(const std::string& Value) { SetCells(1, 0, Value); }
    int KeyWidth() const { return ColWidths(0); }
    void SetKeyWidth(int Value) { SetColWidths(0, Value); }
    int ValueWidth() const { return ColWidths(1); }
    void SetValueWidth(int Value) { SetColWidths(1, Value); }
    bool CounterMode() const { return FCounterMode; }
    void SetCounterMode(bool Value);
    const std::string& CounterName() const { return FCounterName; }
    void SetCounterName(const std::string& Value) { FCounterName = Value; }
    const std::string& CounterVariable() const { return FCounterVariable; }
    void SetCounterVariable(const std::string& Value);

    // Clears the grid to the header and one empty row, then fills it from
    // the section when the file has it.
    void LoadSection(TIniFile* IniFile, const std::string& Section);
    // Writes the rows with a key into the section, in row order (with
    // Quote, each value in single quotes and, when not empty, ending in a
    // blank), then in counter mode their number; keys of the section that
    // no row holds any more are removed. Keys that stay keep their lines,
    // so an unchanged grid leaves the file as it was.
    void SaveSection(TIniFile* IniFile, const std::string& Section, bool Quote);

    // The data rows (RowCount less the header).
    int DataRows() const { return RowCount() - 1; }

protected:
    void KeyDown(WORD& Key, TShiftState Shift) override;

private:
    void Renumber();
    void ClearRows();
    bool RowFilled(int ARow) const;

    bool FCounterMode = false;
    std::string FCounterName = "Count";
    std::string FCounterVariable = "Key";
};
