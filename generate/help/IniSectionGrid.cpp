#include "generate/help/IniSectionGrid.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "vcl/SysUtils.h"

TIniSectionGrid::TIniSectionGrid(TComponent* AOwner) : TStringGrid(AOwner) {
    SetColCount(2);
    SetRowCount(2);
    SetFixedRows(1);
    SetFixedCols(0);
    SetDefaultRowHeight(17);
    SetColWidths(1, 120);
    SetOptions(Options() + TGridOptions{goEditing, goThumbTracking});
    SetKeyName("Key");
    SetValueName("Value");
}

void TIniSectionGrid::SetCounterMode(bool Value) {
    FCounterMode = Value;
    SetFixedCols(Value ? 1 : 0);
    Renumber();
}

void TIniSectionGrid::SetCounterVariable(const std::string& Value) {
    FCounterVariable = Value;
    Renumber();
}

void TIniSectionGrid::Renumber() {
    if (!FCounterMode) return;
    for (int r = 1; r < RowCount(); ++r) SetCells(0, r, FCounterVariable + IntToStr(r - 1));
}

void TIniSectionGrid::ClearRows() {
    SetEditorMode(false);
    SetRowCount(2);
    SetCells(0, 1, "");
    SetCells(1, 1, "");
    Renumber();
    SetRow(1);
    SetTopRow(1);
}

bool TIniSectionGrid::RowFilled(int ARow) const {
    return !Cells(1, ARow).empty() || (!FCounterMode && !Cells(0, ARow).empty());
}

void TIniSectionGrid::LoadSection(TIniFile* IniFile, const std::string& Section) {
    ClearRows();
    if (!IniFile->SectionExists(Section)) return;
    TStringList keys;
    IniFile->ReadSection(Section, &keys);
    std::vector<std::pair<std::string, std::string>> rows;
    if (FCounterMode) {
        // A damaged count cannot ask for more rows than the section has keys.
        const int n = std::min(IniFile->ReadInteger(Section, FCounterName, 0), keys.Count());
        for (int i = 0; i < n; ++i) {
            const std::string key = FCounterVariable + IntToStr(i);
            rows.emplace_back(key, IniFile->ReadString(Section, key, ""));
        }
    } else {
        for (int i = 0; i < keys.Count(); ++i) rows.emplace_back(keys[i], IniFile->ReadString(Section, keys[i], ""));
    }
    if (rows.empty()) return;
    SetRowCount(static_cast<int>(rows.size()) + 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        SetCells(0, static_cast<int>(i) + 1, rows[i].first);
        SetCells(1, static_cast<int>(i) + 1, rows[i].second);
    }
}

void TIniSectionGrid::SaveSection(TIniFile* IniFile, const std::string& Section, bool Quote) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (int r = 1; r < RowCount(); ++r) {
        const std::string key = Trim(Cells(0, r));
        if (key.empty()) continue;
        std::string value = Cells(1, r);
        if (Quote) {
            if (!value.empty() && value.back() != ' ') value += ' ';
            value = "'" + value + "'";
        }
        rows.emplace_back(Cells(0, r), value);
    }
    std::set<std::string> kept;
    for (const auto& row : rows) kept.insert(UpperCase(Trim(row.first)));
    if (FCounterMode) kept.insert(UpperCase(FCounterName));
    // The section keeps its place and its comments: only keys that went
    // are removed, the others are rewritten in their lines.
    TStringList old;
    IniFile->ReadSection(Section, &old);
    for (int i = 0; i < old.Count(); ++i)
        if (!kept.count(UpperCase(old[i]))) IniFile->DeleteKey(Section, old[i]);
    for (const auto& [key, value] : rows) IniFile->WriteString(Section, Trim(key), value);
    if (FCounterMode) IniFile->WriteInteger(Section, FCounterName, static_cast<int>(rows.size()));
}

void TIniSectionGrid::KeyDown(WORD& Key, TShiftState Shift) {
    if (Key == VK_DOWN && Row() == RowCount() - 1 && RowFilled(Row())) {
        const bool editing = EditorMode();
        SetEditorMode(false);
        SetRowCount(RowCount() + 1);
        Renumber();
        if (editing) SetEditorMode(true);
    } else if (Key == VK_DELETE) {
        if (DataRows() <= 1) {
            ClearRows();
        } else {
            const int row = Row();
            DeleteRow(row);
            Renumber();
            SetRow(std::min(row, RowCount() - 1));
        }
        Invalidate();
        Key = 0;
        return;
    }
    TStringGrid::KeyDown(Key, Shift);
}
