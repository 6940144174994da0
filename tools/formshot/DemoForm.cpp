// A form of the platform's own controls, so the tool has something real to
// show before the add-in's and setup's forms register.
#include "tools/formshot/FormGallery.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Menus.h"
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

// A sizeable window with a menu bar and controls whose content overflows,
// so their scroll bars show.
TCustomForm* BuildScrolling(TComponent* Owner) {
    TForm* form = mirvane::Make<TForm>(Owner);
    form->SetName("ScrollingForm");
    form->SetCaption("Class Browser");
    form->SetBounds(0, 0, 520, 340);
    auto* menu = new TMainMenu(form);
    menu->SetName("MainMenu");
    for (const char* caption : {"&File", "&Edit", "&View", "&Classes", "&Help"}) {
        auto* entry = new TMenuItem(form);
        entry->SetCaption(caption);
        auto* item = new TMenuItem(form);
        item->SetCaption("&Open...");
        entry->Add(item);
        menu->Items()->Add(entry);
    }
    menu->Items()->Items(3)->SetEnabled(false);
    form->SetMenu(menu);

    auto* tree = new TTreeView(form);
    tree->SetName("ClassTree");
    tree->SetParent(form);
    tree->SetAlign(alLeft);
    tree->SetWidth(170);
    TTreeNode* root = tree->Items()->Add(nullptr, "TObject");
    for (int i = 0; i < 30; ++i) tree->Items()->AddChild(root, "TClass" + std::to_string(i));
    root->Expand(false);

    auto* list = new TListView(form);
    list->SetName("MemberList");
    list->SetParent(form);
    list->SetAlign(alClient);
    list->SetViewStyle(vsReport);
    for (auto [caption, width] : {std::pair{"Member", 130}, {"Type", 110}, {"Visibility", 90}, {"Class", 120}}) {
        TListColumn* column = list->Columns()->Add();
        column->SetCaption(caption);
        column->SetWidth(width);
    }
    for (int i = 0; i < 40; ++i) {
        TListItem* item = list->Items()->Add();
        item->SetCaption("Member" + std::to_string(i));
        item->SubItems()->Add("int");
        item->SubItems()->Add("public");
        item->SubItems()->Add("TClass" + std::to_string(i % 7));
    }
    return form;
}

// A dialog of the text controls: a memo with both scroll bars, a rich edit
// with a bold run and a hot-key field.
TCustomForm* BuildEditors(TComponent* Owner) {
    TForm* form = mirvane::Make<TForm>(Owner);
    form->SetName("EditorsForm");
    form->SetCaption("Description");
    form->SetBorderStyle(bsDialog);
    form->SetClientWidth(420);
    form->SetClientHeight(260);

    auto* memo = new TMemo(form);
    memo->SetName("DescriptionMemo");
    memo->SetParent(form);
    memo->SetBounds(8, 8, 404, 110);
    memo->SetScrollBars(ssBoth);
    memo->SetWantTabs(true);
    std::string text;
    for (int i = 1; i <= 12; ++i)
        text += "<%SEEALSO%> TClass" + std::to_string(i) + "\tA description line long enough to need the horizontal bar\r\n";
    memo->SetText(text);

    auto* rich = new TRichEdit(form);
    rich->SetName("DescriptionTextRichEdit");
    rich->SetParent(form);
    rich->SetBounds(8, 126, 404, 90);
    rich->SetReadOnly(true);
    rich->SetScrollBars(ssVertical);
    TFontStyles bold;
    bold.Include(fsBold);
    for (auto [part, style] : {std::pair{std::string("The class keeps the model of one project. "), TFontStyles{}},
                               {std::string("<%EXAMPLE%>"), bold},
                               {std::string(" Shown with its tags."), TFontStyles{}}}) {
        rich->SetSelStart(static_cast<int>(rich->Text().size()));
        rich->SelAttributes()->SetStyle(style);
        rich->SetSelText(part);
    }

    auto* hotKey = new THotKey(form);
    hotKey->SetName("FindHotKey");
    hotKey->SetParent(form);
    hotKey->SetBounds(8, 226, 160, 21);
    hotKey->SetHotKey(static_cast<WORD>(scCtrl | scShift | 'F'));
    return form;
}

[[maybe_unused]] const bool registered = mirvane::gallery::RegisterForm(
    "demo.controls", "panel, labels, edit, check boxes, radio group, buttons, tree view and list view",
    BuildDemo);
[[maybe_unused]] const bool registeredEditors = mirvane::gallery::RegisterForm(
    "demo.editors", "memo with scroll bars, rich edit with a bold run, hot-key field", BuildEditors);
[[maybe_unused]] const bool registeredScrolling = mirvane::gallery::RegisterForm(
    "demo.scrolling", "menu bar, tree view and list view with scroll bars", BuildScrolling);

}  // namespace
