// The find dialog as formshot shows it: a search for "Shape" over a small
// parsed model, its results listed.
#include "core/model/ClassList.h"
#include "core/source/CPPParser.h"
#include "tools/formshot/FormGallery.h"
#include "views/FindDLG.h"

namespace {

TClasslist& SampleModel() {
    static TClasslist* model = [] {
        auto* m = new TClasslist();
        ParseCPPText(m, "/src/Shapes/Shapes.h",
                     "class TShape {\n"
                     "public:\n"
                     "  int FShapeColor;\n"
                     "  virtual void Draw();\n"
                     "  void MoveShape(int dx, int dy);\n"
                     "};\n"
                     "class TRectShape : public TShape {\n"
                     "public:\n"
                     "  void Draw();\n"
                     "};\n"
                     "class TEllipseShape : public TRectShape {};\n"
                     "class TCommandStack {\n"
                     "  int FCount;\n"
                     "};\n"
                     "TShape* CreateShape(int Kind);\n",
                     false, nullptr);
        return m;
    }();
    return *model;
}

[[maybe_unused]] const bool registered = mirvane::gallery::RegisterForm(
    "mirvol.find", "the find dialog after a search for \"Shape\"", [](TComponent* Owner) -> TCustomForm* {
        auto* d = mirvane::Make<TFindDLG>(Owner);
        d->Prepare(nullptr, &SampleModel(), "Shape", nullptr);
        // The settings' defaults: every kind searched.
        for (TCheckBox* c : {d->ShowClassesCHB, d->ShowFieldsCHB, d->ShowMethodsCHB, d->ShowRoutinesCHB})
            c->SetChecked(true);
        return d;
    });

}  // namespace
