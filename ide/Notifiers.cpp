/*
 * Receives the IDE's add-in, project and module notifications and turns them into calls on the
 * expert. Most of that work goes through the expert's Track as closures that carry copied names
 * and the expert pointer, so they stay valid if the notifier is released meanwhile. A module
 * notifier attaches to its module when constructed and lets go in Detach. The module list and its
 * notifiers refer to each other, so whichever side ends first cuts the link: a notifier through
 * OnDestroy, the list by clearing that callback.
 */
#include "ide/Notifiers.h"

#include <filesystem>

#include "ide/Expert.h"
#include "win/Paths.h"

using mirvane::expert::Guarded;

// After HostPath the path is normalised as text only, so links are not followed by that step:
// "/src/./a/../b/" becomes "/src/b/" and then "/src/b". A lone "/" is kept.
std::string mirvane::tracking::FileKey(const std::string& FileName) {
    if (FileName.empty()) return {};
    std::string path = std::filesystem::path(mirvane::HostPath(FileName)).lexically_normal().string();
    // A folder's trailing separator names the same folder.
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Equal strings skip the normalisation; two empty names count as the same file.
bool mirvane::tracking::SameFile(const std::string& A, const std::string& B) {
    if (A == B) return true;
    return FileKey(A) == FileKey(B);
}

// ---------------------------------------------------------------------------
// Add-in notifier

void TAddInNotifier::FileNotification(TFileNotification NotifyCode, const std::string& FileName, bool&) {
    TClassBrowserExpert* expert = Expert;
    if (!expert) return;
    std::string name = FileName;
    Guarded([&] {
        switch (NotifyCode) {
        case fnFileOpened:
            // Called directly, unlike the project changes below, which go through Track.
            expert->FileOpened(name);
            break;
        case fnProjectOpened:
            expert->Track([expert, name] { expert->ProjectOpened(name, false); });
            break;
        case fnAddedToProject:
            expert->Track([expert, name] { expert->FileAdded(name); });
            break;
        case fnRemovedFromProject:
            expert->Track([expert, name] { expert->FileRemoved(name); });
            break;
        default:
            break;
        }
    });
}

// No event is acted on, and the bool argument is left as the caller set it.
void TAddInNotifier::EventNotification(TEventNotification, bool&) {}

// ---------------------------------------------------------------------------
// Project notifier

void TProjectNotifier::Notify(TNotifyCode NotifyCode) {
    // What follows may release this notifier: only the expert is used.
    TClassBrowserExpert* expert = Expert;
    if (!expert) return;
    Guarded([&] {
        switch (NotifyCode) {
        case ncModuleDeleted:
            expert->Track([expert] { expert->ProjectClosing(); });
            break;
        case ncModuleRenamed: {
            // The notification carries no name, so the new one is asked for now and copied into
            // the closure; without ToolServices it is empty.
            std::string name = ToolServices ? ToolServices->GetProjectName() : std::string();
            expert->Track([expert, name] { expert->ProjectRenamed(name); });
            break;
        }
        case ncAfterSave:
            expert->Track([expert] { expert->ProjectSaving(); });
            break;
        default:
            break;
        }
    });
}

void TProjectNotifier::ComponentRenamed(void*, const std::string&, const std::string&) {}

// ---------------------------------------------------------------------------
// File notifier

namespace {

// Takes over the interface it is given and releases it on return; nil gives an empty name.
std::string EditorFileName(TIEditorInterface* Editor) {
    mirvane::InterfacePtr<TIEditorInterface> editor(Editor);
    return editor ? editor->FileName() : std::string();
}

}  // namespace

TCommonModuleNotifier::TCommonModuleNotifier(const std::string& AFileName, TModuleNotifierEvent AOnDestroy,
                                             TClassBrowserExpert* AExpert)
    : FileName(AFileName), Expert(AExpert), OnDestroy(std::move(AOnDestroy)) {
    // If there is no module for the file, the notifier stays unattached: CheckRename and the
    // module part of Detach then do nothing.
    Module = ToolServices ? ToolServices->GetModuleInterface(FileName) : nullptr;
    if (!Module) return;
    // A C++ unit's header shares the module of its source: the header's
    // notifier follows the auxiliary editor.
    if (!mirvane::tracking::SameFile(EditorFileName(Module->GetEditorInterface()), FileName) &&
        mirvane::tracking::SameFile(EditorFileName(Module->GetAuxEditorInterface()), FileName))
        FAuxiliary = true;
    Module->AddNotifier(this);
}

TCommonModuleNotifier::~TCommonModuleNotifier() { Detach(); }

void TCommonModuleNotifier::Detach() {
    // Callback and module are each taken out of their field before use, so a nested or second
    // call, such as the destructor's after ncModuleDeleted, finds nothing left to do. The explicit
    // nil matters because a moved-from std::function has no guaranteed state.
    TModuleNotifierEvent onDestroy = std::move(OnDestroy);
    OnDestroy = nullptr;
    if (onDestroy) onDestroy(this);
    TIModuleInterface* module = Module;
    Module = nullptr;
    if (!module) return;
    // The module reference must still be held here; it is given up only afterwards.
    module->RemoveNotifier(this);
    TInterface::Free(module);
}

void TCommonModuleNotifier::CheckRename() {
    if (!Module) return;
    mirvane::InterfacePtr<TIEditorInterface> editor(FAuxiliary ? Module->GetAuxEditorInterface()
                                                               : Module->GetEditorInterface());
    if (!editor) return;
    std::string newName = editor->FileName();
    editor.reset();
    std::string oldName = FileName;
    // Updated before the expert is told, so the next rename starts from this name. The comparison
    // below is exact, so a change of letter case alone also counts as a rename.
    FileName = newName;
    if (!oldName.empty() && oldName != newName && Expert) {
        TClassBrowserExpert* expert = Expert;
        expert->Track([expert, oldName, newName] { expert->FileRenamed(oldName, newName); });
    }
}

void TCommonModuleNotifier::Notify(TNotifyCode NotifyCode) {
    Guarded([&] {
        switch (NotifyCode) {
        case ncModuleDeleted:
            // Out of the list and off the module first, so nothing reaches
            // this notifier once its count is gone; nothing touches it after.
            Detach();
            Release();
            return;
        case ncModuleRenamed:
            CheckRename();
            break;
        case ncAfterSave:
            if (TClassBrowserExpert* expert = Expert) {
                // A local copy, because capturing the member itself would capture this notifier.
                std::string name = FileName;
                expert->Track([expert, name] { expert->FileSaved(name); });
            }
            break;
        default:
            break;
        }
    });
}

void TCommonModuleNotifier::ComponentRenamed(void*, const std::string&, const std::string&) {}

// ---------------------------------------------------------------------------
// Module list

TCommonModuleList::TCommonModuleList(TClassBrowserExpert* AExpert)
    : Files(std::make_unique<TStringList>()), Expert(AExpert) {
    Files->SetSorted(true);
    // Two notifiers may carry the same name. A sorted list would by default ignore the second one,
    // which would then never be released by Clear.
    Files->SetDuplicates(dupAccept);
}

TCommonModuleList::~TCommonModuleList() { Clear(); }

TCommonModuleNotifier* TCommonModuleList::AddFile(const std::string& FileName) {
    // The callback captures this list, so it must be cleared before the list goes away; Clear does
    // that for the notifiers still listed.
    auto* notifier = new TCommonModuleNotifier(
        FileName, [this](TCommonModuleNotifier* N) { RemoveNotifier(N); }, Expert);
    Files->AddObject(FileName, notifier);
    return notifier;
}

// Searches by object and not by name: names may repeat, and CheckRename changes a notifier's
// FileName while its entry keeps the old one. Only the entry goes; the notifier is not released
// here.
void TCommonModuleList::RemoveNotifier(TCommonModuleNotifier* Notifier) {
    for (int i = Files->Count() - 1; i >= 0; --i) {
        if (Files->Objects(i) == Notifier) {
            Files->Delete(i);
            return;
        }
    }
}

void TCommonModuleList::Clear() {
    // Taken out first: a notifier's release must not find itself listed.
    std::vector<TCommonModuleNotifier*> notifiers;
    for (int i = 0; i < Files->Count(); ++i) notifiers.push_back(static_cast<TCommonModuleNotifier*>(Files->Objects(i)));
    Files->Clear();
    for (TCommonModuleNotifier* notifier : notifiers) {
        // Keeps Detach from calling back into this list, which may already be in its destructor.
        notifier->OnDestroy = nullptr;
        TInterface::Free(notifier);
    }
}
