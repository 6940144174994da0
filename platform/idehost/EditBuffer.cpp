/*
 * Keeps a text with its cursor, top position and undo steps, and translates between three ways of
 * addressing it: tab-expanded columns, character indexes within a line, and byte offsets into the
 * whole string. Edits turn the cursor into an offset, build a changed copy of the text and hand it
 * to Change, which stores the old state for Undo; the cursor is placed afterwards. Lines are
 * scanned afresh from the text at each conversion, so no line table can go stale. A separate
 * writer copies an original text forward into an output.
 */
#include "idehost/EditBuffer.h"

#include <algorithm>
#include <limits>

namespace mirvane::idehost {

// Each pair is a half-open byte range without its line break; CR, LF and CRLF all end a line.
// "a\r\nb" gives (0,1) and (3,4). Empty text, or text after a final break, still yields an empty
// line, so the result is never empty.
std::vector<std::pair<int32_t, int32_t>> LinesOf(const std::string& Text) {
    std::vector<std::pair<int32_t, int32_t>> lines;
    int32_t start = 0, n = static_cast<int32_t>(Text.size());
    for (int32_t i = 0; i < n; ++i) {
        if (Text[i] == '\r' || Text[i] == '\n') {
            lines.emplace_back(start, i);
            if (Text[i] == '\r' && i + 1 < n && Text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    lines.emplace_back(start, n);
    return lines;
}

// Columns are 1-based, and a tab jumps to the next stop: with a width of 8, columns 1 to 8 all
// lead to 9.
int NextColumn(int Col, char Ch) {
    return Ch == '\t' ? ((Col - 1) / EditTabWidth + 1) * EditTabWidth + 1 : Col + 1;
}

namespace {

int16_t Short(int Value) {
    return static_cast<int16_t>(std::clamp<int>(Value, std::numeric_limits<int16_t>::min(),
                                                std::numeric_limits<int16_t>::max()));
}

std::pair<int32_t, int32_t> LineRange(const std::string& Text, int32_t Line) {
    auto lines = LinesOf(Text);
    if (Line < 1 || Line > static_cast<int32_t>(lines.size())) return {-1, -1};
    return lines[static_cast<size_t>(Line - 1)];
}

}  // namespace

// A column inside a tab's span maps to the tab itself. Past the line's end each extra column
// counts as one character: "ab" with column 5 gives index 4. A line out of range is treated as
// empty and its number is passed through.
TCharPos EditToCharPos(const std::string& Text, TEditPos Pos) {
    auto [start, end] = LineRange(Text, Pos.Line);
    int target = std::max<int>(Pos.Col, 1);
    int col = 1;
    int index = 0;
    int length = start < 0 ? 0 : end - start;
    for (; index < length; ++index) {
        int next = NextColumn(col, Text[static_cast<size_t>(start + index)]);
        if (target < next) break;
        col = next;
    }
    if (index == length) index += target - col;
    return TCharPos{Short(index), Pos.Line};
}

TEditPos CharToEditPos(const std::string& Text, TCharPos Pos) {
    auto [start, end] = LineRange(Text, Pos.Line);
    int length = start < 0 ? 0 : end - start;
    int index = std::max<int>(Pos.CharIndex, 0);
    int col = 1;
    int i = 0;
    for (; i < index && i < length; ++i) col = NextColumn(col, Text[static_cast<size_t>(start + i)]);
    col += index - i;
    return TEditPos{Short(col), Pos.Line};
}

// Unlike the column conversions, this clamps: an index past the line's end lands just before its
// line break.
int32_t CharPosToOffset(const std::string& Text, TCharPos Pos) {
    auto lines = LinesOf(Text);
    int32_t line = std::clamp<int32_t>(Pos.Line, 1, static_cast<int32_t>(lines.size()));
    auto [start, end] = lines[static_cast<size_t>(line - 1)];
    return start + std::clamp<int32_t>(Pos.CharIndex, 0, end - start);
}

TCharPos OffsetToCharPos(const std::string& Text, int32_t Offset) {
    auto lines = LinesOf(Text);
    Offset = std::clamp<int32_t>(Offset, 0, static_cast<int32_t>(Text.size()));
    for (size_t i = 0; i < lines.size(); ++i) {
        // The last line has no upper bound, so an offset at the text's end still finds it.
        int32_t next = i + 1 < lines.size() ? lines[i + 1].first : std::numeric_limits<int32_t>::max();
        if (Offset < next) {
            // An offset between CR and LF is pulled back to the line's end.
            int32_t index = std::min(Offset, lines[i].second) - lines[i].first;
            return TCharPos{Short(index), static_cast<int32_t>(i + 1)};
        }
    }
    return TCharPos{0, static_cast<int32_t>(lines.size())};
}

// Copying only moves forward; a refused position leaves output and read point untouched.
bool WriterState::CopyTo(int32_t Pos) {
    if (Pos < static_cast<int32_t>(FPoint) || Pos > static_cast<int32_t>(FOriginal.size())) return false;
    FOut.append(FOriginal, FPoint, static_cast<size_t>(Pos) - FPoint);
    FPoint = static_cast<size_t>(Pos);
    return true;
}

void EditBuffer::Change(std::string NewText) {
    if (NewText == FText) return;
    // The step records the cursor as it stands, so callers must move it only after this call.
    FUndo.push_back(Step{std::move(FText), FCursor});
    FText = std::move(NewText);
    FModified = true;
    Clamp();
}

void EditBuffer::Reset(std::string NewText) {
    FText = std::move(NewText);
    FUndo.clear();
    FModified = false;
    Clamp();
}

bool EditBuffer::Undo() {
    if (FUndo.empty()) return false;
    FText = std::move(FUndo.back().Text);
    FCursor = FUndo.back().Cursor;
    FUndo.pop_back();
    // Undoing counts as a modification too, even when it restores the first text.
    FModified = true;
    Clamp();
    return true;
}

void EditBuffer::Clamp() {
    int32_t lines = LineCount();
    FCursor.Line = std::clamp<int32_t>(FCursor.Line, 1, lines);
    // Columns have no upper limit here, which lets the cursor rest beyond a line's end.
    FCursor.Col = std::max<int16_t>(FCursor.Col, 1);
    FTop.Line = std::clamp<int32_t>(FTop.Line, 1, lines);
    FTop.Col = std::max<int16_t>(FTop.Col, 1);
}

void EditBuffer::SetCursor(TEditPos Pos) {
    FCursor = Pos;
    Clamp();
}

void EditBuffer::SetTop(TEditPos Pos) {
    FTop = Pos;
    Clamp();
}

int32_t EditBuffer::CursorOffset() const { return CharPosToOffset(FText, EditToCharPos(FText, FCursor)); }

void EditBuffer::SetCursorOffset(int32_t Offset) {
    FCursor = CharToEditPos(FText, OffsetToCharPos(FText, Offset));
    Clamp();
}

void EditBuffer::InsertAtCursor(const std::string& Text) {
    if (Text.empty()) return;
    // Typing past a line's end fills the gap with blanks, as the editor
    // keeps the cursor where the user put it.
    TCharPos cp = EditToCharPos(FText, FCursor);
    // Clamp keeps the cursor's line within the text, so this index is valid.
    auto [start, end] = LinesOf(FText)[static_cast<size_t>(FCursor.Line - 1)];
    std::string insert = Text;
    if (cp.CharIndex > end - start) insert = std::string(static_cast<size_t>(cp.CharIndex - (end - start)), ' ') + insert;
    // The offset is clamped to the line's end, where the blanks begin: "x" typed at column 5 of
    // "ab" gives "ab", two blanks, "x".
    int32_t offset = CharPosToOffset(FText, cp);
    std::string text = FText;
    text.insert(static_cast<size_t>(offset), insert);
    Change(std::move(text));
    SetCursorOffset(offset + static_cast<int32_t>(insert.size()));
}

bool EditBuffer::DeleteBeforeCursor() {
    TCharPos cp = EditToCharPos(FText, FCursor);
    auto [start, end] = LinesOf(FText)[static_cast<size_t>(FCursor.Line - 1)];
    if (cp.CharIndex > end - start) {
        // Past the line's end: the cursor only moves back.
        FCursor = CharToEditPos(FText, TCharPos{static_cast<int16_t>(cp.CharIndex - 1), cp.Line});
        return true;
    }
    int32_t offset = CharPosToOffset(FText, cp);
    if (offset == 0) return false;
    int32_t from = offset - 1;
    // A CRLF pair goes as one, so joining two lines leaves no stray CR.
    if (from > 0 && FText[static_cast<size_t>(from)] == '\n' && FText[static_cast<size_t>(from - 1)] == '\r') --from;
    std::string text = FText;
    text.erase(static_cast<size_t>(from), static_cast<size_t>(offset - from));
    Change(std::move(text));
    SetCursorOffset(from);
    return true;
}

bool EditBuffer::DeleteAfterCursor() {
    int32_t offset = CursorOffset();
    int32_t n = static_cast<int32_t>(FText.size());
    if (offset >= n) return false;
    int32_t count = FText[static_cast<size_t>(offset)] == '\r' && offset + 1 < n &&
                            FText[static_cast<size_t>(offset + 1)] == '\n'
                        ? 2
                        : 1;
    std::string text = FText;
    text.erase(static_cast<size_t>(offset), static_cast<size_t>(count));
    TEditPos keep = FCursor;
    Change(std::move(text));
    FCursor = keep;
    Clamp();
    return true;
}

}  // namespace mirvane::idehost
