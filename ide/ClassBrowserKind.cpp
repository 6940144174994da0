// The class view kind of the manager's window registry.
#include "ide/MVManager.h"
#include "views/ClassBrowserForm.h"

namespace {

[[maybe_unused]] const bool registered = [] {
    RegisterWindowKind(TWindowKind::ClassView,
                       [](TComponent* Owner) -> TCustomDisplayForm* { return mirvane::Make<TClassBrowser>(Owner); });
    return true;
}();

}  // namespace
