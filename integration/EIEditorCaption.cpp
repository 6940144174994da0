// The caption of the first edit window, for the editor streams' current
// file: only the editor integration knows the IDE's edit windows. Lives in
// the add-in library alone, so a copy of the integration elsewhere never
// leaves a hook into code that may be unloaded.
#include "core/source/EditorStreams.h"
#include "integration/EIManager.h"

namespace {

bool FirstEditWindowCaption(std::string& Caption) {
    TIDEManager* m = FindIDEManager();
    if (m == nullptr || m->EIManagerCount() == 0) return false;
    TCustomForm* window = m->GetEIManager(0)->EditWindow;
    if (window == nullptr) return false;
    Caption = window->Caption();
    return true;
}

const bool gInstalled = [] {
    SetEditWindowCaptionHook(FirstEditWindowCaption);
    return true;
}();

}  // namespace
