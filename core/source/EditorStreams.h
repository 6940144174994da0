// Every read of a source file's current text and every change the add-in
// makes to it: the IDE's edit buffer when the file is open there (it may
// hold unsaved edits), else the disk. Also the editor position of the IDE's
// current file, the go-back stack of positions, and files opened in or
// added to the IDE.
//
// All IDE access goes through the global ToolServices; without it, or when
// the IDE gives no module, editor, view, reader or writer, the operations
// give up quietly (False, empty, -1, nothing written). Every interface
// obtained is released on every path. Main thread only.
//
// Offsets are 0-based character offsets into the text; lines count from 1.
// CR LF, LF and CR each end one line, in buffers as on the disk.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolsapi/ToolsAPI.h"
#include "vcl/Classes.h"

class TFilesList;

// ---------------------------------------------------------------------------
// Editor positions

class TEditorFileInfo : public TObject {
public:
    std::string FileName;
    int32_t CursorLine = 0;
    int32_t CursorColumn = 0;
    int32_t TopLine = 0;
    int32_t TopColumn = 0;
    TEditPos EditPos;
    TCharPos CharPos;
    int32_t Offset = 0;

    // From the top view of the IDE's current file; False leaves the record
    // as it was.
    bool Fill();
};

// The go-back stack: at most 100 entries, the newest last.
class TEditorFileInfoList : public TObject {
public:
    static constexpr int MaxEntries = 100;

    TEditorFileInfoList() = default;
    ~TEditorFileInfoList() override;

    int Count() const { return static_cast<int>(FList.size()); }
    // Raises EListError for an index out of range.
    TEditorFileInfo* Items(int Index) const;
    // Takes the entry; past 100 entries the oldest is freed.
    void Add(std::unique_ptr<TEditorFileInfo> Entry);
    void Delete(int Index);
    void Clear();

private:
    std::vector<std::unique_ptr<TEditorFileInfo>> FList;
};

// ---------------------------------------------------------------------------
// Streams on an edit buffer, each for one operation

class TEditorReadStream : public TObject {
public:
    // With OpenFirst the file is opened in the IDE when it is not open.
    TEditorReadStream(const std::string& FileName, bool OpenFirst);
    ~TEditorReadStream() override;

    // Up to Count characters at Position into Text; Position moves past
    // them. Answers their number; 0 at the end or without a reader.
    int32_t Read(std::string& Text, int32_t Count);
    // The same into a buffer of at least Count bytes (no terminator).
    int32_t Read(char* Buffer, int32_t Count);

    int32_t Position = 0;
    mirvane::InterfacePtr<TIModuleInterface> Module;
    mirvane::InterfacePtr<TIEditorInterface> Editor;
    mirvane::InterfacePtr<TIEditReader> Reader;
};

// Everything written between creation and destruction is one undo step.
// Without a writer nothing is written: CopyTo and Insert answer False,
// Position -1.
class TEditorWriteStream : public TObject {
public:
    TEditorWriteStream(const std::string& FileName, bool OpenFirst);
    ~TEditorWriteStream() override;

    // Offset is in the text as it was when the stream was created.
    bool CopyTo(int32_t Offset);
    bool Insert(const char* Text);
    // The writer's point in the new text.
    int32_t Position();

    mirvane::InterfacePtr<TIModuleInterface> Module;
    mirvane::InterfacePtr<TIEditorInterface> Editor;
    mirvane::InterfacePtr<TIEditWriter> Writer;
};

// ---------------------------------------------------------------------------
// IDE access. Interfaces returned carry one count for the caller.

TIModuleInterface* GetModuleOfFile(const std::string& FileName);
// The editor that shows FileName: the header's (auxiliary) editor when
// FileName is not a ".CPP" file and the ".CPP" file of its name exists.
TIEditorInterface* GetEditorOfModule(TIModuleInterface* Module, const std::string& FileName);
void ShowSourceOfModule(TIModuleInterface* Module, const std::string& FileName);
bool OpenFileInIde(const std::string& FileName);
// With Reload, an open buffer without changes takes the disk's text again.
bool EnsureFileOpen(const std::string& FileName, bool Reload);
bool IsBufferModified(const std::string& FileName);
std::string GetCurrentEditorFile();
bool OpenFileAndShowSource(const std::string& FileName);
void ShowCurrentFile();
bool ShowFormOfFile(const std::string& FileName);
// Files (full names) whose file-name part FilesList already holds are
// skipped; answers False when any was.
bool AddFilesToProject(TStrings* Files, TFilesList* FilesList);

// The caption of the first edit window, for GetCurrentEditorFile: set by the
// editor integration, which knows the IDE's edit windows. False when there
// is none. Answers the hook set before.
using EditWindowCaptionHook = std::function<bool(std::string& Caption)>;
EditWindowCaptionHook SetEditWindowCaptionHook(EditWindowCaptionHook Hook);

// ---------------------------------------------------------------------------
// Text access

// The edit buffer's text at the stream's position, the file opened in the
// IDE first; the stream ends up after the text.
void CopyEditorBufferToStream(const std::string& FileName, TStream* Stream);
// The buffer's text when the file is open in the IDE (the stream ends up
// after it), else the file's bytes from the disk (the stream's position is
// set back). Raises EFOpenError when the disk file cannot be read.
void CopyFileTextToStream(const std::string& FileName, TStream* Stream);

// The file's current text, as CopyFileTextToStream finds it. The string's
// own terminator is the NUL that tokenizers, parsers and finders read at
// Text[Text.size()]; an empty file gives an empty text. Raises EFOpenError
// when the file is neither open in the IDE nor readable.
std::string GetFileText(const std::string& FileName);
// The edit buffer's text, as CopyEditorBufferToStream finds it (the file is
// opened in the IDE first); empty when the IDE gives none.
std::string GetEditorBufferText(const std::string& FileName);
// All of a stream's bytes from its start; an empty stream gives "".
std::string StreamText(TStream* Stream);

// Line Line (1-based) of the current file, without its break.
bool GetCursorLine(int32_t Line, std::string& Text);
void GetWordAtCursor(std::string& Word);
// Up to Count characters around Info's offset into Buffer, Back of them
// before it (Back < 0: Count / 2); Count and Back become what was read.
bool ReadTextAround(TEditorFileInfo* Info, char* Buffer, int32_t& Count, int32_t& Back);
// The first character of the line of Offset, when that line starts at most
// 1025 characters back and is not the first line; else -1.
int32_t GetLineStartOffset(const std::string& FileName, int32_t Offset);
// The line of Offset (an offset at a line break gives the next line); -1
// past the end.
int32_t GetLineOfOffset(const std::string& FileName, int32_t Offset);
// The offset where line Line begins; -1 when the text has fewer lines.
int32_t GetOffsetOfLine(const std::string& FileName, int32_t Line);

// ---------------------------------------------------------------------------
// Positions and writing

bool GotoEditorPosition(const std::string& FileName, TEditPos Cursor, TEditPos Top);
// One undo step; nothing is inserted when the text cannot be copied up to
// Offset (it lies past the end). False when nothing was written: no IDE,
// no writer for the file (the IDE refused one) or a stale offset.
bool InsertTextAt(const std::string& FileName, const std::string& Text, int32_t Offset);
bool InsertTextAtInfo(TEditorFileInfo* Info, bool AtLineStart, const std::string& Text);
// At the current file's cursor; a failure shows the add-in's error message
// through the message hook.
void InsertTextAtCursor(const std::string& Text);

// Shows the editor streams' error message: set by the add-in, whose user
// interface shows it (this layer has no dialogs). Without a hook the message
// goes unshown. Answers the hook set before.
using EditorMessageHook = std::function<void(const std::string& Message)>;
EditorMessageHook SetEditorMessageHook(EditorMessageHook Hook);
