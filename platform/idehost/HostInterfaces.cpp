/*
 * Gives tools an object view of the host. Tool services hand out modules and the main menu,
 * modules hand out editors, and editors hand out readers, writers and views. These objects hold
 * weak references and look their target up again when called, so one that a tool keeps after the
 * file or the host has gone answers null, False, 0 or an empty string. Written text gathers in a
 * HostWriter and reaches the buffer when its last reference goes. Changes to buffers and menus end
 * by telling the host or repainting its main window.
 */
#include "idehost/HostInterfaces.h"

#include <algorithm>

#include "idehost/HostForms.h"
#include "idehost/IdeHost.h"
#include "vcl/SysUtils.h"
#include "win/Kernel.h"

namespace mirvane::idehost {

namespace {

using Link = std::weak_ptr<TIdeHost*>;

// The link points to a shared variable that holds the host's address, not to the host. Null
// therefore comes back both when that variable has gone and when it has been set to null. The lock
// does not keep the host alive, so the result is for use within the current call only.
TIdeHost* HostOf(const Link& L) {
    auto p = L.lock();
    return p ? *p : nullptr;
}

class HostReader : public TIEditReader {
public:
    explicit HostReader(std::weak_ptr<EditBuffer> B) : FBuffer(std::move(B)) {}
    int32_t GetText(int32_t Position, char* Buffer, int32_t Count) override {
        TToolCall call("TIEditReader.GetText");
        auto b = FBuffer.lock();
        if (!b || !Buffer || Count <= 0 || Position < 0) return 0;
        // Position + Count is not formed, so a huge Count cannot overflow. With 100 characters,
        // position 90 and count 50, the result is 10; at or past the end it is 0, which ends a
        // reading loop. No terminating zero is written, so the caller has to go by the returned
        // count. The text is the buffer's current one, without what an open writer has gathered.
        int32_t size = static_cast<int32_t>(b->Text().size());
        if (Position >= size) return 0;
        int32_t n = std::min(Count, size - Position);
        std::copy_n(b->Text().data() + Position, n, Buffer);
        return n;
    }

private:
    std::weak_ptr<EditBuffer> FBuffer;
};

class HostWriter : public TIEditWriter {
public:
    // The writer works on a copy of the text made here. The open mark makes CreateUndoableWriter
    // refuse a second writer until Commit clears it.
    HostWriter(Link L, const std::shared_ptr<EditBuffer>& B) : FLink(std::move(L)), FBuffer(B), FState(B->Text()) {
        B->SetWriterOpen(true);
    }
    // Covers an object destroyed without a commit in Release, such as one whose last release came
    // on another thread. After an earlier commit this does nothing.
    ~HostWriter() override { Commit(); }
    // The text goes into the buffer at the last release, also when a tool
    // call on the stack parks the object: what the writer wrote is there
    // for the next reader and writer of the same call (a dialog's second
    // Apply), and the undo step closes then.
    int32_t Release() override {
        // A count of 1 means this call gives up the last reference. The commit has to come before
        // the base Release, after which the object may be gone.
        if (RefCount() == 1 && mirvane::IsMainThread()) Commit();
        return TIEditWriter::Release();
    }
    void Commit() {
        if (FCommitted) return;
        // Set before the work starts, so a second call from the destructor, or one made while the
        // host handles BuffersChanged, does not apply the text again.
        FCommitted = true;
        TToolCall call("TIEditWriter.Release");
        auto b = FBuffer.lock();
        if (!b) return;
        // Cleared before the return for unchanged text; otherwise a writer that changed nothing
        // would block the buffer for later ones.
        b->SetWriterOpen(false);
        // The cursor keeps its place in the text around it: an edit before
        // it moves it along.
        int32_t cursor = b->CursorOffset();
        // The shift is how much longer the new text is up to the point. After CopyTo(10) and an
        // insert of 5 characters the point is 10, the new position 15 and the shift 5: a cursor at
        // 40 goes to 45, while one at 4 lies before the point and is not moved here. The cursor is
        // read before Change replaces the text it refers to.
        int32_t point = FState.OriginalPoint();
        int32_t shift = FState.Position() - point;
        std::string text = FState.Finish();
        // An unchanged text leaves no undo step and sends no notice to the windows.
        if (text == b->Text()) return;
        b->Change(std::move(text));
        if (cursor >= point) b->SetCursorOffset(cursor + shift);
        if (TIdeHost* h = HostOf(FLink)) h->BuffersChanged();
    }
    bool CopyTo(int32_t Pos) override {
        TToolCall call("TIEditWriter.CopyTo");
        return FBuffer.lock() && FState.CopyTo(Pos);
    }
    bool Insert(const char* Text) override {
        TToolCall call("TIEditWriter.Insert");
        if (!FBuffer.lock() || !Text) return false;
        // Takes the text up to its first zero byte. It goes in at the current point, which is the
        // start of the file if CopyTo has not been called yet; the buffer itself changes only at
        // Commit.
        FState.Insert(Text);
        return true;
    }
    int32_t Position() override {
        TToolCall call("TIEditWriter.Position");
        return FBuffer.lock() ? FState.Position() : 0;
    }

private:
    Link FLink;
    std::weak_ptr<EditBuffer> FBuffer;
    WriterState FState;
    bool FCommitted = false;
};

class HostView : public TIEditView {
public:
    HostView(Link L, std::weak_ptr<EditBuffer> B) : FLink(std::move(L)), FBuffer(std::move(B)) {}
    TEditPos GetPos(int32_t Index) override {
        TToolCall call("TIEditView.GetPos");
        auto b = FBuffer.lock();
        if (!b) return {};
        // Index 0 is the cursor and any other index the top of the view; SetPos divides them the
        // same way.
        return Index == 0 ? b->Cursor() : b->Top();
    }
    void SetPos(int32_t Index, TEditPos Value) override {
        TToolCall call("TIEditView.SetPos");
        auto b = FBuffer.lock();
        if (!b) return;
        if (Index == 0) b->SetCursor(Value);
        else b->SetTop(Value);
        if (TIdeHost* h = HostOf(FLink)) h->BuffersChanged();
    }
    // Only one of the two references is written, chosen by the flag; the other is the input. When
    // the buffer has gone both stay as they were.
    void ConvertPos(bool EdPosToCharPos, TEditPos& EditPos, TCharPos& CharPos) override {
        TToolCall call("TIEditView.ConvertPos");
        auto b = FBuffer.lock();
        if (!b) return;
        if (EdPosToCharPos) CharPos = EditToCharPos(b->Text(), EditPos);
        else EditPos = CharToEditPos(b->Text(), CharPos);
    }
    int32_t CharPosToPos(TCharPos CharPos) override {
        TToolCall call("TIEditView.CharPosToPos");
        auto b = FBuffer.lock();
        return b ? idehost::CharPosToOffset(b->Text(), CharPos) : 0;
    }

private:
    Link FLink;
    std::weak_ptr<EditBuffer> FBuffer;
};

class HostEditor : public TIEditorInterface {
public:
    HostEditor(Link L, std::weak_ptr<EditBuffer> B) : FLink(std::move(L)), FBuffer(std::move(B)) {}
    TIEditReader* CreateReader() override {
        TToolCall call("TIEditorInterface.CreateReader");
        return Open() ? new HostReader(FBuffer) : nullptr;
    }
    TIEditWriter* CreateUndoableWriter() override {
        TToolCall call("TIEditorInterface.CreateUndoableWriter");
        auto b = Open();
        // Null tells the tool that it cannot write now: the file is closed, another writer is
        // still open, or the buffer is read-only. A reader has no such limit.
        return b && !b->WriterOpen() && !b->ReadOnly() ? new HostWriter(FLink, b) : nullptr;
    }
    std::string FileName() override {
        TToolCall call("TIEditorInterface.FileName");
        auto b = Open();
        return b ? b->FileName() : std::string();
    }
    bool GetModified() override {
        TToolCall call("TIEditorInterface.GetModified");
        auto b = Open();
        return b && b->Modified();
    }
    int32_t GetViewCount() override {
        TToolCall call("TIEditorInterface.GetViewCount");
        // One view however many windows show the file, because cursor and top belong to the
        // buffer.
        return Open() ? 1 : 0;
    }
    TIEditView* GetView(int32_t Index) override {
        TToolCall call("TIEditorInterface.GetView");
        return Index == 0 && Open() ? new HostView(FLink, FBuffer) : nullptr;
    }

private:
    // The buffer while its file is open in the host.
    std::shared_ptr<EditBuffer> Open() const {
        // A living buffer is not enough: something else may still hold it after its file was
        // closed. The host must also have this very buffer under its name, so a file closed and
        // opened again leaves old editor objects dead instead of tying them to the new text. The
        // name is read from the buffer, so a rename is followed.
        auto b = FBuffer.lock();
        TIdeHost* h = HostOf(FLink);
        if (!b || !h) return nullptr;
        auto module = h->ModuleOf(b->FileName());
        return module && module->BufferOf(b->FileName()) == b ? b : nullptr;
    }

    Link FLink;
    std::weak_ptr<EditBuffer> FBuffer;
};

class HostModuleIntf : public TIModuleInterface {
public:
    HostModuleIntf(Link L, std::weak_ptr<HostModule> M) : FLink(std::move(L)), FModule(std::move(M)) {}
    TIEditorInterface* GetEditorInterface() override {
        TToolCall call("TIModuleInterface.GetEditorInterface");
        auto m = Live();
        return m && m->Source ? MakeEditorInterface(FLink, m->Source) : nullptr;
    }
    bool ShowSource() override {
        TToolCall call("TIModuleInterface.ShowSource");
        auto m = Live();
        TIdeHost* h = HostOf(FLink);
        // A project module has no source to show in an edit window, so it is refused before the
        // host is asked.
        if (!m || !h || m->Project) return false;
        return h->ShowFile(m->FileName);
    }
    bool ShowForm() override {
        TToolCall call("TIModuleInterface.ShowForm");
        auto m = Live();
        // Forms are not designed here: a unit with a form file answers
        // True, as the designer would come up.
        return m && !m->Project && FileExists(ChangeFileExt(m->FileName, ".dfm"));
    }
    bool AddNotifier(TIModuleNotifier* Notifier) override {
        TToolCall call("TIModuleInterface.AddNotifier");
        auto m = Live();
        if (!m || !Notifier) return false;
        // Adding a notifier twice answers True but stores it once, so a single RemoveNotifier
        // takes it out.
        if (std::find(m->Notifiers.begin(), m->Notifiers.end(), Notifier) == m->Notifiers.end())
            m->Notifiers.push_back(Notifier);
        return true;
    }
    bool RemoveNotifier(TIModuleNotifier* Notifier) override {
        TToolCall call("TIModuleInterface.RemoveNotifier");
        // Uses the plain lock and not Live(), so a tool can still withdraw its notifier from a
        // module the host no longer lists, as long as the module exists.
        auto m = FModule.lock();
        if (!m) return false;
        auto it = std::find(m->Notifiers.begin(), m->Notifiers.end(), Notifier);
        if (it == m->Notifiers.end()) return false;
        m->Notifiers.erase(it);
        return true;
    }
    TIEditorInterface* GetAuxEditorInterface() override {
        TToolCall call("TIModuleInterface.GetAuxEditorInterface");
        auto m = Live();
        return m && m->Header ? MakeEditorInterface(FLink, m->Header) : nullptr;
    }

private:
    // The module while it is open in the host.
    std::shared_ptr<HostModule> Live() const {
        // Compares the objects, not only the names: after a close and reopen the host has another
        // module under the same name, and the old interface stays dead.
        auto m = FModule.lock();
        TIdeHost* h = HostOf(FLink);
        if (!m || !h) return nullptr;
        return h->ModuleOf(m->FileName) == m ? m : nullptr;
    }

    Link FLink;
    std::weak_ptr<HostModule> FModule;
};

// Hears of the menu item's destruction.
class ItemWatch : public TComponent {
public:
    explicit ItemWatch(TMenuItem* Item) : TComponent(nullptr), FItem(Item) {
        // The item will now call Notification when it is destroyed, which turns FItem to null
        // instead of leaving it pointing at freed memory. A null item is allowed and simply stays
        // null.
        if (Item) Item->FreeNotification(this);
    }
    ~ItemWatch() override {
        // Without this the item would later notify a watch that no longer exists.
        if (FItem) FItem->RemoveFreeNotification(this);
    }
    TMenuItem* Item() const { return FItem; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent == FItem) FItem = nullptr;
    }

private:
    TMenuItem* FItem;
};

TIMenuFlags FlagsOf(TMenuItem* Item) {
    TIMenuFlags f = 0;
    if (Item->Enabled()) f |= mfEnabled;
    if (Item->Visible()) f |= mfVisible;
    if (Item->Checked()) f |= mfChecked;
    return f;
}

// Mask picks the properties to touch and Flags gives their values. With Mask mfEnabled | mfChecked
// and Flags mfChecked, the item is disabled and checked, and its visibility stays as it is.
void ApplyFlags(TMenuItem* Item, TIMenuFlags Mask, TIMenuFlags Flags) {
    if (Mask & mfEnabled) Item->SetEnabled((Flags & mfEnabled) != 0);
    if (Mask & mfVisible) Item->SetVisible((Flags & mfVisible) != 0);
    if (Mask & mfChecked) Item->SetChecked((Flags & mfChecked) != 0);
}

class HostMenuItem : public TIMenuItemIntf {
public:
    // Wrappers are made per request, so two of them can stand for the same item; comparing their
    // pointers does not tell whether the items are the same.
    HostMenuItem(Link L, TMenuItem* Item) : FLink(std::move(L)), FWatch(std::make_unique<ItemWatch>(Item)) {}

    bool DestroyMenuItem() override {
        TToolCall call("TIMenuItemIntf.DestroyMenuItem");
        TMenuItem* item = Item();
        // The menu bar itself stays.
        if (!item || !item->Parent()) return false;
        // Taken out of its parent before it is deleted. The delete then sets the watch of this
        // wrapper, and of others on the same item, to null, so later calls on them return their
        // empty answers.
        item->Parent()->Remove(item);
        delete item;
        Repaint();
        return true;
    }
    int32_t GetIndex() override {
        TToolCall call("TIMenuItemIntf.GetIndex");
        TMenuItem* item = Item();
        return item ? item->MenuIndex() : -1;
    }
    int32_t GetItemCount() override {
        TToolCall call("TIMenuItemIntf.GetItemCount");
        TMenuItem* item = Item();
        return item ? item->Count() : 0;
    }
    TIMenuItemIntf* GetItem(int32_t Index) override {
        TToolCall call("TIMenuItemIntf.GetItem");
        TMenuItem* item = Item();
        if (!item || Index < 0 || Index >= item->Count()) return nullptr;
        return new HostMenuItem(FLink, item->Items(Index));
    }
    std::string GetName() override {
        TToolCall call("TIMenuItemIntf.GetName");
        TMenuItem* item = Item();
        return item ? item->Name() : std::string();
    }
    TIMenuItemIntf* GetParent() override {
        TToolCall call("TIMenuItemIntf.GetParent");
        TMenuItem* item = Item();
        return item && item->Parent() ? new HostMenuItem(FLink, item->Parent()) : nullptr;
    }
    TIMenuFlags GetFlags() override {
        TToolCall call("TIMenuItemIntf.GetFlags");
        TMenuItem* item = Item();
        return item ? FlagsOf(item) : 0;
    }
    bool SetFlags(TIMenuFlags Mask, TIMenuFlags Flags) override {
        TToolCall call("TIMenuItemIntf.SetFlags");
        TMenuItem* item = Item();
        if (!item) return false;
        ApplyFlags(item, Mask, Flags);
        Repaint();
        return true;
    }
    std::string GetCaption() override {
        TToolCall call("TIMenuItemIntf.GetCaption");
        TMenuItem* item = Item();
        return item ? item->Caption() : std::string();
    }
    bool SetCaption(const std::string& Caption) override {
        TToolCall call("TIMenuItemIntf.SetCaption");
        TMenuItem* item = Item();
        if (!item) return false;
        item->SetCaption(Caption);
        Repaint();
        return true;
    }
    TShortCut GetShortCut() override {
        TToolCall call("TIMenuItemIntf.GetShortCut");
        TMenuItem* item = Item();
        return item ? item->ShortCut() : 0;
    }
    bool SetShortCut(TShortCut ShortCut) override {
        TToolCall call("TIMenuItemIntf.SetShortCut");
        TMenuItem* item = Item();
        if (!item) return false;
        item->SetShortCut(ShortCut);
        return true;
    }
    TIMenuItemIntf* InsertItem(int32_t Index, const std::string& Caption, const std::string& Name,
                               const std::string& Hint, TShortCut ShortCut, int32_t Context, int32_t GroupIndex,
                               TIMenuFlags Flags, TIMenuClickEvent EventHandler) override {
        TToolCall call("TIMenuItemIntf.InsertItem");
        TMenuItem* parent = Item();
        TIdeHost* host = HostOf(FLink);
        if (!parent || !host || !host->MainForm()) return nullptr;
        // The main window owns the item and frees it if no tool has destroyed it by then.
        // Component names are unique within an owner, which is why SetName can throw; it runs
        // before the item enters the menu, so a refused item only has to be deleted.
        auto* item = new TMenuItem(host->MainForm());
        try {
            item->SetName(Name);
        } catch (Exception&) {
            // A name another item has: the IDE refuses the item.
            delete item;
            return nullptr;
        }
        item->SetCaption(Caption);
        item->SetHint(Hint);
        item->SetShortCut(ShortCut);
        item->SetHelpContext(Context);
        // The group index is a byte: 300 becomes 255 and -1 becomes 0 instead of wrapping round.
        item->SetGroupIndex(static_cast<BYTE>(std::clamp(GroupIndex, 0, 255)));
        // With the full mask a flag left out is switched off, so Flags of 0 inserts an item that
        // is hidden and disabled.
        ApplyFlags(item, mfEnabled | mfVisible | mfChecked, Flags);
        if (EventHandler) {
            // The handler copies the link and not this, because the tool may release this wrapper
            // long before the item is clicked.
            Link link = FLink;
            item->OnClick = [link, EventHandler](TObject* Sender) {
                auto* clicked = dynamic_cast<TMenuItem*>(Sender);
                // A fresh wrapper is made for each click and held until the handler returns; a
                // tool that wants it longer needs its own reference. The handler may destroy the
                // item, as the wrapper's watch then goes null.
                mirvane::InterfacePtr<TIMenuItemIntf> sender(new HostMenuItem(link, clicked));
                TToolCall into("TIMenuItemIntf.OnClick");
                EventHandler(sender.get());
            };
        }
        // An index out of range is moved to the nearest end: in a menu of 3 items, 10 appends and
        // -1 puts the item first.
        parent->Insert(std::clamp(Index, 0, parent->Count()), item);
        Repaint();
        return new HostMenuItem(FLink, item);
    }

private:
    // The item methods get their item here, so they stop working once the host has gone, even if
    // the menu item still exists.
    TMenuItem* Item() const { return HostOf(FLink) ? FWatch->Item() : nullptr; }
    void Repaint() {
        if (TIdeHost* h = HostOf(FLink))
            if (h->MainForm()) h->MainForm()->Invalidate();
    }

    Link FLink;
    std::unique_ptr<ItemWatch> FWatch;
};

class HostMainMenu : public TIMainMenuIntf {
public:
    explicit HostMainMenu(Link L) : FLink(std::move(L)) {}
    TIMenuItemIntf* GetMenuItems() override {
        TToolCall call("TIMainMenuIntf.GetMenuItems");
        TIdeHost* h = HostOf(FLink);
        return h && h->MainMenu() ? new HostMenuItem(FLink, h->MainMenu()->Items()) : nullptr;
    }
    TIMenuItemIntf* FindMenuItem(const std::string& Name) override {
        TToolCall call("TIMainMenuIntf.FindMenuItem");
        TIdeHost* h = HostOf(FLink);
        // An empty name is refused because it would match the first item that has no name.
        if (!h || !h->MainMenu() || Name.empty()) return nullptr;
        // By component name only.
        std::vector<TMenuItem*> stack{h->MainMenu()->Items()};
        while (!stack.empty()) {
            TMenuItem* item = stack.back();
            stack.pop_back();
            if (SameText(item->Name(), Name)) return new HostMenuItem(FLink, item);
            // Children are pushed last to first, so the first one is popped next and the search
            // follows the menu's order from top to bottom. If several names match without regard
            // to case, the first in that order wins.
            for (int i = item->Count() - 1; i >= 0; --i) stack.push_back(item->Items(i));
        }
        return nullptr;
    }

private:
    Link FLink;
};

}  // namespace

// Lies outside the unnamed namespace so that other files can make an editor object. The object
// keeps only a weak reference to the buffer.
TIEditorInterface* MakeEditorInterface(std::weak_ptr<TIdeHost*> L, const std::shared_ptr<EditBuffer>& Buffer) {
    return new HostEditor(std::move(L), Buffer);
}

TIdeHost* HostToolServices::Host() const { return HostOf(FLink); }

std::string HostToolServices::GetProjectName() {
    TToolCall call("TIToolServices.GetProjectName");
    TIdeHost* h = Host();
    return h ? h->ProjectName() : std::string();
}

bool HostToolServices::EnumProjectUnits(TProjectEnumProc EnumProc, void* Param) {
    TToolCall call("TIToolServices.EnumProjectUnits");
    TIdeHost* h = Host();
    // False means there was nothing to walk: no host, no callback or no project. A callback that
    // returns False ends the walk early, and the answer is still True.
    if (!h || !EnumProc || h->ProjectName().empty()) return false;
    for (const std::string& unit : h->ProjectUnits())
        if (!EnumProc(Param, unit)) break;
    return true;
}

TIModuleInterface* HostToolServices::GetModuleInterface(const std::string& FileName) {
    TToolCall call("TIToolServices.GetModuleInterface");
    TIdeHost* h = Host();
    if (!h) return nullptr;
    // Only finds modules the host already has; a name it does not know gives null and opens
    // nothing.
    auto module = h->ModuleOf(FileName);
    return module ? new HostModuleIntf(FLink, module) : nullptr;
}

TIMainMenuIntf* HostToolServices::GetMainMenu() {
    TToolCall call("TIToolServices.GetMainMenu");
    TIdeHost* h = Host();
    return h && h->MainMenu() ? new HostMainMenu(FLink) : nullptr;
}

bool HostToolServices::AddNotifier(TIAddInNotifier* Notifier) {
    TToolCall call("TIToolServices.AddNotifier");
    TIdeHost* h = Host();
    if (!h || !Notifier) return false;
    // A reference to the host's own list, so the change takes effect there. As with modules, a
    // notifier already listed is not added again and the answer is still True.
    auto& list = h->AddInNotifiers();
    if (std::find(list.begin(), list.end(), Notifier) == list.end()) list.push_back(Notifier);
    return true;
}

bool HostToolServices::RemoveNotifier(TIAddInNotifier* Notifier) {
    TToolCall call("TIToolServices.RemoveNotifier");
    TIdeHost* h = Host();
    if (!h) return false;
    auto& list = h->AddInNotifiers();
    auto it = std::find(list.begin(), list.end(), Notifier);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

void HostToolServices::RaiseException(const std::string& Message) {
    TToolCall call("TIToolServices.RaiseException");
    // Nothing is thrown here: the message goes to the host's Report, and without a host it is
    // dropped.
    if (TIdeHost* h = Host()) h->Report(Message);
}

bool HostToolServices::OpenFile(const std::string& FileName) {
    TToolCall call("TIToolServices.OpenFile");
    TIdeHost* h = Host();
    // Here and in the file calls below, False may mean that the host has gone as well as that it
    // declined; the host test comes first so that a null host is not called.
    return h && h->OpenFile(FileName);
}

bool HostToolServices::ReloadFile(const std::string& FileName) {
    TToolCall call("TIToolServices.ReloadFile");
    TIdeHost* h = Host();
    return h && h->ReloadFile(FileName);
}

bool HostToolServices::IsFileOpen(const std::string& FileName) {
    TToolCall call("TIToolServices.IsFileOpen");
    TIdeHost* h = Host();
    return h && h->IsFileOpen(FileName);
}

std::string HostToolServices::GetCurrentFile() {
    TToolCall call("TIToolServices.GetCurrentFile");
    TIdeHost* h = Host();
    return h ? h->CurrentFile() : std::string();
}

bool HostToolServices::CreateModule(const std::string& ModuleName, TStream* Source, TStream*,
                                    TCreateModuleFlags CreateFlags) {
    TToolCall call("TIToolServices.CreateModule");
    TIdeHost* h = Host();
    return h && h->CreateModule(ModuleName, Source, CreateFlags);
}

}  // namespace mirvane::idehost
