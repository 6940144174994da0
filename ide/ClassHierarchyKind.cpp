// The class hierarchy window joins the manager's window kinds, and the
// browser windows' commands reach the manager through the display-form
// host installed here, as the library loads.
#include "generate/code/AddDescription.h"
#include "ide/MVManager.h"
#include "ide/Navigation.h"
#include "views/DisplayFormActions.h"
#include "views/ExportClasses.h"
#include "views/TClassHierarchyDLG.h"

namespace {

class TManagerFormHost : public TDisplayFormHost {
public:
    void ShowMethodViewer(TClassDescription* Class) override {
        if (Manager) Manager->ShowMethodViewer(Class);
    }
    void ExecuteFindDialog(TCustomDisplayForm* View, TClassDescription* SelectedClass) override {
        ::ExecuteFindDialog(View, SelectedClass, false);
    }
    void FloatForm(TDockableDisplayForm* Form) override {
        TWindowKind kind;
        if (!Manager || !KindOf(Form, kind)) return;
        Manager->CloseDockedForm(Form);
        Manager->ShowForm(kind, false, false);
    }
    void RedockForm(TDockableDisplayForm* Form) override {
        TWindowKind kind;
        if (Manager && KindOf(Form, kind)) Manager->RedockForm(kind);
    }
    void ShowEditor() override {
        if (Manager) Manager->ShowEditor();
    }
    int GotoDescription(TObject* Object, bool Open) override { return ::GotoDescription(Object, Open); }
    bool AddDescription(TClasslist* ClassList, TObject* Object) override {
        return ExecuteAddDescriptionDialog(ClassList, Object);
    }

private:
    static bool KindOf(TDockableDisplayForm* Form, TWindowKind& Kind) {
        for (TWindowKind k : {TWindowKind::ClassView, TWindowKind::ContextBar, TWindowKind::ClassHierarchy})
            if (Manager->FindForm(k) == Form) {
                Kind = k;
                return true;
            }
        return false;
    }
};

TManagerFormHost Host;

const bool Registered = [] {
    SetDisplayFormHost(&Host);
    SetClassExportDialog([](TClassDescription* Class, TClassExportChoice& Choice) {
        TExportDLG* dialog = mirvane::Make<TExportDLG>(Application);
        struct Freer {
            TExportDLG* Dialog;
            ~Freer() { Dialog->Free(); }
        } freer{dialog};
        if (!dialog->Execute(Class)) return false;
        Choice.FileName = dialog->TargetFileName();
        Choice.Derived = dialog->DerivedClasses();
        Choice.Options = dialog->Options();
        return true;
    });
    RegisterWindowKind(TWindowKind::ClassHierarchy,
                       [](TComponent* Owner) -> TCustomDisplayForm* { return mirvane::Make<TClassHierarchyDLG>(Owner); });
    return true;
}();

}  // namespace
