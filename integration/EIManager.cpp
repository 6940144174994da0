/*
 * Gives the IDE's edit windows a manager and passes their editor messages, form activations and
 * application activations on to registered notifiers. TIDEManager takes over the Screen and
 * Application events, checks the forms already open and later the form that becomes active, and
 * attaches a TEIManager to a form whose class is TEditWindow. An editor message runs from
 * TEIEditWrapper through the TEIManager's events into TIDEManager's notifier list, and from there
 * to the notifiers. The two manager classes point at each other, so each has to drop its pointers
 * and events when the other goes: OnDestroy tells the IDE manager, Notification tells the window's
 * manager. Clients start with GetIDEManager, which makes the shared object on first use.
 */
#include "integration/EIManager.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "vcl/Controls.h"

// The shared layouts: every copy of this code must find the fields where
// the others put them. Only pointers and platform events, so the offsets
// are the same in every build mode.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
namespace {
constexpr size_t kPtr = sizeof(void*);
constexpr size_t kEvent = sizeof(TNotifyEvent);
// Both kinds of event must have one size, because the offsets below count them in the same unit.
static_assert(sizeof(TEIMessageEvent) == kEvent);

constexpr size_t kManagerBase = sizeof(TComponent);
static_assert(offsetof(TIDEManager, EIManagers) == kManagerBase);
static_assert(offsetof(TIDEManager, Notifiers) == kManagerBase + 1 * kPtr);
static_assert(offsetof(TIDEManager, Clients) == kManagerBase + 2 * kPtr);
static_assert(offsetof(TIDEManager, ExtensionClasses) == kManagerBase + 3 * kPtr);
static_assert(offsetof(TIDEManager, Reserved) == kManagerBase + 4 * kPtr);
static_assert(offsetof(TIDEManager, SavedActiveFormChange) == kManagerBase + 5 * kPtr);
// With 8-byte pointers and 32-byte events, for example, this field starts 5 * 8 + 32 = 72 bytes
// after the base. Moving or inserting a field shifts the ones behind it and stops the build here.
static_assert(offsetof(TIDEManager, SavedActivate) == kManagerBase + 5 * kPtr + kEvent);
static_assert(offsetof(TIDEManager, SavedDeactivate) == kManagerBase + 5 * kPtr + 2 * kEvent);
static_assert(sizeof(TIDEManager) == kManagerBase + 5 * kPtr + 3 * kEvent);

static_assert(offsetof(TEIManager, IDEManager) == kManagerBase);
static_assert(offsetof(TEIManager, EditWindow) == kManagerBase + 1 * kPtr);
static_assert(offsetof(TEIManager, EditControl) == kManagerBase + 2 * kPtr);
static_assert(offsetof(TEIManager, TabControl) == kManagerBase + 3 * kPtr);
static_assert(offsetof(TEIManager, MessageView) == kManagerBase + 4 * kPtr);
static_assert(offsetof(TEIManager, EditorLocalMenu) == kManagerBase + 5 * kPtr);
static_assert(offsetof(TEIManager, MsgViewPopupMenu) == kManagerBase + 6 * kPtr);
static_assert(offsetof(TEIManager, Statusbar) == kManagerBase + 7 * kPtr);
static_assert(offsetof(TEIManager, EditWrapper) == kManagerBase + 8 * kPtr);
static_assert(offsetof(TEIManager, Components) == kManagerBase + 9 * kPtr);
static_assert(offsetof(TEIManager, Extensions) == kManagerBase + 10 * kPtr);
static_assert(offsetof(TEIManager, OnDestroy) == kManagerBase + 11 * kPtr);
static_assert(offsetof(TEIManager, OnBeforeMessage) == kManagerBase + 11 * kPtr + kEvent);
static_assert(offsetof(TEIManager, OnAfterMessage) == kManagerBase + 11 * kPtr + 2 * kEvent);
// The total size catches a field appended at the end, which the offset checks above would let
// through.
static_assert(sizeof(TEIManager) == kManagerBase + 11 * kPtr + 3 * kEvent);

// The root object's vtable pointer, then the list.
static_assert(sizeof(TEIMessageNotifierList) == sizeof(TObject) + kPtr);
// A notifier carries no data of its own; a field added to the base class would move the fields of
// classes derived from it.
static_assert(sizeof(TEIMessageNotifier) == sizeof(TObject));
}  // namespace
#pragma GCC diagnostic pop

namespace {

constexpr const char* kSetupFailed = "Could not set up editor for integration!";
constexpr const char* kInvalidRequest = "Invalid integration request!";
constexpr const char* kDuplicateRequest = "Duplicate integration request!";
constexpr const char* kAttachedElsewhere = "Component already attached to another editor";

// Compares the class name without regard to case, and null gives false. A match proves the name
// and not the C++ type, so FindParts still uses dynamic_cast before it stores a control.
bool IsClass(const TObject* Object, const char* Name) {
    return Object != nullptr && SameText(Object->ClassName(), Name);
}

// A handler called through a copy: it may replace or clear its own event.
template <typename Event, typename... Args>
void CallEvent(const Event& E, Args&&... A) {
    // An empty event is skipped, since calling an empty std::function throws.
    if (!E) return;
    Event handler = E;
    handler(std::forward<Args>(A)...);
}

}  // namespace

// ---------------------------------------------------------------------------
// TEIMessageNotifier: every operation empty

void TEIMessageNotifier::BeforeEditorMessage(TObject*, const TMessage&, TMessage&) {}
void TEIMessageNotifier::AfterEditorMessage(TObject*, const TMessage&, TMessage&) {}
void TEIMessageNotifier::IDEManagerDestroying(TIDEManager*) {}
void TEIMessageNotifier::NotifyReserved() {}
void TEIMessageNotifier::EditWindowAttached(TEIManager*) {}
void TEIMessageNotifier::EditWindowDetached(TEIManager*) {}
void TEIMessageNotifier::ActiveFormChanged(TCustomForm*) {}
void TEIMessageNotifier::ApplicationActivated(bool) {}

// ---------------------------------------------------------------------------
// TEIMessageNotifierList

namespace {
// Each notifier listed when the broadcast starts and still listed when its
// turn comes, in list order: a handler may remove (and free) others.
template <typename Call>
void EachNotifier(const TEIMessageNotifierList& List, Call&& C) {
    // The copy keeps the walk steady while handlers change the list. With A, B and C listed, if A
    // removes B, B fails the second check and C is still called. A notifier added during the
    // broadcast has to wait for the next one.
    std::vector<TEIMessageNotifier*> snapshot;
    snapshot.reserve(static_cast<size_t>(List.Count()));
    for (int i = 0; i < List.Count(); ++i) snapshot.push_back(List.Items(i));
    for (TEIMessageNotifier* n : snapshot) {
        bool listed = false;
        for (int i = 0; i < List.Count() && !listed; ++i) listed = List.Items(i) == n;
        if (listed) C(n);
    }
}
}  // namespace

TEIMessageNotifierList::TEIMessageNotifierList() : FItems(new TList) {}

// Frees the list alone; the notifiers in it belong to whoever added them.
TEIMessageNotifierList::~TEIMessageNotifierList() { delete FItems; }

void TEIMessageNotifierList::BroadcastBeforeMessage(TObject* Sender, const TMessage& MsgCopy, TMessage& Message) {
    // The notifiers share one Message, so a later one sees what an earlier one changed, while
    // MsgCopy stays as it arrived. A result of 1 does not end this loop; the wrapper looks at it
    // after the whole broadcast.
    EachNotifier(*this, [&](TEIMessageNotifier* n) { n->BeforeEditorMessage(Sender, MsgCopy, Message); });
}

void TEIMessageNotifierList::BroadcastAfterMessage(TObject* Sender, const TMessage& MsgCopy, TMessage& Message) {
    EachNotifier(*this, [&](TEIMessageNotifier* n) { n->AfterEditorMessage(Sender, MsgCopy, Message); });
}

int TEIMessageNotifierList::Count() const { return FItems->Count(); }

TEIMessageNotifier* TEIMessageNotifierList::Items(int Index) const {
    // The list stores untyped pointers. The cast holds because Add, the one way in, takes a
    // TEIMessageNotifier.
    return static_cast<TEIMessageNotifier*>(FItems->Items(Index));
}

void TEIMessageNotifierList::Add(TEIMessageNotifier* Notifier) {
    // Null and repeats are ignored, so a notifier added twice hears a message once and a single
    // Remove takes it out.
    if (Notifier != nullptr && FItems->IndexOf(Notifier) < 0) FItems->Add(Notifier);
}

void TEIMessageNotifierList::Remove(TEIMessageNotifier* Notifier) { FItems->Remove(Notifier); }

void TEIMessageNotifierList::BroadcastIDEManagerDestroying(TIDEManager* Manager) {
    EachNotifier(*this, [&](TEIMessageNotifier* n) { n->IDEManagerDestroying(Manager); });
}

void TEIMessageNotifierList::BroadcastEditWindowAttached(TEIManager* Manager) {
    EachNotifier(*this, [&](TEIMessageNotifier* n) { n->EditWindowAttached(Manager); });
}

void TEIMessageNotifierList::BroadcastEditWindowDetached(TEIManager* Manager) {
    EachNotifier(*this, [&](TEIMessageNotifier* n) { n->EditWindowDetached(Manager); });
}

void TEIMessageNotifierList::BroadcastActiveFormChanged(TCustomForm* Form) {
    EachNotifier(*this, [&](TEIMessageNotifier* n) { n->ActiveFormChanged(Form); });
}

void TEIMessageNotifierList::BroadcastApplicationActivated(bool Active) {
    EachNotifier(*this, [&](TEIMessageNotifier* n) { n->ApplicationActivated(Active); });
}

// ---------------------------------------------------------------------------
// TIDEManager

TIDEManager::TIDEManager(TComponent* AOwner)
    : TComponent(AOwner),
      EIManagers(new TList),
      Notifiers(new TEIMessageNotifierList),
      Clients(new TStringList),
      ExtensionClasses(new TList),
      Reserved(new TList) {
    // The list must be sorted for dupIgnore to work; together they keep one entry for a client
    // name that is added again.
    Clients->SetSorted(true);
    Clients->SetDuplicates(dupIgnore);
    // The handlers found here are kept and called first by the new ones, so whoever set them still
    // hears the events. The new handlers are bound to this object, which is why Release must put
    // the old ones back.
    SavedActiveFormChange = Screen->OnActiveFormChange;
    Screen->OnActiveFormChange = [this](TObject* Sender) { ActiveFormChange(Sender); };
    SavedActivate = Application->OnActivate;
    Application->OnActivate = [this](TObject* Sender) { ApplicationActivate(Sender); };
    SavedDeactivate = Application->OnDeactivate;
    Application->OnDeactivate = [this](TObject* Sender) { ApplicationDeactivate(Sender); };
    try {
        std::vector<TCustomForm*> forms;
        // The forms are copied out first, so the walk does not depend on Screen's list staying the
        // same while CheckForm runs.
        for (int i = 0; i < Screen->CustomFormCount(); ++i) forms.push_back(Screen->CustomForms(i));
        for (TCustomForm* f : forms) CheckForm(f);
    } catch (...) {
        // Nothing may stay bound to an object that never was: the windows
        // attached so far lose their managers, the handlers go back.
        while (EIManagers->Count() > 0) {
            // The manager leaves the list by hand because its OnDestroy is cleared before the
            // delete; otherwise its destructor would call back into EIManagerDestroy.
            auto* m = static_cast<TEIManager*>(EIManagers->Last());
            EIManagers->Remove(m);
            m->OnDestroy = nullptr;
            delete m;
        }
        // A constructor that throws does not get its destructor run, so the handlers and lists are
        // given back here.
        Release();
        throw;
    }
}

TIDEManager::~TIDEManager() {
    // Has to come before Release, which deletes the notifier list. Notifiers can still use this
    // object's lists during the call.
    Notifiers->BroadcastIDEManagerDestroying(this);
    Release();
    // The edit-window managers forget this object (and their events bound
    // to it) in their removal notification, which follows.
}

// Shared by the destructor and the failed constructor. The pointers are set to null after the
// deletes because EIManagerCount and EIManagerDestroy test EIManagers for null.
void TIDEManager::Release() {
    Screen->OnActiveFormChange = SavedActiveFormChange;
    Application->OnActivate = SavedActivate;
    Application->OnDeactivate = SavedDeactivate;
    delete Clients;
    Clients = nullptr;
    delete Notifiers;
    Notifiers = nullptr;
    delete EIManagers;
    EIManagers = nullptr;
    delete ExtensionClasses;
    ExtensionClasses = nullptr;
    delete Reserved;
    Reserved = nullptr;
}

// Gives 0 once the list is gone, so the loops built on it simply do nothing.
int TIDEManager::EIManagerCount() const { return EIManagers != nullptr ? EIManagers->Count() : 0; }

// Index must lie between 0 and EIManagerCount() - 1, and the list must still exist.
TEIManager* TIDEManager::GetEIManager(int Index) const { return static_cast<TEIManager*>(EIManagers->Items(Index)); }

TEIManager* TIDEManager::FindEIManager(TCustomForm* EditWindow) const {
    for (int i = 0; i < EIManagerCount(); ++i)
        if (GetEIManager(i)->EditWindow == EditWindow) return GetEIManager(i);
    return nullptr;
}

// The other managers are searched before Manager is tested, so a component held elsewhere is
// reported as such even when Manager is null. If Manager itself already holds the component,
// IntegrateComponent reports the duplicate.
TEIPanel* TIDEManager::AttachComponent(TEIManager* Manager, TComponent* Component) {
    for (int i = 0; i < EIManagerCount(); ++i) {
        TEIManager* other = GetEIManager(i);
        if (other != Manager && other->HasComponent(Component)) throw EEIException(kAttachedElsewhere);
    }
    if (Manager == nullptr) throw EEIException(kInvalidRequest);
    return Manager->IntegrateComponent(Component);
}

// A component that no manager holds, or null, passes through without an error.
void TIDEManager::DetachComponent(TComponent* Component) {
    for (int i = 0; i < EIManagerCount(); ++i)
        if (GetEIManager(i)->HasComponent(Component)) GetEIManager(i)->RemoveComponent(Component);
}

void TIDEManager::AddNotifier(TEIMessageNotifier* Notifier) { Notifiers->Add(Notifier); }

void TIDEManager::RemoveNotifier(TEIMessageNotifier* Notifier) { Notifiers->Remove(Notifier); }

void TIDEManager::AddClient(const std::string& Name) { Clients->Add(Name); }

void TIDEManager::CheckForm(TCustomForm* Form) {
    // The last test keeps a window that is activated again from getting a second manager.
    if (Form == nullptr || !IsClass(Form, "TEditWindow") || FindEIManager(Form) != nullptr) return;
    TEIManager* m = nullptr;
    // A manager left on the window by an IDE manager that went is taken
    // over: the window cannot hold two components named "EIManager".
    TComponent* found = Form->FindComponent("EIManager");
    // The cast rests on the class name and the field layout asserted at the top. A null IDEManager
    // marks a manager whose former owner has gone; one still in use is not taken over.
    if (IsClass(found, "TEIManager") && static_cast<TEIManager*>(found)->IDEManager == nullptr) {
        m = static_cast<TEIManager*>(found);
        m->IDEManager = this;
        // The manager must hear when this object goes, or its events would stay bound to freed
        // memory. A new manager registers itself in its constructor.
        FreeNotification(m);
    } else {
        // The window owns the manager and frees it. The constructor throws when a required part is
        // missing, and then nothing has been added to the list.
        m = new TEIManager(Form, this);
        m->SetName("EIManager");
    }
    // Set on both paths, because a manager that was left behind had its events cleared in
    // Notification.
    m->OnBeforeMessage = [this](TObject* Sender, const TMessage& MsgCopy, TMessage& Message) {
        Notifiers->BroadcastBeforeMessage(Sender, MsgCopy, Message);
    };
    m->OnAfterMessage = [this](TObject* Sender, const TMessage& MsgCopy, TMessage& Message) {
        Notifiers->BroadcastAfterMessage(Sender, MsgCopy, Message);
    };
    // Listed before the broadcast, so a notifier that is told of the window can already find it
    // with FindEIManager.
    EIManagers->Add(m);
    m->OnDestroy = [this](TObject* Sender) { EIManagerDestroy(Sender); };
    Notifiers->BroadcastEditWindowAttached(m);
}

void TIDEManager::ActiveFormChange(TObject* Sender) {
    CallEvent(SavedActiveFormChange, Sender);
    // While the application or this object is shutting down, no more windows are attached and no
    // notifier is called.
    if (Application->Terminated() || (Application->ComponentState() & csDestroying) ||
        (ComponentState() & csDestroying))
        return;
    TCustomForm* form = Screen->ActiveCustomForm();
    // CheckForm can throw, for example for an edit window without a status bar, so it runs through
    // CallAtEdge. It comes before the broadcast, so a new edit window is announced as attached
    // first and as active second.
    mirvane::CallAtEdge(this, [this, form] { CheckForm(form); });
    if (form != nullptr) Notifiers->BroadcastActiveFormChanged(form);
}

void TIDEManager::ApplicationActivate(TObject* Sender) {
    CallEvent(SavedActivate, Sender);
    Notifiers->BroadcastApplicationActivated(true);
}

void TIDEManager::ApplicationDeactivate(TObject* Sender) {
    CallEvent(SavedDeactivate, Sender);
    Notifiers->BroadcastApplicationActivated(false);
}

void TIDEManager::EIManagerDestroy(TObject* Sender) {
    auto* m = static_cast<TEIManager*>(Sender);
    // Managers that are not listed are ignored, as are calls after Release has set the list to
    // null.
    if (EIManagers == nullptr || EIManagers->IndexOf(m) < 0) return;
    // Sent while the manager is still listed and its own lists still exist, so notifiers can look
    // it up and ask what it holds.
    Notifiers->BroadcastEditWindowDetached(m);
    EIManagers->Remove(m);
}

// ---------------------------------------------------------------------------
// TEIManager

TEIManager::TEIManager(TCustomForm* AEditWindow, TIDEManager* AIDEManager)
    : TComponent(AEditWindow), IDEManager(AIDEManager), EditWindow(AEditWindow) {
    FindParts();
    // The edit control and the two menus may be missing; these three parts may not. The throw
    // comes before the lists are made, so there is nothing to free.
    if (TabControl == nullptr || MessageView == nullptr || Statusbar == nullptr) throw EEIException(kSetupFailed);
    Components = new TList;
    Extensions = new TList;
    try {
        // Asks the IDE manager to report its own end, which Notification needs to clear the events
        // bound to it.
        if (IDEManager != nullptr) IDEManager->FreeNotification(this);
        TabControl->SetAlign(alClient);
        Statusbar->SetAlign(alBottom);
        // Above the status bar: bottom-aligned controls stack from the
        // bottom in the order of their tops.
        MessageView->SetTop(Statusbar->Top() - MessageView->Height());
        // With the status bar at top 580 and a message view 100 high, the view was just moved to
        // 480. It is aligned after that move so that it lands above the bar.
        MessageView->SetAlign(alBottom);
        if (EditControl != nullptr) {
            // The edit control owns the wrapper, so this class never deletes it. The two handlers
            // hold this object's address and must be cleared before it goes.
            EditWrapper = new TEIEditWrapper(
                EditControl,
                [this](TObject* Sender, const TMessage& MsgCopy, TMessage& Message) {
                    EditBeforeMessage(Sender, MsgCopy, Message);
                },
                [this](TObject* Sender, const TMessage& MsgCopy, TMessage& Message) {
                    EditAfterMessage(Sender, MsgCopy, Message);
                });
            // The edit control may be freed before this manager; the notification then sets
            // EditWrapper to null.
            EditWrapper->FreeNotification(this);
        }
        if (IDEManager != nullptr && IDEManager->ExtensionClasses != nullptr) {
            TList* classes = IDEManager->ExtensionClasses;
            for (int i = 0; i < classes->Count(); ++i) {
                auto* c = static_cast<const TEIExtensionClass*>(classes->Items(i));
                // Entries without the two functions used here are passed over, and so are classes
                // whose kind is not 1.
                if (c == nullptr || c->ExtensionKind == nullptr || c->Create == nullptr || c->ExtensionKind() != 1)
                    continue;
                TComponent* instance = c->Create(this);
                std::string name = c->ClassName != nullptr ? c->ClassName : "";
                // The instance is named after its class without the first letter: "TToolPanel"
                // becomes "ToolPanel". An entry with no class name leaves the instance's name
                // alone.
                if (!name.empty()) instance->SetName(name.substr(1));
                Extensions->Add(instance);
            }
        }
    } catch (...) {
        // The wrapper outlives this failed object, so its handlers must let go of it. The lists
        // are freed here because the destructor will not run.
        if (EditWrapper != nullptr) {
            EditWrapper->OnBeforeMessage = nullptr;
            EditWrapper->OnAfterMessage = nullptr;
        }
        delete Components;
        Components = nullptr;
        delete Extensions;
        Extensions = nullptr;
        throw;
    }
}

TEIManager::~TEIManager() {
    // Comes first, while Components, Extensions and the parts are still in place for the detach
    // broadcast that this starts.
    CallEvent(OnDestroy, this);
    // The wrapper lives on with the editor control: it must not call us.
    if (EditWrapper != nullptr) {
        EditWrapper->OnBeforeMessage = nullptr;
        EditWrapper->OnAfterMessage = nullptr;
    }
    delete Components;
    Components = nullptr;
    delete Extensions;
    Extensions = nullptr;
}

void TEIManager::FindParts() {
    // Looks through the components the window owns. If several match one part, the last one found
    // is kept; a match by name that is not a TWinControl is passed over and leaves the field as it
    // was.
    for (int i = 0; i < EditWindow->ComponentCount(); ++i) {
        TComponent* c = EditWindow->TComponent::Components(i);
        if (IsClass(c, "TTabControl")) {
            if (auto* w = dynamic_cast<TWinControl*>(c)) TabControl = w;
        } else if (IsClass(c, "TMessageView")) {
            if (auto* w = dynamic_cast<TWinControl*>(c)) MessageView = w;
        } else if (IsClass(c, "TStatusbar")) {
            if (auto* w = dynamic_cast<TWinControl*>(c)) Statusbar = w;
        } else if (IsClass(c, "TPopupMenu")) {
            auto* menu = dynamic_cast<TPopupMenu*>(c);
            // Both menus have the same class, so their component names tell them apart; other
            // popup menus are ignored.
            if (menu != nullptr && SameText(c->Name(), "EditorLocalMenu")) EditorLocalMenu = menu;
            else if (menu != nullptr && SameText(c->Name(), "MsgViewPopupMenu")) MsgViewPopupMenu = menu;
        } else if (IsClass(c, "TEditControl")) {
            if (auto* w = dynamic_cast<TWinControl*>(c)) EditControl = w;
        }
    }
}

void TEIManager::EditBeforeMessage(TObject*, const TMessage& MsgCopy, TMessage& Message) {
    // The wrapper's sender is dropped and this manager is passed instead, so notifiers learn which
    // edit window the message belongs to.
    CallEvent(OnBeforeMessage, this, MsgCopy, Message);
}

void TEIManager::EditAfterMessage(TObject*, const TMessage& MsgCopy, TMessage& Message) {
    CallEvent(OnAfterMessage, this, MsgCopy, Message);
}

TEIPanel* TEIManager::IntegrateComponent(TComponent* Component) {
    if (Component == nullptr) throw EEIException(kInvalidRequest);
    if (HasComponent(Component)) throw EEIException(kDuplicateRequest);
    auto* panel = mirvane::Make<TEIPanel>(nullptr);
    // The panel is made without an owner and handed to the window here, which frees it in the end.
    // The component is only recorded; placing it in the returned panel is left to the caller.
    EditWindow->InsertComponent(panel);
    panel->SetParent(EditWindow);
    // A hidden control takes no room in the alignment, so the window's layout stays as it is until
    // the panel is shown.
    panel->Hide();
    panel->SetAlign(alLeft);
    Components->Add(Component);
    // Without this, a component freed elsewhere would leave a dead pointer in Components.
    Component->FreeNotification(this);
    return panel;
}

void TEIManager::RemoveComponent(TComponent* Component) {
    // The pointer is only compared until it is found in the list, so one that is not listed is
    // never followed.
    if (Components == nullptr || Components->IndexOf(Component) < 0) return;
    Components->Remove(Component);
    Component->RemoveFreeNotification(this);
}

bool TEIManager::HasComponent(TComponent* Component) const {
    return Component != nullptr && Components != nullptr && Components->IndexOf(Component) >= 0;
}

void TEIManager::AddExtension(TComponent* Component) {
    // Null and repeats are ignored, as are calls when the list does not exist.
    if (Component != nullptr && Extensions != nullptr && Extensions->IndexOf(Component) < 0)
        Extensions->Add(Component);
}

void TEIManager::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // The null test matters: null would match a field that is already empty, such as IDEManager,
    // and clear the events.
    if (Operation != opRemove || AComponent == nullptr) return;
    // The manager itself stays on its window. Its null IDEManager is what lets CheckForm of a
    // later IDE manager take it over.
    if (AComponent == IDEManager) {
        // Everything bound to that object and its notifier list goes with it.
        IDEManager = nullptr;
        OnDestroy = nullptr;
        OnBeforeMessage = nullptr;
        OnAfterMessage = nullptr;
        return;
    }
    // The tests run on without an early return, because one component can be a part of the window
    // and also stand in one of the lists. Removing a pointer that is not listed changes nothing.
    if (AComponent == EditWrapper) EditWrapper = nullptr;
    if (AComponent == EditControl) EditControl = nullptr;
    if (AComponent == TabControl) TabControl = nullptr;
    if (AComponent == MessageView) MessageView = nullptr;
    if (AComponent == Statusbar) Statusbar = nullptr;
    if (AComponent == EditorLocalMenu) EditorLocalMenu = nullptr;
    if (AComponent == MsgViewPopupMenu) MsgViewPopupMenu = nullptr;
    if (Components != nullptr) Components->Remove(AComponent);
    if (Extensions != nullptr) Extensions->Remove(AComponent);
}

// ---------------------------------------------------------------------------

TIDEManager* FindIDEManager() {
    for (int i = 0; i < Application->ComponentCount(); ++i) {
        TComponent* c = Application->Components(i);
        // Compares the name exactly, with case, unlike IsClass. The cast relies on the shared
        // field layout, since the object may come from another copy of this code.
        if (c != nullptr && c->ClassName() == "TIDEManager") return static_cast<TIDEManager*>(c);
    }
    return nullptr;
}

TIDEManager* GetIDEManager(const std::string& ClientName) {
    // Looks before it creates, so clients share one manager under Application, which owns and
    // frees it. If the constructor throws, the exception reaches the caller and no client is
    // recorded.
    TIDEManager* m = FindIDEManager();
    if (m == nullptr) {
        m = new TIDEManager(Application);
        m->SetName("IDEManager");
    }
    m->AddClient(ClientName);
    return m;
}
