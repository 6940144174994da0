// The add-in's display forms as formshot shows them.
#include "tools/formshot/FormGallery.h"
#include "vcl/ComCtrls.h"
#include "views/CustomClassDetailsForm.h"

namespace {

// A floating dockable form that may dock now: its caption shows the dock
// button one small caption button left of close.
class TSampleDockableForm : public TDockableDisplayForm {
public:
    explicit TSampleDockableForm(TComponent* AOwner) : TDockableDisplayForm(AOwner) {
        SetName("SampleDockableForm");
        SetCaption("Classes");
        SetBorderStyle(bsSizeToolWin);
        SetBounds(40, 40, 260, 320);
        auto* tree = new TTreeView(this);
        tree->SetName("ClassTree");
        tree->SetParent(this);
        tree->SetAlign(alClient);
        TTreeNode* root = tree->Items()->Add(nullptr, "Project classes");
        for (const char* name : {"TCircle", "TShape", "TSketchForm"}) tree->Items()->AddChild(root, name);
        tree->Items()->Add(nullptr, "Routines");
        root->Expand(false);
    }
    bool CanDock() override { return true; }
};

[[maybe_unused]] const bool registered = mirvane::gallery::RegisterForm(
    "mirvol.dockable", "a floating dockable display form with its caption dock button",
    [](TComponent* Owner) { return mirvane::Make<TSampleDockableForm>(Owner); });

}  // namespace
