#include "views/Options.h"

#include <memory>

#include "controls/HelpCalls.h"
#include "core/model/SourceUtils.h"
#include "core/project/MVSettings.h"
#include "views/CodeTemplateChange2.h"
#include "views/ColorChoose.h"
#include "views/DialogControls.h"
#include "vcl/Dialogs.h"
#include "win/Resources.h"

using mirvane::dialogs::Place;
using namespace mirvane::options;

namespace {

constexpr int kTop = 48;  // below a page's header
constexpr int kRow = 22;

std::string PageText(int Index) { return mirvane::LoadStr(SPageFirst + static_cast<unsigned>(Index)); }

// Copies Value into Setting when it differs; answers whether it did.
template <typename T, typename U>
bool Store(T& Setting, const U& Value) {
    if (Setting == static_cast<T>(Value)) return false;
    Setting = static_cast<T>(Value);
    return true;
}

void LoadTemplateList(TListView* List, const TCodeTemplate* Templates, size_t Count) {
    List->Items()->Clear();
    for (size_t i = 0; i < Count; ++i) List->Items()->Add()->SetCaption(Templates[i].Name);
}

}  // namespace

TOptionsPanel* TOptionsDLG::AddPage(const char* Name, const std::string& Title, int HelpContext) {
    auto* page = Place<TOptionsPanel>(this, Name, 176, 8, 369, 329);
    page->SetTitle(Title);
    page->SetDescription("");
    page->SetTitleHeight(40);
    page->SetVisible(false);
    FPages.emplace_back(page, HelpContext);
    return page;
}

TOptionsDLG::TOptionsDLG(TComponent* AOwner) : TForm(AOwner) {
    SetName("OptionsDLG");
    SetCaption("Mirvane Options");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(553);
    SetClientHeight(378);
    SetKeyPreview(true);

    OptionsTV = Place<TTreeView>(this, "OptionsTV", 8, 8, 161, 329);
    OptionsTV->SetReadOnly(true);
    OptionsTV->SetHideSelection(false);
    OptionsTV->OnChange = [this](TObject*, TTreeNode*) { OptionsTVChange(); };

    auto check = [](TWinControl* Parent, TCheckBox*& Field, const char* Name, const char* Caption, int Y) {
        Field = Place<TCheckBox>(Parent, Name, Caption, 16, Y, 330, 17);
    };
    auto group = [](TWinControl* Parent, const char* Name, const char* Caption, int Y, int Rows) {
        return Place<TGroupBox>(Parent, Name, Caption, 16, Y, 337, 20 + Rows * kRow);
    };
    auto radio = [](TWinControl* Parent, TRadioButton*& Field, const char* Name, const char* Caption, int Row) {
        Field = Place<TRadioButton>(Parent, Name, Caption, 12, 18 + Row * kRow, 310, 17);
    };

    // General
    OptionsPanelGeneral = AddPage("OptionsPanelGeneral", "General Options", 506);
    int y = kTop;
    for (auto [field, name, caption] :
         {std::tuple{&optionShowWarningsCHB, "optionShowWarningsCHB", "Show &warnings"},
          std::tuple{&ShowMethodArgsCHB, "ShowMethodArgsCHB", "Show method &arguments in the trees"},
          std::tuple{&ShowFieldTypesCHB, "ShowFieldTypesCHB", "Show field &types in the trees"},
          std::tuple{&KeepOnTopCHB, "KeepOnTopCHB", "Keep the class browser on &top"},
          std::tuple{&ShowWelcomeCHB, "ShowWelcomeCHB", "Show the about box at &start-up"},
          std::tuple{&ParseImplementationCHB, "ParseImplementationCHB", "Parse &implementation sections"}}) {
        check(OptionsPanelGeneral, *field, name, caption, y);
        y += kRow;
    }
    Place<TLabel>(OptionsPanelGeneral, "PriorityL", "Parser &priority:", 16, y + 4, 90, 13);
    PriorityCOB = Place<TComboBox>(OptionsPanelGeneral, "PriorityCOB", 112, y, 120, 21);
    PriorityCOB->SetStyle(csDropDownList);
    y += kRow + 6;
    check(OptionsPanelGeneral, SysShowTreeToolTipsCHB, "SysShowTreeToolTipsCHB", "Show tree tool tips", y);

    // Editor integration
    OptionsPanelEditorIntegration = AddPage("OptionsPanelEditorIntegration", "Editor Integration", 510);
    check(OptionsPanelEditorIntegration, EnableEditorIntegrationCHB, "EnableEditorIntegrationCHB",
          "&Enable editor integration", kTop);
    TGroupBox* bars = group(OptionsPanelEditorIntegration, "TitlebarGB", "Show the title bar when docked", kTop + 26, 4);
    EditorIntegrationClassViewTitlebarCHB =
        Place<TCheckBox>(bars, "EditorIntegrationClassViewTitlebarCHB", "Class &View", 12, 18, 300, 17);
    EditorIntegrationContextBarTitlebarCHB =
        Place<TCheckBox>(bars, "EditorIntegrationContextBarTitlebarCHB", "Context &Bar", 12, 18 + kRow, 300, 17);
    EditorIntegrationClassHierarchyTitlebarCHB = Place<TCheckBox>(
        bars, "EditorIntegrationClassHierarchyTitlebarCHB", "Class &Hierarchy", 12, 18 + 2 * kRow, 300, 17);
    Place<TLabel>(bars, "TitleBarColorL", "Title bar &colour:", 12, 18 + 3 * kRow + 3, 90, 13);
    TitleBarCCB = Place<TColorComboBox>(bars, "TitleBarCCB", 108, 18 + 3 * kRow, 180, 22);
    TitleBarCCB->SetDropDownCount(12);

    // Browsing
    OptionsPanelBrowsing = AddPage("OptionsPanelBrowsing", "Browsing Options", 502);
    check(OptionsPanelBrowsing, UseFindWordAtCursorCHB, "UseFindWordAtCursorCHB", "&Find the word at the cursor",
          kTop);
    TGroupBox* jump = group(OptionsPanelBrowsing, "FindGotoGB", "Find dialog selects", kTop + 26, 2);
    radio(jump, JumpTOSourceRB, "JumpTOSourceRB", "the &source", 0);
    radio(jump, JumpToTreeRB, "JumpToTreeRB", "the &tree node", 1);
    y = kTop + 26 + 20 + 2 * kRow + 10;
    Place<TLabel>(OptionsPanelBrowsing, "EditorJumpOffSetL", "Lines above a &jump target:", 16, y + 4, 150, 13);
    EditorJumpOffSetE = Place<TEdit>(OptionsPanelBrowsing, "EditorJumpOffSetE", 200, y, 50, 21);
    EditorJumpOffSetUD = Place<TUpDown>(OptionsPanelBrowsing, "EditorJumpOffSetUD", 250, y, 15, 21);
    EditorJumpOffSetUD->SetMin(0);
    EditorJumpOffSetUD->SetMax(20);
    EditorJumpOffSetUD->SetAssociate(EditorJumpOffSetE);
    y += kRow + 6;
    Place<TLabel>(OptionsPanelBrowsing, "BrowseHistoryItemCountL", "Browse &history entries:", 16, y + 4, 150, 13);
    BrowseHistoryItemCountE = Place<TEdit>(OptionsPanelBrowsing, "BrowseHistoryItemCountE", 200, y, 50, 21);
    BrowseHistoryItemCountUD = Place<TUpDown>(OptionsPanelBrowsing, "BrowseHistoryItemCountUD", 250, y, 15, 21);
    BrowseHistoryItemCountUD->SetMin(1);
    BrowseHistoryItemCountUD->SetMax(500);
    BrowseHistoryItemCountUD->SetAssociate(BrowseHistoryItemCountE);

    // Code generation
    OptionsPanelCodeGeneration = AddPage("OptionsPanelCodeGeneration", "Code Generation", 503);
    check(OptionsPanelCodeGeneration, AlphabeticCodeGenCHB, "AlphabeticCodeGenCHB", "Insert members in &alphabetic order",
          kTop);
    TGroupBox* pascal = group(OptionsPanelCodeGeneration, "PascalCommentGB", "Pascal marker comments", kTop + 26, 3);
    radio(pascal, PascalCommentSlashRB, "PascalCommentSlashRB", "// comment", 0);
    radio(pascal, PascalCommentAnsiRB, "PascalCommentAnsiRB", "(* comment *)", 1);
    radio(pascal, PascalCommentBraceRB, "PascalCommentBraceRB", "{ comment }", 2);
    TGroupBox* cpp = group(OptionsPanelCodeGeneration, "CPPCommentGB", "C++ marker comments", kTop + 26 + 20 + 3 * kRow + 8, 2);
    radio(cpp, CPPCommentSlashRB, "CPPCommentSlashRB", "// comment", 0);
    radio(cpp, CPPCommentAnsiRB, "CPPCommentAnsiRB", "/* comment */", 1);

    // The two template pages
    auto templatePage = [&](bool Cpp) {
        TOptionsPanel* page = AddPage(Cpp ? "OptionsPanelCPPCodeTemplates" : "OptionsPanelPascalCodeTemplates",
                                      Cpp ? "C++ Code Templates" : "Pascal Code Templates", 503);
        auto* list = Place<TListView>(page, Cpp ? "CPPCodeTemplateLV" : "PascalCodeTemplateLV", 16, kTop, 337, 110);
        list->SetViewStyle(vsReport);
        list->SetReadOnly(true);
        list->SetHideSelection(false);
        list->SetShowColumnHeaders(false);
        list->Columns()->Add()->SetWidth(310);
        auto* description = Place<TLabel>(page, Cpp ? "CPPCodeTemplateDescriptionL" : "PascalCodeTemplateDescriptionL",
                                          "", 16, kTop + 116, 337, 28);
        description->SetAutoSize(false);
        description->SetWordWrap(true);
        description->SetBounds(16, kTop + 116, 337, 28);
        auto* memo = Place<TMemo>(page, Cpp ? "CPPCodeTemplateMemo" : "PascalCodeTemplateMemo", 16, kTop + 148, 337, 100);
        memo->SetReadOnly(true);
        memo->SetScrollBars(ssBoth);
        auto* change = Place<TButton>(page, Cpp ? "CPPCodeTemplateChangeBTN" : "PascalCodeTemplateChangeBTN", "C&hange...",
                                      278, kTop + 254, 75, 25);
        list->OnChange = [this, Cpp](TObject*, TListItem*, TItemChange) {
            if (Showing) RefreshTemplate(Cpp);
        };
        list->OnDblClick = [this, Cpp](TObject*) { EditTemplate(Cpp); };
        change->OnClick = [this, Cpp](TObject*) { EditTemplate(Cpp); };
        if (Cpp) {
            OptionsPanelCPPCodeTemplates = page;
            CPPCodeTemplateLV = list;
            CPPCodeTemplateDescriptionL = description;
            CPPCodeTemplateMemo = memo;
            CPPCodeTemplateChangeBTN = change;
        } else {
            OptionsPanelPascalCodeTemplates = page;
            PascalCodeTemplateLV = list;
            PascalCodeTemplateDescriptionL = description;
            PascalCodeTemplateMemo = memo;
            PascalCodeTemplateChangeBTN = change;
        }
    };
    templatePage(true);
    templatePage(false);

    // Domains and routines
    OptionsPanelDomainRoutines = AddPage("OptionsPanelDomainRoutines", "Domains and Routines Options", 504);
    check(OptionsPanelDomainRoutines, UseInternalDomainsCHB, "UseInternalDomainsCHB", "Show domains of &project classes",
          kTop);
    check(OptionsPanelDomainRoutines, UseExternalDomainsCHB, "UseExternalDomainsCHB",
          "Show domains of &external classes", kTop + kRow);
    TGroupBox* order = group(OptionsPanelDomainRoutines, "DomainsOrderGB", "Domains are shown", kTop + 2 * kRow + 4, 2);
    radio(order, DomainsBeforeRB, "DomainsBeforeRB", "&before the classes", 0);
    radio(order, DomainsAfterRB, "DomainsAfterRB", "&after the classes", 1);
    y = kTop + 2 * kRow + 4 + 20 + 2 * kRow + 10;
    check(OptionsPanelDomainRoutines, useRoutinesProjectCHB, "useRoutinesProjectCHB", "Show routines of p&roject files", y);
    check(OptionsPanelDomainRoutines, useRoutinesExternalsCHB, "useRoutinesExternalsCHB",
          "Show routines of e&xternal files", y + kRow);

    // External files
    OptionsPanelExternals = AddPage("OptionsPanelExternals", "External Files Options", 505);
    check(OptionsPanelExternals, UseExternalsCHB, "UseExternalsCHB", "&Use external files", kTop);
    UseExternalsCHB->OnClick = [this](TObject*) { UseExternalsCHBClick(); };
    check(OptionsPanelExternals, AutoSaveExtCHB, "AutoSaveExtCHB", "&Save the class information automatically",
          kTop + kRow);
    Place<TLabel>(OptionsPanelExternals, "ClassInfoFileL", "Class &information file:", 16, kTop + 2 * kRow + 6, 150, 13);
    ClassInfoFileEdit = Place<TEdit>(OptionsPanelExternals, "ClassInfoFileEdit", 16, kTop + 2 * kRow + 22, 256, 21);
    ChangeClassFileBTN =
        Place<TButton>(OptionsPanelExternals, "ChangeClassFileBTN", "&Browse...", 278, kTop + 2 * kRow + 20, 75, 25);
    ChangeClassFileBTN->OnClick = [this](TObject*) { ChangeClassFileBTNClick(); };

    // Menu
    OptionsPanelMenu = AddPage("OptionsPanelMenu", "Menu and Hotkey Options", 507);
    y = kTop;
    for (auto [field, name, caption] :
         {std::tuple{&ActivateHotKey, "ActivateHotKey", "Class browser"},
          std::tuple{&ClassHierarchyHotKey, "ClassHierarchyHotKey", "Class hierarchy"},
          std::tuple{&ContextBarHotKey, "ContextBarHotKey", "Context bar"},
          std::tuple{&FindHotKey, "FindHotKey", "Find"},
          std::tuple{&QuickFindCodeHotKey, "QuickFindCodeHotKey", "Quick code find"},
          std::tuple{&QuickFindTreeHotKey, "QuickFindTreeHotKey", "Quick tree find"},
          std::tuple{&CodeBackHotKey, "CodeBackHotKey", "Code back"},
          std::tuple{&MethodHotKey, "MethodHotKey", "New method"},
          std::tuple{&FieldHotKey, "FieldHotKey", "New field"},
          std::tuple{&PropertyHotKey, "PropertyHotKey", "New property"}}) {
        Place<TLabel>(OptionsPanelMenu, (std::string(name) + "L").c_str(), caption, 16, y + 3, 110, 13);
        *field = Place<THotKey>(OptionsPanelMenu, name, 132, y, 150, 19);
        y += 25;
    }

    // Help export
    OptionsPanelHelpExport = AddPage("OptionsPanelHelpExport", "Help Export Options", 509);
    TGroupBox* exported = group(OptionsPanelHelpExport, "HelpExportGB", "Export the classes of", kTop, 3);
    radio(exported, HelpExportProjectRB, "HelpExportProjectRB", "the &project", 0);
    radio(exported, HelpExportExternalRB, "HelpExportExternalRB", "the &external files", 1);
    radio(exported, HelpExportBothRB, "HelpExportBothRB", "&both", 2);
    check(OptionsPanelHelpExport, HelpExportCheckHelpProjectCHB, "HelpExportCheckHelpProjectCHB",
          "&Check the help project before the export", kTop + 20 + 3 * kRow + 10);

    OkBTN = Place<TButton>(this, "OkBTN", "&Ok", 390, 345, 75, 25);
    OkBTN->SetDefault(true);
    OkBTN->SetModalResult(mrOk);
    CancelBTN = Place<TButton>(this, "CancelBTN", "&Cancel", 470, 345, 75, 25);
    CancelBTN->SetCancel(true);
    CancelBTN->SetModalResult(mrCancel);

    OpenDialog = new TOpenDialog(this);
    OpenDialog->SetName("OpenDialog");

    FormCreate();
}

void TOptionsDLG::FormCreate() {
    TTreeNodes* nodes = OptionsTV->Items();
    nodes->BeginUpdate();
    auto add = [&](TTreeNode* Parent, int Text, TOptionsPanel* Page) {
        return Parent ? nodes->AddChildObject(Parent, PageText(Text), Page)
                      : nodes->AddObject(nullptr, PageText(Text), Page);
    };
    TTreeNode* first = add(nullptr, 0, OptionsPanelGeneral);
    add(nullptr, 1, OptionsPanelEditorIntegration);
    add(nullptr, 2, OptionsPanelBrowsing);
    TTreeNode* code = add(nullptr, 3, OptionsPanelCodeGeneration);
    add(code, 4, OptionsPanelCPPCodeTemplates);
    add(code, 5, OptionsPanelPascalCodeTemplates);
    add(nullptr, 6, OptionsPanelDomainRoutines);
    add(nullptr, 7, OptionsPanelExternals);
    add(nullptr, 8, OptionsPanelMenu);
    add(nullptr, 9, OptionsPanelHelpExport);
    nodes->EndUpdate();
    for (auto& page : FPages) page.first->SetVisible(false);
    OptionsTV->FullExpand();
    OptionsTV->SetSelected(first);
    for (int i = 0; i < 3; ++i) PriorityCOB->Items()->Add(mirvane::LoadStr(SPriorityLowest + static_cast<unsigned>(i)));
    if (Settings) {
        LoadTemplateList(CPPCodeTemplateLV, Settings->CppCodeTemplates.data(), Settings->CppCodeTemplates.size());
        LoadTemplateList(PascalCodeTemplateLV, Settings->PascalCodeTemplates.data(),
                         Settings->PascalCodeTemplates.size());
    }
}

void TOptionsDLG::BeforeDestruction() {
    // No control event may reach a dialog on its way out.
    Showing = false;
    TForm::BeforeDestruction();
}

void TOptionsDLG::ShowPage(TOptionsPanel* Page) {
    if (Page == CurrentPage) return;
    if (Page) Page->SetVisible(true);
    if (CurrentPage) CurrentPage->SetVisible(false);
    CurrentPage = Page;
}

void TOptionsDLG::OptionsTVChange() {
    if (!Showing) return;
    TTreeNode* node = OptionsTV->Selected();
    ShowPage(node ? static_cast<TOptionsPanel*>(node->Data()) : nullptr);
}

int TOptionsDLG::CurrentHelpContext() const {
    for (const auto& page : FPages)
        if (page.first == CurrentPage) return page.second;
    return kNoPageHelpContext;
}

void TOptionsDLG::UseExternalsCHBClick() {
    bool on = UseExternalsCHB->Checked();
    AutoSaveExtCHB->SetEnabled(on);
    ClassInfoFileEdit->SetEnabled(on);
    ChangeClassFileBTN->SetEnabled(on);
}

void TOptionsDLG::ChangeClassFileBTNClick() {
    OpenDialog->SetTitle(mirvane::LoadStr(SSelectClassInfoFile));
    OpenDialog->SetFileName(ClassInfoFileEdit->Text());
    OpenDialog->SetFilter(mirvane::LoadStr(SClassInfoFilter));
    if (OpenDialog->Execute()) ClassInfoFileEdit->SetText(OpenDialog->FileName());
}

void TOptionsDLG::RefreshTemplate(bool Cpp) {
    TListView* list = Cpp ? CPPCodeTemplateLV : PascalCodeTemplateLV;
    TMemo* memo = Cpp ? CPPCodeTemplateMemo : PascalCodeTemplateMemo;
    TLabel* description = Cpp ? CPPCodeTemplateDescriptionL : PascalCodeTemplateDescriptionL;
    TListItem* item = list->Selected();
    int index = item ? item->Index() : -1;
    int count = Cpp ? static_cast<int>(CppTemplates.size()) : static_cast<int>(PascalTemplates.size());
    if (index < 0 || index >= count) {
        memo->SetText("");
        description->SetCaption("");
        return;
    }
    const TCodeTemplate& t = Cpp ? CppTemplates[static_cast<size_t>(index)] : PascalTemplates[static_cast<size_t>(index)];
    memo->SetText(mirvane::templatedlg::ExampleOf(t));
    description->SetCaption(t.Description);
}

void TOptionsDLG::EditTemplate(bool Cpp) {
    if (!Showing) return;
    TListItem* item = (Cpp ? CPPCodeTemplateLV : PascalCodeTemplateLV)->Selected();
    int index = item ? item->Index() : -1;
    int count = Cpp ? static_cast<int>(CppTemplates.size()) : static_cast<int>(PascalTemplates.size());
    if (index < 0 || index >= count) return;
    TCodeTemplate& t = Cpp ? CppTemplates[static_cast<size_t>(index)] : PascalTemplates[static_cast<size_t>(index)];
    auto owned = mirvane::dialogs::CreateOwnedForm<TCodeTemplateChange2DLG>();
    TCodeTemplateChange2DLG* dlg = owned.get();
    if (dlg->Execute(t)) RefreshTemplate(Cpp);
}

int TOptionsDLG::UpDownValue(TUpDown* UpDown, TEdit* Edit) {
    // What the user typed counts, held to the range as the control would.
    int value = StrToIntDef(Trim(Edit->Text()), UpDown->Position());
    return value < UpDown->Min() ? UpDown->Min() : value > UpDown->Max() ? UpDown->Max() : value;
}

void TOptionsDLG::LoadSettings() {
    TMVSettings* s = Settings;
    if (!s) return;
    optionShowWarningsCHB->SetChecked(s->ShowWarnings);
    ShowMethodArgsCHB->SetChecked((s->ClassViewStyle & cvsShowMethodArgs) != 0);
    ShowFieldTypesCHB->SetChecked((s->ClassViewStyle & cvsShowFieldTypes) != 0);
    KeepOnTopCHB->SetChecked(s->OnTop);
    ShowWelcomeCHB->SetChecked(s->ShowAbout);
    ParseImplementationCHB->SetChecked(s->ParseImplementation);
    SysShowTreeToolTipsCHB->SetChecked(s->ShowTreeToolTips);
    EnableEditorIntegrationCHB->SetChecked(s->UseEditorIntegration);
    EditorIntegrationClassViewTitlebarCHB->SetChecked(s->ShowDockedClassViewTitlebar);
    EditorIntegrationContextBarTitlebarCHB->SetChecked(s->ShowDockedContextBarTitlebar);
    EditorIntegrationClassHierarchyTitlebarCHB->SetChecked(s->ShowDockedClassHierarchyTitlebar);
    UseFindWordAtCursorCHB->SetChecked(s->FindWordAtCursor);
    JumpTOSourceRB->SetChecked(s->FindGotoSource);
    JumpToTreeRB->SetChecked(!s->FindGotoSource);
    EditorJumpOffSetUD->SetPosition(s->EditorJumpOffSet);
    BrowseHistoryItemCountUD->SetPosition(s->BrowseHistoryItemCount);
    AlphabeticCodeGenCHB->SetChecked(s->AlphabeticCodeGen);
    UseInternalDomainsCHB->SetChecked(s->DomainsInternal);
    UseExternalDomainsCHB->SetChecked(s->DomainsExternal);
    DomainsBeforeRB->SetChecked(s->DomainsBefore);
    DomainsAfterRB->SetChecked(!s->DomainsBefore);
    useRoutinesProjectCHB->SetChecked(s->UseGlobalsProject);
    useRoutinesExternalsCHB->SetChecked(s->UseGlobalsExternal);
    UseExternalsCHB->SetChecked(s->UseExternals);
    AutoSaveExtCHB->SetChecked(s->SaveExternals);
    HelpExportCheckHelpProjectCHB->SetChecked(s->CheckHelpConfiguration);
    THotKey* keys[] = {ActivateHotKey, ClassHierarchyHotKey, ContextBarHotKey, FindHotKey, QuickFindCodeHotKey,
                       QuickFindTreeHotKey, CodeBackHotKey, MethodHotKey, FieldHotKey, PropertyHotKey};
    uint16_t values[] = {s->HKShow, s->HKClassHierarchy, s->HKContextBar, s->HKFind, s->HKQuickFindCode,
                         s->HKQuickFindTree, s->HKCodeBack, s->HKAddMeth, s->HKAddMemb, s->HKAddProp};
    for (size_t i = 0; i < std::size(keys); ++i) keys[i]->SetHotKey(values[i]);

    int priority = s->ParsePriority >= 1 && s->ParsePriority <= 3 ? s->ParsePriority - 1 : -1;
    PriorityCOB->SetItemIndex(priority);
    InitialPriorityIndex = PriorityCOB->ItemIndex();

    TitleBarCCB->Clear();
    TitleBarCCB->FillColors();
    FTitlebarListed = TitleBarCCB->SelectColor(s->TitlebarColor()) >= 0;
    if (!FTitlebarListed) TitleBarCCB->SelectColor(clInactiveCaption);
    FInitialTitlebarIndex = TitleBarCCB->ItemIndex();

    (s->PascalMarkerCommentType == 0   ? PascalCommentSlashRB
     : s->PascalMarkerCommentType == 1 ? PascalCommentAnsiRB
                                       : PascalCommentBraceRB)
        ->SetChecked(true);
    (s->CPPCodeGenMarkerCommentType == 3 ? CPPCommentSlashRB : CPPCommentAnsiRB)->SetChecked(true);
    int doExport = s->HelpGeneratorDoExport;
    (doExport == 1 ? HelpExportExternalRB : doExport == 2 ? HelpExportBothRB : HelpExportProjectRB)->SetChecked(true);

    ClassInfoFileEdit->SetText(s->ClassInfoFile);
    UseExternalsCHBClick();

    PascalTemplates = s->PascalCodeTemplates;
    CppTemplates = s->CppCodeTemplates;
    for (TListView* list : {CPPCodeTemplateLV, PascalCodeTemplateLV})
        if (list->Items()->Count() > 0) list->SetSelected(list->Items()->Item(0));
    RefreshTemplate(true);
    RefreshTemplate(false);
}

uint32_t TOptionsDLG::StoreSettings() {
    TMVSettings* s = Settings;
    uint32_t changes = 0;
    if (!s) return changes;
    auto bit = [&changes](bool Changed, uint32_t Bit) {
        if (Changed) changes |= Bit;
    };
    bit(Store(s->ShowWarnings, optionShowWarningsCHB->Checked()), ocShowWarnings);
    bit(Store(s->OnTop, KeepOnTopCHB->Checked()), ocOnTop);
    bit(Store(s->ParseImplementation, ParseImplementationCHB->Checked()), ocParseImplementation);
    bit(Store(s->UseEditorIntegration, EnableEditorIntegrationCHB->Checked()), ocEditorIntegration);

    // A stored colour that the list lacks stays while the choice is left alone.
    int colorIndex = TitleBarCCB->ItemIndex();
    bool colorKept = !FTitlebarListed && colorIndex == FInitialTitlebarIndex;
    bool colorChanged = !colorKept && colorIndex >= 0 && TitleBarCCB->ColorOf(colorIndex) != s->TitlebarColor();
    bool bars = Store(s->ShowDockedClassViewTitlebar, EditorIntegrationClassViewTitlebarCHB->Checked());
    bars = Store(s->ShowDockedContextBarTitlebar, EditorIntegrationContextBarTitlebarCHB->Checked()) || bars;
    bars = Store(s->ShowDockedClassHierarchyTitlebar, EditorIntegrationClassHierarchyTitlebarCHB->Checked()) || bars;
    if (colorChanged) s->SetTitlebarColor(TitleBarCCB->ColorOf(colorIndex));
    bit(bars || colorChanged, ocTitlebar);

    auto styleBit = [s](uint8_t Bit, bool On) {
        uint8_t style = On ? static_cast<uint8_t>(s->ClassViewStyle | Bit) : static_cast<uint8_t>(s->ClassViewStyle & ~Bit);
        return Store(s->ClassViewStyle, style);
    };
    bit(styleBit(cvsShowMethodArgs, ShowMethodArgsCHB->Checked()), ocShowMethodArgs);
    bit(styleBit(cvsShowFieldTypes, ShowFieldTypesCHB->Checked()), ocShowFieldTypes);

    if (PriorityCOB->ItemIndex() < 0) PriorityCOB->SetItemIndex(2);
    if (PriorityCOB->ItemIndex() != InitialPriorityIndex) changes |= ocParsePriority;
    s->ParsePriority = static_cast<uint8_t>(PriorityCOB->ItemIndex() + 1);

    bit(Store(s->EditorJumpOffSet, UpDownValue(EditorJumpOffSetUD, EditorJumpOffSetE)), ocEditorJumpOffset);
    bit(Store(s->BrowseHistoryItemCount, UpDownValue(BrowseHistoryItemCountUD, BrowseHistoryItemCountE)),
        ocBrowseHistoryCount);

    THotKey* keys[] = {ActivateHotKey, ClassHierarchyHotKey, ContextBarHotKey, FindHotKey, QuickFindCodeHotKey,
                       QuickFindTreeHotKey, CodeBackHotKey, MethodHotKey, FieldHotKey, PropertyHotKey};
    uint16_t* values[] = {&s->HKShow, &s->HKClassHierarchy, &s->HKContextBar, &s->HKFind, &s->HKQuickFindCode,
                          &s->HKQuickFindTree, &s->HKCodeBack, &s->HKAddMeth, &s->HKAddMemb, &s->HKAddProp};
    bool hotKeys = false;
    for (size_t i = 0; i < std::size(keys); ++i) hotKeys = Store(*values[i], keys[i]->HotKey()) || hotKeys;
    bit(hotKeys, ocHotKeys);

    int pascalComment = PascalCommentSlashRB->Checked() ? 0 : PascalCommentAnsiRB->Checked() ? 1 : 2;
    int cppComment = CPPCommentSlashRB->Checked() ? 3 : 4;
    bool code = s->AlphabeticCodeGen != AlphabeticCodeGenCHB->Checked() || s->PascalMarkerCommentType != pascalComment ||
                s->CPPCodeGenMarkerCommentType != cppComment;
    for (size_t i = 0; i < PascalTemplates.size(); ++i)
        code = code || PascalTemplates[i].Text != s->PascalCodeTemplates[i].Text;
    for (size_t i = 0; i < CppTemplates.size(); ++i) code = code || CppTemplates[i].Text != s->CppCodeTemplates[i].Text;
    if (code) {
        s->AlphabeticCodeGen = AlphabeticCodeGenCHB->Checked();
        s->PascalMarkerCommentType = pascalComment;
        s->CPPCodeGenMarkerCommentType = cppComment;
        for (size_t i = 0; i < PascalTemplates.size(); ++i) s->PascalCodeTemplates[i].Text = PascalTemplates[i].Text;
        for (size_t i = 0; i < CppTemplates.size(); ++i) s->CppCodeTemplates[i].Text = CppTemplates[i].Text;
        changes |= ocCodeGeneration;
    }

    // The file name is compared before the externals row stores it.
    std::string classInfoFile = ClassInfoFileEdit->Text();
    bit(classInfoFile != s->ClassInfoFile, ocClassInfoFile);
    bool externals = Store(s->UseExternals, UseExternalsCHB->Checked());
    externals = Store(s->SaveExternals, AutoSaveExtCHB->Checked()) || externals;
    externals = Store(s->ClassInfoFile, classInfoFile) || externals;
    bit(externals, ocExternals);

    bit(Store(s->DomainsInternal, UseInternalDomainsCHB->Checked()), ocDomainsInternal);
    bit(Store(s->DomainsExternal, UseExternalDomainsCHB->Checked()), ocDomainsExternal);
    bit(Store(s->DomainsBefore, DomainsBeforeRB->Checked()), ocDomainsBefore);
    bit(Store(s->UseGlobalsProject, useRoutinesProjectCHB->Checked()), ocGlobalsProject);
    bit(Store(s->UseGlobalsExternal, useRoutinesExternalsCHB->Checked()), ocGlobalsExternal);

    // Stored as they are, with no change bit: they take effect by
    // themselves and reach the registry at the next save.
    s->ShowAbout = ShowWelcomeCHB->Checked();
    s->FindWordAtCursor = UseFindWordAtCursorCHB->Checked();
    s->FindGotoSource = JumpTOSourceRB->Checked();
    s->HelpGeneratorDoExport = HelpExportExternalRB->Checked() ? 1 : HelpExportBothRB->Checked() ? 2 : 0;
    s->CheckHelpConfiguration = HelpExportCheckHelpProjectCHB->Checked();
    s->SetShowTreeToolTips(SysShowTreeToolTipsCHB->Checked());
    return changes;
}

bool TOptionsDLG::Execute() {
    Changes = 0;
    SaveError.clear();
    Showing = true;
    LoadSettings();
    TModalResult result = mrNone;
    try {
        result = ShowModal();
    } catch (...) {
        Showing = false;
        throw;
    }
    Showing = false;
    if (result != mrOk) return false;
    Changes = StoreSettings();
    if (Changes == 0) return false;
    try {
        Settings->SaveSettings();
    } catch (const Exception& e) {
        // The settings are in effect already; the change set still applies.
        // The message names the file and the reason.
        SaveError = e.Message();
        MessageDlg(SaveError, mtError, TMsgDlgButtons{mbOK}, 0);
    }
    return true;
}

void TOptionsDLG::KeyDown(WORD& Key, TShiftState Shift) {
    if (mirvane::dialogs::HelpKey(Key, CurrentHelpContext())) return;
    TForm::KeyDown(Key, Shift);
}

bool ExecuteOptionsDialog(uint32_t& Changes) {
    Changes = 0;
    auto owned = mirvane::dialogs::CreateOwnedForm<TOptionsDLG>();
    TOptionsDLG* dlg = owned.get();
    bool result = dlg->Execute();
    Changes = dlg->Changes;
    return result;
}
