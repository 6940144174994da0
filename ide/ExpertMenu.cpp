#include "ide/ExpertMenu.h"

#include <memory>

#include "controls/CoolAbout.h"
#include "controls/HelpCalls.h"
#include "controls/ItemChooseDLG.h"
#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/MethodDescription.h"
#include "core/model/SourceUtils.h"
#include "core/project/BrowseHistory.h"
#include "core/project/CodeTemplates.h"
#include "core/project/CurrentProjectSettings.h"
#include "core/project/MVSettings.h"
#include "core/source/EditorStreams.h"
#include "core/util/FileTypes.h"
#include "generate/code/AddDescription.h"
#include "generate/code/AddField.h"
#include "generate/code/AddMethod.h"
#include "generate/code/AddProperty.h"
#include "generate/code/CodeInsertObject.h"
#include "generate/code/NewDialog.h"
#include "generate/code/SourceMarkers.h"
#include "ide/Expert.h"
#include "ide/MVManager.h"
#include "ide/Navigation.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "views/Options.h"
#include "views/TProjectOptionsDLG.h"
#include "win/Paths.h"
#include "win/Resources.h"

namespace mirvane::expert {

namespace {

// The window of a kind, shown, or its focus toggled when it is open.
void ToggleOrShow(TWindowKind Kind) {
    if (!Manager) return;
    if (TCustomDisplayForm* open = Manager->FindForm(Kind)) Manager->ToggleFormFocus(open);
    else Manager->ShowForm(Kind, false, true);
}

bool Confirmed(unsigned Message) {
    return MessageDlg(mirvane::LoadStr(Message), mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes;
}

TCurrentProjectSettings* ProjectSettings() { return Settings ? Settings->ProjectSettings.get() : nullptr; }

void ClassViewCommand() { ToggleOrShow(TWindowKind::ClassView); }
void ClassHierarchyCommand() { ToggleOrShow(TWindowKind::ClassHierarchy); }
void ContextBarCommand() { ToggleOrShow(TWindowKind::ContextBar); }

void OptionsCommand() {
    if (!Manager) return;
    uint32_t changes = 0;
    if (ExecuteOptionsDialog(changes)) ApplyOptionChanges(changes);
}

void ProjectOptionsCommand() {
    if (!Manager || !ProjectSettings()) return;
    uint32_t changes = 0;
    if (ExecuteProjectOptionsDialog(Manager->ProjectModel(), Manager->GetFilesList(true), ProjectSettings(), changes))
        ApplyProjectOptionChanges(changes);
}

void HelpExportCommand() {
    if (Manager) Manager->ShowHelpExportManager();
}

void FindCommand() {
    if (Manager) ExecuteFindDialog(Manager->FindForm(TWindowKind::ClassView), nullptr, false);
}

void QuickFindCodeCommand() {
    if (Manager) FindSymbolAtCursor(false, nullptr);
}

void QuickFindTreeCommand() {
    if (!Manager) return;
    if (TCustomDisplayForm* view = Manager->FindForm(TWindowKind::ClassView)) FindSymbolAtCursor(true, view);
}

void BrowseBackCommand() {
    JumpBack();
    if (::Expert) ::Expert->UpdateMenuState();
}

void BrowseHistoryCommand() {
    if (Manager) Manager->ShowBrowseHistory();
}

void MemberCommand(TNewDialogFactory Dialog) {
    if (Manager) ExecuteMemberDialog(Dialog, Manager->ProjectModel(), CurrentClassFromEditor());
}
void AddFieldCommand() { MemberCommand(&NewDialogOf<TAddFieldDLG>); }
void AddPropertyCommand() { MemberCommand(&NewDialogOf<TAddPropertyDLG>); }
void AddMethodCommand() { MemberCommand(&NewDialogOf<TAddMethodDLG>); }

void AddDescriptionCommand() {
    if (Manager) ExecuteAddDescriptionDialog(Manager->ProjectModel(), nullptr);
}

void GlobalMarkerCommand() { InsertMarkerCommand(mkInsertEnd); }
void ClassMarkerCommand() { InsertMarkerCommand(mkClassMarkerMethod); }
void MethodMarkerCommand() { InsertMarkerCommand(mkMethodMarker); }
void DescriptionBlockCommand() { InsertMarkerCommand(mkNoMarker); }

void HelpContentsCommand() { ShowHelpContext(-1); }

void AboutCommand() {
    auto freeForm = [](TCoolAboutDLG* d) { d->Free(); };
    std::unique_ptr<TCoolAboutDLG, decltype(freeForm)> about(new TCoolAboutDLG(Application), freeForm);
    about->ShowAbout(false);
}

// Puts the class view into or out of the top layer as the "OnTOP" option
// says; a hidden one keeps the choice in its form style.
void ApplyOnTop() {
    TCustomDisplayForm* view = Manager->FindForm(TWindowKind::ClassView);
    if (!view || !Settings) return;
    if (view->Visible())
        SetWindowPos(view->Handle(), Settings->OnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    else view->SetFormStyle(Settings->OnTop ? fsStayOnTop : fsNormal);
}

// The "Description block" template's row in each language's table.
constexpr int kPascalDescriptionBlock = 11;
constexpr int kCppDescriptionBlock = 12;

// The text of a code-insert command, or "" when the user cancelled.
std::string MarkerText(int Kind, bool Pascal) {
    const int style = MarkerCommentStyle(Pascal ? 0 : 1);
    if (Kind == mkInsertEnd) return BuildMarker(mkInsertEnd, style, "");
    if (!Manager) return "";
    auto freeForm = [](TItemChooseDLG* d) { d->Free(); };
    std::unique_ptr<TItemChooseDLG, decltype(freeForm)> chooser(new TItemChooseDLG(Application), freeForm);
    using namespace mirvane::chooser;
    if (Kind == mkClassMarkerMethod) {
        auto* cls = dynamic_cast<TClassDescription*>(
            chooser->Execute(mirvane::LoadStr(SChooseClass), Manager->ProjectModel(), cmClasses | cmChooseClasses));
        return cls ? BuildMarker(mkClassMarkerMethod, style, cls->Name) : "";
    }
    if (Kind == mkMethodMarker) {
        auto* method = dynamic_cast<TMethodDescription*>(
            chooser->Execute(mirvane::LoadStr(SChooseMethod), Manager->ProjectModel(), cmClasses | cmMethods));
        if (!method || !method->OwnerClass) return "";
        return BuildMarker(mkMethodMarker, style, method->OwnerClass->Name + "." + method->Name);
    }
    TObject* item = chooser->Execute(mirvane::LoadStr(SChooseDescribed), Manager->ProjectModel(),
                                     cmClasses | cmMethods | cmFields | cmRoutines | cmChooseClasses);
    const std::string name = item ? GetQualifiedName(item) : std::string();
    if (name.empty()) return "";
    std::string text;
    BuildCode(mirvane::codegen::CodeTemplate(Pascal ? 0 : 1, Pascal ? kPascalDescriptionBlock : kCppDescriptionBlock),
              {name, ""}, text);
    return text;
}

constexpr TIMenuFlags kShown = mfEnabled | mfVisible;

}  // namespace

const std::array<TMenuRecord, MenuItemCount> MenuTable = {{
    {65279, "MVRootMenuItem", TMenuPlace::TopLevel, false, false, nullptr, nullptr},
    {65248, "MVSeparatorMenuItem1", TMenuPlace::Never, true, false, nullptr, nullptr},
    {65249, "MVMenuItem", TMenuPlace::Root, false, false, &TMVSettings::HKShow, &ClassViewCommand},
    {65250, "MVClassHierarchyMenuItem", TMenuPlace::Root, false, false, &TMVSettings::HKClassHierarchy,
     &ClassHierarchyCommand},
    {65251, "MVContextBarMenuItem", TMenuPlace::Root, false, false, &TMVSettings::HKContextBar, &ContextBarCommand},
    {65252, "MVOptionsMenuItem", TMenuPlace::Root, false, false, nullptr, &OptionsCommand},
    {65253, "MVProjectOptionsMenuItem", TMenuPlace::Root, false, true, nullptr, &ProjectOptionsCommand},
    {65254, "MVSeparatorMenuItem2", TMenuPlace::Root, true, false, nullptr, nullptr},
    {65255, "MVExportHelpMenuItem", TMenuPlace::Root, false, true, nullptr, &HelpExportCommand},
    {65256, "MVSeparatorMenuItem3", TMenuPlace::Root, true, false, nullptr, nullptr},
    {65257, "MVFindMenuItem", TMenuPlace::Root, false, true, &TMVSettings::HKFind, &FindCommand},
    {65258, "MVQuickFindCodeMenuItem", TMenuPlace::Root, false, true, &TMVSettings::HKQuickFindCode,
     &QuickFindCodeCommand},
    {65259, "MVQuickFindTreeMenuItem", TMenuPlace::Root, false, true, &TMVSettings::HKQuickFindTree,
     &QuickFindTreeCommand},
    {65260, "MVBrowseBackMenuItem", TMenuPlace::Root, false, true, &TMVSettings::HKCodeBack, &BrowseBackCommand},
    {65261, "MVBrowseHistoryMenuItem", TMenuPlace::Root, false, false, nullptr, &BrowseHistoryCommand},
    {65262, "MVSeparatorMenuItem4", TMenuPlace::Root, true, false, nullptr, nullptr},
    {65263, "MVAddFieldMenuItem", TMenuPlace::Root, false, true, &TMVSettings::HKAddMemb, &AddFieldCommand},
    {65232, "MVAddPropertyMenuItem", TMenuPlace::Root, false, true, &TMVSettings::HKAddProp, &AddPropertyCommand},
    {65233, "MVAddMethodMenuItem", TMenuPlace::Root, false, true, &TMVSettings::HKAddMeth, &AddMethodCommand},
    {65234, "MVAddDescriptionMenuItem", TMenuPlace::Root, false, true, nullptr, &AddDescriptionCommand},
    {65235, "MVSeparatorMenuItem5", TMenuPlace::Root, true, false, nullptr, nullptr},
    {65236, "MVCodeInsertMenuItem", TMenuPlace::Root, false, false, nullptr, nullptr},
    {65237, "MVCodeInsertGlobalMarkerMenuItem", TMenuPlace::Submenu, false, false, nullptr, &GlobalMarkerCommand},
    {65238, "MVCodeInsertClassMarkerMenuItem", TMenuPlace::Submenu, false, false, nullptr, &ClassMarkerCommand},
    {65239, "MVCodeInsertMethodMarkerMenuItem", TMenuPlace::Submenu, false, false, nullptr, &MethodMarkerCommand},
    {65240, "MVCodeInsertHelpDescriptionMenuItem", TMenuPlace::Submenu, false, false, nullptr,
     &DescriptionBlockCommand},
    {65241, "MVSeparatorMenuItem6", TMenuPlace::Root, true, false, nullptr, nullptr},
    {65242, "MVHelpMenuItem", TMenuPlace::Root, false, false, nullptr, &HelpContentsCommand},
    {65243, "MVAboutMenuItem", TMenuPlace::Root, false, false, nullptr, &AboutCommand},
}};

void Guarded(const std::function<void()>& Action) {
    std::string message;
    try {
        Action();
        return;
    } catch (const Exception& e) {
        message = e.Message();
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "Unknown failure";
    }
    try {
        if (ToolServices) ToolServices->RaiseException(message);
    } catch (...) {}
}

void InstallMenuItems(TMenuItems& Items) {
    if (!ToolServices) return;
    mirvane::InterfacePtr<TIMainMenuIntf> mainMenu(ToolServices->GetMainMenu());
    if (!mainMenu) return;
    mirvane::InterfacePtr<TIMenuItemIntf> topLevel(mainMenu->GetMenuItems());
    if (!topLevel) return;
    mirvane::InterfacePtr<TIMenuItemIntf> addItem(mainMenu->FindMenuItem("ProjectAddItem"));
    if (!addItem) return;
    mirvane::InterfacePtr<TIMenuItemIntf> projectMenu(addItem->GetParent());
    if (!projectMenu) return;
    for (size_t i = 0; i < MenuTable.size(); ++i) {
        const TMenuRecord& r = MenuTable[i];
        TIMenuItemIntf* parent = nullptr;
        int32_t index = 0;
        switch (r.Place) {
        case TMenuPlace::Never: continue;
        case TMenuPlace::TopLevel:
            parent = topLevel.get();
            index = projectMenu->GetIndex() + 1;
            break;
        case TMenuPlace::Root: parent = Items[miRoot]; break;
        case TMenuPlace::Submenu: parent = Items[miCodeInsert]; break;
        }
        // A parent the IDE refused takes its children with it.
        if (!parent) continue;
        if (r.Place != TMenuPlace::TopLevel) index = parent->GetItemCount();
        TIMenuClickEvent click;
        if (r.Command) click = [command = r.Command](TIMenuItemIntf*) { Guarded(command); };
        Items[i] = parent->InsertItem(index, mirvane::LoadStr(r.Caption), r.Name, "", 0, 0, 0,
                                      r.Separator ? TIMenuFlags{mfVisible} : kShown, click);
    }
}

void RemoveMenuItems(TMenuItems& Items) {
    auto destroy = [&Items](size_t Index) {
        TIMenuItemIntf* item = Items[Index];
        if (!item) return;
        Items[Index] = nullptr;
        try {
            item->DestroyMenuItem();
        } catch (...) {
            // The rest of the menu still goes.
        }
        TInterface::Free(item);
    };
    for (size_t i = 0; i < MenuTable.size(); ++i)
        if (MenuTable[i].Place == TMenuPlace::Submenu) destroy(i);
    for (size_t i = 0; i < MenuTable.size(); ++i)
        if (MenuTable[i].Place == TMenuPlace::Root && i != miCodeInsert) destroy(i);
    destroy(miCodeInsert);
    for (size_t i = 0; i < MenuTable.size(); ++i) destroy(i);
}

void UpdateMenuItemsState(TMenuItems& Items) {
    const bool project = ProjectSettings() && ProjectSettings()->HasProject();
    for (size_t i = 0; i < MenuTable.size(); ++i) {
        const TMenuRecord& r = MenuTable[i];
        TIMenuItemIntf* item = Items[i];
        if (!item) continue;
        if (r.ShortCut && Settings) item->SetShortCut(Settings->*r.ShortCut);
        if (r.ProjectOnly) item->SetFlags(kShown, project ? kShown : TIMenuFlags{mfVisible});
    }
}

TClassDescription* CurrentClassFromEditor() {
    if (!Manager || !Manager->ProjectModel()) return nullptr;
    std::string word;
    GetWordAtCursor(word);
    return word.empty() ? nullptr : Manager->ProjectModel()->FindClass(word);
}

void ApplyOptionChanges(uint32_t Changes) {
    using namespace mirvane::options;
    if (!Manager) return;
    if (Changes & ocOnTop) ApplyOnTop();
    if (Changes & (ocShowMethodArgs | ocShowFieldTypes)) {
        Manager->NotifyAllChanged(true);
        Manager->NotifyAllChanged(false);
    }
    if ((Changes & ocHotKeys) && ::Expert) ::Expert->UpdateMenuState();
    if ((Changes & ocClassInfoFile) && Settings && Confirmed(SLoadNewClassInfo)) {
        const std::string file = Settings->ClassInfoFile;
        if (!file.empty() && FileExists(mirvane::HostPath(file))) Manager->LoadClassInfoFile(file);
        else MessageDlg(Format(mirvane::LoadStr(SClassInfoMissing).c_str(), file), mtError, TMsgDlgButtons{mbOK}, 0);
    }
    if (Changes & (ocDomainsInternal | ocDomainsBefore | ocGlobalsProject)) Manager->RefreshLists(true, true);
    if (Changes & (ocDomainsExternal | ocDomainsBefore | ocGlobalsExternal)) Manager->RefreshLists(true, false);
    if ((Changes & ocParseImplementation) && ProjectSettings() && ProjectSettings()->HasProject() &&
        Confirmed(SParseImplementationChanged))
        Manager->ReparseAll();
    if ((Changes & ocBrowseHistoryCount) && ProjectSettings() && ProjectSettings()->BrowseHistory && Settings)
        // The history window follows its list's change event.
        ProjectSettings()->BrowseHistory->SetMaxCount(Settings->BrowseHistoryItemCount);
    if (Changes & ocEditorIntegration) Manager->ApplyEditorIntegrationSetting();
    if (Changes & ocTitlebar) Manager->NotifyDockStateChanged(true);
}

void ApplyProjectOptionChanges(uint32_t Changes) {
    TCurrentProjectSettings* project = ProjectSettings();
    if (!Manager || !project) return;
    if ((Changes & mirvane::projectoptions::pcProjectExternals) && project->UseProjectExternals) {
        const std::string file = project->ClassInfoFileName();
        if (FileExists(mirvane::HostPath(file))) {
            if (Confirmed(SLoadPrivateClassInfo)) Manager->LoadClassInfoFile(file);
        } else if (Confirmed(SSavePrivateClassInfo)) {
            Manager->SaveClassInfoFile();
        }
    }
    if (Changes & mirvane::projectoptions::pcExclusions) Manager->ReparseAll();
}

void InsertMarkerCommand(int Kind) {
    bool written = false;
    try {
        TEditorFileInfo info;
        if (!info.Fill()) return;
        const bool pascal = !IsCppFile(info.FileName);
        std::string text = MarkerText(Kind, pascal);
        if (text.empty()) return;
        // Written in the buffer's own line breaks, so an LF file stays LF.
        // The description block ends in one too: else its end marker, a
        // line comment, would swallow the code of the cursor line.
        const std::string lineBreak = mirvane::codegen::LineBreakOf(GetFileText(info.FileName));
        text = mirvane::codegen::ConvertLineBreaks(text, lineBreak) + lineBreak;
        written = InsertTextAtInfo(&info, true, text);
        if (written && Manager) Manager->ShowEditor();
    } catch (...) {
        written = false;
    }
    if (!written) MessageDlg(mirvane::LoadStr(SCouldNotInsert), mtError, TMsgDlgButtons{mbOK}, 0);
}

}  // namespace mirvane::expert
