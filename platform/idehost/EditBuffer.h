// The IDE's edit buffers: the text of one open file with its undo stack,
// the cursor and top line of its view, the position arithmetic of the edit
// views, and the state of an undoable writer.
//
// Positions. Offsets are 0-based character offsets into the text. An edit
// position counts columns and lines from 1; a tab moves the column to the
// next multiple of EditTabWidth, plus 1 (a tab at column 1 ends at column
// 9). A character position holds a line and the 0-based index of a
// character in it. A column inside a tab's run maps to the tab; a column
// past the line's end maps to an index past its end by the same distance,
// and such an index maps back to that column. The offset of an index past
// the line's end is the line's end (its break). CR LF, LF and CR each end
// one line.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "toolsapi/ToolsAPI.h"

namespace mirvane::idehost {

// [start, end of content) of every line; a text always has one line more
// than it has breaks.
std::vector<std::pair<int32_t, int32_t>> LinesOf(const std::string& Text);

// The column after one character at column Col.
int NextColumn(int Col, char Ch);

TCharPos EditToCharPos(const std::string& Text, TEditPos Pos);
TEditPos CharToEditPos(const std::string& Text, TCharPos Pos);
// Lines outside the text clamp to its first or last line.
int32_t CharPosToOffset(const std::string& Text, TCharPos Pos);
// The character position of an offset (clamped to the text); an offset
// inside a CR LF pair belongs to the line it ends.
TCharPos OffsetToCharPos(const std::string& Text, int32_t Offset);

// An undoable writer's work on the text as it was when it was made: the
// original is copied up to points in original offsets, new text goes in at
// the point, and Finish gives the new text with the rest of the original.
class WriterState {
public:
    explicit WriterState(std::string Original) : FOriginal(std::move(Original)) {}

    // Copies from the point up to Pos; False, copying nothing, when Pos lies
    // before the point or past the original's end.
    bool CopyTo(int32_t Pos);
    void Insert(const std::string& Text) { FOut += Text; }
    // The point in the new text.
    int32_t Position() const { return static_cast<int32_t>(FOut.size()); }
    // The point in the original text.
    int32_t OriginalPoint() const { return static_cast<int32_t>(FPoint); }
    std::string Finish() const { return FOut + FOriginal.substr(FPoint); }

private:
    std::string FOriginal;
    std::string FOut;
    size_t FPoint = 0;
};

class EditBuffer {
public:
    EditBuffer(std::string FileName, std::string Text) : FFileName(std::move(FileName)), FText(std::move(Text)) {}

    const std::string& FileName() const { return FFileName; }
    void SetFileName(std::string Value) { FFileName = std::move(Value); }
    const std::string& Text() const { return FText; }
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }

    // Replaces the text as one undo step (nothing when it is the same).
    void Change(std::string NewText);
    // Replaces the text and forgets the undo steps (a reload).
    void Reset(std::string NewText);
    bool Undo();
    int UndoCount() const { return static_cast<int>(FUndo.size()); }

    // The view: cursor and top, as edit positions kept inside the text's
    // lines (columns may lie past a line's end).
    TEditPos Cursor() const { return FCursor; }
    TEditPos Top() const { return FTop; }
    void SetCursor(TEditPos Pos);
    void SetTop(TEditPos Pos);
    int32_t LineCount() const { return static_cast<int32_t>(LinesOf(FText).size()); }
    // The cursor's offset (a column past the line's end is the line's end).
    int32_t CursorOffset() const;
    void SetCursorOffset(int32_t Offset);

    // Typing at the cursor, one undo step each.
    void InsertAtCursor(const std::string& Text);
    // Backspace and Delete: the character (a CR LF pair as one) before or
    // after the cursor.
    bool DeleteBeforeCursor();
    bool DeleteAfterCursor();

    // One writer at a time.
    bool WriterOpen() const { return FWriterOpen; }
    void SetWriterOpen(bool Value) { FWriterOpen = Value; }
    // The IDE's read-only mode: no typing, no writer.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }

private:
    struct Step {
        std::string Text;
        TEditPos Cursor;
    };
    void Clamp();

    std::string FFileName;
    std::string FText;
    std::vector<Step> FUndo;
    bool FModified = false;
    bool FWriterOpen = false;
    bool FReadOnly = false;
    TEditPos FCursor{1, 1};
    TEditPos FTop{1, 1};
};

}  // namespace mirvane::idehost
