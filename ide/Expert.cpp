#include "ide/Expert.h"

#include <algorithm>
#include <mutex>

#include "controls/CoolAbout.h"
#include "controls/HelpCalls.h"
#include "core/model/ClassList.h"
#include "core/project/CurrentProjectSettings.h"
#include "core/project/MVSettings.h"
#include "core/util/FileTypes.h"
#include "ide/MVManager.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"
#include "win/Paths.h"
#include "win/Resources.h"

using namespace mirvane::expert;
using mirvane::tracking::FileKey;
using mirvane::tracking::SameFile;

TClassBrowserExpert* Expert = nullptr;

namespace {

std::mutex& HookMutex() {
    static std::mutex m;
    return m;
}
TStepHook& HookSlot() {
    static TStepHook hook;
    return hook;
}
void Step(const char* Phase, int Number) {
    TStepHook hook;
    {
        std::lock_guard<std::mutex> guard(HookMutex());
        hook = HookSlot();
    }
    if (hook) hook(std::string(Phase) + " " + std::to_string(Number));
}

// The first form without a caption among the application's components,
// depth first in component order.
TForm* FindSplashForm(TComponent* Parent, int Depth) {
    if (!Parent || Depth > 256) return nullptr;
    for (int i = 0; i < Parent->ComponentCount(); ++i) {
        TComponent* c = Parent->Components(i);
        if (auto* form = dynamic_cast<TForm*>(c); form && form->Caption().empty()) return form;
        if (TForm* found = FindSplashForm(c, Depth + 1)) return found;
    }
    return nullptr;
}

template <typename T>
T* FindOwn(TForm* Form, const std::string& Name) {
    for (int i = 0; i < Form->ComponentCount(); ++i) {
        auto* c = dynamic_cast<T*>(Form->Components(i));
        if (c && c->Name() == Name && c->Tag() == SplashTag) return c;
    }
    return nullptr;
}

void DoneExpert() {}

}  // namespace

TStepHook mirvane::expert::SetStepHook(TStepHook Hook) {
    std::lock_guard<std::mutex> guard(HookMutex());
    TStepHook previous = std::move(HookSlot());
    HookSlot() = std::move(Hook);
    return previous;
}

// ---------------------------------------------------------------------------
// Splash

void SetSplashState(int State) {
    TForm* splash = FindSplashForm(Application, 0);
    if (!splash) return;
    auto* logo = FindOwn<TImage>(splash, SplashLogoName);
    auto* label = FindOwn<TLabel>(splash, SplashLabelName);
    if (!logo || !label) {
        logo = new TImage(splash);
        logo->SetName(SplashLogoName);
        logo->SetTag(SplashTag);
        logo->SetAutoSize(false);
        logo->SetBounds(237, 85, 19, 19);
        logo->SetTransparent(true);
        logo->SetParent(splash);
        label = new TLabel(splash);
        label->SetName(SplashLabelName);
        label->SetTag(SplashTag);
        label->SetCaption("Mirvane Pro");
        label->SetTransparent(true);
        label->Font()->SetName("Arial");
        label->Font()->SetSize(12);
        TFontStyles bold;
        bold.Include(fsBold);
        label->Font()->SetStyle(bold);
        label->SetParent(splash);
        label->Canvas()->Font()->Assign(label->Font());
        int textHeight = label->Canvas()->TextHeight(label->Caption());
        int top = std::max(82, logo->Top() + logo->Height() / 2 - textHeight / 2);
        label->SetLeft(logo->Left() + logo->Width() + 4);
        label->SetTop(top);
    }
    logo->Picture()->Bitmap()->LoadFromResourceName(HInstance(), "MIRVANE_SPLASH_MINILOGO_0");
    logo->Repaint();
    label->Font()->SetColor(State == 0 ? clGray : clBlack);
    label->Repaint();
}

void CreateManager() {
    if (!Manager) new TMVManager();
}

// ---------------------------------------------------------------------------
// The expert

TClassBrowserExpert::TClassBrowserExpert() {
    try {
        Start();
    } catch (...) {
        UndoStart();
        throw;
    }
}

void TClassBrowserExpert::Start() {
    Step("create", 1);
    SetSplashState(0);
    Step("create", 2);
    Settings = new TMVSettings(Application->ExeName());
    Settings->LoadSettings();
    // F1 in the about box opens its help topic.
    mirvane::help::InstallAboutHelp();
    Step("create", 3);
    ModuleList = std::make_unique<TCommonModuleList>(this);
    CurrentProject.clear();
    Step("create", 4);
    Timer = std::make_unique<TTimer>(nullptr);
    Timer->SetEnabled(false);
    Timer->SetInterval(300);
    Timer->OnTimer = [this](TObject*) { Guarded([this] { Tick(); }); };
    Timer->SetEnabled(true);
    Step("create", 5);
    ProjectNotifier = nullptr;
    ProjectModule = nullptr;
    ProjectUnits = std::make_unique<TStringList>();
    ProjectUnits->SetSorted(true);
    // Twins are dropped by file identity (IndexOfUnit), not by the list's
    // case-blind comparison.
    ProjectUnits->SetDuplicates(dupAccept);
    MenuItems.fill(nullptr);
    Step("create", 6);
    InstallMenu();
    Step("create", 7);
    AddInNotifier = new TAddInNotifier(this);
    if (ToolServices) ToolServices->AddNotifier(AddInNotifier);
    Step("create", 8);
    UpdateMenuState();
    Step("create", 9);
    if (Settings->ShowAbout) {
        auto freeForm = [](TCoolAboutDLG* d) { d->Free(); };
        std::unique_ptr<TCoolAboutDLG, decltype(freeForm)> about(new TCoolAboutDLG(Application), freeForm);
        about->ShowAbout(true);
    }
    Step("create", 10);
    for (const TRegisterExtention* type : {&ClassInfoFileType, &DomainFileType, &ProjectSettingsFileType}) {
        try {
            RegisterFileType(*type, Settings->ModuleFileName);
        } catch (...) {
            // A registry that refuses the file types costs only their icons.
        }
    }
    Step("create", 11);
    CreateManager();
    // What waited for the runs goes as soon as the last result is in, not
    // at the next tick: a file removed meanwhile never shows again.
    Manager->OnRunApplied = [] {
        if (::Expert) ::Expert->Settle();
    };
    Step("create", 12);
    if (Settings->UseExternals && !Settings->ClassInfoFile.empty() &&
        FileExists(mirvane::HostPath(Settings->ClassInfoFile)))
        Manager->LoadClassInfoFile(Settings->ClassInfoFile);
    Step("create", 13);
    SetSplashState(1);
}

void TClassBrowserExpert::UndoStart() {
    // Each undo goes on even when an earlier one fails.
    auto quietly = [](auto&& Action) {
        try {
            Action();
        } catch (...) {
        }
    };
    quietly([] { delete Manager; });
    Manager = nullptr;
    quietly([this] {
        if (AddInNotifier && ToolServices) ToolServices->RemoveNotifier(AddInNotifier);
    });
    if (AddInNotifier) TInterface::Free(AddInNotifier);
    AddInNotifier = nullptr;
    quietly([this] { RemoveMenu(); });
    if (Timer) Timer->SetEnabled(false);
    Timer.reset();
    quietly([this] { ModuleList.reset(); });
    mirvane::about::SetHelpContextHook(nullptr);
    // Never saved here: that would write the defaults over the user's
    // options.
    delete Settings;
    Settings = nullptr;
}

TClassBrowserExpert::~TClassBrowserExpert() {
    auto step = [](int Number, auto&& Action) {
        try {
            Step("destroy", Number);
            Action();
        } catch (...) {
            // Teardown finishes whatever one step does.
        }
    };
    step(1, [this] {
        if (Manager) Manager->OnRunApplied = nullptr;
        if (Timer) Timer->SetEnabled(false);
    });
    step(2, [this] { ModuleList.reset(); });
    step(3, [this] { RemoveMenu(); });
    step(4, [this] {
        if (!AddInNotifier) return;
        TAddInNotifier* notifier = AddInNotifier;
        AddInNotifier = nullptr;
        if (ToolServices) ToolServices->RemoveNotifier(notifier);
        TInterface::Free(notifier);
    });
    step(5, [this] { ReleaseProject(false); });
    step(6, [this] { ProjectUnits.reset(); });
    step(7, [] { CloseHelp(); });
    step(8, [] {
        TMVManager* manager = Manager;
        Manager = nullptr;
        delete manager;
    });
    step(9, [] {
        TMVSettings* settings = Settings;
        std::string failure;
        try {
            if (settings) settings->SaveSettings();
        } catch (const Exception& e) {
            // The registry keeps the old options; the message names the
            // file and the reason.
            failure = e.Message();
        } catch (...) {
        }
        Settings = nullptr;
        delete settings;
        if (!failure.empty()) MessageDlg(failure, mtError, TMsgDlgButtons{mbOK}, 0);
    });
    step(10, [this] { Timer.reset(); });
    mirvane::about::SetHelpContextHook(nullptr);
    if (::Expert == this) ::Expert = nullptr;
}

std::string TClassBrowserExpert::GetName() { return "Mirvane"; }
std::string TClassBrowserExpert::GetAuthor() { return "Oskvale"; }
std::string TClassBrowserExpert::GetComment() { return ""; }
std::string TClassBrowserExpert::GetPage() { return ""; }
HICON TClassBrowserExpert::GetGlyph() { return nullptr; }
TExpertStyle TClassBrowserExpert::GetStyle() { return esAddIn; }
TExpertState TClassBrowserExpert::GetState() { return 0; }
std::string TClassBrowserExpert::GetIDString() { return "Oskvale.Mirvane"; }
std::string TClassBrowserExpert::GetMenuText() { return ""; }
void TClassBrowserExpert::Execute() {}

// ---------------------------------------------------------------------------
// Menu

void TClassBrowserExpert::InstallMenu() { InstallMenuItems(MenuItems); }

void TClassBrowserExpert::RemoveMenu() { RemoveMenuItems(MenuItems); }

void TClassBrowserExpert::UpdateMenuState() { UpdateMenuItemsState(MenuItems); }

// ---------------------------------------------------------------------------
// Project tracking

bool TClassBrowserExpert::IsParsableProjectFile(const std::string& FileName) {
    std::string ext = UpperCase(ExtractFileExt(FileName));
    return ext != ".BPR" && ext != ".MAK" && ext != ".DOF" && ext != ".RES";
}

int TClassBrowserExpert::IndexOfUnit(const std::string& FileName) const {
    if (!ProjectUnits) return -1;
    auto listed = FUnitKeys.find(FileKey(FileName));
    if (listed == FUnitKeys.end()) return -1;
    // The name listed for that identity, among the names the list's
    // comparison takes for equal.
    int index = 0;
    if (!ProjectUnits->Find(listed->second, index)) return -1;
    for (; index < ProjectUnits->Count(); ++index) {
        const std::string name = ProjectUnits->Strings(index);
        if (name == listed->second) return index;
        if (AnsiCompareText(name, listed->second) != 0) break;
    }
    return -1;
}

void TClassBrowserExpert::AddUnit(const std::string& FileName) {
    if (FUnitKeys.emplace(FileKey(FileName), FileName).second) ProjectUnits->Add(FileName);
}

void TClassBrowserExpert::AddUnits(const std::vector<std::string>& FileNames) {
    std::vector<const std::string*> added;
    for (const std::string& name : FileNames)
        if (FUnitKeys.emplace(FileKey(name), name).second) added.push_back(&name);
    // In the list's order each goes in behind those before it (a name the
    // comparison takes for equal goes before its equals, as one by one),
    // so no insert moves the rest of the list.
    std::stable_sort(added.begin(), added.end(),
                     [](const std::string* a, const std::string* b) { return AnsiCompareText(*a, *b) < 0; });
    for (const std::string* name : added) ProjectUnits->Add(*name);
}

bool TClassBrowserExpert::RemoveUnit(const std::string& FileName) {
    int index = IndexOfUnit(FileName);
    if (index < 0) return false;
    FUnitKeys.erase(FileKey(ProjectUnits->Strings(index)));
    ProjectUnits->Delete(index);
    return true;
}

void TClassBrowserExpert::ClearUnits() {
    FUnitKeys.clear();
    if (ProjectUnits) ProjectUnits->Clear();
}

bool TClassBrowserExpert::AddProjectUnit(void* Param, const std::string& FileName) {
    auto* expert = static_cast<TClassBrowserExpert*>(Param);
    if (expert && IsParsableProjectFile(FileName)) expert->FEnumerated.push_back(FileName);
    return true;
}

// The gate

bool TClassBrowserExpert::TrackingBusy() const {
    if (FTrackDepth > 0) return true;
    return Manager && (Manager->ProjectClasses->Hold.IsHeld() || Manager->ExternalClasses->Hold.IsHeld());
}

void TClassBrowserExpert::Track(std::function<void()> Action) {
    FQueued.push_back(std::move(Action));
    // A tick folded in while a notification's steps run waits for the next
    // tick: the IDE is still amid what it notifies (a project it is closing
    // still has its name), and a look at its project now would open it
    // again.
    struct Notifying {
        int& Depth;
        explicit Notifying(int& D) : Depth(D) { ++Depth; }
        ~Notifying() { --Depth; }
    } notifying(FNotifyDepth);
    Settle();
}

void TClassBrowserExpert::Tick() {
    FTickQueued = true;
    Settle();
}

void TClassBrowserExpert::ShowWhenSettled(std::string Message) { FMessages.push_back(std::move(Message)); }

void TClassBrowserExpert::RunClosed(const std::function<void()>& Action) {
    ++FTrackDepth;
    Guarded(Action);
    --FTrackDepth;
}

void TClassBrowserExpert::Settle() {
    while (!TrackingBusy()) {
        if (!FAfterRuns.empty() && !(Manager && Manager->Threads && Manager->Threads->MayDeliver())) {
            for (auto& action : FAfterRuns) FQueued.push_back(std::move(action));
            FAfterRuns.clear();
        }
        if (!FQueued.empty()) {
            std::function<void()> action = std::move(FQueued.front());
            FQueued.pop_front();
            RunClosed(action);
        } else if (FTickQueued && FNotifyDepth == 0) {
            FTickQueued = false;
            RunClosed([this] { CheckProjectChange(nullptr); });
        } else if (!FMessages.empty()) {
            std::vector<std::string> messages = std::move(FMessages);
            FMessages.clear();
            // A box pumps messages: ticks that come meanwhile wait for it.
            RunClosed([&messages] {
                for (const std::string& m : messages) MessageDlg(m, mtError, TMsgDlgButtons{mbOK}, 0);
            });
        } else {
            return;
        }
    }
}

// The operations

void TClassBrowserExpert::CheckProjectChange(TObject*) {
    if (!ToolServices) return;
    if (SameFile(ToolServices->GetProjectName(), CurrentProject)) return;
    ProjectClosing();
    ProjectOpened(ToolServices->GetProjectName(), false);
}

void TClassBrowserExpert::ProjectOpened(const std::string& FileName, bool Reopen) {
    // Re-opening keeps the settings only for the project followed now; a
    // project saved under a new name is another project here.
    bool same = !CurrentProject.empty() && SameFile(CurrentProject, FileName);
    if (!same) Reopen = false;
    if (!CurrentProject.empty() && !same)
        ProjectClosing();
    else
        ReleaseProject(!Reopen);
    // No project (the IDE closed its last one) has no settings to read.
    if (!Reopen && !FileName.empty() && Settings) {
        TCurrentProjectSettings* project = Settings->ProjectSettings.get();
        try {
            project->Load(FileName);
            std::string classInfo = project->ClassInfoFileName();
            if (project->UseProjectExternals && Manager && FileExists(mirvane::HostPath(classInfo)))
                Manager->LoadClassInfoFile(classInfo);
        } catch (const Exception& e) {
            ShowWhenSettled(Format(mirvane::LoadStr(SProjectSettingsNotLoaded).c_str(), project->SettingsFileName(),
                                   e.Message()));
        }
    }
    ClearUnits();
    FEnumerated.clear();
    if (ToolServices && !FileName.empty()) ToolServices->EnumProjectUnits(&AddProjectUnit, this);
    std::vector<std::string> enumerated = std::move(FEnumerated);
    FEnumerated.clear();
    AddUnits(enumerated);
    ProjectModule = ToolServices && !FileName.empty() ? ToolServices->GetModuleInterface(FileName) : nullptr;
    CurrentProject = FileName;
    if (ProjectModule) {
        ProjectNotifier = new TProjectNotifier(this);
        ProjectModule->AddNotifier(ProjectNotifier);
        if (Manager) Manager->ParseProject(ProjectUnits.get());
    }
    UpdateMenuState();
}

void TClassBrowserExpert::ProjectSaving() {
    if (ToolServices) ProjectOpened(ToolServices->GetProjectName(), true);
}

void TClassBrowserExpert::ProjectClosing() {
    ReleaseProject(false);
    if (Manager) {
        Manager->CloseProject();
        // The project's own external classes give way to what applies now.
        Manager->ApplyExternalModel();
    }
    // Once the project is gone, so the project-only entries see it gone.
    UpdateMenuState();
}

void TClassBrowserExpert::ProjectRenamed(const std::string& NewName) {
    // CurrentProject keeps the old name: the next tick re-opens the project
    // under the new one.
    if (Manager) Manager->SetCurrentProject(NewName);
}

void TClassBrowserExpert::ReleaseProject(bool UpdateMenu) {
    CurrentProject.clear();
    ClearUnits();
    if (ProjectModule) {
        TIModuleInterface* module = ProjectModule;
        TProjectNotifier* notifier = ProjectNotifier;
        ProjectModule = nullptr;
        ProjectNotifier = nullptr;
        if (notifier) module->RemoveNotifier(notifier);
        TInterface::Free(notifier);
        TInterface::Free(module);
    }
    if (UpdateMenu) UpdateMenuState();
}

void TClassBrowserExpert::FileOpened(const std::string& FileName) {
    if (ModuleList) ModuleList->AddFile(FileName);
}

void TClassBrowserExpert::FileAdded(const std::string& FileName) {
    AddUnit(FileName);
    if (Manager) Manager->ReparseFile(FileName);
}

void TClassBrowserExpert::FileRemoved(const std::string& FileName) {
    RemoveUnit(FileName);
    if (!Manager) return;
    // A live run would bring the file back with its completion: it goes
    // once the runs are done.
    if (Manager->Threads && Manager->Threads->MayDeliver()) {
        FAfterRuns.push_back([this, FileName] {
            if (IndexOfUnit(FileName) < 0) FileRemoved(FileName);
        });
        return;
    }
    Manager->RemoveFile(FileName, true);
}

void TClassBrowserExpert::FileSaved(const std::string& FileName) {
    if (!Manager) return;
    // A header a live run has not reported yet is a project file only once
    // the run is done: it is looked at again then.
    if (Manager->Threads && Manager->Threads->MayDeliver()) {
        FAfterRuns.push_back([this, FileName] { FileSaved(FileName); });
        return;
    }
    if (Manager->IsProjectFile(FileName)) Manager->ReparseFile(FileName);
}

void TClassBrowserExpert::FileRenamed(const std::string& OldName, const std::string& NewName) {
    if (!RemoveUnit(OldName)) return;
    AddUnit(NewName);
    if (Manager) Manager->RenameFile(OldName, NewName, true);
}

// ---------------------------------------------------------------------------
// Entry point

bool INITEXPERT0017(TIToolServices* AToolServices, TExpertRegisterProc RegisterProc, TExpertTerminateProc& Terminate) {
    ToolServices = AToolServices;
    Guarded([&] {
        Expert = new TClassBrowserExpert();
        Terminate = &DoneExpert;
        if (RegisterProc) RegisterProc(Expert);
    });
    return true;
}
