// The editor integration shared by every add-in of the IDE process that
// carries this code: one TIDEManager, a component of the application named
// "IDEManager", and one TEIManager, named "EIManager", per IDE edit window.
//
// Each add-in works on the same objects with its own copy of this code, so
// what the copies touch directly is an interface between add-ins and must
// not change: the field layouts of TIDEManager, TEIManager and
// TEIMessageNotifierList (every field a pointer or a platform event, whose
// layout is the same in every build mode; the .cpp asserts the offsets),
// the two virtual broadcasts of TEIMessageNotifierList and the eight
// virtual operations of TEIMessageNotifier, in slot order. The shared
// objects are found by class-name string, never by RTTI: each copy's
// classes are types of their own.
//
// C++ has no virtual constructors: the constructor that takes the owner is
// the one way every copy creates a TIDEManager, and what it does (hooking
// the screen and the application, checking the screen's forms) is the same
// in every copy.
#pragma once

#include <string>

#include "integration/EIEditWrapper.h"
#include "integration/EIPanel.h"
#include "vcl/Classes.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/SysUtils.h"

class TIDEManager;
class TEIManager;

MIRVANE_EXCEPTION_CLASS(EEIException, Exception);

// ---------------------------------------------------------------------------

// EditWindowDetached for a window that closes comes while the window is
// being destroyed: the TEIManager identifies it, the window is no longer to
// be used.
class TEIMessageNotifier : public TObject {
public:
    virtual void BeforeEditorMessage(TObject* Sender, const TMessage& MsgCopy, TMessage& Message);
    virtual void AfterEditorMessage(TObject* Sender, const TMessage& MsgCopy, TMessage& Message);
    virtual void IDEManagerDestroying(TIDEManager* Manager);
    virtual void NotifyReserved();
    virtual void EditWindowAttached(TEIManager* Manager);
    virtual void EditWindowDetached(TEIManager* Manager);
    virtual void ActiveFormChanged(TCustomForm* Form);
    virtual void ApplicationActivated(bool Active);
};

// The registered notifiers of all add-ins, called in list order; it owns
// none of them.
class TEIMessageNotifierList : public TObject {
public:
    TEIMessageNotifierList();
    ~TEIMessageNotifierList() override;

    virtual void BroadcastBeforeMessage(TObject* Sender, const TMessage& MsgCopy, TMessage& Message);
    virtual void BroadcastAfterMessage(TObject* Sender, const TMessage& MsgCopy, TMessage& Message);

    int Count() const;
    TEIMessageNotifier* Items(int Index) const;
    // Nothing when already listed.
    void Add(TEIMessageNotifier* Notifier);
    void Remove(TEIMessageNotifier* Notifier);

    void BroadcastIDEManagerDestroying(TIDEManager* Manager);
    void BroadcastEditWindowAttached(TEIManager* Manager);
    void BroadcastEditWindowDetached(TEIManager* Manager);
    void BroadcastActiveFormChanged(TCustomForm* Form);
    void BroadcastApplicationActivated(bool Active);

private:
    TList* FItems;
};

// ---------------------------------------------------------------------------

// A class whose instances extend every edit window. ExtensionKind stands for
// the class-level kind query: only classes answering 1 are instantiated.
struct TEIExtensionClass {
    const char* ClassName;
    int (*ExtensionKind)();
    TComponent* (*Create)(TComponent* AOwner);
};

class TIDEManager : public TComponent {
public:
    // Hooks the screen's active-form change and the application's activate
    // and deactivate handlers, then attaches to every edit window on the
    // screen. An edit window that cannot be set up raises EEIException and
    // leaves everything as it was.
    explicit TIDEManager(TComponent* AOwner);
    ~TIDEManager() override;

    int EIManagerCount() const;
    TEIManager* GetEIManager(int Index) const;
    TEIManager* FindEIManager(TCustomForm* EditWindow) const;
    // Raises EEIException when another edit window already holds Component.
    TEIPanel* AttachComponent(TEIManager* Manager, TComponent* Component);
    void DetachComponent(TComponent* Component);
    void AddNotifier(TEIMessageNotifier* Notifier);
    void RemoveNotifier(TEIMessageNotifier* Notifier);
    void AddClient(const std::string& Name);
    // Attaches a TEIManager when Form is an edit window without one.
    void CheckForm(TCustomForm* Form);

    // Shared fields, in this order.
    TList* EIManagers;
    TEIMessageNotifierList* Notifiers;
    TStringList* Clients;
    TList* ExtensionClasses;  // of TEIExtensionClass
    TList* Reserved;
    TNotifyEvent SavedActiveFormChange;
    TNotifyEvent SavedActivate;
    TNotifyEvent SavedDeactivate;

private:
    void ActiveFormChange(TObject* Sender);
    void ApplicationActivate(TObject* Sender);
    void ApplicationDeactivate(TObject* Sender);
    void EIManagerDestroy(TObject* Sender);
    void Release();
};

class TEIManager : public TComponent {
public:
    // Owned by EditWindow. Raises EEIException "Could not set up editor for
    // integration!" when the window lacks its tab control, message view or
    // status bar.
    TEIManager(TCustomForm* AEditWindow, TIDEManager* AIDEManager);
    ~TEIManager() override;

    TEIPanel* IntegrateComponent(TComponent* Component);
    void RemoveComponent(TComponent* Component);
    bool HasComponent(TComponent* Component) const;
    void AddExtension(TComponent* Component);

    // Shared fields, in this order. Components is the list of integrated
    // components; it hides TComponent::Components (owned components), which
    // stays reachable through a TComponent pointer.
    TIDEManager* IDEManager = nullptr;
    TCustomForm* EditWindow = nullptr;
    TWinControl* EditControl = nullptr;
    TWinControl* TabControl = nullptr;
    TWinControl* MessageView = nullptr;
    TPopupMenu* EditorLocalMenu = nullptr;
    TPopupMenu* MsgViewPopupMenu = nullptr;
    TWinControl* Statusbar = nullptr;
    TEIEditWrapper* EditWrapper = nullptr;
    TList* Components = nullptr;
    TList* Extensions = nullptr;
    TNotifyEvent OnDestroy;
    TEIMessageEvent OnBeforeMessage;
    TEIMessageEvent OnAfterMessage;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void EditBeforeMessage(TObject* Sender, const TMessage& MsgCopy, TMessage& Message);
    void EditAfterMessage(TObject* Sender, const TMessage& MsgCopy, TMessage& Message);
    void FindParts();
};

// The first component of the application whose class is named
// "TIDEManager", or null.
TIDEManager* FindIDEManager();
// FindIDEManager, or a new TIDEManager owned by the application and named
// "IDEManager"; ClientName joins its clients either way.
TIDEManager* GetIDEManager(const std::string& ClientName);
