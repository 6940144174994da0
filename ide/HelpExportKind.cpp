// The help export manager window joins the manager's window kinds when the
// library loads; its unit lies below the manager.
#include "ide/MVManager.h"
#include "views/ExportMain.h"

namespace {

[[maybe_unused]] const bool registered = [] {
    RegisterWindowKind(TWindowKind::HelpExport, [](TComponent* Owner) -> TCustomDisplayForm* {
        return mirvane::Make<THelpExportManagerDLG>(Owner);
    });
    return true;
}();

}  // namespace
