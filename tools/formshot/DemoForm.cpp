// A form of the platform's own controls, so the tool has something real to
// show before the add-in's and setup's forms register.
#include "tools/formshot/FormGallery.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace {

TCustomForm* BuildDemo(TComponent* Owner) {
    TForm* form = mirvane::Make<TForm>(Owner);
    form->SetName("DemoForm");
    form->SetCaption("Controls");
    form->SetBorderStyle(bsDialog);
    form->SetBorderIcons(TBorderIcons{biSystemMenu});
    form->SetClientWidth(520);
    form->SetClientHeight(340);

    auto* top = new TPanel(form);
    top->SetName("TopPanel");
    top->SetParent(form);
    top->SetAlign(alTop);
    top->SetHeight(110);
    top->SetCaption("");

    auto* nameLabel = new TLabel(form);
    nameLabel->SetParent(top);
    nameLabel->SetBounds(12, 14, 60, 13);
    nameLabel->SetCaption("&Name:");
    auto* name = new TEdit(form);
    name->SetName("NameEdit");
    name->SetParent(top);
    name->SetBounds(80, 10, 150, 21);
    name->SetText("TClassBrowser");
    nameLabel->SetFocusControl(name);

    auto* note = new TLabel(form);
    note->SetParent(top);
    note->SetBounds(12, 44, 220, 13);
    note->SetCaption("Members shown in the list:");
    TFontStyles bold;
    bold.Include(fsBold);
    note->Font()->SetStyle(bold);

    auto* inherited = new TCheckBox(form);
    inherited->SetName("InheritedCheck");
    inherited->SetParent(top);
    inherited->SetBounds(12, 64, 150, 17);
    inherited->SetCaption("&Inherited members");
    inherited->SetChecked(true);
    auto* privates = new TCheckBox(form);
    privates->SetParent(top);
    privates->SetBounds(12, 84, 150, 17);
    privates->SetCaption("&Private members");

    auto* sort = new TRadioGroup(form);
    sort->SetName("SortGroup");
    sort->SetParent(top);
    sort->SetBounds(250, 6, 150, 96);
    sort->SetCaption("Sort by");
    sort->Items()->Add("Name");
    sort->Items()->Add("Kind");
    sort->Items()->Add("Declaration");
    sort->SetItemIndex(0);

    auto* ok = new TButton(form);
    ok->SetParent(top);
    ok->SetBounds(420, 10, 88, 25);
    ok->SetCaption("OK");
    ok->SetDefault(true);
    auto* cancel = new TButton(form);
    cancel->SetParent(top);
    cancel->SetBounds(420, 42, 88, 25);
    cancel->SetCaption("Cancel");
    cancel->SetCancel(true);

    auto* tree = new TTreeView(form);
    tree->SetName("ClassTree");
    tree->SetParent(form);
    tree->SetAlign(alLeft);
    tree->SetWidth(200);
    TTreeNodes* nodes = tree->Items();
    TTreeNode* root = nodes->Add(nullptr, "TObject");
    TTreeNode* persistent = nodes->AddChild(root, "TPersistent");
    TTreeNode* component = nodes->AddChild(persistent, "TComponent");
    TTreeNode* control = nodes->AddChild(component, "TControl");
    nodes->AddChild(control, "TGraphicControl");
    nodes->AddChild(control, "TWinControl");
    nodes->AddChild(root, "Exception");
    tree->FullExpand();
    tree->SetSelected(control);

    auto* list = new TListView(form);
    list->SetName("MemberList");
    list->SetParent(form);
    list->SetAlign(alClient);
    list->SetViewStyle(vsReport);
    for (auto [caption, width] : {std::pair{"Member", 130}, {"Type", 110}, {"Visibility", 70}}) {
        TListColumn* column = list->Columns()->Add();
        column->SetCaption(caption);
        column->SetWidth(width);
    }
    struct Row {
        const char* member;
        const char* type;
        const char* visibility;
    };
    for (Row r : {Row{"FParent", "TWinControl*", "private"}, Row{"Left", "int", "published"},
                  Row{"SetBounds", "void", "public"}, Row{"Click", "void", "protected"}}) {
        TListItem* item = list->Items()->Add();
        item->SetCaption(r.member);
        item->SubItems()->Add(r.type);
        item->SubItems()->Add(r.visibility);
    }
    return form;
}

[[maybe_unused]] const bool registered = mirvane::gallery::RegisterForm(
    "demo.controls", "panel, labels, edit, check boxes, radio group, buttons, tree view and list view",
    BuildDemo);

}  // namespace
