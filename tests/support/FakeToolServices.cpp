/*
 * Keeps opened files as shared Module and EditBuffer records in one State and serves the tool
 * services calls from them. OpenFile reads the disk, files the module in State's map under the
 * keys of its source and header, puts a buffer on view and then tells the add-in notifiers;
 * CloseFile notifies first and empties the map afterwards. The map holds the lasting owning
 * references, while readers, writers, views, editors and modules lock a weak pointer on each call
 * and go dead once the record is dropped. Edits from a writer or TypeText meet in
 * EditBuffer::Change, which keeps the undo stack.
 */
#include "support/FakeToolServices.h"

#include <algorithm>
#include <map>

#include "idehost/EditBuffer.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

namespace mirvane::test {

namespace {

std::string KeyOf(const std::string& FileName) {
    std::string key = ExpandFileName(FileName);
    std::replace(key.begin(), key.end(), '\\', '/');
    return UpperCase(key);
}

// Bytes come in unchanged, with no conversion of line ends or encoding, so offsets into the buffer
// are byte offsets into the file.
std::string ReadDisk(const std::string& FileName) {
    TMemoryStream stream;
    stream.LoadFromFile(FileName);
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    // An empty file gives an empty string without a read.
    if (!text.empty()) {
        stream.SetPosition(0);
        stream.ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
    }
    return text;
}

bool IsHeader(const std::string& FileName) {
    std::string ext = UpperCase(ExtractFileExt(FileName));
    return ext == ".H" || ext == ".HPP";
}

}  // namespace

namespace fake {

struct EditBuffer {
    std::string FileName;
    std::string Text;
    // The newest step is at the back. Undo takes it from there, and ReloadFile throws the whole
    // list away.
    std::vector<std::string> UndoSteps;  // texts before each step
    bool Modified = false;
    // Set by FakeWriter's constructor and cleared by its destructor; CreateUndoableWriter checks
    // it to refuse a second writer.
    bool WriterOpen = false;
    TEditPos Cursor{1, 1};
    TEditPos Top{1, 1};

    void Change(std::string NewText) {
        // Equal text adds no undo step and leaves Modified alone, so releasing a writer that
        // inserted nothing, or typing an empty string, leaves no trace.
        if (NewText == Text) return;
        // The old text is moved onto the stack before Text is overwritten; the other way round the
        // step would hold the new text.
        UndoSteps.push_back(std::move(Text));
        Text = std::move(NewText);
        Modified = true;
    }
};

struct Module {
    std::string FileName;  // the unit's source, or the header of a lone header
    // The main buffer. For a header without a matching .cpp this holds the header's own text and
    // Header stays null.
    std::shared_ptr<EditBuffer> Source;
    std::shared_ptr<EditBuffer> Header;
    // Borrowed pointers: dropping the module does not free them, so a notifier has to stay alive
    // until it is removed or the module is gone.
    std::vector<TIModuleNotifier*> Notifiers;
};

// Lines split as the host splits them.
using mirvane::idehost::LinesOf;

}  // namespace fake

using namespace fake;

struct FakeToolServices::State {
    // A unit with a header has two entries that share one Module, so removal has to go by the
    // pointer and not by a single key.
    std::map<std::string, std::shared_ptr<Module>> Modules;  // by key of source and header
    std::vector<TIAddInNotifier*> Notifiers;
    // Weak, so that closing the module is enough to leave nothing on view; no code has to reset
    // it.
    std::weak_ptr<EditBuffer> OnView;
    std::string Project;
    std::vector<std::string> Units;
    std::vector<std::string> Created;
    std::vector<std::string> Raised;
    int ShowSources = 0;
    int ShowForms = 0;
    int Opens = 0;
    int Reloads = 0;

    std::shared_ptr<Module> Find(const std::string& FileName) const {
        auto it = Modules.find(KeyOf(FileName));
        return it == Modules.end() ? nullptr : it->second;
    }

    // Picks the buffer within the module by name. The header must be matched explicitly because
    // both names lead to the same module; whatever does not match it, a lone header included, gets
    // Source.
    std::shared_ptr<EditBuffer> BufferOf(const std::string& FileName) const {
        auto module = Find(FileName);
        if (!module) return nullptr;
        if (module->Header && KeyOf(module->Header->FileName) == KeyOf(FileName)) return module->Header;
        return module->Source;
    }

    void NotifyAddIns(TFileNotification Code, const std::string& FileName) {
        // The loop runs over a copy because a handler may add or remove notifiers, which would
        // invalidate iterators of the real list. One added meanwhile does not hear this
        // notification.
        std::vector<TIAddInNotifier*> notifiers = Notifiers;
        for (TIAddInNotifier* notifier : notifiers) {
            // One removed by an earlier one's handler hears nothing more.
            if (std::find(Notifiers.begin(), Notifiers.end(), notifier) == Notifiers.end()) continue;
            TToolCall call("TIAddInNotifier.FileNotification");
            // Fresh for each notifier and not read afterwards, so what a handler puts here does
            // not stop the file from opening or closing.
            bool cancel = false;
            notifier->FileNotification(Code, FileName, cancel);
        }
    }

    // Works on a copy of the list, as NotifyAddIns does, and looks in the module's current list
    // before each call, so a notifier removed by an earlier handler is skipped. The caller's
    // shared pointer must keep the module alive throughout.
    void NotifyModule(const std::shared_ptr<Module>& module, TNotifyCode Code) {
        std::vector<TIModuleNotifier*> notifiers = module->Notifiers;
        for (TIModuleNotifier* notifier : notifiers) {
            auto& live = module->Notifiers;
            if (std::find(live.begin(), live.end(), notifier) == live.end()) continue;
            TToolCall call("TIModuleNotifier.Notify");
            notifier->Notify(Code);
        }
    }
};

namespace {

using StatePtr = std::weak_ptr<FakeToolServices::State>;

class FakeReader : public TIEditReader {
public:
    explicit FakeReader(std::weak_ptr<EditBuffer> B) : FBuffer(std::move(B)) {}
    // Returns the number of bytes copied, with no terminating zero added; 0 means the end, bad
    // arguments or a closed file. In a text of 10 bytes, Position 8 and Count 5 give min(5, 2) =
    // 2. It reads the buffer's current text, so edits between two calls show up in the second.
    int32_t GetText(int32_t Position, char* Buffer, int32_t Count) override {
        TToolCall call("TIEditReader.GetText");
        auto b = FBuffer.lock();
        if (!b || !Buffer || Count <= 0 || Position < 0) return 0;
        int32_t size = static_cast<int32_t>(b->Text.size());
        if (Position >= size) return 0;
        int32_t n = std::min(Count, size - Position);
        std::copy_n(b->Text.data() + Position, n, Buffer);
        return n;
    }

private:
    std::weak_ptr<EditBuffer> FBuffer;
};

class FakeWriter : public TIEditWriter {
public:
    // Takes its own copy of the text, so positions passed to CopyTo keep their meaning whatever
    // happens to the buffer later.
    explicit FakeWriter(const std::shared_ptr<EditBuffer>& B) : FBuffer(B), FOriginal(B->Text) {
        B->WriterOpen = true;
    }
    // The edit takes effect here and not before, so the caller must release the writer to see its
    // text in the buffer. With original "abcd", CopyTo(2) and Insert("X") leave FOut at "abX";
    // release appends "cd" and stores "abXcd". If the file was closed in the meantime the edit is
    // dropped.
    ~FakeWriter() override {
        TToolCall call("TIEditWriter.Release");
        auto b = FBuffer.lock();
        if (!b) return;
        b->WriterOpen = false;
        b->Change(FOut + FOriginal.substr(FPoint));
    }
    bool CopyTo(int32_t Pos) override {
        TToolCall call("TIEditWriter.CopyTo");
        // A negative Pos fails the first comparison, as the point is never below 0, so the casts
        // to size_t further down see valid values.
        if (!FBuffer.lock() || Pos < static_cast<int32_t>(FPoint) ||
            Pos > static_cast<int32_t>(FOriginal.size()))
            return false;
        // Appends just the stretch between the point and Pos: CopyTo(2) followed by CopyTo(5) adds
        // three bytes the second time. Pos equal to the point adds none and still succeeds.
        FOut.append(FOriginal, FPoint, static_cast<size_t>(Pos) - FPoint);
        FPoint = static_cast<size_t>(Pos);
        return true;
    }
    bool Insert(const char* Text) override {
        TToolCall call("TIEditWriter.Insert");
        if (!FBuffer.lock() || !Text) return false;
        FOut += Text;
        return true;
    }
    // Counts inserted text too, so it runs ahead of the positions CopyTo takes: after CopyTo(2)
    // and Insert("X") it is 3, while the next CopyTo still starts from 2.
    int32_t Position() override {
        TToolCall call("TIEditWriter.Position");
        return static_cast<int32_t>(FOut.size());
    }

private:
    std::weak_ptr<EditBuffer> FBuffer;
    std::string FOriginal;
    std::string FOut;
    // Offset in FOriginal up to which text has been copied; it grows only through CopyTo and stays
    // within the original's length.
    size_t FPoint = 0;
};

class FakeView : public TIEditView {
public:
    explicit FakeView(std::weak_ptr<EditBuffer> B) : FBuffer(std::move(B)) {}
    // Index 0 is the cursor and any other index the top position. Both live in the buffer and not
    // in the view, so each view object for a file reports the same values.
    TEditPos GetPos(int32_t Index) override {
        TToolCall call("TIEditView.GetPos");
        auto b = FBuffer.lock();
        if (!b) return {};
        return Index == 0 ? b->Cursor : b->Top;
    }
    // Stores the value as given, without checking it against the text.
    void SetPos(int32_t Index, TEditPos Value) override {
        TToolCall call("TIEditView.SetPos");
        auto b = FBuffer.lock();
        if (!b) return;
        (Index == 0 ? b->Cursor : b->Top) = Value;
    }
    // Translates between display columns, which count from 1 and widen tabs, and character
    // indexes, which count from 0. The flag selects the direction; the other argument is
    // overwritten, or left untouched when the file is closed.
    void ConvertPos(bool EdPosToCharPos, TEditPos& EditPos, TCharPos& CharPos) override {
        TToolCall call("TIEditView.ConvertPos");
        auto b = FBuffer.lock();
        if (!b) return;
        auto lines = LinesOf(b->Text);
        int32_t lineNo = EdPosToCharPos ? EditPos.Line : CharPos.Line;
        std::string line;
        // A line number outside the text leaves the line empty, so the conversion then treats each
        // column as one character.
        if (lineNo >= 1 && lineNo <= static_cast<int32_t>(lines.size())) {
            auto [start, end] = lines[lineNo - 1];
            line = b->Text.substr(start, end - start);
        }
        // Columns from 1; a tab moves to the column after the next
        // multiple of the tab width.
        auto advance = [](int col, char c) { return c == '\t' ? ((col - 1) / EditTabWidth + 1) * EditTabWidth + 1 : col + 1; };
        int col = 1;
        if (EdPosToCharPos) {
            int target = std::max<int>(EditPos.Col, 1);
            int index = 0;
            // Stops at the character whose cells cover the target column. For a tab followed by
            // "ab" and a tab width of 8, column 5 lies inside the tab and gives index 0, while
            // column 10 gives index 2, the "b".
            for (; index < static_cast<int>(line.size()); ++index) {
                int next = advance(col, line[index]);
                if (target < next) break;
                col = next;
            }
            // Beyond the line's end each column counts as one more index: in "ab", column 6 is
            // reached with col 3 and index 2, giving 2 + 3 = 5.
            if (index == static_cast<int>(line.size())) index += target - col;
            CharPos.CharIndex = static_cast<int16_t>(index);
            CharPos.Line = EditPos.Line;
        } else {
            int index = std::max<int>(CharPos.CharIndex, 0);
            int i = 0;
            // Walks the characters before the index to add up their widths; the next step counts
            // one column for each index past the end. In "ab", index 5 gives 3 + 3 = column 6, the
            // reverse of the case above.
            for (; i < index && i < static_cast<int>(line.size()); ++i) col = advance(col, line[i]);
            col += index - i;
            EditPos.Col = static_cast<int16_t>(col);
            EditPos.Line = CharPos.Line;
        }
    }
    // Turns a line and index into an offset in the text, which is what the reader and writer work
    // with. A line below 1 gives 0 and one past the last gives the text's length.
    int32_t CharPosToPos(TCharPos CharPos) override {
        TToolCall call("TIEditView.CharPosToPos");
        auto b = FBuffer.lock();
        if (!b) return 0;
        auto lines = LinesOf(b->Text);
        if (CharPos.Line < 1) return 0;
        if (CharPos.Line > static_cast<int32_t>(lines.size())) return static_cast<int32_t>(b->Text.size());
        auto [start, end] = lines[CharPos.Line - 1];
        // Unlike ConvertPos, an index past the line's end is pulled back to it: for a line from 10
        // to 14, index 9 gives 14.
        return start + std::clamp<int32_t>(CharPos.CharIndex, 0, end - start);
    }

private:
    std::weak_ptr<EditBuffer> FBuffer;
};

class FakeEditor : public TIEditorInterface {
public:
    explicit FakeEditor(std::weak_ptr<EditBuffer> B) : FBuffer(std::move(B)) {}
    TIEditReader* CreateReader() override {
        TToolCall call("TIEditorInterface.CreateReader");
        return FBuffer.lock() ? new FakeReader(FBuffer) : nullptr;
    }
    TIEditWriter* CreateUndoableWriter() override {
        TToolCall call("TIEditorInterface.CreateUndoableWriter");
        auto b = FBuffer.lock();
        // Nil both for a closed file and while another writer is open, so the caller has to
        // release the first writer before asking again.
        return b && !b->WriterOpen ? new FakeWriter(b) : nullptr;
    }
    std::string FileName() override {
        TToolCall call("TIEditorInterface.FileName");
        auto b = FBuffer.lock();
        return b ? b->FileName : std::string();
    }
    bool GetModified() override {
        TToolCall call("TIEditorInterface.GetModified");
        auto b = FBuffer.lock();
        return b && b->Modified;
    }
    int32_t GetViewCount() override {
        TToolCall call("TIEditorInterface.GetViewCount");
        return FBuffer.lock() ? 1 : 0;
    }
    // Each call makes a new view object that the caller must release; 0 is the only valid index,
    // in line with GetViewCount.
    TIEditView* GetView(int32_t Index) override {
        TToolCall call("TIEditorInterface.GetView");
        return Index == 0 && FBuffer.lock() ? new FakeView(FBuffer) : nullptr;
    }

private:
    std::weak_ptr<EditBuffer> FBuffer;
};

class FakeModule : public TIModuleInterface {
public:
    FakeModule(std::weak_ptr<Module> M, StatePtr S) : FModule(std::move(M)), FState(std::move(S)) {}
    TIEditorInterface* GetEditorInterface() override {
        TToolCall call("TIModuleInterface.GetEditorInterface");
        auto m = FModule.lock();
        return m ? new FakeEditor(m->Source) : nullptr;
    }
    // Puts the main source on view even if the module was asked for by its header's name.
    bool ShowSource() override {
        TToolCall call("TIModuleInterface.ShowSource");
        auto m = FModule.lock();
        auto s = FState.lock();
        if (!m || !s) return false;
        s->OnView = m->Source;
        ++s->ShowSources;
        return true;
    }
    bool ShowForm() override {
        TToolCall call("TIModuleInterface.ShowForm");
        auto m = FModule.lock();
        auto s = FState.lock();
        // A form counts as present when a .dfm with the module's base name exists on disk at the
        // time of the call. Only the counter changes; the buffer on view stays.
        if (!m || !s || !FileExists(ChangeFileExt(m->FileName, ".dfm"))) return false;
        ++s->ShowForms;
        return true;
    }
    // Does not look for duplicates: a notifier added twice is stored twice, and RemoveNotifier
    // takes out one entry per call.
    bool AddNotifier(TIModuleNotifier* Notifier) override {
        TToolCall call("TIModuleInterface.AddNotifier");
        auto m = FModule.lock();
        if (!m || !Notifier) return false;
        m->Notifiers.push_back(Notifier);
        return true;
    }
    bool RemoveNotifier(TIModuleNotifier* Notifier) override {
        TToolCall call("TIModuleInterface.RemoveNotifier");
        auto m = FModule.lock();
        if (!m) return false;
        auto it = std::find(m->Notifiers.begin(), m->Notifiers.end(), Notifier);
        if (it == m->Notifiers.end()) return false;
        m->Notifiers.erase(it);
        return true;
    }
    TIEditorInterface* GetAuxEditorInterface() override {
        TToolCall call("TIModuleInterface.GetAuxEditorInterface");
        auto m = FModule.lock();
        return m && m->Header ? new FakeEditor(m->Header) : nullptr;
    }

private:
    std::weak_ptr<Module> FModule;
    StatePtr FState;
};

}  // namespace

// The fake is State's lasting owner; module interfaces get a weak pointer to it and so do not keep
// it alive.
FakeToolServices::FakeToolServices() : FState(std::make_shared<State>()) {}

FakeToolServices::~FakeToolServices() = default;

std::string FakeToolServices::GetProjectName() {
    TToolCall call("TIToolServices.GetProjectName");
    return FState->Project;
}

bool FakeToolServices::EnumProjectUnits(TProjectEnumProc EnumProc, void* Param) {
    TToolCall call("TIToolServices.EnumProjectUnits");
    if (!EnumProc) return false;
    // Copied so that the callback may change the project's units, through CreateModule for
    // instance, without disturbing the loop.
    std::vector<std::string> units = FState->Units;
    for (const std::string& unit : units)
        if (!EnumProc(Param, unit)) break;
    // True even when the callback ended the enumeration early; only a missing callback gives
    // False.
    return true;
}

// Looks among the open modules and does not open the file. Either name of a unit leads to the same
// module, wrapped in a new object on each call.
TIModuleInterface* FakeToolServices::GetModuleInterface(const std::string& FileName) {
    TToolCall call("TIToolServices.GetModuleInterface");
    auto module = FState->Find(FileName);
    return module ? new FakeModule(module, FState) : nullptr;
}

TIMainMenuIntf* FakeToolServices::GetMainMenu() {
    TToolCall call("TIToolServices.GetMainMenu");
    return nullptr;
}

bool FakeToolServices::AddNotifier(TIAddInNotifier* Notifier) {
    TToolCall call("TIToolServices.AddNotifier");
    if (!Notifier) return false;
    FState->Notifiers.push_back(Notifier);
    return true;
}

bool FakeToolServices::RemoveNotifier(TIAddInNotifier* Notifier) {
    TToolCall call("TIToolServices.RemoveNotifier");
    auto& list = FState->Notifiers;
    auto it = std::find(list.begin(), list.end(), Notifier);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// Records the message and returns normally, so code after the call goes on running.
void FakeToolServices::RaiseException(const std::string& Message) {
    TToolCall call("TIToolServices.RaiseException");
    FState->Raised.push_back(Message);
}

bool FakeToolServices::OpenFile(const std::string& FileName) {
    TToolCall call("TIToolServices.OpenFile");
    // Counted before any check, so calls for open files and for missing ones are included.
    ++FState->Opens;
    if (FState->Find(FileName)) {
        // An open file is only brought on view: its edits are kept, the disk is not read and no
        // notification goes out.
        FState->OnView = FState->BufferOf(FileName);
        return true;
    }
    if (!FileExists(FileName)) return false;
    auto module = std::make_shared<Module>();
    auto load = [](const std::string& name) {
        auto b = std::make_shared<EditBuffer>();
        // The name as the disk spells it, in the folder as given.
        b->FileName = ExtractFilePath(name) + ExtractFileName(mirvane::HostPath(name));
        b->Text = ReadDisk(name);
        return b;
    };
    std::string source = FileName;
    // Opening a header opens its whole unit if a .cpp lies beside it: Unit1.h then loads Unit1.cpp
    // as the source. Without one, the header becomes the source of its own module.
    if (IsHeader(FileName)) {
        std::string cpp = ChangeFileExt(FileName, ".cpp");
        if (FileExists(cpp)) source = cpp;
    }
    module->Source = load(source);
    module->FileName = module->Source->FileName;
    if (!IsHeader(source) && UpperCase(ExtractFileExt(source)) == ".CPP") {
        // The order matters when both exist: .h is taken and the loop ends before .hpp is tried.
        for (const char* ext : {".h", ".hpp"}) {
            std::string header = ChangeFileExt(source, ext);
            if (FileExists(header)) {
                module->Header = load(header);
                break;
            }
        }
    }
    // The module is entered before the notification below, so a handler that asks for it already
    // finds it open.
    FState->Modules[KeyOf(source)] = module;
    if (module->Header) FState->Modules[KeyOf(module->Header->FileName)] = module;
    FState->OnView = FState->BufferOf(FileName);
    FState->NotifyAddIns(fnFileOpened, FileName);
    return true;
}

bool FakeToolServices::ReloadFile(const std::string& FileName) {
    TToolCall call("TIToolServices.ReloadFile");
    auto buffer = FState->BufferOf(FileName);
    if (!buffer || !FileExists(buffer->FileName)) return false;
    ++FState->Reloads;
    // Assigned directly and not through Change, because a reload is no undoable edit: it discards
    // unsaved text, the undo steps and the modified mark together. Cursor and top position are
    // kept.
    buffer->Text = ReadDisk(buffer->FileName);
    buffer->UndoSteps.clear();
    buffer->Modified = false;
    return true;
}

bool FakeToolServices::IsFileOpen(const std::string& FileName) {
    TToolCall call("TIToolServices.IsFileOpen");
    return FState->Find(FileName) != nullptr;
}

std::string FakeToolServices::GetCurrentFile() {
    TToolCall call("TIToolServices.GetCurrentFile");
    auto buffer = FState->OnView.lock();
    if (!buffer) return {};
    // Goes from the buffer to its module, so with a header on view the answer is the unit's source
    // name. With nothing on view it is empty.
    auto module = FState->Find(buffer->FileName);
    return module ? module->FileName : std::string();
}

bool FakeToolServices::CreateModule(const std::string& ModuleName, TStream*, TStream*,
                                    TCreateModuleFlags CreateFlags) {
    TToolCall call("TIToolServices.CreateModule");
    // Recorded before the checks, so a call that ends in False is listed too. The two streams are
    // not used.
    FState->Created.push_back(ModuleName);
    if ((CreateFlags & cmExisting) && !FileExists(ModuleName)) return false;
    if (CreateFlags & cmAddToProject) FState->Units.push_back(ModuleName);
    // Goes through the public OpenFile, so it adds to OpenCount and notifies add-ins as any other
    // opening does. Its result does not affect the answer.
    if (CreateFlags & cmShowSource) OpenFile(ModuleName);
    return true;
}

bool FakeToolServices::CloseFile(const std::string& FileName) {
    TToolCall call("FakeToolServices.CloseFile");
    auto module = FState->Find(FileName);
    if (!module) return false;
    // Both rounds of notification run while the module is still in the map, so handlers can still
    // read its buffers. The local shared pointer keeps it alive until the return, even if a
    // handler closes the file itself.
    FState->NotifyAddIns(fnFileClosing, FileName);
    FState->NotifyModule(module, ncModuleDeleted);
    // Compares pointers to remove both the source's and the header's entry; erase hands back the
    // next iterator, as the erased one is no longer valid.
    for (auto it = FState->Modules.begin(); it != FState->Modules.end();)
        it = it->second == module ? FState->Modules.erase(it) : std::next(it);
    return true;
}

std::string FakeToolServices::BufferText(const std::string& FileName) const {
    auto buffer = FState->BufferOf(FileName);
    return buffer ? buffer->Text : std::string();
}

bool FakeToolServices::TypeText(const std::string& FileName, int32_t Offset, const std::string& Text) {
    auto buffer = FState->BufferOf(FileName);
    if (!buffer) return false;
    std::string text = buffer->Text;
    // The lower bound is applied before the cast: -1 turned into size_t would be huge and end up
    // at the text's end instead of its start.
    text.insert(std::clamp<size_t>(static_cast<size_t>(std::max(Offset, 0)), 0, text.size()), Text);
    buffer->Change(std::move(text));
    return true;
}

bool FakeToolServices::Undo(const std::string& FileName) {
    auto buffer = FState->BufferOf(FileName);
    if (!buffer || buffer->UndoSteps.empty()) return false;
    // The undone text is not kept, so there is no redo.
    buffer->Text = std::move(buffer->UndoSteps.back());
    buffer->UndoSteps.pop_back();
    return true;
}

int FakeToolServices::UndoCount(const std::string& FileName) const {
    auto buffer = FState->BufferOf(FileName);
    return buffer ? static_cast<int>(buffer->UndoSteps.size()) : 0;
}

bool FakeToolServices::IsModified(const std::string& FileName) const {
    auto buffer = FState->BufferOf(FileName);
    return buffer && buffer->Modified;
}

// Acts on the buffer directly and does not count as a ShowSource call.
bool FakeToolServices::ShowFile(const std::string& FileName, TEditPos Cursor, TEditPos Top) {
    auto buffer = FState->BufferOf(FileName);
    if (!buffer) return false;
    FState->OnView = buffer;
    buffer->Cursor = Cursor;
    buffer->Top = Top;
    return true;
}

TEditPos FakeToolServices::CursorOf(const std::string& FileName) const {
    auto buffer = FState->BufferOf(FileName);
    return buffer ? buffer->Cursor : TEditPos{};
}

TEditPos FakeToolServices::TopOf(const std::string& FileName) const {
    auto buffer = FState->BufferOf(FileName);
    return buffer ? buffer->Top : TEditPos{};
}

// Replaces the whole unit list, including units added by CreateModule.
void FakeToolServices::SetProject(const std::string& ProjectName, const std::vector<std::string>& Units) {
    FState->Project = ProjectName;
    FState->Units = Units;
}

std::vector<std::string> FakeToolServices::CreatedModules() const { return FState->Created; }
std::vector<std::string> FakeToolServices::RaisedMessages() const { return FState->Raised; }
int FakeToolServices::ShowSourceCount() const { return FState->ShowSources; }
int FakeToolServices::ShowFormCount() const { return FState->ShowForms; }
int FakeToolServices::OpenCount() const { return FState->Opens; }
int FakeToolServices::ReloadCount() const { return FState->Reloads; }

}  // namespace mirvane::test
