#include "ide/Expert.h"

#include <algorithm>
#include <mutex>

#include "controls/CoolAbout.h"
#include "controls/HelpCalls.h"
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
// Notifiers

void TAddInNotifier::FileNotification(TFileNotification NotifyCode, const std::string& FileName, bool&) {
    Guarded([&] {
        if (NotifyCode == fnProjectOpened && Expert) Expert->ProjectOpened(FileName, false);
    });
}

void TAddInNotifier::EventNotification(TEventNotification, bool&) {}

void TProjectNotifier::Notify(TNotifyCode NotifyCode) {
    Guarded([&] {
        if (!Expert) return;
        if (NotifyCode == ncModuleDeleted) Expert->ProjectClosing();
        else if (NotifyCode == ncAfterSave) Expert->ProjectSaving();
    });
}

void TProjectNotifier::ComponentRenamed(void*, const std::string&, const std::string&) {}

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
    CurrentProject.clear();
    Step("create", 4);
    Timer = std::make_unique<TTimer>(nullptr);
    Timer->SetEnabled(false);
    Timer->SetInterval(300);
    Timer->OnTimer = [this](TObject* Sender) { Guarded([&] { CheckProjectChange(Sender); }); };
    Timer->SetEnabled(true);
    Step("create", 5);
    ProjectNotifier = nullptr;
    ProjectModule = nullptr;
    ProjectUnits = std::make_unique<TStringList>();
    ProjectUnits->SetSorted(true);
    ProjectUnits->SetDuplicates(dupIgnore);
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
        if (Timer) Timer->SetEnabled(false);
    });
    step(2, [] {});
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
        try {
            if (settings) settings->SaveSettings();
        } catch (...) {
            // A registry that refuses the save keeps the old options.
        }
        Settings = nullptr;
        delete settings;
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

bool TClassBrowserExpert::AddProjectUnit(void* Param, const std::string& FileName) {
    auto* expert = static_cast<TClassBrowserExpert*>(Param);
    if (expert && IsParsableProjectFile(FileName) && expert->ProjectUnits->IndexOf(FileName) < 0)
        expert->ProjectUnits->Add(FileName);
    return true;
}

void TClassBrowserExpert::CheckProjectChange(TObject*) {
    if (!ToolServices) return;
    if (SameText(ToolServices->GetProjectName(), CurrentProject)) return;
    ProjectClosing();
    ProjectOpened(ToolServices->GetProjectName(), false);
}

void TClassBrowserExpert::ProjectOpened(const std::string& FileName, bool Reopen) {
    if (!CurrentProject.empty() && !SameText(CurrentProject, FileName))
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
            MessageDlg(Format(mirvane::LoadStr(SProjectSettingsNotLoaded).c_str(), project->SettingsFileName(),
                              e.Message()),
                       mtError, TMsgDlgButtons{mbOK}, 0);
        }
    }
    ProjectUnits->Clear();
    if (ToolServices && !FileName.empty()) ToolServices->EnumProjectUnits(&AddProjectUnit, this);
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
    if (Manager) Manager->CloseProject();
    // Only now do the project settings hold no project.
    UpdateMenuState();
}

void TClassBrowserExpert::ReleaseProject(bool UpdateMenu) {
    CurrentProject.clear();
    if (ProjectUnits) ProjectUnits->Clear();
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
