// The class lists of a model: TCommonClassList (sorted classes, used at the
// top level and for nested classes) and TClasslist (one model: classes,
// domains, global routines, include lists and the model lock), the shared
// view that merges two models by reference, and the model hold.
//
// Mark and sweep: a re-parse marks a file's content stale (MarkFile 0), the
// parser re-adds what it finds (AddClass, AddMethod, AddField, AddRoutine
// set Valid 1, keeping the objects), and the sweep (DeleteMarked 0) frees
// what is still stale. A class, member or routine found again keeps its
// identity, so windows keep their nodes.
//
// The lock rule of a model:
// - A background parse run holds the model lock (Lock/Unlock, re-entrant
//   for the holding thread) for its whole run. It only adds objects and
//   changes marks and attributes; it frees nothing.
// - Every change of model content on the main thread (start of a parse, the
//   end-of-run sweep and file merge, removing a file's classes, additions by
//   the member dialogs, loading, clearing) takes the lock for its duration.
//   One thread frees model objects: the main thread, under the lock.
// - A main-thread reader outside a broadcast try-enters the lock (TryLock);
//   when a run holds it, the reader does not wait but defers its walk: the
//   windows re-sync when the run's completion broadcasts.
// - Broadcasts and their handlers run under the lock, so they read freely.
// - The model hold (Hold): code that keeps model objects across a message
//   pump (find, choosers, member dialogs) acquires it; every action that
//   frees model objects (a run's sweep, closing the project, removing a
//   file, reloading the external model) goes through Hold.Defer and so
//   waits until the last hold is released.
// - No modal dialog while holding the lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/model/ClassDescription.h"
#include "core/model/FileIndex.h"
#include "core/model/MethodDescriptionList.h"
#include "core/model/SortedBlockList.h"
#include "core/util/SyncObjects.h"

class TClasslist;
class TDomainList;
class TIncludeFilesList;

// Keeps model objects alive across a message pump: while any hold is
// acquired, deferred actions that free model objects wait. Main thread.
class TModelHold {
public:
    TModelHold() = default;
    TModelHold(const TModelHold&) = delete;
    TModelHold& operator=(const TModelHold&) = delete;

    void Acquire();
    // The last release runs the deferred actions, in the order they came.
    void Release();
    bool IsHeld() const;
    // Runs the action now when nothing holds the model, else after the last
    // release.
    void Defer(std::function<void()> Action);
    // Actions still waiting.
    int PendingCount() const;

private:
    void RunPending(std::unique_lock<std::mutex>& Guard);
    mutable std::mutex FMutex;
    int FCount = 0;
    bool FRunning = false;
    std::vector<std::function<void()>> FPending;
};

// Acquires a hold for a scope.
class TModelHoldGuard {
public:
    explicit TModelHoldGuard(TModelHold& AHold) : FHold(AHold) { FHold.Acquire(); }
    ~TModelHoldGuard() { FHold.Release(); }
    TModelHoldGuard(const TModelHoldGuard&) = delete;
    TModelHoldGuard& operator=(const TModelHoldGuard&) = delete;

private:
    TModelHold& FHold;
};

class TCommonClassList : public TObject {
public:
    TCommonClassList(TClasslist* ARootList, TCommonClassList* AParentList, TClassDescription* AOwnerClass);
    ~TCommonClassList() override;
    TCommonClassList(const TCommonClassList&) = delete;
    TCommonClassList& operator=(const TCommonClassList&) = delete;

    // Shared lists reference classes of other lists and accept duplicates.
    virtual void SetShared(bool Flag);
    // Called after a new class was inserted.
    virtual void ClassAdded(TClassDescription* Class);
    // The classes of a file (any case; all when empty), their nested
    // classes and all their members take the mark.
    virtual void MarkFile(const std::string& FileName, uint8_t Mark);
    // Class count and per class its language byte and record.
    virtual void LoadFromStream(TStream* Stream);
    virtual void SaveToStream(TStream* Stream);
    // For the classes of a file (all when empty): stale members and nested
    // classes go, then the class itself when its Valid is Mark.
    virtual void DeleteMarked(uint8_t Mark, const std::string& FileName);
    // Frees a class (it leaves every domain first).
    virtual void FreeClass(TClassDescription* Class);
    virtual void Changed(int Code);

    int Count() const { return FNames.Count(); }
    // Raises EStringListError for an index outside 0..Count-1.
    TClassDescription* Items(int Index) const;
    // The class of exactly that name, or nil.
    TClassDescription* FindClass(const std::string& Name) const;
    // The class of that name, or a new one; either way it becomes valid.
    TClassDescription* AddClass(const std::string& Name, uint8_t Language);
    // Inserts a class by reference; only when shared.
    void AddShared(TClassDescription* Class);
    // Frees every class unless shared, then empties the list.
    void Clear();
    // Every class counts 1 plus its MemberCount.
    int TotalCount() const;
    // Appends the ancestor chain of a class as far as this list knows it.
    void GetAncestors(TClassDescription* Class, std::vector<TClassDescription*>& Output) const;

    // TClassDescription::SetFileName goes through here to keep the index.
    void ChangeFileName(TClassDescription* Class, const std::string& FileName);

    TClasslist* RootList;          // not owned
    TCommonClassList* ParentList;  // not owned
    TClassDescription* OwnerClass;  // not owned
    uint8_t Shared = 0;

protected:
    friend class TClassDescription;
    using Index = mirvane::model::SortedBlockList<TClassDescription*, mirvane::model::NameOfRef>;

    void LoadClasses(TStream* Stream, int Depth);
    void SaveClasses(TStream* Stream);
    // Frees, in one pass, the classes whose Valid is Mark.
    int FreeClassesMarked(uint8_t Mark);
    // The classes a file name selects (all when empty).
    std::vector<TClassDescription*> ClassesOfFile(const std::string& FileName);
    void BuildFileIndex();
    void Insert(TClassDescription* Class, bool Notify);
    int PositionOf(TClassDescription* Class) const;

    Index FNames;
    std::unique_ptr<mirvane::model::FileIndex<TClassDescription>> FFileIndex;
};

class TClasslist : public TCommonClassList {
public:
    TClasslist();
    ~TClasslist() override;

    void SetShared(bool Flag) override;
    // Offers the class to the domains.
    void ClassAdded(TClassDescription* Class) override;
    void MarkFile(const std::string& FileName, uint8_t Mark) override;
    // The class-list section: domains, description, classes, routines and
    // include lists.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    void DeleteMarked(uint8_t Mark, const std::string& FileName) override;
    void FreeClass(TClassDescription* Class) override;
    void Changed(int Code) override;

    // Domains (which detach their classes), classes and routines.
    void Clear();
    // Fills this shared view with the classes and routines of A and B.
    void Merge(TClasslist* A, TClasslist* B);

    // The model lock; re-entrant for the thread that holds it.
    void Lock() { FLock.Enter(); }
    void Unlock() { FLock.Leave(); }
    // Enters only when no other thread holds the lock; never blocks.
    bool TryLock() { return FLock.TryEnter(); }

    std::unique_ptr<TDomainList> Domains;
    std::unique_ptr<TIncludeFilesList> Includes;
    std::unique_ptr<TRoutineList> Routines;
    std::string Description;
    TModelHold Hold;
    // How often the whole model took a mark (MarkFile of every file), under
    // the lock: a run that parsed before the latest one knows its file's
    // stale marks are no longer its own.
    uint32_t WholeMarks = 0;

private:
    TCriticalSection FLock;
};

// Holds a model lock for a scope.
class TModelLock {
public:
    explicit TModelLock(TClasslist* AList) : FList(AList) { FList->Lock(); }
    ~TModelLock() { FList->Unlock(); }
    TModelLock(const TModelLock&) = delete;
    TModelLock& operator=(const TModelLock&) = delete;

private:
    TClasslist* FList;
};

// Holds a model lock for a scope when no other thread has it; a reader
// that does not get it defers its walk.
class TModelTryLock {
public:
    explicit TModelTryLock(TClasslist* AList) : FList(AList), FOwns(AList->TryLock()) {}
    ~TModelTryLock() {
        if (FOwns) FList->Unlock();
    }
    TModelTryLock(const TModelTryLock&) = delete;
    TModelTryLock& operator=(const TModelTryLock&) = delete;
    explicit operator bool() const { return FOwns; }

private:
    TClasslist* FList;
    bool FOwns;
};
