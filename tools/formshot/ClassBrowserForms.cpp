// The class browser as formshot shows it, over a small hand-built model of
// a drawing program: its project side with a class expanded, a routine,
// and one external class, reached through services of formshot's own.
#include <memory>

#include "controls/TreeViewExt.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/FilesList.h"
#include "core/model/MethodDescription.h"
#include "core/model/ModelNames.h"
#include "core/project/MVSettings.h"
#include "tools/formshot/FormGallery.h"
#include "tools/formshot/GalleryServices.h"
#include "views/ClassBrowserForm.h"
#include "views/ClassViewSync.h"
#include "views/ManagerServices.h"
#include "win/Window.h"

namespace {

class TSampleServices : public mirvane::gallery::TGalleryServices {
public:
    TSampleServices() : TGalleryServices(true) {
        TClassDescription* shape = Project.AddClass("TShape", lgCpp);
        shape->SetFileName("C:\\Sketchpad\\Shapes\\Shapes.h");
        shape->Fields->AddField("FColor", lgCpp, vsPrivate, "TColor");
        shape->Fields->AddField("FTag", lgCpp, vsPrivate, "int");
        shape->Methods->AddMethod("TShape", nullptr, mkConstructor, vsPublic, "");
        shape->Methods->AddMethod("MoveBy", nullptr, mkProcedure, vsPublic, "void");
        shape->Methods->AddMethod("Draw", nullptr, mkProcedure, vsPublic, "void")->Directives = 1;
        TClassDescription* rect = Project.AddClass("TRectShape", lgCpp);
        rect->SetFileName("C:\\Sketchpad\\Shapes\\Shapes.h");
        rect->Ancestors->Add(vsPublic, "TShape");
        TClassDescription* stack = Project.AddClass("TCommandStack", lgCpp);
        stack->SetFileName("C:\\Sketchpad\\Commands.h");
        stack->GetNestedClasses()->AddClass("TIterator", lgCpp)->SetFileName("C:\\Sketchpad\\Commands.h");
        Project.Routines->AddRoutine("HitTest", nullptr, mkFunction, vsPublic, "TShape*")
            ->SetFileName("C:\\Sketchpad\\Shapes\\Shapes.cpp");
        External.AddClass("TObject", lgPascal)->SetFileName("C:\\Builder\\Source\\System.pas");
        for (const char* file : {"C:\\Sketchpad\\Shapes\\Shapes.h", "C:\\Sketchpad\\Shapes\\Shapes.cpp",
                                 "C:\\Sketchpad\\Commands.h", "C:\\Sketchpad\\Commands.cpp"})
            ProjectFiles.AddFile(file);
        ExternalFiles.AddFile("C:\\Builder\\Source\\System.pas");
    }
};

TCustomForm* BuildBrowser(TComponent* Owner) {
    static std::unique_ptr<TMVSettings> settings;
    if (!Settings) {
        settings = std::make_unique<TMVSettings>("C:\\Builder\\bin\\bcb.exe");
        Settings = settings.get();
        Settings->OnTop = false;
        Settings->ProjectSettings->SetProjectFile("C:\\Sketchpad\\Sketchpad.bpr");
    }
    // Each picture starts without class filtering (one of them turns it on).
    Settings->ProjectSettings->FilterClasses = false;
    static TSampleServices services;
    SetManagerServices(&services);
    auto* browser = mirvane::Make<TClassBrowser>(Owner);
    browser->SetLeft(40);
    browser->SetTop(40);
    return browser;
}

void ExpandSample(TCustomForm* Form) {
    auto* browser = static_cast<TClassBrowser*>(Form);
    TManagerServices* services = ManagerServices();
    TClassDescription* shape = services ? services->GetClassList(true)->FindClass("TShape") : nullptr;
    if (!shape) return;
    if (TTreeNode* node = ViewNode(shape, browser->RepresentationSlot())) {
        node->Expand(false);
        browser->ClassTree->SetSelected(node->GetFirstChild() ? node->GetFirstChild() : node);
    }
}

// Class filtering on (showing the window turns it off): the filter box
// and the button of the filter menu above the tree.
void FilterSample(TCustomForm* Form) {
    static_cast<TClassBrowser*>(Form)->UpdateClassFilterUI(true, false);
    Application->ProcessMessages();
    mirvane::PaintWindowNow(Form->Handle());
    ExpandSample(Form);
}

[[maybe_unused]] const bool registered =
    mirvane::gallery::RegisterForm("mirvol.classbrowser", "the class browser floating, a class expanded",
                                   BuildBrowser, ExpandSample) &&
    mirvane::gallery::RegisterForm("mirvol.classbrowser.filtering",
                                   "the class browser with class filtering on, a class expanded",
                                   BuildBrowser, FilterSample);

}  // namespace
