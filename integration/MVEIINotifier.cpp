#include "integration/MVEIINotifier.h"

#include <memory>

#include "core/project/MVSettings.h"
#include "core/util/VersionInfo.h"
#include "vcl/Dialogs.h"
#include "vcl/Registry.h"
#include "win/Resources.h"

namespace {
constexpr UINT kCodeRushWarning = 65458;
constexpr const char* kKnownPackages = "Software\\Borland\\Delphi\\3.0\\Known Packages";
}  // namespace

TMVEIIClient::~TMVEIIClient() {
    if (IDEManager != nullptr && Notifier) IDEManager->RemoveNotifier(Notifier.get());
}

void TMVEIINotifier::IDEManagerDestroying(TIDEManager*) {
    if (Manager != nullptr) Manager->IDEManager = nullptr;
}

void TMVEIINotifier::EditWindowAttached(TEIManager*) {
    if (Manager == nullptr) return;
    Manager->RestoreWindows(true);
    Manager->NotifyDockStateChanged(false);
}

void TMVEIINotifier::EditWindowDetached(TEIManager*) {
    if (Manager != nullptr) Manager->NotifyDockStateChanged(false);
}

bool IsCodeRushInstalled() {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKey(kKnownPackages, false)) return false;
    TStringList names;
    reg.GetValueNames(&names);
    for (int i = 0; i < names.Count(); ++i)
        if (UpperCase(ExtractFileName(names[i])) == "CODERUSH3.DPL") return true;
    return false;
}

std::string EditorIntegrationClientName() {
    std::string name = "Mirvane Pro";
    TVersionInfo info(mirvane::GetModuleFileName(HInstance()));
    if (!info.ProductVersion.empty()) name += " " + info.ProductVersion;
    return name;
}

void StartEditorIntegration(TMVEIIClient& Client) {
    if (Settings == nullptr || !Settings->UseEditorIntegration) return;
    if (IsCodeRushInstalled() &&
        MessageDlg(mirvane::LoadStr(kCodeRushWarning), mtWarning, TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes)
        Settings->UseEditorIntegration = false;
    if (!Settings->UseEditorIntegration || Client.IDEManager != nullptr || Client.Notifier) return;
    Client.IDEManager = GetIDEManager(EditorIntegrationClientName());
    Client.Notifier = std::make_unique<TMVEIINotifier>(&Client);
    Client.IDEManager->AddNotifier(Client.Notifier.get());
}
