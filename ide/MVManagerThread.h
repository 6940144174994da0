// Background parse runs: one TMVManagerThread per run parses its files one
// after the other into the project model, holding the model lock from
// before its first file to after its last; its completion is applied on
// the main thread. TMVThreadList hands runs out, stamps each with a
// generation and drops the results of an older generation (a closed
// project).
//
// Every run the list started is in its live set until the run is about to
// free itself, so a cancel reaches all of them, also one still waiting for
// the model lock. Whatever a run reads from main-thread objects (include
// folders, the exclusion list, the parser options) is copied when the run
// is made.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/source/ParserThread.h"
#include "core/util/SyncObjects.h"
#include "vcl/Classes.h"
#include "vcl/Threads.h"

class TClasslist;
class TFilesList;
class TMVManagerThread;

// Thread, Done, class list, file list, FullRun, the run's project name.
using TMVRunCallback = std::function<void(TMVManagerThread* Thread, TStringList* Done, TClasslist* ClassList,
                                          TFilesList* FilesList, bool FullRun, const std::string& ProjectName)>;

namespace mirvane::runs {
struct TRunRegistry;

// The parse of one file as a run calls it (ParseFileInThread's arguments).
// Tests replace it (slow, blocking, failing); empty: ParseFileInThread.
using TRunParseEntry = std::function<void(TClasslist* ClassList, const std::string& FileName, TStrings* IncludesFound,
                                          TStrings* SkipList, TStrings* SearchFolders)>;
// Answers the entry set before.
TRunParseEntry SetRunParseEntry(TRunParseEntry Entry);

// A string list whose entries are unique by exact name (two names that
// differ only in letter case are two entries), in the order added.
void AddExact(TStringList& List, const std::string& Name);
bool HasExact(const TStringList& List, const std::string& Name);
// Sorted without case, exact duplicates dropped.
void SortFolders(TStringList& List);
}  // namespace mirvane::runs

class TMVManagerThread : public TThread {
public:
    // Created suspended; frees itself when it ends. Files and IncludeDirs
    // are copied; Excluded (may be nil) is the exclusion list to copy.
    TMVManagerThread(const std::string& AProjectName, TClasslist* AClassList, TFilesList* AFilesList, bool AFullRun,
                     TStrings* Files, TMVRunCallback ACallback, TStrings* AIncludeDirs, TStrings* Excluded = nullptr);
    ~TMVManagerThread() override;

    bool GetStopped();
    void SetStopped(bool Value);

    std::unique_ptr<TStringList> Found;
    std::unique_ptr<TStringList> ToParse;
    std::unique_ptr<TStringList> Done;
    std::string ProjectName;
    TMVRunCallback Callback;
    TClasslist* ClassList;  // not owned
    TFilesList* FilesList;  // not owned; may be nil
    bool FullRun;
    std::unique_ptr<TStringList> IncludeDirs;
    int32_t Generation = 0;
    // The model's WholeMarks when the run took the model lock to parse.
    uint32_t WholeMarksAtParse = 0;

protected:
    void Execute() override;

private:
    friend class TMVThreadList;
    void Loop();
    bool IsExcluded(const std::string& FileName) const;

    TCriticalSection StopLock;
    bool Stopped = false;
    // Until the run hands in its result (or knows it never will).
    std::atomic<bool> FMayDeliver{true};
    std::unique_ptr<TStringList> FExcluded;
    mirvane::parsethreads::TParseOptions FOptions;
    std::shared_ptr<mirvane::runs::TRunRegistry> FRegistry;
};

class TMVThreadList : public TObject {
public:
    explicit TMVThreadList(TMVRunCallback ACallback);
    // Frees the queued runs; a started run is left alone (the owner stops
    // and waits for them first).
    ~TMVThreadList() override;
    TMVThreadList(const TMVThreadList&) = delete;
    TMVThreadList& operator=(const TMVThreadList&) = delete;

    void Add(TMVManagerThread* Thread);
    void StartNext();
    void ThreadDone(TMVManagerThread* Thread, TStringList* Done, TClasslist* ClassList, TFilesList* FilesList,
                    bool FullRun, const std::string& ProjectName);
    // Stops every live run (queued ones never start) and drops what any of
    // them still delivers.
    void CancelAll();
    void FreeQueued();
    int Count() const { return static_cast<int>(Queue.size()); }
    TMVManagerThread* GetThread(int Index) const;

    // Whether a run that was started has not finished yet.
    bool HasStartedRuns() const;
    // Whether a started run may still hand in a result: one that has not
    // delivered, is not stopped and belongs to the current generation.
    bool MayDeliver() const;
    // Waits up to Milliseconds for the started runs to finish.
    void WaitForStartedRuns(int Milliseconds);

    std::vector<TMVManagerThread*> Queue;  // owned
    TMVManagerThread* Running = nullptr;
    TMVRunCallback Callback;
    int32_t Generation = 0;

private:
    std::shared_ptr<mirvane::runs::TRunRegistry> FRegistry;
};
