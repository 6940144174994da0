// A small expert for the host tests. It registers one expert and an add-in
// notifier, attaches a module notifier to every file that opens, puts a menu
// "HEMenu" with the item "HEHelloItem" after the IDE's Project menu, and
// appends a line for everything it hears to the file MIRVANE_HOSTEXPERT_LOG
// names:
//     init | terminate | expert released
//     file <code> <file name>          add-in notifications
//     module <code> <file name>        module notifications
//     menu <item name>                 a click on its menu item
// MIRVANE_HOSTEXPERT_MODE changes the entry: "false" answers False,
// "none" registers nothing, "throw" raises, "nilterm" leaves the
// termination procedure nil, "ask" asks "May the expert start?" first and
// logs "asked <modal result>", "winhelp" opens help topic 550 of
// "C:\Mirvane\hostexpert.hlp" through WinHelpA once it has registered.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "toolsapi/ToolsAPI.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "win/WinHelp.h"

namespace {

TIToolServices* gServices = nullptr;

void Log(const std::string& Line) {
    const char* path = std::getenv("MIRVANE_HOSTEXPERT_LOG");
    if (!path || !*path) return;
    if (FILE* f = std::fopen(path, "ab")) {
        std::fprintf(f, "%s\n", Line.c_str());
        std::fclose(f);
    }
}

class ModuleWatch : public TIModuleNotifier {
public:
    ModuleWatch(std::string FileName, TIModuleInterface* Module) : FFileName(std::move(FileName)), FModule(Module) {
        FModule->AddNotifier(this);
    }
    ~ModuleWatch() override {
        if (FModule) {
            FModule->RemoveNotifier(this);
            FModule->Release();
        }
    }
    void Notify(TNotifyCode Code) override {
        if (Code == ncModuleRenamed && FModule) {
            mirvane::InterfacePtr<TIEditorInterface> editor(FModule->GetEditorInterface());
            if (editor) FFileName = editor->FileName();
        }
        Log("module " + std::to_string(Code) + " " + FFileName);
        if (Code == ncModuleDeleted) {
            FModule->RemoveNotifier(this);
            FModule->Release();
            FModule = nullptr;
            Release();
        }
    }
    void ComponentRenamed(void*, const std::string&, const std::string&) override {}

private:
    std::string FFileName;
    TIModuleInterface* FModule;
};

class AddInWatch : public TIAddInNotifier {
public:
    void FileNotification(TFileNotification Code, const std::string& FileName, bool&) override {
        Log("file " + std::to_string(Code) + " " + FileName);
        if (Code == fnFileOpened || Code == fnProjectOpened) {
            if (TIModuleInterface* module = gServices->GetModuleInterface(FileName))
                new ModuleWatch(FileName, module);  // releases itself when its module goes
        }
    }
    void EventNotification(TEventNotification, bool&) override {}
};

class HostExpert : public TIExpert {
public:
    HostExpert() {
        FNotifier = new AddInWatch;
        gServices->AddNotifier(FNotifier);
        mirvane::InterfacePtr<TIMainMenuIntf> menu(gServices->GetMainMenu());
        if (!menu) return;
        mirvane::InterfacePtr<TIMenuItemIntf> top(menu->GetMenuItems());
        mirvane::InterfacePtr<TIMenuItemIntf> add(menu->FindMenuItem("ProjectAddItem"));
        if (!top || !add) return;
        mirvane::InterfacePtr<TIMenuItemIntf> project(add->GetParent());
        if (!project) return;
        FRoot = top->InsertItem(project->GetIndex() + 1, "E&xpert", "HEMenu", "", 0, 0, 0, mfEnabled | mfVisible,
                                nullptr);
        if (FRoot)
            FItem = FRoot->InsertItem(0, "&Hello", "HEHelloItem", "", 0, 0, 0, mfEnabled | mfVisible,
                                      [](TIMenuItemIntf* Sender) { Log("menu " + Sender->GetName()); });
    }
    ~HostExpert() override {
        for (TIMenuItemIntf* item : {FItem, FRoot}) {
            if (!item) continue;
            item->DestroyMenuItem();
            item->Release();
        }
        gServices->RemoveNotifier(FNotifier);
        FNotifier->Release();
        Log("expert released");
    }
    std::string GetName() override { return "Host Expert"; }
    std::string GetAuthor() override { return "Mirvane tests"; }
    std::string GetComment() override { return ""; }
    std::string GetPage() override { return ""; }
    HICON GetGlyph() override { return nullptr; }
    TExpertStyle GetStyle() override { return esAddIn; }
    TExpertState GetState() override { return 0; }
    std::string GetIDString() override { return "Mirvane.HostExpert"; }
    std::string GetMenuText() override { return ""; }
    void Execute() override {}

private:
    AddInWatch* FNotifier = nullptr;
    TIMenuItemIntf* FRoot = nullptr;
    TIMenuItemIntf* FItem = nullptr;
};

void DoneExpert() { Log("terminate"); }

// The first form without a caption among the application's components,
// depth-first: where add-ins put their splash logo.
TCustomForm* FindSplash(TComponent* Owner) {
    for (int i = 0; i < Owner->ComponentCount(); ++i) {
        TComponent* c = Owner->Components(i);
        if (auto* f = dynamic_cast<TCustomForm*>(c); f && f->Caption().empty()) return f;
        if (TCustomForm* f = FindSplash(c)) return f;
    }
    return nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool INITEXPERT0017(TIToolServices* Services,
                                                                    TExpertRegisterProc RegisterProc,
                                                                    TExpertTerminateProc& Terminate) {
    const char* m = std::getenv("MIRVANE_HOSTEXPERT_MODE");
    std::string mode = m ? m : "";
    Log("init");
    if (TCustomForm* splash = FindSplash(Application)) Log("splash " + splash->ClassName());
    if (mode == "throw") throw Exception("the host expert cannot start");
    if (mode == "ask")
        Log("asked " + std::to_string(MessageDlg("May the expert start?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0)));
    if (mode == "false") return false;
    gServices = Services;
    Terminate = mode == "nilterm" ? nullptr : &DoneExpert;
    if (mode == "none") return true;
    RegisterProc(new HostExpert);
    if (mode == "winhelp") WinHelpA(Application->Handle(), "C:\\Mirvane\\hostexpert.hlp", HELP_CONTEXT, 550);
    return true;
}
