// The add-in's side of the shared editor integration: what the manager
// needs to join it (its IDEManager reference and its notifier) and the two
// things the integration asks of the manager when edit windows come and go.
#pragma once

#include <memory>
#include <string>

#include "integration/EIManager.h"

class TMVEIINotifier;

// The manager as the editor integration sees it. IDEManager is only
// referenced (the application owns it); the notifier is owned and leaves
// the IDE manager when the client goes.
class TMVEIIClient {
public:
    TMVEIIClient() = default;
    virtual ~TMVEIIClient();
    TMVEIIClient(const TMVEIIClient&) = delete;
    TMVEIIClient& operator=(const TMVEIIClient&) = delete;

    virtual void RestoreWindows(bool Redock) = 0;
    virtual void NotifyDockStateChanged(bool Value) = 0;

    TIDEManager* IDEManager = nullptr;
    std::unique_ptr<TMVEIINotifier> Notifier;
};

class TMVEIINotifier : public TEIMessageNotifier {
public:
    explicit TMVEIINotifier(TMVEIIClient* AManager) : Manager(AManager) {}

    void IDEManagerDestroying(TIDEManager* AIDEManager) override;
    void EditWindowAttached(TEIManager* AEIManager) override;
    void EditWindowDetached(TEIManager* AEIManager) override;

    TMVEIIClient* Manager;
};

// True when a value name of the key "Software\Borland\Delphi\3.0\Known
// Packages" under HKEY_CURRENT_USER has the file-name part "CODERUSH3.DPL"
// in any case.
bool IsCodeRushInstalled();

// The add-in's client name: "Mirvane Pro", and its product version after a
// blank when the library's version information has one.
std::string EditorIntegrationClientName();

// Joins the shared integration while the option for it is on (a Code Rush
// installation asks first and may switch it off) and the client has not
// joined yet. Failures of the shared objects pass to the caller.
void StartEditorIntegration(TMVEIIClient& Client);
