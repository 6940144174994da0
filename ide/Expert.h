// The expert: the library's one object in the IDE. Its constructor brings
// the add-in up in a fixed order (splash, settings, project polling, menu,
// IDE notifier, about box, file types, manager, external model), its
// destructor takes it down again when the IDE releases it. The expert
// follows the project open in the IDE and has the manager parse it.
//
// The library's only export is INITEXPERT0017 (ToolsAPI.h's entry point).
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ide/ExpertMenu.h"
#include "ide/Notifiers.h"
#include "toolsapi/ToolsAPI.h"
#include "vcl/Classes.h"

class TClassBrowserExpert;
class TTimer;

class TClassBrowserExpert : public TIExpert {
public:
    TClassBrowserExpert();
    ~TClassBrowserExpert() override;

    std::string GetName() override;
    std::string GetAuthor() override;
    std::string GetComment() override;
    std::string GetPage() override;
    HICON GetGlyph() override;
    TExpertStyle GetStyle() override;
    TExpertState GetState() override;
    std::string GetIDString() override;
    std::string GetMenuText() override;
    void Execute() override;

    // Menu
    void InstallMenu();
    void RemoveMenu();
    void UpdateMenuState();

    // Project tracking
    void CheckProjectChange(TObject* Sender);
    void ProjectOpened(const std::string& FileName, bool Reopen);
    void ProjectClosing();
    void ProjectRenamed(const std::string& NewName);
    void ProjectSaving();
    void ReleaseProject(bool UpdateMenu);
    void FileOpened(const std::string& FileName);
    void FileAdded(const std::string& FileName);
    void FileRemoved(const std::string& FileName);
    void FileSaved(const std::string& FileName);
    void FileRenamed(const std::string& OldName, const std::string& NewName);
    static bool IsParsableProjectFile(const std::string& FileName);

    // The tracking gate. Every tracking step (a timer tick, a notification)
    // goes through Track: it runs at once when no tracking step is running
    // and no model hold is held, else it waits in turn and runs once the
    // gate is free again. Messages of the steps are shown after them, when
    // the project state is consistent; ticks that come while one shows
    // are folded into one, settled by a tick, never inside a notification.
    void Track(std::function<void()> Action);
    void Tick();
    bool TrackingBusy() const;
    // A message shown (as an error) once the gate is free.
    void ShowWhenSettled(std::string Message);
    // Runs what waits at the gate while it is free.
    void Settle();

    // One slot per record of the menu table; none until inserted.
    mirvane::expert::TMenuItems MenuItems{};
    TAddInNotifier* AddInNotifier = nullptr;      // one count held
    TProjectNotifier* ProjectNotifier = nullptr;  // one count held, or none
    TIModuleInterface* ProjectModule = nullptr;   // one count held, or none
    std::unique_ptr<TStringList> ProjectUnits;
    std::unique_ptr<TCommonModuleList> ModuleList;
    std::string CurrentProject;
    std::unique_ptr<TTimer> Timer;

private:
    void Start();
    // Takes back what a failed start did, newest first; never saves.
    void UndoStart();
    static bool AddProjectUnit(void* Param, const std::string& FileName);
    // The index of a file in ProjectUnits by its identity, or -1.
    int IndexOfUnit(const std::string& FileName) const;
    // Adds a file to ProjectUnits unless it is listed; RemoveUnit answers
    // whether it was.
    void AddUnit(const std::string& FileName);
    // The units an enumeration gave, in its order, as AddUnit one after the
    // other would add them.
    void AddUnits(const std::vector<std::string>& FileNames);
    bool RemoveUnit(const std::string& FileName);
    void ClearUnits();
    // The identities of ProjectUnits' files, each with the name listed.
    std::map<std::string, std::string> FUnitKeys;
    // What the IDE's unit enumeration gave so far.
    std::vector<std::string> FEnumerated;
    // Runs a step with the gate closed; a failure is shown by the IDE.
    void RunClosed(const std::function<void()>& Action);

    int FTrackDepth = 0;
    int FNotifyDepth = 0;  // notifications whose steps Track is settling
    std::deque<std::function<void()>> FQueued;
    bool FTickQueued = false;
    std::vector<std::string> FMessages;
    // Steps that wait for the parse runs to end (a file removed or saved
    // while a run is live).
    std::vector<std::function<void()>> FAfterRuns;
};

// The one expert, or none.
extern TClassBrowserExpert* Expert;

// Places the logo and the name label on the IDE's splash form (0 loading:
// grey, 1 loaded: black); nothing without a splash form.
void SetSplashState(int State);
// Creates the manager when there is none yet.
void CreateManager();

extern "C" [[gnu::visibility("default")]] bool INITEXPERT0017(TIToolServices* AToolServices,
                                                              TExpertRegisterProc RegisterProc,
                                                              TExpertTerminateProc& Terminate);

namespace mirvane::expert {

inline constexpr const char SplashLogoName[] = "MVSplashLogo";
inline constexpr const char SplashLabelName[] = "MVSplashNameLabel";
// The tag by which the splash controls are the add-in's own.
inline constexpr intptr_t SplashTag = 0x4D564E45;

// Called before each step of the expert's start ("create 1" .. "create 13")
// and shutdown ("destroy 1" .. "destroy 10"); a hook that raises makes that
// step fail. Answers the hook set before.
using TStepHook = std::function<void(const std::string& Step)>;
TStepHook SetStepHook(TStepHook Hook);

enum : unsigned {
    SProjectSettingsNotLoaded = 65535,
};

}  // namespace mirvane::expert
