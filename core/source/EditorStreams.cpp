/*
 * Reaches text through a chain: a file name gives a module, the module an editor, and the editor a
 * view, a reader or a writer, each step tried only when the one before succeeded. Cursor
 * operations walk the chain through CurrentFileAccess; the stream classes walk it in their
 * constructors and then hold a running position or an open undo step. Text is read in blocks, and
 * the functions that number lines share TLineBreaks, so a CR LF split between two blocks stays one
 * break. The two hooks are kept between calls and skipped while empty.
 */
#include "core/source/EditorStreams.h"

#include <algorithm>
#include <utility>

#include "core/model/FilesList.h"
#include "core/util/SharedLoadMemoryStream.h"
#include "core/model/SourceUtils.h"
#include "win/Resources.h"

using mirvane::InterfacePtr;

namespace {

constexpr UINT kCouldNotInsert = 65473;

// A function-local static is built on first use, so a hook can be set even while other static
// objects are still being constructed. The reference lets the setter replace the hook in place.
EditWindowCaptionHook& CaptionHook() {
    static EditWindowCaptionHook hook;
    return hook;
}

EditorMessageHook& MessageHook() {
    static EditorMessageHook hook;
    return hook;
}

// The extension is upper-cased before the test, so "unit1.h" and "UNIT1.H" both count. The strings
// compared include the dot.
bool IsHeaderName(const std::string& FileName) {
    std::string ext = UpperCase(ExtractFileExt(FileName));
    return ext == ".H" || ext == ".HPP";
}

// Counts line breaks one character at a time, across reads: CR LF, LF and
// CR each make one break. Answers whether C ends a line.
class TLineBreaks {
public:
    bool Feed(char C) {
        // For CR LF LF this gives true, false, true: the first LF belongs to the CR before it, the
        // second is a break of its own.
        bool brk = C == '\r' || (C == '\n' && FLast != '\r');
        FLast = C;
        return brk;
    }

private:
    // Starts as something other than CR, so an LF at the very start of the text counts as a break.
    char FLast = 0;
};

// The editor, view 0 and a reader of the IDE's current file, as the cursor
// operations need them.
struct CurrentFileAccess {
    std::string FileName;
    // Declared from the outermost interface inwards: members are destroyed in reverse order, so
    // the view goes before its editor and the editor before its module.
    InterfacePtr<TIModuleInterface> Module;
    InterfacePtr<TIEditorInterface> Editor;
    InterfacePtr<TIEditView> View;

    // FileName is filled before the later steps can fail, so the members are for use only after
    // True.
    bool Open() {
        if (!ToolServices) return false;
        FileName = GetCurrentEditorFile();
        if (FileName.empty()) return false;
        Module.reset(GetModuleOfFile(FileName));
        if (!Module) return false;
        Editor.reset(GetEditorOfModule(Module.get(), FileName));
        if (!Editor || Editor->GetViewCount() <= 0) return false;
        View.reset(Editor->GetView(0));
        return static_cast<bool>(View);
    }
};

// The text of line Line (1-based), without its break, read 256 characters
// at a time. True when any read gave characters; a failure gives False.
bool ReadBufferLine(int32_t Line, TIEditReader* Reader, std::string& Text) {
    try {
        constexpr int32_t kBlock = 256;
        char buffer[kBlock];
        TLineBreaks breaks;
        int32_t offset = 0, counter = 1;
        bool any = false;
        for (;;) {
            // The clamp keeps a negative or oversized answer from sending the loop past the buffer
            // or moving offset backwards.
            int32_t n = std::clamp(Reader->GetText(offset, buffer, kBlock), 0, kBlock);
            if (n > 0) any = true;
            for (int32_t i = 0; i < n && counter <= Line; ++i) {
                char c = buffer[i];
                if (breaks.Feed(c)) ++counter;
                else if (counter == Line && c != '\n') Text += c;
            }
            offset += n;
            // A block that comes back short is taken as the end of the buffer.
            if (n < kBlock || counter > Line) return any;
        }
    } catch (...) {
        return false;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Editor positions

bool TEditorFileInfo::Fill() {
    CurrentFileAccess access;
    if (!access.Open()) return false;
    TEditPos cursor = access.View->GetPos(0);
    TEditPos top = access.View->GetPos(1);
    // ConvertPos gets a copy, so the position stored below is the one the view gave.
    TEditPos editPos = cursor;
    TCharPos charPos;
    access.View->ConvertPos(true, editPos, charPos);
    int32_t offset = access.View->CharPosToPos(charPos);
    // The fields are assigned only after the last IDE call, so a failure further up cannot leave a
    // half-updated record.
    FileName = access.FileName;
    CursorLine = cursor.Line;
    CursorColumn = cursor.Col;
    TopLine = top.Line;
    TopColumn = top.Col;
    EditPos = cursor;
    CharPos = charPos;
    Offset = offset;
    return true;
}

TEditorFileInfoList::~TEditorFileInfoList() { Clear(); }

// The list stays the owner. The pointer is dead once its entry goes, through Delete, Clear or an
// Add that pushes out the oldest.
TEditorFileInfo* TEditorFileInfoList::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format(mirvane::msg::SListIndexError, Index));
    return FList[Index].get();
}

void TEditorFileInfoList::Add(std::unique_ptr<TEditorFileInfo> Entry) {
    FList.push_back(std::move(Entry));
    // Adding to a full list makes 101 entries; erasing the front one moves each remaining entry
    // down by one index.
    if (Count() > MaxEntries) FList.erase(FList.begin());
}

void TEditorFileInfoList::Delete(int Index) {
    // Called for its range check alone: erasing at a bad index would be undefined behaviour.
    Items(Index);
    FList.erase(FList.begin() + Index);
}

void TEditorFileInfoList::Clear() { FList.clear(); }

// ---------------------------------------------------------------------------
// Streams

TEditorReadStream::TEditorReadStream(const std::string& FileName, bool OpenFirst) {
    // When any step fails, Reader stays null and Read answers 0, just as at the end of the text. A
    // caller that must tell the two apart tests Reader.
    if (OpenFirst) EnsureFileOpen(FileName, false);
    Module.reset(GetModuleOfFile(FileName));
    if (Module) Editor.reset(GetEditorOfModule(Module.get(), FileName));
    if (Editor) Reader.reset(Editor->CreateReader());
}

TEditorReadStream::~TEditorReadStream() {
    // Released in the reverse of the order in which they were obtained.
    Reader.reset();
    Editor.reset();
    Module.reset();
}

int32_t TEditorReadStream::Read(char* Buffer, int32_t Count) {
    if (!Reader || !Buffer || Count <= 0) return 0;
    // Position advances by what was delivered, not by what was asked for, so repeated calls
    // continue without a gap.
    int32_t n = std::clamp(Reader->GetText(Position, Buffer, Count), 0, Count);
    Position += n;
    return n;
}

int32_t TEditorReadStream::Read(std::string& Text, int32_t Count) {
    Text.clear();
    if (!Reader || Count <= 0) return 0;
    // Sized to Count to give the other overload room to write, then cut to what arrived so that no
    // padding remains.
    Text.resize(static_cast<size_t>(Count));
    int32_t n = Read(Text.data(), Count);
    Text.resize(static_cast<size_t>(n));
    return n;
}

TEditorWriteStream::TEditorWriteStream(const std::string& FileName, bool OpenFirst) {
    if (OpenFirst) EnsureFileOpen(FileName, false);
    Module.reset(GetModuleOfFile(FileName));
    if (Module) Editor.reset(GetEditorOfModule(Module.get(), FileName));
    if (Editor) Writer.reset(Editor->CreateUndoableWriter());
}

TEditorWriteStream::~TEditorWriteStream() {
    // Releasing the writer closes the undo step.
    Writer.reset();
    Editor.reset();
    Module.reset();
}

bool TEditorWriteStream::CopyTo(int32_t Offset) { return Writer && Writer->CopyTo(Offset); }

bool TEditorWriteStream::Insert(const char* Text) { return Writer && Text && Writer->Insert(Text); }

int32_t TEditorWriteStream::Position() { return Writer ? Writer->Position() : -1; }

// ---------------------------------------------------------------------------
// IDE access

TIModuleInterface* GetModuleOfFile(const std::string& FileName) {
    if (!ToolServices) return nullptr;
    return ToolServices->GetModuleInterface(FileName);
}

TIEditorInterface* GetEditorOfModule(TIModuleInterface* Module, const std::string& FileName) {
    if (!Module) return nullptr;
    // For "Unit1.h" with "Unit1.cpp" beside it on the disk, the auxiliary editor is tried first.
    // The main editor serves the other cases, and also a module that has no auxiliary editor.
    if (UpperCase(ExtractFileExt(FileName)) != ".CPP" && FileExists(ChangeFileExt(FileName, ".CPP"))) {
        if (TIEditorInterface* aux = Module->GetAuxEditorInterface()) return aux;
    }
    return Module->GetEditorInterface();
}

void ShowSourceOfModule(TIModuleInterface* Module, const std::string& FileName) {
    if (Module && !IsHeaderName(FileName)) Module->ShowSource();
}

bool OpenFileInIde(const std::string& FileName) {
    if (!ToolServices) return false;
    // A header goes to OpenFile even when it is already open, because ShowSourceOfModule does
    // nothing for headers and so would not bring it up afterwards.
    if (IsHeaderName(FileName)) return ToolServices->OpenFile(FileName);
    return ToolServices->IsFileOpen(FileName) || ToolServices->OpenFile(FileName);
}

bool EnsureFileOpen(const std::string& FileName, bool Reload) {
    if (!ToolServices) return false;
    if (!ToolServices->IsFileOpen(FileName)) return ToolServices->OpenFile(FileName);
    // Reloading would discard unsaved edits, hence the test. IsBufferModified calls back into this
    // function, but with Reload false, so the recursion stops there.
    if (Reload && !IsBufferModified(FileName)) ToolServices->ReloadFile(FileName);
    return true;
}

bool IsBufferModified(const std::string& FileName) {
    // When the state cannot be found out the answer is true, which keeps EnsureFileOpen from
    // reloading over possible edits.
    if (!ToolServices || !EnsureFileOpen(FileName, false)) return true;
    InterfacePtr<TIModuleInterface> module(GetModuleOfFile(FileName));
    InterfacePtr<TIEditorInterface> editor(GetEditorOfModule(module.get(), FileName));
    if (!editor) return true;
    return editor->GetModified();
}

EditWindowCaptionHook SetEditWindowCaptionHook(EditWindowCaptionHook Hook) {
    // The caller can keep the returned hook and put it back later. Passing an empty hook switches
    // the caption lookup off.
    return std::exchange(CaptionHook(), std::move(Hook));
}

EditorMessageHook SetEditorMessageHook(EditorMessageHook Hook) {
    return std::exchange(MessageHook(), std::move(Hook));
}

std::string GetCurrentEditorFile() {
    std::string name = ToolServices ? ToolServices->GetCurrentFile() : std::string();
    std::string caption;
    // The IDE names a unit's source file while its header may be on view;
    // the edit window's caption tells which one.
    if (!name.empty() && CaptionHook() && CaptionHook()(caption)) {
        std::string shown = Trim(ExtractFileName(caption));
        // Only the extension comes from the caption: with "C:\P\Unit1.cpp" from the IDE and
        // "Unit1.h" in the caption, the result is "C:\P\Unit1.h".
        if (!shown.empty() && !SameText(shown, ExtractFileName(name)))
            name = ChangeFileExt(name, ExtractFileExt(shown));
    }
    return name;
}

bool OpenFileAndShowSource(const std::string& FileName) {
    if (!ToolServices || FileName.empty()) return false;
    // The answer is not tested; whether a module can be had for the file decides the result.
    OpenFileInIde(FileName);
    InterfacePtr<TIModuleInterface> module(GetModuleOfFile(FileName));
    if (!module) return false;
    ShowSourceOfModule(module.get(), FileName);
    return true;
}

void ShowCurrentFile() {
    std::string name = GetCurrentEditorFile();
    if (!name.empty()) OpenFileAndShowSource(name);
}

bool ShowFormOfFile(const std::string& FileName) {
    if (!ToolServices || !EnsureFileOpen(FileName, false)) return false;
    InterfacePtr<TIModuleInterface> module(GetModuleOfFile(FileName));
    return module && module->ShowForm();
}

bool AddFilesToProject(TStrings* Files, TFilesList* FilesList) {
    // The result reports skipped names and nothing else: it stays true without an IDE, and what
    // CreateModule answers does not change it.
    bool result = true;
    if (!ToolServices || !Files) return result;
    for (int i = 0; i < Files->Count(); ++i) {
        std::string name = Files->Get(i);
        int index = 0;
        if (FilesList && FilesList->Find(ExtractFileName(name), index)) {
            result = false;
            continue;
        }
        ToolServices->CreateModule(name, nullptr, nullptr, cmAddToProject | cmShowSource | cmExisting);
    }
    return result;
}

// ---------------------------------------------------------------------------
// Text access

void CopyEditorBufferToStream(const std::string& FileName, TStream* Stream) {
    if (!Stream || !ToolServices || !EnsureFileOpen(FileName, false)) return;
    TEditorReadStream reader(FileName, false);
    if (!reader.Reader) return;
    try {
        constexpr int32_t kBlock = 4096;
        char buffer[kBlock];
        for (;;) {
            int32_t n = reader.Read(buffer, kBlock);
            if (n > 0) Stream->WriteBuffer(buffer, n);
            // A short block ends the copy. A text of exactly 4096 characters takes a second read,
            // which gives 0.
            if (n < kBlock) break;
        }
    } catch (...) {
        // What was written stays.
    }
}

void CopyFileTextToStream(const std::string& FileName, TStream* Stream) {
    if (!Stream) return;
    if (ToolServices && ToolServices->IsFileOpen(FileName)) {
        CopyEditorBufferToStream(FileName, Stream);
        return;
    }
    TSharedLoadMemoryStream file;
    file.LoadFromFile(FileName);
    // Saved because the copy moves the stream. CopyFrom with a count of 0 takes the whole source
    // from its beginning.
    int64_t position = Stream->Position();
    if (file.Size() > 0) Stream->CopyFrom(&file, 0);
    Stream->SetPosition(position);
}

std::string StreamText(TStream* Stream) {
    std::string text;
    if (!Stream) return text;
    int64_t size = Stream->Size();
    // Rewinding here means callers need not care where a copy left the stream.
    if (size <= 0 || Stream->Seek(0, soFromBeginning) != 0) return text;
    text.resize(static_cast<size_t>(size));
    int32_t n = Stream->Read(text.data(), static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX)));
    text.resize(static_cast<size_t>(std::max(n, 0)));
    return text;
}

std::string GetFileText(const std::string& FileName) {
    TMemoryStream stream;
    CopyFileTextToStream(FileName, &stream);
    return StreamText(&stream);
}

std::string GetEditorBufferText(const std::string& FileName) {
    TMemoryStream stream;
    CopyEditorBufferToStream(FileName, &stream);
    return StreamText(&stream);
}

bool GetCursorLine(int32_t Line, std::string& Text) {
    Text.clear();
    CurrentFileAccess access;
    if (!access.Open()) return false;
    InterfacePtr<TIEditReader> reader(access.Editor->CreateReader());
    if (!reader) return false;
    // The answer is dropped: a line beyond the end of the text gives True with an empty Text.
    ReadBufferLine(Line, reader.get(), Text);
    return true;
}

void GetWordAtCursor(std::string& Word) {
    Word.clear();
    TEditorFileInfo info;
    std::string line;
    // Uses the character index, not CursorColumn, since tabs can make the screen column differ
    // from the place in the string.
    if (info.Fill() && GetCursorLine(info.CursorLine, line))
        Word = GetIdentifierAtColumn(line, info.CharPos.CharIndex + 1, -1);
}

bool ReadTextAround(TEditorFileInfo* Info, char* Buffer, int32_t& Count, int32_t& Back) {
    if (!Info) return false;
    if (Back < 0) Back = Count / 2;
    int32_t start = Info->Offset - Back;
    // Near the start of the text there is less to take before the offset: with Offset 10 and Count
    // 100, Back is 50 and start -40, so Back becomes 10 and start 0.
    if (start < 0) {
        Back += start;
        start = 0;
    }
    TEditorReadStream stream(Info->FileName, false);
    if (!stream.Reader) return false;
    stream.Position = start;
    Count = stream.Read(Buffer, Count);
    return true;
}

int32_t GetLineStartOffset(const std::string& FileName, int32_t Offset) {
    TEditorReadStream stream(FileName, true);
    if (Offset < 0) return -1;
    int32_t start = std::max(0, Offset - 1025);
    stream.Position = start;
    std::string text;
    stream.Read(text, Offset - start + 1);
    int32_t result = -1;
    bool inBreak = false;
    // Keeps the last place where an ordinary character follows a break. For "ab", CR, LF, "cd" and
    // Offset 5, six characters are read and the result is 4. If no break comes before the text
    // that was read, the result stays -1.
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            inBreak = true;
        } else if (inBreak) {
            result = start + static_cast<int32_t>(i);
            inBreak = false;
        }
    }
    return result;
}

int32_t GetLineOfOffset(const std::string& FileName, int32_t Offset) {
    TEditorReadStream stream(FileName, true);
    constexpr int32_t kBlock = 16384;
    std::string block;
    TLineBreaks breaks;
    int32_t line = 1, length = 0;
    for (;;) {
        int32_t n = stream.Read(block, kBlock);
        if (n == 0) break;
        // The character at Offset is fed too, which is why an offset on a break already gives the
        // next line. In "ab", LF, "cd", offset 1 gives 1 and offset 2 gives 2.
        for (int32_t i = 0; i < n && length + i <= Offset; ++i)
            if (breaks.Feed(block[i])) ++line;
        length += n;
        if (length > Offset) break;
    }
    // An offset equal to the length, just behind the last character, is still valid.
    return Offset <= length ? line : -1;
}

int32_t GetOffsetOfLine(const std::string& FileName, int32_t Line) {
    TEditorReadStream stream(FileName, true);
    if (Line <= 1) return 0;
    constexpr int32_t kBlock = 16384;
    std::string block;
    TLineBreaks breaks;
    int32_t breakCount = 0, offset = 0;
    int32_t found = -1;       // just after the break that ends line Line - 1
    bool afterCR = false;     // that break was a CR: an LF after it belongs to it
    for (;;) {
        int32_t n = stream.Read(block, kBlock);
        if (n == 0) break;
        for (int32_t i = 0; i < n; ++i, ++offset) {
            char c = block[i];
            if (found >= 0) return afterCR && c == '\n' ? found + 1 : found;
            if (breaks.Feed(c) && ++breakCount == Line - 1) {
                found = offset + 1;
                afterCR = c == '\r';
            }
        }
    }
    // Reached with found set when the text ends right after the break; the new, empty line then
    // begins at the end of the text.
    return found;
}

// ---------------------------------------------------------------------------
// Positions and writing

bool GotoEditorPosition(const std::string& FileName, TEditPos Cursor, TEditPos Top) {
    if (!ToolServices || FileName.empty() || !OpenFileInIde(FileName)) return false;
    InterfacePtr<TIModuleInterface> module(GetModuleOfFile(FileName));
    if (!module) return false;
    ShowSourceOfModule(module.get(), FileName);
    InterfacePtr<TIEditorInterface> editor(GetEditorOfModule(module.get(), FileName));
    if (!editor || editor->GetViewCount() <= 0) return false;
    InterfacePtr<TIEditView> view(editor->GetView(0));
    if (!view) return false;
    if (Cursor.Col < 1) Cursor.Col = 1;
    // A line of -1 means the file is only shown and its cursor left alone. Without a complete Top,
    // the view is scrolled to start at the cursor.
    if (Cursor.Line != -1) {
        view->SetPos(0, Cursor);
        view->SetPos(1, Top.Col != -1 && Top.Line != -1 ? Top : Cursor);
    }
    return true;
}

bool InsertTextAt(const std::string& FileName, const std::string& Text, int32_t Offset) {
    if (!ToolServices || !EnsureFileOpen(FileName, false)) return false;
    TEditorWriteStream stream(FileName, false);
    // A stale offset (past the end) must not put the text wherever the copy
    // stopped.
    return stream.CopyTo(Offset) && stream.Insert(Text.c_str());
}

bool InsertTextAtInfo(TEditorFileInfo* Info, bool AtLineStart, const std::string& Text) {
    if (!Info) return false;
    int32_t offset = Info->Offset;
    // For example, with a three-character line at offset 10 and the cursor at index 7, Offset is
    // 13, and 13 - 7 would give 6.
    if (AtLineStart) {
        // Not the offset less the index: past the line's end the offset
        // stops at the end while the index goes on, which would land in
        // the line before.
        offset = GetOffsetOfLine(Info->FileName, Info->CharPos.Line);
        if (offset < 0) return false;
    }
    return InsertTextAt(Info->FileName, Text, offset);
}

void InsertTextAtCursor(const std::string& Text) {
    try {
        TEditorFileInfo info;
        // No message appears when there is no current position to insert at; a refused insertion
        // and an exception both show it.
        if (info.Fill() && !InsertTextAt(info.FileName, Text, info.Offset) && MessageHook())
            MessageHook()(mirvane::LoadStr(kCouldNotInsert));
    } catch (...) {
        if (MessageHook()) MessageHook()(mirvane::LoadStr(kCouldNotInsert));
    }
}
