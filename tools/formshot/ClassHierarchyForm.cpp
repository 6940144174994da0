// The class hierarchy window as formshot shows it, over a small hand-built
// project and external model that a stand-in for the manager hands out.
#include <memory>

#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/MethodDescription.h"
#include "tools/formshot/FormGallery.h"
#include "tools/formshot/GalleryServices.h"
#include "views/ManagerServices.h"
#include "views/TClassHierarchyDLG.h"

namespace {

class TGalleryModels : public mirvane::gallery::TGalleryServices {
public:
    TGalleryModels() {
        TClassDescription* form = External.AddClass("TForm", lgPascal);
        form->Ancestors->Add(0, "TCustomForm");
        External.AddClass("TCustomForm", lgPascal);
        TClassDescription* main = Project.AddClass("TSketchForm", lgPascal);
        main->Ancestors->Add(0, "TForm");
        main->Fields->AddField("PaintBox", lgPascal, vsPublished, "TPaintBox");
        main->Fields->AddField("FShapes", lgPascal, vsPrivate, "TList");
        TParameterList none(lgPascal);
        main->Methods->AddMethod("FormCreate", &none, mkProcedure, vsPublished, "");
        main->Methods->AddMethod("ShapeCount", &none, mkFunction, vsPublic, "Integer");
        main->Methods->AddMethod("Create", &none, mkConstructor, vsPublic, "");
        Project.AddClass("TAboutBox", lgPascal)->Ancestors->Add(0, "TForm");
        Project.AddClass("TShape", lgCpp);
        Project.AddClass("TCircle", lgCpp)->Ancestors->Add(0, "TShape");
        Project.AddClass("TRectShape", lgCpp)->Ancestors->Add(0, "TShape");
        Project.AddClass("TCommand", lgCpp)->Ancestors->Add(0, "TUnknownBase");
    }
};

TGalleryModels& Models() {
    static TGalleryModels models;
    return models;
}

[[maybe_unused]] const bool registered = mirvane::gallery::RegisterForm(
    "mirvol.classhierarchy", "the class hierarchy window over a small model, a class selected",
    [](TComponent* Owner) {
        SetManagerServices(&Models());
        return mirvane::Make<TClassHierarchyDLG>(Owner);
    },
    [](TCustomForm* Form) {
        auto* dlg = static_cast<TClassHierarchyDLG*>(Form);
        for (TTreeNode* n = dlg->HTree->Items()->GetFirstNode(); n; n = n->GetNext())
            if (n->Text() == "TSketchForm") dlg->HTree->SetSelected(n);
    });

}  // namespace
