// The browser's dialogs as formshot shows them: the class filter, external
// files, domain, options and project options dialogs, filled with sample
// content.
#include "core/project/FilterList.h"
#include "tools/formshot/FormGallery.h"
#include "views/ExtendedFilter.h"
#include "views/ExternalFiles.h"

namespace {

TCustomForm* FilterDialog(TComponent* Owner) {
    static TFilterDescription* filter = [] {
        auto* f = new TFilterDescription();
        f->Name = "Forms";
        f->Add(TFilter::ftAncestor, "!*TForm", TFilter::fmContains);
        f->Add(TFilter::ftClassName, "Shape", TFilter::fmStartsWith);
        return f;
    }();
    auto* d = mirvane::Make<TExtendedFilterDLG>(Owner);
    d->Prepare(filter, nullptr);
    return d;
}

TCustomForm* ExternalFilesDialog(TComponent* Owner) {
    // Files that exist nowhere, so the picture is the same on every machine.
    static TStringList* files = [] {
        auto* l = new TStringList();
        l->SetSorted(true);
        for (const char* f : {"/opt/lib/Shapes/Shapes.h", "/opt/lib/Shapes/Shapes.cpp", "/opt/lib/Forms.pas"}) l->Add(f);
        return l;
    }();
    auto* d = mirvane::Make<TExternalFilesDLG>(Owner);
    d->Prepare(files);
    return d;
}

[[maybe_unused]] const bool registered =
    mirvane::gallery::RegisterForm("views.extendedfilter", "the class filter dialog on a filter without form classes",
                                   FilterDialog) &&
    mirvane::gallery::RegisterForm("views.externalfiles", "the external files dialog with three missing files",
                                   ExternalFilesDialog);

}  // namespace
