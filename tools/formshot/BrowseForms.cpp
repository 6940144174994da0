// The browse history window, the class export dialog, the filter toolbar
// and the method viewer as formshot shows them, over a small sample model.
#include <initializer_list>
#include <memory>

#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/MethodDescriptionList.h"
#include "core/model/ModelNames.h"
#include "core/project/BrowseHistory.h"
#include "core/project/MVSettings.h"
#include "tools/formshot/FormGallery.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "views/ExportClasses.h"
#include "views/TFilterToolbar.h"
#include "views/TMethodViewerDLG.h"
#include "views/browseHistoryview.h"

namespace {

// The settings the windows read; made once, as the expert does.
TMVSettings* SampleSettings() {
    static TMVSettings* settings = [] {
        auto* s = new TMVSettings("C:\\Builder\\bin\\bcb.exe");
        Settings = s;
        return s;
    }();
    return settings;
}

// A Pascal shape and its descendant.
TClasslist& SampleModel() {
    static TClasslist* model = [] {
        auto* m = new TClasslist();
        TClassDescription* shape = m->AddClass("TShape", lgPascal);
        shape->SetFileName("C:\\Sketchpad\\Shapes.pas");
        shape->Fields->AddField("FColor", lgPascal, vsPrivate, "TColor");
        shape->Methods->AddMethod("Create", nullptr, mkConstructor, vsPublic, "");
        shape->Methods->AddMethod("Paint", nullptr, mkProcedure, vsProtected, "");
        shape->Methods->AddMethod("Area", nullptr, mkFunction, vsPublic, "Double");
        shape->Methods->AddMethod("Invalidate", nullptr, mkProcedure, vsPrivate, "");
        TClassDescription* circle = m->AddClass("TCircle", lgPascal);
        circle->SetFileName("C:\\Sketchpad\\Shapes.pas");
        circle->Ancestors->Add(vsPublic, "TShape");
        circle->Methods->AddMethod("Paint", nullptr, mkProcedure, vsProtected, "");
        circle->Methods->AddMethod("Area", nullptr, mkFunction, vsPublic, "Double");
        circle->Methods->AddMethod("SetRadius", nullptr, mkProcedure, vsPrivate, "");
        circle->Fields->AddField("Radius", lgPascal, vsPublished, "Integer")->IsProperty = 1;
        m->Routines->AddRoutine("DrawGrid", nullptr, mkProcedure, vsPublic, "")->SetFileName("C:\\Sketchpad\\Grid.pas");
        return m;
    }();
    return *model;
}

// The symbols a user visited, each entry made from its model object as the
// manager makes it, so each row shows the image of its kind.
TCustomForm* BrowseHistory(TComponent* Owner) {
    TBrowseHistoryItemList* history = SampleSettings()->ProjectSettings->BrowseHistory.get();
    history->Clear();
    TClasslist& model = SampleModel();
    TClassDescription* shape = model.FindClass("TShape");
    TClassDescription* circle = model.FindClass("TCircle");
    for (TObject* symbol : std::initializer_list<TObject*>{
             shape, shape->Methods->FindMethod("Paint"), shape->Fields->FindField("FColor"),
             circle, circle->Fields->FindField("Radius"), model.Routines->FindRoutine("DrawGrid")}) {
        std::unique_ptr<TBrowseHistoryItem> item = TBrowseHistoryItem::CreateFor(symbol, &model);
        item->IsProject = 1;
        history->Add(std::move(item));
    }
    return mirvane::Make<TBrowseHistoryViewDLG>(Owner);
}

// As Execute shows it for one class, a file already chosen.
TCustomForm* ExportClasses(TComponent* Owner) {
    auto* form = mirvane::Make<TExportDLG>(Owner);
    form->ClassNameL->SetCaption("TShape");
    form->FilenameEdit->SetText("C:\\Sketchpad\\Shapes.pas");
    return form;
}

// Private fields and protected methods hidden.
TFilterToolbar* Toolbar(TComponent* Owner) {
    TClassMemberFilter* filter = SampleSettings()->MemberFilter.get();
    filter->SetShown(TClassMemberFilter::mfField, vsPrivate, false);
    filter->SetShown(TClassMemberFilter::mfMethod, vsProtected, false);
    return mirvane::Make<TFilterToolbar>(Owner, filter);
}

TCustomForm* FloatingToolbar(TComponent* Owner) {
    TFilterToolbar* toolbar = Toolbar(Owner);
    toolbar->SetFormStyle(fsNormal);
    return toolbar;
}

// A window like the class browser, with the toolbar docked above its page.
TCustomForm* DockedToolbar(TComponent* Owner) {
    auto* form = mirvane::Make<TForm>(Owner);
    form->SetCaption("Mirvane");
    form->SetBorderStyle(bsSizeToolWin);
    form->SetBounds(40, 40, 240, 200);
    auto* dockPanel = new TPanel(form);
    dockPanel->SetParent(form);
    dockPanel->SetAlign(alTop);
    dockPanel->SetHeight(5);
    dockPanel->SetCaption("");
    auto* tree = new TTreeView(form);
    tree->SetParent(form);
    tree->SetAlign(alClient);
    TTreeNode* root = tree->Items()->Add(nullptr, "Sketchpad - Classes");
    for (const char* name : {"TCircle", "TShape"}) tree->Items()->AddChild(root, name);
    root->Expand(false);
    TFilterToolbar* toolbar = Toolbar(form);
    toolbar->DockInto(dockPanel);
    toolbar->Show();
    SampleSettings()->FilterDocked = false;
    return form;
}

// With the inherited methods listed.
TCustomForm* MethodViewer(TComponent* Owner) {
    SampleSettings()->MethodViewerOnTop = false;
    auto* form = mirvane::Make<TMethodViewerDLG>(Owner);
    form->ShowClass("TCircle", &SampleModel());
    form->InheritedCHB->SetChecked(true);
    form->Hide();
    return form;
}

[[maybe_unused]] const bool registered =
    mirvane::gallery::RegisterForm("mirvol.browsehistory", "the browse history window with a few entries",
                                   BrowseHistory) &&
    mirvane::gallery::RegisterForm("mirvol.exportclasses", "the class export dialog for one class, to a file",
                                   ExportClasses) &&
    mirvane::gallery::RegisterForm("mirvol.filtertoolbar", "the floating filter toolbar, two kinds hidden",
                                   FloatingToolbar) &&
    mirvane::gallery::RegisterForm("mirvol.filtertoolbar.docked",
                                   "the filter toolbar docked in a class browser's dock panel", DockedToolbar) &&
    mirvane::gallery::RegisterForm("mirvol.methodviewer", "the method viewer with the inherited methods of a class",
                                   MethodViewer);

}  // namespace
