// The item chooser as formshot shows it: over the model the add-in's
// parsers make of the bundled example project, with both roots and every
// kind of item offered (mode 31), the classes opened and a method chosen.
#include <string>

#include "controls/ItemChooseDLG.h"
#include "controls/TreeViewExt.h"
#include "core/model/ClassList.h"
#include "core/source/ParserThread.h"
#include "core/util/FileTypes.h"
#include "tools/formshot/FormGallery.h"
#include "tools/mvdump/ProjectFile.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"
#include "win/Paths.h"

namespace {

// The units of the example project, each parsed with its includes.
TClasslist& ExampleModel() {
    static TClasslist* model = [] {
        auto* m = new TClasslist();
        const std::string folder = MIRVANE_EXAMPLES_DIR;
        const std::string project = folder + "/Sketchpad.bpr";
        TStringList text;
        text.LoadFromFile(project);
        TStringList source;
        source.LoadFromFile(folder + "/" + mvdump::ProjectSourceName(text.Text(), project));
        for (const std::string& unit : mvdump::ProjectUnits(source.Text()))
            if (IsParsableSourceFile(unit))
                ParseFileInThread(m, mirvane::HostPath(folder + "/" + mirvane::NativePath(unit)), nullptr, nullptr,
                                  nullptr);
        return m;
    }();
    return *model;
}

TCustomForm* BuildChooser(TComponent* Owner) {
    auto* dlg = mirvane::Make<TItemChooseDLG>(Owner);
    dlg->SelectMessageL->SetCaption("Please select either a class, field, method or routine from the list below.");
    dlg->ClassList = &ExampleModel();
    dlg->Mode = 31;
    dlg->FillRoots();
    TTreeNodes* nodes = dlg->TreeView->Items();
    nodes->GetFirstNode()->Expand(false);
    for (TTreeNode* n = nodes->GetFirstNode(); n != nullptr; n = n->GetNext())
        if (n->Text() == "TShape") {
            n->Expand(false);
            if (TTreeNode* method = n->GetLastChild()) dlg->TreeView->SetSelected(method);
            break;
        }
    dlg->UpdateOk();
    return dlg;
}

[[maybe_unused]] const bool registered = mirvane::gallery::RegisterForm(
    "controls.itemchooser", "the item chooser over the example project, classes and routines", BuildChooser);

}  // namespace
