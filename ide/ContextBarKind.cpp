// The context bar joins the manager's window kinds, and reaches the
// manager for floating, docking and the browser windows through the host
// installed here, as the library loads.
#include "ide/MVManager.h"
#include "views/ContextBar.h"

namespace {

class TManagerContextBarHost : public TContextBarHost {
public:
    void FloatContextBar(TDockableDisplayForm* Bar) override {
        if (!Manager) return;
        Manager->CloseDockedForm(Bar);
        Manager->ShowContextBar(false, true);
    }
    void RedockContextBar() override {
        if (Manager) Manager->RedockContextBar();
    }
    TCustomRepresentationDisplayForm* OpenBrowserWindow(bool Hierarchy) override {
        if (!Manager) return nullptr;
        return dynamic_cast<TCustomRepresentationDisplayForm*>(
            Manager->FindForm(Hierarchy ? TWindowKind::ClassHierarchy : TWindowKind::ClassView));
    }
};

TManagerContextBarHost Host;

[[maybe_unused]] const bool registered = [] {
    SetContextBarHost(&Host);
    RegisterWindowKind(TWindowKind::ContextBar,
                       [](TComponent* Owner) -> TCustomDisplayForm* { return mirvane::Make<TContextBarDLG>(Owner); });
    return true;
}();

}  // namespace
