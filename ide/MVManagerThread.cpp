#include "ide/MVManagerThread.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>

#include "core/model/ClassList.h"
#include "core/model/FilesList.h"
#include "core/model/IncludeFilesList.h"
#include "vcl/SysUtils.h"

namespace mirvane::runs {

// The runs a list started and that have not yet let go of the list.
struct TRunRegistry {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::set<TMVManagerThread*> Live;
};

namespace {

std::mutex& EntryMutex() {
    static std::mutex m;
    return m;
}
TRunParseEntry& EntrySlot() {
    static TRunParseEntry entry;
    return entry;
}

// The parser options a run copied when it was made, for the workers it
// starts; other threads get what the options' own source gives.
thread_local const mirvane::parsethreads::TParseOptions* tRunOptions = nullptr;
mirvane::parsethreads::TParseOptionsSource gPreviousSource;
std::once_flag gBridgeOnce;

void InstallOptionsBridge() {
    std::call_once(gBridgeOnce, [] {
        gPreviousSource = mirvane::parsethreads::SetParseOptionsSource([](mirvane::parsethreads::TParseOptions& Options) {
            if (tRunOptions) {
                Options = *tRunOptions;
                return;
            }
            if (gPreviousSource) gPreviousSource(Options);
        });
    });
}

mirvane::parsethreads::TParseOptions CurrentOptions() {
    InstallOptionsBridge();
    mirvane::parsethreads::TParseOptions options;
    if (gPreviousSource) gPreviousSource(options);
    return options;
}

void RunParse(TClasslist* ClassList, const std::string& FileName, TStrings* Found, TStrings* Skip, TStrings* Dirs) {
    TRunParseEntry entry;
    {
        std::lock_guard<std::mutex> guard(EntryMutex());
        entry = EntrySlot();
    }
    if (entry)
        entry(ClassList, FileName, Found, Skip, Dirs);
    else
        ParseFileInThread(ClassList, FileName, Found, Skip, Dirs);
}

std::unique_ptr<TStringList> NewList() { return std::make_unique<TStringList>(); }

}  // namespace

TRunParseEntry SetRunParseEntry(TRunParseEntry Entry) {
    std::lock_guard<std::mutex> guard(EntryMutex());
    TRunParseEntry previous = std::move(EntrySlot());
    EntrySlot() = std::move(Entry);
    return previous;
}

bool HasExact(const TStringList& List, const std::string& Name) {
    for (int i = 0; i < List.Count(); ++i)
        if (List.Get(i) == Name) return true;
    return false;
}

void AddExact(TStringList& List, const std::string& Name) {
    if (!HasExact(List, Name)) List.Add(Name);
}

void SortFolders(TStringList& List) {
    std::vector<std::string> names;
    for (int i = 0; i < List.Count(); ++i) names.push_back(List.Get(i));
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // Equal without case but not exactly: the stable sort may have kept
    // exact twins apart.
    std::vector<std::string> unique;
    for (const std::string& n : names)
        if (std::find(unique.begin(), unique.end(), n) == unique.end()) unique.push_back(n);
    List.Clear();
    for (const std::string& n : unique) List.Add(n);
}

}  // namespace mirvane::runs


// ---------------------------------------------------------------------------

TMVManagerThread::TMVManagerThread(const std::string& AProjectName, TClasslist* AClassList, TFilesList* AFilesList,
                                   bool AFullRun, TStrings* Files, TMVRunCallback ACallback, TStrings* AIncludeDirs,
                                   TStrings* Excluded)
    : TThread(true),
      Found(mirvane::runs::NewList()),
      ToParse(mirvane::runs::NewList()),
      Done(mirvane::runs::NewList()),
      ProjectName(AProjectName),
      Callback(std::move(ACallback)),
      ClassList(AClassList),
      FilesList(AFilesList),
      FullRun(AFullRun),
      IncludeDirs(mirvane::runs::NewList()),
      FExcluded(std::make_unique<TStringList>()) {
    if (Files) ToParse->Assign(Files);
    if (AIncludeDirs) IncludeDirs->Assign(AIncludeDirs);
    mirvane::runs::SortFolders(*IncludeDirs);
    // Searched as the project settings search it: sorted, without case.
    FExcluded->SetSorted(true);
    FExcluded->SetDuplicates(dupIgnore);
    if (Excluded)
        for (int i = 0; i < Excluded->Count(); ++i) FExcluded->Add(Excluded->Strings(i));
    FOptions = mirvane::runs::CurrentOptions();
    SetFreeOnTerminate(true);
    // One step below normal; a refused priority stays normal.
    SetPriority(tpLower);
}

TMVManagerThread::~TMVManagerThread() = default;

bool TMVManagerThread::GetStopped() {
    StopLock.Enter();
    bool value = Stopped;
    StopLock.Leave();
    return value;
}

void TMVManagerThread::SetStopped(bool Value) {
    StopLock.Enter();
    Stopped = Value;
    StopLock.Leave();
}

bool TMVManagerThread::IsExcluded(const std::string& FileName) const {
    int index = 0;
    return FExcluded->Find(FileName, index);
}

void TMVManagerThread::Loop() {
    // Files met so far, the run's skip list for the parser, which looks
    // names up in it as it grows. Exact names: two files that differ in
    // letter case are two files here.
    TParseSkipList seen;
    // Looked up by hash beside the lists: a run over thousands of files
    // asks for every file and include.
    std::unordered_set<std::string> seenKeys, doneKeys;
    for (int i = 0; i < Done->Count(); ++i) doneKeys.insert(Done->Get(i));
    auto hasSeen = [&](const std::string& Name) { return seenKeys.count(Name) != 0; };
    auto addSeen = [&](const std::string& Name) {
        if (seenKeys.insert(Name).second) seen.Add(Name);
    };
    auto addDone = [&](const std::string& Name) {
        if (doneKeys.insert(Name).second) Done->Add(Name);
    };
    TModelLock lock(ClassList);
    WholeMarksAtParse = ClassList->WholeMarks;
    mirvane::runs::tRunOptions = &FOptions;
    struct ResetOptions {
        ~ResetOptions() { mirvane::runs::tRunOptions = nullptr; }
    } resetOptions;
    // A cancel that came while the run waited for the lock.
    if (GetStopped()) return;
    // An excluded file is not read as another unit's include either, so its
    // classes go with the sweep wherever it is included.
    for (int i = 0; i < FExcluded->Count(); ++i) addSeen(FExcluded->Strings(i));
    // The files taken leave ToParse in one go when the loop ends, however
    // it ends: taking each from the front would move all the rest.
    int next = 0;
    struct TakeParsed {
        TStringList& List;
        int& Taken;
        ~TakeParsed() {
            if (Taken == 0) return;
            try {
                TStringList rest;
                for (int i = Taken; i < List.Count(); ++i) rest.AddObject(List.Get(i), List.Objects(i));
                List.Assign(&rest);
            } catch (...) {
                // Out of memory: the list keeps the files taken too.
            }
        }
    } takeParsed{*ToParse, next};
    while (next < ToParse->Count()) {
        std::string file = ToParse->Get(next++);
        addDone(file);
        // A unit parsed already as an include of an earlier unit keeps what
        // that parse found; an excluded one is marked stale.
        if (!hasSeen(file) || IsExcluded(file)) {
            ClassList->MarkFile(file, 0);
            Found->Clear();
            if (ClassList->Includes) ClassList->Includes->GetExclusiveEntries(file, Found.get());
            for (int i = 0; i < Found->Count(); ++i) {
                // An include this run parsed already (as a file of the run
                // or another unit's include) is skipped below: it keeps
                // what that parse found.
                if (hasSeen(Found->Get(i))) continue;
                ClassList->MarkFile(Found->Get(i), 0);
                if (FilesList) FilesList->SetMark(Found->Get(i), 0);
            }
            Found->Clear();
            if (!IsExcluded(file)) mirvane::runs::RunParse(ClassList, file, Found.get(), &seen, IncludeDirs.get());
            addSeen(file);
            for (int i = 0; i < Found->Count(); ++i) {
                addDone(Found->Get(i));
                addSeen(Found->Get(i));
            }
        }
        if (GetStopped()) break;
    }
}

void TMVManagerThread::Execute() {
    // Nothing leaves the run's frame; a failed run delivers nothing.
    bool failed = false;
    try {
        Loop();
    } catch (...) {
        failed = true;
    }
    if (!failed && !GetStopped() && Callback) {
        try {
            Synchronize([this] {
                // Cleared first: what the completion runs sees this run done.
                FMayDeliver = false;
                try {
                    Callback(this, Done.get(), ClassList, FilesList, FullRun, ProjectName);
                } catch (...) {
                    // The model keeps its stale marks until the next run.
                }
            });
        } catch (...) {
        }
    }
    FMayDeliver = false;
    // The last touch of the list: from here the run only frees itself.
    if (auto registry = FRegistry) {
        std::lock_guard<std::mutex> guard(registry->Mutex);
        registry->Live.erase(this);
        registry->Changed.notify_all();
    }
}

// ---------------------------------------------------------------------------

TMVThreadList::TMVThreadList(TMVRunCallback ACallback)
    : Callback(std::move(ACallback)), FRegistry(std::make_shared<mirvane::runs::TRunRegistry>()) {}

TMVThreadList::~TMVThreadList() { FreeQueued(); }

void TMVThreadList::Add(TMVManagerThread* Thread) {
    if (!Thread) return;
    Thread->Generation = Generation;
    Thread->Callback = [this](TMVManagerThread* T, TStringList* D, TClasslist* C, TFilesList* F, bool Full,
                              const std::string& P) { ThreadDone(T, D, C, F, Full, P); };
    Thread->FRegistry = FRegistry;
    Queue.push_back(Thread);
    if (Queue.size() == 1) StartNext();
}

void TMVThreadList::StartNext() {
    while (!Queue.empty()) {
        TMVManagerThread* first = Queue.front();
        Queue.erase(Queue.begin());
        if (first->Generation != Generation) {
            delete first;
            continue;
        }
        Running = first;
        {
            std::lock_guard<std::mutex> guard(FRegistry->Mutex);
            FRegistry->Live.insert(first);
        }
        try {
            first->Resume();
        } catch (...) {
            {
                std::lock_guard<std::mutex> guard(FRegistry->Mutex);
                FRegistry->Live.erase(first);
            }
            if (Running == first) Running = nullptr;
            delete first;  // never started: nothing runs it
            throw;
        }
        return;
    }
}

void TMVThreadList::ThreadDone(TMVManagerThread* Thread, TStringList* Done, TClasslist* ClassList,
                               TFilesList* FilesList, bool FullRun, const std::string& ProjectName) {
    if (Running == Thread) Running = nullptr;
    if (Thread->Generation == Generation && Callback) Callback(Thread, Done, ClassList, FilesList, FullRun, ProjectName);
}

void TMVThreadList::CancelAll() {
    ++Generation;
    {
        std::lock_guard<std::mutex> guard(FRegistry->Mutex);
        for (TMVManagerThread* run : FRegistry->Live) run->SetStopped(true);
    }
    Running = nullptr;
    FreeQueued();
}

void TMVThreadList::FreeQueued() {
    std::vector<TMVManagerThread*> queued = std::move(Queue);
    Queue.clear();
    for (TMVManagerThread* run : queued) delete run;
}

TMVManagerThread* TMVThreadList::GetThread(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", Index));
    return Queue[static_cast<size_t>(Index)];
}

bool TMVThreadList::HasStartedRuns() const {
    std::lock_guard<std::mutex> guard(FRegistry->Mutex);
    return !FRegistry->Live.empty();
}

bool TMVThreadList::MayDeliver() const {
    std::lock_guard<std::mutex> guard(FRegistry->Mutex);
    for (TMVManagerThread* run : FRegistry->Live)
        if (run->FMayDeliver && run->Generation == Generation && !run->GetStopped()) return true;
    return false;
}

void TMVThreadList::WaitForStartedRuns(int Milliseconds) {
    std::unique_lock<std::mutex> guard(FRegistry->Mutex);
    FRegistry->Changed.wait_for(guard, std::chrono::milliseconds(Milliseconds),
                                [this] { return FRegistry->Live.empty(); });
}
