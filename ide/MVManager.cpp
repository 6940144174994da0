/*
 * Keeps two pairs of class and file lists, one for the project and one for external code, and
 * carries every change to them through to the open windows. Work that frees model objects while
 * the manager lives is handed to the class list's Hold, changes the lists under a TModelLock, and
 * tells the windows before the objects go and again afterwards. Project parses run on threads
 * whose results come back through ParseThreadDone and ApplyRun; external files are parsed while
 * the caller waits. The later parts make windows from factories registered by kind, float or dock
 * them by their saved placement, and steer the editor.
 */
#include "ide/MVManager.h"

#include <map>
#include <vector>

#include "controls/HelpCalls.h"
#include "controls/MVProgressDLG.h"
#include "core/model/ClassDescription.h"
#include "core/model/ClassInfoFile.h"
#include "core/model/ClassInfoFileError.h"
#include "core/model/ClassList.h"
#include "core/model/DomainList.h"
#include "core/model/FieldDescription.h"
#include "core/model/FilesList.h"
#include "core/model/IncludeFilesList.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"
#include "core/model/SourceUtils.h"
#include "core/project/BrowseHistory.h"
#include "core/project/CurrentProjectSettings.h"
#include "core/project/MVSettings.h"
#include "core/source/EditorStreams.h"
#include "core/source/ParserThread.h"
#include "generate/code/NewDialog.h"
#include "ide/Navigation.h"
#include "ide/Notifiers.h"
#include "integration/EIPanel.h"
#include "views/ClassBrowserForm.h"
#include "views/InfoDLG.h"
#include "views/InheritanceTreeDLG.h"
#include "vcl/Dialogs.h"
#include "vcl/IniFiles.h"
#include "vcl/SysUtils.h"
#include "win/Kernel.h"
#include "win/Paths.h"
#include "win/SyncQueue.h"
#include "win/DebugOutput.h"
#include "win/Resources.h"

using namespace mirvane::manager;

// Set by the constructor and cleared by the destructor if it still points at the instance being
// destroyed, so it is null outside a manager's life.
TMVManager* Manager = nullptr;

namespace {

void ShowMessageBox(const std::string& Text, TMsgDlgType Type) {
    MessageDlg(Text, Type, TMsgDlgButtons{mbOK}, 0);
}

// Null while there are no settings or no project settings object. A result does not mean that a
// project is open; callers that need one also ask HasProject().
TCurrentProjectSettings* Project() { return Settings ? Settings->ProjectSettings.get() : nullptr; }

// "." and ".." resolved ("..", at a drive's top, stays there), '/' between
// the parts.
std::string NormalisePath(const std::string& Path) {
    // The drive is cut off first so that no ".." can remove it. "C:\a\..\..\b" leaves "/a/../../b"
    // to split: "a" is pushed and popped, the second ".." is dropped at the top, and the result is
    // "C:/b".
    std::string prefix = mirvane::HasDriveLetter(Path) ? Path.substr(0, 2) : std::string();
    std::string p = Path.substr(prefix.size());
    for (char& c : p)
        if (c == '\\') c = '/';
    // A drive alone makes the path absolute, so "C:x" comes out as "C:/x".
    bool absolute = !prefix.empty() || (!p.empty() && p[0] == '/');
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound includes the size so that the last part is handled too. That part may be empty, as
    // after a trailing slash, and is then skipped; start moves past the size and the loop ends.
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        std::string part = p.substr(start, end - start);
        if (part == "..") {
            // A ".." already kept must not be popped by the next one, so "../../inc" stays as it
            // is, while "a/../../b" becomes "../b".
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out = prefix + (absolute ? "/" : "");
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
    return out;
}

bool HasDrive(const std::string& Part) {
    // The cast is needed because std::isalpha is undefined for a negative char, which a letter
    // outside ASCII can be.
    return Part.size() >= 2 && Part[1] == ':' && std::isalpha(static_cast<unsigned char>(Part[0]));
}

// What the member and description dialogs ask of the manager: they sit
// below it and reach it through this.
class TManagerDialogServices : public TMemberDialogServices {
public:
    // Holds a plain reference: the manager creates this object, registers it for the dialogs and
    // takes the registration back in its destructor.
    explicit TManagerDialogServices(TMVManager& M) : FManager(M) {}
    void OpenFileAtLine(const std::string& FileName, int Line) override { FManager.GotoFileLine(FileName, Line); }
    // A dialog's edit is announced for the class's whole file, to the class and the file views of
    // the model it belongs to. A null class is ignored.
    void ClassFileChanged(TClassDescription* Class, bool InProject) override {
        if (Class != nullptr) FManager.NotifyClassChanged(Class->FileName(), InProject);
    }
    TClasslist* ProjectModel() override { return FManager.ProjectModel(); }
    void ShowHelp(int Topic) override { ShowHelpContext(Topic); }

private:
    TMVManager& FManager;
};

}  // namespace

TMVManager::TMVManager()
    : ProjectClasses(std::make_unique<TClasslist>()),
      ProjectFiles(std::make_unique<TFilesList>()),
      ExternalClasses(std::make_unique<TClasslist>()),
      ExternalFiles(std::make_unique<TFilesList>()),
      Forms(std::make_unique<TCustomDisplayFormList>()) {
    // The thread list reports a finished run through this callback, so the models it writes to are
    // created before it, in the initialiser list.
    Threads = std::make_unique<TMVThreadList>([this](TMVManagerThread* Thread, TStringList* Done, TClasslist* Classes,
                                                     TFilesList* Files, bool FullRun, const std::string& Name) {
        ParseThreadDone(Thread, Done, Classes, Files, FullRun, Name);
    });
    // The manager makes itself reachable only after models, form list and thread list exist, since
    // others may call it from here on. Editor integration starts last and gets a complete object.
    Manager = this;
    SetModelListProvider(this);
    SetManagerServices(this);
    DialogServices = std::make_unique<TManagerDialogServices>(*this);
    SetMemberDialogServices(DialogServices.get());
    StartEditorIntegration(*this);
}

TMVManager::~TMVManager() {
    // The IDE has to let go of the notifier before the notifier is destroyed below.
    if (IDEManager != nullptr && Notifier) IDEManager->RemoveNotifier(Notifier.get());
    IDEManager = nullptr;
    Notifier.reset();
    // A run still going would use the models freed below.
    StopRuns();
    Threads.reset();
    // ShowInfo does not add the info window to Forms, so FreeAll would miss it. The windows go
    // before the models they display.
    if (TCustomDisplayForm* info = InfoWindow()) info->Free();
    Forms->FreeAll();
    Forms.reset();
    // Each registration is withdrawn only if it is still this manager's own; a later registrant
    // keeps its place.
    if (ManagerServices() == this) SetManagerServices(nullptr);
    if (MemberDialogServices() == DialogServices.get()) SetMemberDialogServices(nullptr);
    if (ModelListProvider() == this) SetModelListProvider(nullptr);
    ProjectClasses.reset();
    ProjectFiles.reset();
    ExternalClasses.reset();
    ExternalFiles.reset();
    if (Manager == this) Manager = nullptr;
}

// Ends all parse runs and returns once no started run is left. It must be called on the main
// thread, because it serves the calls that runs make to that thread.
void TMVManager::StopRuns() {
    if (!Threads) return;
    Threads->CancelAll();
    while (Threads->HasStartedRuns()) {
        // A cancelled run may be waiting for the main thread to take its completion. Waiting
        // without serving it here would block both sides for good, so short waits of 10 ms
        // alternate with CheckSynchronize.
        CheckSynchronize();
        Threads->WaitForStartedRuns(10);
    }
    // Runs that were queued but had not started have no thread to end them, so they are freed
    // here.
    Threads->FreeQueued();
}

// ---------------------------------------------------------------------------
// Models and files

TClasslist* TMVManager::GetClassList(bool IsProject) {
    return IsProject ? ProjectClasses.get() : ExternalClasses.get();
}

TFilesList* TMVManager::GetFilesList(bool IsProject) { return IsProject ? ProjectFiles.get() : ExternalFiles.get(); }

// Finds the model an object belongs to from the object itself. The result is null for a null
// object, another type, or an object not linked to a list, and callers have to expect that.
TClasslist* TMVManager::GetClassListOf(TObject* Object) {
    auto rootOf = [](TClassDescription* Class) -> TClasslist* {
        // Returns the owner list's RootList, not the owner list itself, so that the result can be
        // compared with the project and external models.
        return Class && Class->OwnerList ? Class->OwnerList->RootList : nullptr;
    };
    if (auto* routine = dynamic_cast<TProcDescription*>(Object)) {
        // A routine is looked up by name in both models and compared by address, because the same
        // name may exist in each. Equal flags mean that it cannot be assigned to one model, and
        // the answer is null.
        bool inProject = ProjectClasses->Routines->FindRoutine(routine->Name) == routine;
        bool inExternal = ExternalClasses->Routines->FindRoutine(routine->Name) == routine;
        if (inProject == inExternal) return nullptr;
        return inProject ? ProjectClasses.get() : ExternalClasses.get();
    }
    if (auto* cls = dynamic_cast<TClassDescription*>(Object)) return rootOf(cls);
    if (auto* field = dynamic_cast<TFieldDescription*>(Object)) return rootOf(field->OwnerClass);
    if (auto* method = dynamic_cast<TMethodDescription*>(Object)) return rootOf(method->OwnerClass);
    return nullptr;
}

bool TMVManager::IsProjectFile(const std::string& FileName) const {
    return ProjectFiles->FindByFullName(FileName) != nullptr;
}

// Records the project file and tells the windows. It starts no parse; ParseProject does that.
void TMVManager::SetCurrentProject(const std::string& ProjectFileName) {
    if (Project()) Project()->SetProjectFile(ProjectFileName);
    NotifyProjectChanged();
}

// Drops one file and its classes from the chosen model. The work may run after this method has
// returned, so the lambda takes the name and flags by value; the two lists live as long as the
// manager.
void TMVManager::RemoveFile(const std::string& FileName, bool IsProject, bool Save) {
    TClasslist* classes = GetClassList(IsProject);
    TFilesList* files = GetFilesList(IsProject);
    // The objects go only once nobody holds them across a message pump.
    classes->Hold.Defer([this, classes, files, FileName, IsProject, Save] {
        {
            TModelLock lock(classes);
            // Mark 0 means stale. The order is mark, announce, delete: the windows can still look
            // at the marked objects when they hear of the removal, and drop their pointers before
            // DeleteMarked frees them.
            files->SetMark(FileName, 0);
            NotifyFilesRemoved(files);
            files->DeleteMarked(0);
            classes->MarkFile(FileName, 0);
            NotifyClassesRemoved(classes, FileName);
            classes->DeleteMarked(0, FileName);
        }
        // The second announcement comes after the lock is released and the objects are gone, so
        // the windows rebuild from what remains.
        NotifyClassListChanged(classes, FileName);
        NotifyFilesListChanged(files, FileName);
        // Only the external model has a class info file to keep in step, and only when the
        // settings ask for saving.
        if (Save && !IsProject && Settings && Settings->SaveExternals) SaveClassInfoFile();
    });
}

// Replaces the project's file entry by mark, announce and delete, then adds the new name. The
// class list is not touched, and external files are ignored.
void TMVManager::RenameFile(const std::string& OldName, const std::string& NewName, bool IsProject) {
    if (!IsProject) return;
    {
        TModelLock lock(ProjectClasses.get());
        ProjectFiles->SetMark(OldName, 0);
        NotifyFilesRemoved(ProjectFiles.get());
        ProjectFiles->DeleteMarked(0);
        ProjectFiles->AddFile(NewName);
    }
    NotifyFilesListChanged(ProjectFiles.get(), NewName);
}

void TMVManager::CloseProject() {
    // Runs are cancelled at once, before the deferred part, so that they do not go on working for
    // a project about to be emptied.
    if (Threads) Threads->CancelAll();
    ProjectClasses->Hold.Defer([this] {
        std::string failure;
        // Read before Reset below, as the error message needs the name of the project being
        // closed.
        std::string projectName = Project() ? Project()->ProjectName() : std::string();
        {
            TModelLock lock(ProjectClasses.get());
            // The settings are saved here, the failure shown after the lock.
            try {
                if (Project()) Project()->Save();
            } catch (const Exception& e) {
                failure = e.Message();
            }
            if (Project()) Project()->Reset();
            // The windows are told to let go while the objects still exist; the Clear calls below
            // destroy them.
            NotifyClassListCleared(ProjectClasses.get());
            NotifyFilesListCleared(ProjectFiles.get());
            ProjectClasses->Changed(-1);
            ProjectFiles->Changed(-1);
            ProjectClasses->Clear();
            ProjectFiles->Clear();
        }
        if (!failure.empty() && !(Settings && Settings->DontShowSettingsSaveError))
            ShowMessageBox(Format(mirvane::LoadStr(SSettingsNotSaved).c_str(), projectName, failure), mtError);
        // Forgotten so that opening the same project again loads its domain file; ParseProject
        // loads it only when the name differs from this one.
        LastProjectName.clear();
    });
}

// Adds the include folders from the project's .BPR file to the list, read as one value with
// semicolons between the folders. Nothing is added without a list, an open project or that file.
void TMVManager::GetProjectIncludePath(TStrings* List) {
    if (!List || !Project() || !Project()->HasProject()) return;
    std::string bpr = mirvane::HostPath(ChangeFileExt(Project()->ProjectFile, ".BPR"));
    if (!FileExists(bpr)) return;
    TIniFile ini(bpr);
    std::string value = Trim(ini.ReadString("HistoryLists\\hlIncludePath", "Item0", ""));
    // The folders as the IDE names them, so the includes found in them are.
    std::string folder = ExtractFileDir(Project()->ProjectFile);
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find(';', start);
        if (end == std::string::npos) end = value.size();
        std::string part = Trim(value.substr(start, end - start));
        start = end + 1;
        if (part.empty()) continue;
        // A folder with a drive or a leading slash is passed on without being normalised; the
        // other two cases are first joined to a base folder.
        if (HasDrive(part) || part[0] == '/') {
            List->Add(mirvane::IdePath(part));
        } else if (part.compare(0, 6, "$(BCB)") == 0) {
            // The macro is six characters long, so "$(BCB)\include" with the root "C:\Tools" gives
            // "C:\Tools/\include", and NormalisePath turns that into "C:/Tools/include".
            std::string root = Settings ? Settings->IDERootDir() : std::string();
            List->Add(mirvane::IdePath(NormalisePath(root + "/" + part.substr(6))));
        } else {
            // Other folders are relative to the project: "..\inc" in a project under "C:\app"
            // becomes "C:/inc".
            List->Add(mirvane::IdePath(NormalisePath(folder + "/" + part)));
        }
    }
}

// Writes the project's domains beside the project file. A failure is shown to the user and not
// passed on to the caller.
void TMVManager::SaveDomains(bool Save) {
    if (!Save || !Project() || !Project()->HasProject()) return;
    try {
        SaveDomainFile(true, Project()->ProjectFile, ProjectClasses->Domains.get());
    } catch (const Exception& e) {
        ShowMessageBox(Format(mirvane::LoadStr(SDomainsNotSaved).c_str(), Project()->ProjectName(), e.Message()),
                       mtError);
    }
}

// ---------------------------------------------------------------------------
// Parse runs

namespace {

// Copies the names so that deferred work can use them after the caller's list is gone. A null list
// gives an empty result.
std::vector<std::string> NamesOf(TStrings* List) {
    std::vector<std::string> names;
    for (int i = 0; List && i < List->Count(); ++i) names.push_back(List->Strings(i));
    return names;
}

std::string CurrentProjectName() { return Project() ? Project()->ProjectName() : std::string(); }

}  // namespace

// Brings the file list in line with Files; the caller holds the model lock. With MarkAll, every
// old entry is first marked stale and a listed one is renewed by AddFile: A and B merged with B
// and C leaves B and C. Without it, new files are added and only entries already marked go.
void TMVManager::MergeFiles(TFilesList* FilesList, const std::vector<std::string>& Files, bool MarkAll) {
    if (MarkAll) FilesList->SetMark("", 0);
    for (const std::string& file : Files) FilesList->AddFile(file);
    // The windows hear of the stale files while they still exist, and of
    // the new list once they are gone.
    NotifyFilesRemoved(FilesList);
    FilesList->DeleteMarked(0);
    NotifyFilesListChanged(FilesList, "");
}

// Frees the classes still marked stale, in the whole model or only in the given files. The caller
// holds the lock and has done the marking; a class found again by the parse no longer carries the
// mark.
void TMVManager::SweepStale(TClasslist* ClassList, bool All, const std::vector<std::string>& Files,
                            const std::string& LastFile) {
    // Begin and end must pair up, or a window would stay in its updating state. That is why the
    // catch block sends the end before it rethrows.
    NotifyBeginUpdate(ClassList);
    try {
        NotifyClassesRemoved(ClassList, "");
        if (All)
            ClassList->DeleteMarked(0, "");
        else
            for (const std::string& file : Files) ClassList->DeleteMarked(0, file);
        NotifyClassListChanged(ClassList, LastFile);
    } catch (...) {
        NotifyEndUpdate(ClassList);
        throw;
    }
    NotifyEndUpdate(ClassList);
}

// Starts a full run over these files. The file list is replaced at once, while the classes are
// only marked stale and stay visible until ApplyRun sweeps those the run did not find again.
void TMVManager::ParseProject(TStrings* Files) {
    std::vector<std::string> names = NamesOf(Files);
    ProjectClasses->Hold.Defer([this, names] {
        std::string projectName = CurrentProjectName();
        {
            TModelLock lock(ProjectClasses.get());
            MergeFiles(ProjectFiles.get(), names, true);
        }
        // Announces the start as 0 of the number of files; ApplyRun later reports the same kind of
        // progress as complete.
        NotifyParseProgress(ProjectClasses.get(), projectName, 0, static_cast<int32_t>(names.size()));
        // Opens the windows whose placement is visible. It passes false, so windows already open
        // are not docked again by a parse.
        RestoreWindows(false);
        std::string domainFailure;
        {
            TModelLock lock(ProjectClasses.get());
            // An empty file name marks the classes of all files. The run's results and the
            // WholeMarks comparison in ApplyRun depend on this happening before the run is
            // started.
            ProjectClasses->MarkFile("", 0);
            // Domains are read only when the project has changed. Parsing the same project again
            // keeps those in memory, including changes not yet saved.
            if (LastProjectName != projectName) {
                LastProjectName = projectName;
                try {
                    LoadDomainFile(true, Project() ? Project()->ProjectFile : std::string(),
                                   ProjectClasses->Domains.get());
                } catch (const Exception& e) {
                    domainFailure = e.Message();
                }
            }
        }
        TStringList list;
        for (const std::string& name : names) list.Add(name);
        StartParseThread(projectName, ProjectClasses.get(), ProjectFiles.get(), true, &list);
        // Shown once the model is no longer locked.
        if (!domainFailure.empty())
            ShowMessageBox(Format(mirvane::LoadStr(SDomainsNotLoaded).c_str(), projectName, domainFailure), mtError);
    });
}

// Parses one file again and leaves the rest of the model alone. The file is added to the list
// first, so a file new to the project shows up before its run is done.
void TMVManager::ReparseFile(const std::string& FileName) {
    {
        TModelLock lock(ProjectClasses.get());
        ProjectFiles->AddFile(FileName);
        NotifyFilesListChanged(ProjectFiles.get(), FileName);
    }
    TStringList list;
    list.Add(FileName);
    StartParseThread(CurrentProjectName(), ProjectClasses.get(), ProjectFiles.get(), false, &list);
}

// Parses the known files anew. The lock covers only the reading of the names and is released
// before ParseProject takes it for its own steps.
void TMVManager::ReparseAll() {
    TStringList files;
    {
        TModelLock lock(ProjectClasses.get());
        ProjectFiles->GetFullNames(&files);
    }
    ParseProject(&files);
}

// Builds a run with the project's include folders and exclude list and hands it to the thread
// list. FullRun decides later whether ApplyRun sweeps the whole model or only the files the run
// reports.
void TMVManager::StartParseThread(const std::string& ProjectName, TClasslist* ClassList, TFilesList* FilesList,
                                  bool FullRun, TStrings* Files) {
    TStringList folders;
    GetProjectIncludePath(&folders);
    TStrings* excluded = Project() ? Project()->ExcludeList.get() : nullptr;
    auto* run = new TMVManagerThread(ProjectName, ClassList, FilesList, FullRun, Files, nullptr, &folders, excluded);
    // For a debugger (and the simulated IDE's run trace).
    std::string trace = "Mirvane parse run: ";
    if (FullRun) {
        trace += Format("full, %d files", Files ? Files->Count() : 0);
    } else {
        for (int i = 0; Files && i < Files->Count(); ++i) trace += (i ? " " : "") + Files->Strings(i);
    }
    OutputDebugStringA(trace.c_str());
    Threads->Add(run);
}

// Blocks until the model holds what its runs have to deliver, serving the main thread's queue
// meanwhile so that completions can get through.
void TMVManager::WaitForRunResults(TClasslist* Model) {
    if (!Model) return;
    for (;;) {
        // A run lets go of the lock before its completion asks for the main
        // thread; one queued behind it takes the lock next and is waited
        // for in turn. No run starts meanwhile: runs start on this thread.
        TManagerServices::WaitForRunResults(Model);
        // Only the project model is filled by these runs; for another model the wait for the lock
        // above is enough. Without a run that may still deliver, there is nothing to wait for.
        if (Model != ProjectClasses.get() || !Threads || !Threads->MayDeliver()) return;
        // What a completion applies waits for the last hold.
        if (Model->Hold.IsHeld()) return;
        // If nothing was waiting to be served, it pauses for up to 10 ms or until woken, which
        // keeps the loop from spinning.
        if (!CheckSynchronize()) mirvane::WaitForObjectOrWake(nullptr, 10);
    }
}

void TMVManager::ParseThreadDone(TMVManagerThread* Thread, TStringList* Done, TClasslist* ClassList,
                                 TFilesList* FilesList, bool FullRun, const std::string& ProjectName) {
    // The run frees itself once this returns: what the sweep needs is
    // copied, as a model hold may defer it.
    std::vector<std::string> done = NamesOf(Done);
    // Taken now and not inside the deferred part, because a full run may mark the model while the
    // hold lasts. Without a thread, the present count is used, so only marks made from here on
    // count as later.
    const uint32_t marks = Thread ? Thread->WholeMarksAtParse : ClassList->WholeMarks;
    ClassList->Hold.Defer([this, done, ClassList, FilesList, FullRun, ProjectName, marks] {
        try {
            ApplyRun(done, ClassList, FilesList, FullRun, ProjectName, marks);
        } catch (...) {
            // The model keeps its stale marks until the next run's sweep.
        }
        // Called after a failed run as well, so whoever waits for it is not left waiting.
        if (OnRunApplied) OnRunApplied();
    });
}

// Puts a finished run into the model, with one of three outcomes: the project has changed and the
// results are thrown away, a newer full run has marked the model and nothing is swept, or the
// stale classes are removed.
void TMVManager::ApplyRun(const std::vector<std::string>& Done, TClasslist* ClassList, TFilesList* FilesList,
                          bool FullRun, const std::string& ProjectName, uint32_t MarksAtParse) {
    TModelLock lock(ClassList);
    // The names are compared without regard to case. The run carries the project name it was
    // started with, which may no longer be the current one.
    if (!SameText(CurrentProjectName(), ProjectName)) {
        // The project changed meanwhile: what the run parsed goes again.
        for (const std::string& file : Done) ClassList->MarkFile(file, 0);
        SweepStale(ClassList, false, Done, "");
        return;
    }
    std::string lastFile;
    // A partial run that handled a single file names it, and the windows can limit their update to
    // that file. Otherwise the name stays empty and progress is reported as finished, for example
    // 3 of 3.
    if (!FullRun && Done.size() == 1)
        lastFile = Done.front();
    else
        NotifyParseProgress(ClassList, "", static_cast<int32_t>(Done.size()), static_cast<int32_t>(Done.size()));
    // Adds what the run went through, such as included files, without marking other entries stale.
    if (FilesList) MergeFiles(FilesList, Done, false);
    // A file's run sweeps its own files only: a full run started meanwhile
    // has marked the rest, which it is about to find again. When that mark
    // came after this run's parse, even its own files' marks are the full
    // run's: what this run found again is stale once more, and sweeping it
    // now would free classes the full run then makes anew.
    if (!FullRun && MarksAtParse != ClassList->WholeMarks) {
        NotifyBeginUpdate(ClassList);
        NotifyClassListChanged(ClassList, lastFile);
        NotifyEndUpdate(ClassList);
        return;
    }
    SweepStale(ClassList, FullRun, Done, lastFile);
}

// ---------------------------------------------------------------------------
// External model

void TMVManager::ClearExternal() {
    // The windows let go of the objects before the lists are emptied. Each caller sets
    // ExternalSource itself and announces the new contents afterwards.
    NotifyClassListCleared(ExternalClasses.get());
    NotifyFilesListCleared(ExternalFiles.get());
    TModelLock lock(ExternalClasses.get());
    ExternalClasses->Changed(-1);
    ExternalFiles->Changed(-1);
    ExternalClasses->Clear();
    ExternalFiles->Clear();
}

void TMVManager::LoadClassInfoFile(const std::string& FileName) {
    ExternalClasses->Hold.Defer([this, FileName] {
        // Set before the load is tried, so it also holds after a load that fails.
        ExternalLoaded = true;
        ClearExternal();
        // The name is recorded even if the load then fails. ApplyExternalModel compares against it
        // and does not load the same file a second time.
        ExternalSource = FileName;
        std::string failure;
        TMsgDlgType type = mtError;
        try {
            ::LoadClassInfoFile(FileName, ExternalClasses.get(), ExternalFiles.get());
        } catch (const EClassInfoFileError& e) {
            failure = e.Message();
            // For these two kinds the user gets a warning and the classes read so far are kept.
            // Any other failure stays an error, and the partly filled lists are emptied below.
            if (e.Kind == 1 || e.Kind == 2) type = mtWarning;
        } catch (const Exception& e) {
            failure = e.Message();
        }
        if (!failure.empty() && type == mtError) {
            TModelLock lock(ExternalClasses.get());
            ExternalClasses->Clear();
            ExternalFiles->Clear();
        }
        // Announced on every path: the windows show what was kept.
        NotifyClassListChanged(ExternalClasses.get(), "");
        NotifyFilesListChanged(ExternalFiles.get(), "");
        if (!failure.empty())
            ShowMessageBox(Format(mirvane::LoadStr(mirvane::model::SClassInfoLoadError).c_str(), FileName, failure), type);
    });
}

// Replaces the external model with the result of parsing these files. It works on the calling
// thread under a progress window, unlike the project's runs.
void TMVManager::ParseExternalFiles(TStrings* Files) {
    std::vector<std::string> names;
    for (int i = 0; Files && i < Files->Count(); ++i) names.push_back(Files->Get(i));
    ExternalClasses->Hold.Defer([this, names] {
        TMVProgressDLG* dlg = nullptr;
        CreateFormIfNeeded(dlg);
        // Freed on every path, also when a parse fails.
        auto freeDialog = [](TMVProgressDLG* d) { d->Free(); };
        std::unique_ptr<TMVProgressDLG, decltype(freeDialog)> dlgOwner(dlg, freeDialog);
        int count = static_cast<int>(names.size());
        // One step for each file and one for saving: with 3 files, steps 1 to 3 parse and step 4
        // writes the class info file.
        dlg->Start(mirvane::LoadStr(SParsingExternal), 0, count + 1);
        TMemoryStream domains;
        // The domains are set aside before the model is emptied, as parsing source files does not
        // bring them back; finish reads them in again.
        ExternalClasses->Domains->SaveToStream(&domains, false);
        ExternalLoaded = true;
        ClearExternal();
        // Rebuilt for the file that applies now.
        ExternalSource = GetClassInfoFileName();
        TStringList found, folders;
        TParseSkipList done;  // looked up by every parse as it grows
        // Sorting has to be on for dupIgnore to work, as a TStringList checks for duplicates only
        // while sorted. A header included by several files is then listed once.
        found.SetSorted(true);
        found.SetDuplicates(dupIgnore);
        done.SetSorted(true);
        done.SetDuplicates(dupIgnore);
        // Frees what is left marked, restores the domains and
        // announces the model.
        auto finish = [&] {
            {
                TModelLock lock(ExternalClasses.get());
                ExternalClasses->DeleteMarked(0, "");
                domains.SetPosition(0);
                ExternalClasses->Domains->LoadFromStream(&domains, false);
            }
            NotifyClassListChanged(ExternalClasses.get(), "");
            NotifyFilesListChanged(ExternalFiles.get(), "");
        };
        try {
            for (int i = 0; i < count; ++i) {
                const std::string& file = names[static_cast<size_t>(i)];
                found.Clear();
                // The count shown covers all files done, includes among them, so it can run ahead
                // of the bar, which moves by one for each requested file.
                dlg->Step(Format(mirvane::LoadStr(SFilesParsed).c_str(), done.Count(), ExtractFileName(file)), i + 1);
                ExternalFiles->AddFile(file);
                ParseFileInThread(ExternalClasses.get(), file, &found, &done, &folders);
                // The file and everything it pulled in join the skip list, so later files in this
                // loop do not parse the same headers again.
                done.Add(file);
                for (int j = 0; j < found.Count(); ++j) {
                    ExternalFiles->AddFile(found.Get(j));
                    done.Add(found.Get(j));
                }
            }
        } catch (...) {
            // The domains come back and the model is announced also when a
            // parse fails; the failure then goes on.
            finish();
            throw;
        }
        finish();
        // Reached only when every file was parsed; after a failure the exception has left already
        // and the class info file on disk stays as it was.
        if (Settings && Settings->SaveExternals) {
            dlg->SetMessage(mirvane::LoadStr(SSavingClassInfo));
            dlg->Step(GetClassInfoFileName(), count + 1);
            SaveClassInfoFile();
        }
    });
}

// An open project that uses its own externals comes first, then the general setting. The result
// may be empty, and it does not depend on UseExternals, which ApplyExternalModel checks itself.
std::string TMVManager::GetClassInfoFileName() const {
    if (Project() && Project()->UseProjectExternals && Project()->HasProject()) return Project()->ClassInfoFileName();
    return Settings ? Settings->ClassInfoFile : std::string();
}

void TMVManager::SaveClassInfoFile() {
    // Never into another model's file: the classes go where they came from.
    std::string name = ExternalSource.empty() ? GetClassInfoFileName() : ExternalSource;
    // Without a source and without a configured file there is nowhere to write, and the call ends
    // without a message.
    if (name.empty()) return;
    try {
        ::SaveClassInfoFile(name, ExternalClasses.get(), ExternalFiles.get());
    } catch (const Exception& e) {
        ShowMessageBox(Format(mirvane::LoadStr(mirvane::model::SClassInfoSaveError).c_str(), name, e.Message()), mtError);
    }
}

// Makes the external model match the settings. The name wanted stays empty when neither the
// project nor the general settings use externals, and the model is then emptied.
void TMVManager::ApplyExternalModel() {
    std::string wanted;
    if (Project() && Project()->UseProjectExternals && Project()->HasProject())
        wanted = Project()->ClassInfoFileName();
    else if (Settings && Settings->UseExternals)
        wanted = Settings->ClassInfoFile;
    // The file that applies is already the source of the model, so the loaded classes are kept and
    // the windows are not disturbed.
    if (mirvane::tracking::SameFile(wanted, ExternalSource)) return;
    if (!wanted.empty() && FileExists(mirvane::HostPath(wanted))) {
        LoadClassInfoFile(wanted);
        return;
    }
    ExternalClasses->Hold.Defer([this, wanted] {
        ClearExternal();
        // Keeps the name of a file that does not exist yet, so that a later SaveClassInfoFile
        // creates it there.
        ExternalSource = wanted;
        NotifyClassListChanged(ExternalClasses.get(), "");
        NotifyFilesListChanged(ExternalFiles.get(), "");
    });
}

// ---------------------------------------------------------------------------
// Domain file

void TMVManager::LoadDomainFile(bool Load, const std::string& ProjectFileName, TDomainList* Domains) {
    if (!Load || ProjectFileName.empty() || !Domains) return;
    // The domain file lies beside the project and differs in the extension: "app.bpr" goes with
    // "app.domain".
    std::string file = ChangeFileExt(ProjectFileName, ".domain");
    // A project without a domain file is normal; the domains in memory are left unchanged. Errors
    // while reading go to the caller, which is why ParseProject catches them.
    if (!FileExists(file)) return;
    Domains->LoadFromFile(file);
}

void TMVManager::SaveDomainFile(bool Save, const std::string& ProjectFileName, TDomainList* Domains) {
    if (!Save || ProjectFileName.empty() || !Domains) return;
    Domains->SaveToFile(ChangeFileExt(ProjectFileName, ".domain"));
}

// ---------------------------------------------------------------------------
// Broadcasts

void TMVManager::NotifyParseProgress(TClasslist* ClassList, const std::string& ProjectName, int32_t Current,
                                     int32_t Total) {
    Forms->ParseProgress(ClassList, ProjectName, Current, Total);
}
void TMVManager::NotifyClassListCleared(TClasslist* ClassList) { Forms->ClassListCleared(ClassList); }
void TMVManager::NotifyFilesListCleared(TFilesList* FilesList) { Forms->FilesListCleared(FilesList); }
void TMVManager::NotifyClassListChanged(TClasslist* ClassList, const std::string& FileName) {
    // The history drops entries whose objects are gone before the windows are told, so a window
    // that redraws on this call does not meet them.
    if (Project() && Project()->BrowseHistory && ClassList) Project()->BrowseHistory->RemoveStaleItems(ClassList);
    Forms->ClassListChanged(ClassList, FileName);
}
void TMVManager::NotifyFilesListChanged(TFilesList* FilesList, const std::string& FileName) {
    Forms->FilesListChanged(FilesList, FileName);
}
void TMVManager::NotifyClassesRemoved(TClasslist* ClassList, const std::string& FileName) {
    Forms->ClassesRemoved(ClassList, FileName);
}
void TMVManager::NotifyFilesRemoved(TFilesList* FilesList) { Forms->FilesRemoved(FilesList); }
void TMVManager::NotifyClassesModified(TClasslist* ClassList, const std::string& FileName) {
    Forms->ClassesModified(ClassList, FileName);
}
void TMVManager::NotifyFilesModified(TFilesList* FilesList, const std::string& FileName) {
    Forms->FilesModified(FilesList, FileName);
}
void TMVManager::NotifyBeginUpdate(TClasslist* ClassList) { Forms->BeginUpdate(ClassList); }
void TMVManager::NotifyEndUpdate(TClasslist* ClassList) { Forms->EndUpdate(ClassList); }
void TMVManager::NotifyProjectChanged() { Forms->ProjectChanged(); }
void TMVManager::NotifyDockStateChanged(bool Value) { Forms->DockStateChanged(Value); }

void TMVManager::NotifyClassChanged(const std::string& FileName, bool IsProject) {
    NotifyClassesModified(GetClassList(IsProject), FileName);
    NotifyFilesModified(GetFilesList(IsProject), FileName);
}

// An empty file name stands for the whole model in these broadcasts.
void TMVManager::NotifyAllChanged(bool IsProject) { NotifyClassChanged("", IsProject); }

// Makes the windows show a model anew. Even with Clear, only the views are reset: the classes and
// files stay in their lists.
void TMVManager::RefreshLists(bool Clear, bool IsProject) {
    if (Clear) {
        NotifyClassListCleared(GetClassList(IsProject));
        NotifyFilesListCleared(GetFilesList(IsProject));
        GetClassList(IsProject)->Changed(-1);
        GetFilesList(IsProject)->Changed(-1);
    }
    NotifyClassListChanged(GetClassList(IsProject), "");
    NotifyFilesListChanged(GetFilesList(IsProject), "");
}

// ---------------------------------------------------------------------------
// Windows

namespace {

std::map<TWindowKind, TWindowFactory>& Factories() {
    // A static inside the function exists from its first use. Window kinds are registered while
    // statics are initialised in several source files, whose order is not fixed, and a map at file
    // level might not be built yet.
    static std::map<TWindowKind, TWindowFactory> factories;
    return factories;
}

// The key of a kind in the project's saved placements. The kinds not listed here have no name of
// their own and yield an empty string.
const char* PlacementName(TWindowKind Kind) {
    switch (Kind) {
        case TWindowKind::ClassView: return "ClassView";
        case TWindowKind::ContextBar: return "ContextBar";
        case TWindowKind::ClassHierarchy: return "ClassHierarchy";
        case TWindowKind::BrowseHistory: return "BrowseHistory";
        default: return "";
    }
    return "";
}

TWindowPlacementSettings* PlacementOf(TWindowKind Kind) {
    return Project() && Project()->Placements ? Project()->Placements->Find(PlacementName(Kind)) : nullptr;
}

}  // namespace

TWindowFactory RegisterWindowKind(TWindowKind Kind, TWindowFactory Create) {
    // Gives back the factory that was there so that a caller can restore it. For a new kind this
    // is an empty function, which is why users of the map test the factory as well as the entry.
    TWindowFactory before = Factories()[Kind];
    Factories()[Kind] = std::move(Create);
    return before;
}

namespace {
// The windows built so far; a test may register its own in their place.
[[maybe_unused]] const bool kBuiltWindowsRegistered = [] {
    RegisterWindowKind(TWindowKind::ClassView, [](TComponent* Owner) { return mirvane::Make<TClassBrowser>(Owner); });
    RegisterWindowKind(TWindowKind::Info, [](TComponent* Owner) { return mirvane::Make<TInfoDLG>(Owner); });
    RegisterWindowKind(TWindowKind::InheritanceTree,
                       [](TComponent* Owner) { return mirvane::Make<TInheritanceTreeDLG>(Owner); });
    return true;
}();
}  // namespace

// Returns the first window of this kind in the order of the form list, or null. Each call also
// cleans FKinds, so some callers use it for that alone.
TCustomDisplayForm* TMVManager::FindForm(TWindowKind Kind) {
    // A freed form has left the list; its entry goes before an address is
    // reused.
    for (auto it = FKinds.begin(); it != FKinds.end();) {
        bool listed = false;
        for (int i = 0; i < Forms->Count() && !listed; ++i) listed = Forms->Forms(i) == it->first;
        it = listed ? std::next(it) : FKinds.erase(it);
    }
    for (int i = 0; i < Forms->Count(); ++i) {
        auto found = FKinds.find(Forms->Forms(i));
        if (found != FKinds.end() && found->second == Kind) return Forms->Forms(i);
    }
    return nullptr;
}

// Makes a window and enters it in both the kind map and the form list, from where the broadcasts
// reach it. Showing or docking it is left to the caller; null means no factory or no window.
TCustomDisplayForm* TMVManager::CreateForm(TWindowKind Kind) {
    auto factory = Factories().find(Kind);
    if (factory == Factories().end() || !factory->second) return nullptr;
    TCustomDisplayForm* form = factory->second(Application);
    if (!form) return nullptr;
    FindForm(Kind);  // drops stale entries
    FKinds[form] = Kind;
    Forms->Add(form);
    return form;
}

TCustomDisplayForm* TMVManager::GetForm(TWindowKind Kind, bool NewWindow) {
    // A class hierarchy is opened anew for each request, whatever the caller asked for.
    if (Kind == TWindowKind::ClassHierarchy) NewWindow = true;
    TCustomDisplayForm* open = NewWindow ? nullptr : FindForm(Kind);
    return open ? open : CreateForm(Kind);
}

// Chooses between docked and floating from the saved placement. If docking is saved but not
// possible now, Force turns the window into a floating one; without Force nothing is shown.
// RestoreWindows uses the latter, RedockForm the former.
void TMVManager::ShowForm(TWindowKind Kind, bool NewWindow, bool Force) {
    TWindowPlacementSettings* placement = PlacementOf(Kind);
    bool docked = placement && placement->Docked;
    if (docked) {
        docked = IsEditorIntegrationActive() && HasEditWindowManager();
        if (!docked && !Force) return;
    }
    ShowFormAs(Kind, NewWindow, docked);
}

void TMVManager::ShowFormAs(TWindowKind Kind, bool NewWindow, bool Docked) {
    if (Docked) {
        // No floating fallback: a docked placement without an edit window
        // shows nothing.
        if (!HasEditWindow()) return;
        TCustomDisplayForm* open = NewWindow || Kind == TWindowKind::ClassHierarchy ? nullptr : FindForm(Kind);
        TCustomDisplayForm* form = open ? open : CreateForm(Kind);
        auto* dockable = dynamic_cast<TDockableDisplayForm*>(form);
        if (!dockable) return;
        dockable->SuspendPlacement();
        TEIPanel* panel = nullptr;
        try {
            // An exception while attaching is treated like a null panel. A window that was open
            // before then stays as it is, and one made for this call is freed.
            panel = AttachToEditor(dockable);
        } catch (const Exception&) {
            panel = nullptr;
        }
        if (panel) {
            dockable->DockInto(panel);
        } else if (!open) {
            // A window made for this dock that cannot dock is not left
            // hidden in the list.
            dockable->Free();
        }
        return;
    }
    TCustomDisplayForm* form = GetForm(Kind, NewWindow);
    if (form) form->Show();
}

// Closes the open window of this kind and makes a new one, docked where that is possible. Nothing
// happens without a placement, not even the closing.
void TMVManager::RedockForm(TWindowKind Kind) {
    TWindowPlacementSettings* placement = PlacementOf(Kind);
    if (!placement) return;
    if (TCustomDisplayForm* open = FindForm(Kind)) open->Free();
    // Set once the old window is gone and before ShowForm, which reads the flag to decide on
    // docking.
    placement->Docked = true;
    ShowForm(Kind, false, true);
}

void TMVManager::ShowBrowseHistory() {
    if (TCustomDisplayForm* open = FindForm(TWindowKind::BrowseHistory)) {
        ActivateDisplayForm(open);
    } else if (TCustomDisplayForm* form = CreateForm(TWindowKind::BrowseHistory)) {
        form->Show();
    }
}

// Keeps one viewer for each class and model: a viewer already showing the class comes to the
// front, otherwise a new one is made.
void TMVManager::ShowMethodViewer(TClassDescription* Class) {
    if (!Class) return;
    FindForm(TWindowKind::MethodViewer);  // drops stale entries
    for (int i = 0; i < Forms->Count(); ++i) {
        auto kind = FKinds.find(Forms->Forms(i));
        auto* viewer = dynamic_cast<TMethodViewerWindow*>(Forms->Forms(i));
        if (viewer && kind != FKinds.end() && kind->second == TWindowKind::MethodViewer &&
            viewer->ShowsClass(Class, GetClassListOf(Class))) {
            ActivateDisplayForm(Forms->Forms(i));
            return;
        }
    }
    // If no viewer could be created, form is null, the cast below gives null too, and the method
    // returns.
    TCustomDisplayForm* form = CreateForm(TWindowKind::MethodViewer);
    auto* viewer = dynamic_cast<TMethodViewerWindow*>(form);
    if (!viewer) return;
    viewer->ShowClassMethods(Class, GetClassListOf(Class));
    form->Show();
}

void TMVManager::ShowInheritanceTree(const std::string& ClassName, TCustomDisplayForm* View) {
    TCustomDisplayForm* form = FindForm(TWindowKind::InheritanceTree);
    if (!form) form = CreateForm(TWindowKind::InheritanceTree);
    if (auto* tree = dynamic_cast<TInheritanceTreeWindow*>(form)) tree->ShowClassTree(ClassName, View, true);
}

// Follows the selection in a tree that is already open. Unlike ShowInheritanceTree it does not
// create the window.
void TMVManager::UpdateInheritanceTree(const std::string& ClassName, TCustomDisplayForm* View) {
    if (auto* tree = dynamic_cast<TInheritanceTreeWindow*>(FindForm(TWindowKind::InheritanceTree)))
        tree->ShowClassTree(ClassName, View, false);
}

TCustomDisplayForm* TMVManager::InfoWindow() { return FInfo; }

void TMVManager::ShowInfo(TObject* Object, TClasslist* ClassList, TCustomDisplayForm* View, const TPoint& Point,
                          TFilesList* FilesList) {
    if (!InfoWindow()) {
        // The info window is made here and not by CreateForm, so it is in neither Forms nor
        // FKinds. It gets no broadcasts, and FInfo is the one way to find it.
        auto factory = Factories().find(TWindowKind::Info);
        if (factory == Factories().end() || !factory->second) return;
        FInfo = factory->second(Application);
        // The window can be destroyed without the manager's doing; clearing FInfo then prevents a
        // dangling pointer and lets the next call make a new one.
        if (FInfo) FInfo->DestroyNotify = [this](TCustomDisplayForm*) { FInfo = nullptr; };
    }
    UpdateInfo(Object, ClassList, View, Point, FilesList);
}

void TMVManager::UpdateInfo(TObject* Object, TClasslist* ClassList, TCustomDisplayForm* View, const TPoint& Point,
                            TFilesList* FilesList) {
    if (auto* info = dynamic_cast<TInfoWindow*>(InfoWindow()))
        info->ShowInfoFor(Object, ClassList, View, Point, FilesList);
}

void TMVManager::ShowHelpExportManager() {
    // An open exporter is only brought to the front. StartExport is called for a new window alone,
    // so asking twice does not start a second export.
    if (TCustomDisplayForm* open = FindForm(TWindowKind::HelpExport)) {
        ActivateDisplayForm(open);
        return;
    }
    if (auto* exporter = dynamic_cast<THelpExportWindow*>(CreateForm(TWindowKind::HelpExport))) exporter->StartExport();
}

TEIPanel* TMVManager::AttachToEditor(TCustomDisplayForm* Form) {
    if (!HasEditWindow()) return nullptr;
    // Docking goes to the first edit window. The check above guarantees that IDEManager is set and
    // that index 0 exists.
    return IDEManager->AttachComponent(IDEManager->GetEIManager(0), Form);
}

void TMVManager::CloseDockedForm(TDockableDisplayForm* Form) {
    if (!Form) return;
    // The panel's handle and the placement are read while the form is alive, because both are used
    // after Free. The form is detached before it is freed, and the panel is closed last.
    HWND panel = Form->Panel() ? Form->Panel()->Handle() : nullptr;
    TWindowPlacementSettings* placement = Form->GetPlacementSettings();
    if (IDEManager) IDEManager->DetachComponent(Form);
    Form->Free();
    if (placement) placement->Docked = false;
    if (panel) PostEIPanelClose(panel);
}

void TMVManager::ToggleFormFocus(TCustomDisplayForm* Form) {
    if (!Form) return;
    // Switches between the form and the editor: an active form hands the focus back to the current
    // file.
    if (Form->IsActiveWindow())
        ShowEditor();
    else
        ActivateDisplayForm(Form);
}

void TMVManager::RestoreWindows(bool Redock) {
    auto dockedFlag = [](TWindowKind Kind) {
        TWindowPlacementSettings* p = PlacementOf(Kind);
        return p && p->Docked;
    };
    // The docked flags are read before ApplyPlacements runs, so restore below works with the
    // values from before that call.
    bool classView = dockedFlag(TWindowKind::ClassView);
    bool hierarchy = dockedFlag(TWindowKind::ClassHierarchy);
    bool contextBar = dockedFlag(TWindowKind::ContextBar);
    Forms->ApplyPlacements();
    auto restore = [this, Redock](TWindowKind Kind, bool Docked) {
        auto* open = dynamic_cast<TDockableDisplayForm*>(FindForm(Kind));
        TWindowPlacementSettings* p = PlacementOf(Kind);
        // A missing window is opened if its placement says visible, without forcing it to float.
        // An open one is docked again only if Redock is set, it was docked by the earlier flag and
        // it is not docked now.
        if (!FindForm(Kind)) {
            if (p && p->Visible) ShowForm(Kind, false, false);
        } else if (Redock && Docked && open && !open->IsDocked()) {
            RedockForm(Kind);
        }
    };
    restore(TWindowKind::ClassView, classView);
    restore(TWindowKind::ContextBar, contextBar);
    // The browse history has no docked form to restore, so it is opened directly when its
    // placement is visible.
    if (!FindForm(TWindowKind::BrowseHistory) && Project() && Project()->Placements &&
        Project()->Placements->IsVisible("BrowseHistory"))
        ShowBrowseHistory();
    restore(TWindowKind::ClassHierarchy, hierarchy);
}

// Saves the project settings and touches no window. A failure is shown unless the user has turned
// that message off, and is not passed on.
void TMVManager::ClearWindows() {
    if (!Project()) return;
    try {
        Project()->Save();
    } catch (const Exception& e) {
        if (!(Settings && Settings->DontShowSettingsSaveError))
            ShowMessageBox(Format(mirvane::LoadStr(SSettingsNotSaved).c_str(), Project()->ProjectName(), e.Message()),
                           mtError);
    }
}

// ---------------------------------------------------------------------------
// Editor

bool TMVManager::HasEditWindow() { return HasEditWindowManager(); }

bool TMVManager::HasEditWindowManager() { return IDEManager != nullptr && IDEManager->EIManagerCount() > 0; }

// Both conditions are needed: IDEManager stays in place after the option is switched off, and the
// setting alone does not mean that integration has started.
bool TMVManager::IsEditorIntegrationActive() {
    return IDEManager != nullptr && Settings && Settings->UseEditorIntegration;
}

void TMVManager::FocusEditor() {
    if (!HasEditWindowManager()) return;
    TEIManager* first = IDEManager->GetEIManager(0);
    // CanFocus is asked first because SetFocus raises an exception for a control that is hidden or
    // disabled.
    if (first && first->EditControl && first->EditControl->CanFocus()) first->EditControl->SetFocus();
}

void TMVManager::ShowEditor() {
    ShowCurrentFile();
    FocusEditor();
}

void TMVManager::GotoFileLine(const std::string& FileName, int Line) {
    OpenFileAtLine(FileName, Line);
    FocusEditor();
}

void TMVManager::GotoSource(bool Implementation, TObject* Object) {
    TStringList including;
    TClasslist* model = GetClassListOf(Object);
    std::string file = GetItemFileName(Object);
    // The units that use the item's file are collected as further places for GotoSourceOf to look,
    // since an item declared in a header may be implemented in one of them. Without a model or
    // file name the list stays empty.
    if (model && !file.empty()) model->Includes->GetUnitsUsing(file, &including);
    GotoSourceOf(Implementation, Object, &including);
    FocusEditor();
}

void TMVManager::GotoSymbol(bool Implementation, TObject* Object) {
    if (!Object) return;
    GotoSource(Implementation, Object);
    TClasslist* model = GetClassListOf(Object);
    // Only a named object with a known model enters the history, after the jump has been made.
    if (model && dynamic_cast<TNamedObject*>(Object) && Project() && Project()->BrowseHistory)
        Project()->BrowseHistory->AddSymbol(model, Object);
}

void TMVManager::ApplyEditorIntegrationSetting() {
    bool on = Settings && Settings->UseEditorIntegration;
    if (IDEManager == nullptr && on) {
        // Switching on takes effect at once. Switching off only shows a message here; the running
        // integration stays loaded, while IsEditorIntegrationActive already answers false.
        StartEditorIntegration(*this);
    } else if (IDEManager != nullptr && !on) {
        ShowMessageBox(mirvane::LoadStr(SIntegrationOff), mtInformation);
    }
    NotifyDockStateChanged(false);
}
