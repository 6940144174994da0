// The second add-in: joins the shared editor integration with its own copy
// of the code and reports what its notifier hears. Only the functions below
// leave the library.
#include <string>

#include "integration/EIManager.h"

#define EICLIENT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

class ClientNotifier : public TEIMessageNotifier {
public:
    void BeforeEditorMessage(TObject*, const TMessage& Copy, TMessage& M) override {
        if (Copy.Msg != WM_CHAR) return;
        Log += std::string("before ") + static_cast<char>(Copy.WParam) + ";";
        if (Swallow != 0 && static_cast<char>(Copy.WParam) == Swallow) M.Result = 1;
    }
    void AfterEditorMessage(TObject*, const TMessage& Copy, TMessage& M) override {
        if (Copy.Msg == WM_CHAR) Log += std::string("after ") + static_cast<char>(Copy.WParam) + " " +
                                        std::to_string(M.Result) + ";";
    }
    void IDEManagerDestroying(TIDEManager*) override {
        Log += "destroying;";
        Manager = nullptr;
    }
    void EditWindowAttached(TEIManager* E) override { Log += "attached " + E->EditWindow->Caption() + ";"; }
    void EditWindowDetached(TEIManager*) override { Log += "detached;"; }

    std::string Log;
    char Swallow = 0;
    TIDEManager* Manager = nullptr;
};

ClientNotifier* gNotifier = nullptr;
std::string gLog;

}  // namespace

// Joins under Name; answers this copy's IDE manager.
EICLIENT_EXPORT void* eiclient_join(const char* Name) {
    if (gNotifier == nullptr) gNotifier = new ClientNotifier;
    TIDEManager* m = GetIDEManager(Name);
    gNotifier->Manager = m;
    m->AddNotifier(gNotifier);
    return m;
}

// Takes the notifier out (when the manager still lives) and frees it.
EICLIENT_EXPORT void eiclient_leave() {
    if (gNotifier == nullptr) return;
    if (gNotifier->Manager != nullptr) gNotifier->Manager->RemoveNotifier(gNotifier);
    delete gNotifier;
    gNotifier = nullptr;
}

EICLIENT_EXPORT void eiclient_swallow(char C) {
    if (gNotifier != nullptr) gNotifier->Swallow = C;
}

// What the notifier heard since the last call.
EICLIENT_EXPORT const char* eiclient_log() {
    gLog = gNotifier != nullptr ? gNotifier->Log : std::string();
    if (gNotifier != nullptr) gNotifier->Log.clear();
    return gLog.c_str();
}

EICLIENT_EXPORT void* eiclient_find() { return FindIDEManager(); }

// This copy's own FindIDEManager, to tell it from the add-in's.
EICLIENT_EXPORT void* eiclient_find_function() { return reinterpret_cast<void*>(&FindIDEManager); }

// This copy's edit-window count and clients, read through its own code.
EICLIENT_EXPORT int eiclient_window_count() {
    TIDEManager* m = FindIDEManager();
    return m != nullptr ? m->EIManagerCount() : -1;
}

EICLIENT_EXPORT const char* eiclient_clients() {
    TIDEManager* m = FindIDEManager();
    gLog = m != nullptr ? m->Clients->CommaText() : std::string();
    return gLog.c_str();
}

// Integrates Component into Window's edit-window manager; answers the
// panel, or null with the failure's message in eiclient_log's buffer.
EICLIENT_EXPORT void* eiclient_attach(void* Window, void* Component) {
    TIDEManager* m = FindIDEManager();
    if (m == nullptr) return nullptr;
    try {
        return m->AttachComponent(m->FindEIManager(static_cast<TCustomForm*>(Window)),
                                  static_cast<TComponent*>(Component));
    } catch (Exception& e) {
        if (gNotifier != nullptr) gNotifier->Log += e.Message() + ";";
        return nullptr;
    }
}
