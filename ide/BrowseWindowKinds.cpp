// The manager opens the browse history and the method viewers through its
// window-kind registry; their units lie below it, so they are registered
// here, when the library loads.
#include "ide/MVManager.h"
#include "views/TMethodViewerDLG.h"
#include "views/browseHistoryview.h"

namespace {

[[maybe_unused]] const bool registered = [] {
    RegisterWindowKind(TWindowKind::BrowseHistory, [](TComponent* Owner) -> TCustomDisplayForm* {
        return mirvane::Make<TBrowseHistoryViewDLG>(Owner);
    });
    RegisterWindowKind(TWindowKind::MethodViewer,
                       [](TComponent* Owner) -> TCustomDisplayForm* { return mirvane::Make<TMethodViewerDLG>(Owner); });
    return true;
}();

}  // namespace
