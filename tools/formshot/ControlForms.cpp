// The add-in's shared controls, each on the form that shows it.
#include "controls/MVProgressDLG.h"
#include "tools/formshot/FormGallery.h"

namespace {

TCustomForm* BuildProgress(TComponent* Owner) {
    auto* dlg = mirvane::Make<TMVProgressDLG>(Owner);
    dlg->Start("Parsing external files...", 0, 40);
    for (int i = 0; i < 22; ++i) dlg->Step("Classes.pas", -1);
    dlg->Hide();
    return dlg;
}

[[maybe_unused]] const bool registered = [] {
    mirvane::gallery::RegisterForm("mirvol.progress", "the progress dialog half way through a run", BuildProgress);
    return true;
}();

}  // namespace
