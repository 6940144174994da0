/*
 * Keeps classes sorted by name, with an index by file name built the first time a file is asked
 * for, and ties them to the domains, routines and include lists of one model. Classes enter
 * through AddClass, a stream load or, in a shared view, by reference. They leave through Clear,
 * the sweep of marked classes or a load that meets a name again, and those paths take a class out
 * of the sorted list before FreeClass drops it from the file index and the domains and destroys
 * it. TModelHold stands apart: it queues actions while a hold is acquired and runs them when the
 * count returns to zero.
 */
#include "core/model/ClassList.h"

#include <algorithm>

#include "core/model/ClassInfoFileError.h"
#include "core/model/DomainList.h"
#include "core/model/IncludeFilesList.h"

using namespace mirvane::model;

namespace {
// Stands between the domains and the description in the stream, so a load notices when the domain
// section did not end where the classes begin.
constexpr uint32_t kClassMarker = 0xF0F1F2F4;
// The smallest class entry: language byte, code part, ancestor count, file
// name, kind, template arguments, GUID, method and field counts, nested flag.
constexpr int64_t kMinClassEntry = 1 + 21 + 4 + 4 + 1 + 4 + 4 + 4 + 4 + 1;

// Frees a class without recursing into its nested classes: a class freed
// while another is being freed is queued and freed by the outermost call.
thread_local std::vector<TClassDescription*>* tDoomed = nullptr;

// Deleting a class can bring its nested classes back here through FreeClass. They join the vector
// on the outermost frame, so stack use stays flat however deep the nesting goes. The pointer is
// per thread, and after a nested call returns the class may still exist, waiting for its turn.
void DestroyClass(TClassDescription* Class) {
    if (tDoomed) {
        tDoomed->push_back(Class);
        return;
    }
    std::vector<TClassDescription*> doomed{Class};
    tDoomed = &doomed;
    while (!doomed.empty()) {
        TClassDescription* c = doomed.back();
        doomed.pop_back();
        delete c;
    }
    tDoomed = nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------

void TModelHold::Acquire() {
    std::lock_guard<std::mutex> guard(FMutex);
    ++FCount;
}

void TModelHold::Release() {
    std::unique_lock<std::mutex> guard(FMutex);
    // A release without a matching acquire is ignored, so the count never goes below zero.
    if (FCount == 0) return;
    if (--FCount == 0) RunPending(guard);
}

bool TModelHold::IsHeld() const {
    std::lock_guard<std::mutex> guard(FMutex);
    return FCount > 0;
}

int TModelHold::PendingCount() const {
    std::lock_guard<std::mutex> guard(FMutex);
    return static_cast<int>(FPending.size());
}

// The action is queued even when nothing is held, so it cannot overtake earlier ones. Without a
// hold it runs on the calling thread before this returns, unless a runner is already active; that
// one then picks it up.
void TModelHold::Defer(std::function<void()> Action) {
    std::unique_lock<std::mutex> guard(FMutex);
    FPending.push_back(std::move(Action));
    if (FCount == 0) RunPending(guard);
}

void TModelHold::RunPending(std::unique_lock<std::mutex>& Guard) {
    // An action that defers another (or releases) must not start a second
    // runner; the first one keeps going in order.
    if (FRunning) return;
    FRunning = true;
    while (FCount == 0 && !FPending.empty()) {
        auto action = std::move(FPending.front());
        FPending.erase(FPending.begin());
        // The mutex is not recursive, so it must be free while the action runs, or an action that
        // calls Acquire or Defer would deadlock. If the action leaves a hold acquired, the loop
        // ends and the rest waits for the last release.
        Guard.unlock();
        try {
            action();
        } catch (...) {
            // The failed action has already left the queue and is not repeated; those behind it
            // stay until the next Release or Defer runs the queue.
            Guard.lock();
            FRunning = false;
            throw;
        }
        Guard.lock();
    }
    FRunning = false;
}

// ---------------------------------------------------------------------------

TCommonClassList::TCommonClassList(TClasslist* ARootList, TCommonClassList* AParentList,
                                   TClassDescription* AOwnerClass)
    : RootList(ARootList), ParentList(AParentList), OwnerClass(AOwnerClass), FNames(&AnsiCompareStr) {}

TCommonClassList::~TCommonClassList() { Clear(); }

void TCommonClassList::SetShared(bool Flag) {
    if (Flag && !Shared && Count() > 0) Clear();  // its own classes would be lost
    // A shared list keeps no file index: Insert and BuildFileIndex skip it too, and ClassesOfFile
    // scans instead.
    if (Flag && FFileIndex) {
        FFileIndex->Clear();
        FFileIndex.reset();
    }
    Shared = Flag ? 1 : 0;
}

void TCommonClassList::ClassAdded(TClassDescription*) {}

TClassDescription* TCommonClassList::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EStringListError(Format(mirvane::msg::SListIndexError, Index));
    return FNames[Index];
}

// Different names can compare equal under the collation, so the whole run of equals is searched
// for the exact spelling.
TClassDescription* TCommonClassList::FindClass(const std::string& Name) const {
    int index;
    if (!FNames.Find(Name, index)) return nullptr;
    int end = FNames.EndOfRun(Name, index);
    for (int i = index; i < end; ++i)
        if (FNames[i]->Name == Name) return FNames[i];
    return nullptr;
}

// A class goes behind those whose names compare equal, so duplicates in a shared list keep the
// order in which they were added. The name must be set before this call, because it is the sort
// key.
void TCommonClassList::Insert(TClassDescription* Class, bool Notify) {
    int index;
    if (FNames.Find(Class->Name, index)) index = FNames.EndOfRun(Class->Name, index);
    FNames.Insert(index, Class);
    if (FFileIndex && !Shared) FFileIndex->Add(Class);
    if (Notify) ClassAdded(Class);
}

// A class found again keeps its object and its language; the Language argument counts only for a
// new one. Setting Valid to 1 is what saves it from the sweep for mark 0.
TClassDescription* TCommonClassList::AddClass(const std::string& Name, uint8_t Language) {
    TClassDescription* c = FindClass(Name);
    if (!c) {
        c = new TClassDescription(this, Language);
        c->Name = Name;
        Insert(c, true);
    }
    c->Valid = 1;
    return c;
}

void TCommonClassList::AddShared(TClassDescription* Class) {
    if (!Shared) return;
    Insert(Class, false);
}

void TCommonClassList::Clear() {
    // With the index gone first, FreeClass has no bucket to update for each class.
    if (FFileIndex) {
        FFileIndex->Clear();
        FFileIndex.reset();
    }
    if (!Shared) {
        // Take the entries out first: freeing may reach the list again.
        auto classes = FNames.ToVector();
        FNames.Clear();
        for (TClassDescription* c : classes) FreeClass(c);
    }
    FNames.Clear();
}

int TCommonClassList::TotalCount() const {
    int total = 0;
    FNames.ForEach([&](TClassDescription* c) { total += 1 + c->MemberCount(); });
    return total;
}

void TCommonClassList::GetAncestors(TClassDescription* Class, std::vector<TClassDescription*>& Output) const {
    // Kept apart from Output, which may already hold entries of the caller. It stops circular
    // chains: if D descends from C, C from B and B from C again, the output gains C and B and the
    // walk ends.
    std::vector<TClassDescription*> seen;
    TClassDescription* current = Class;
    for (;;) {
        TClassDescription* a = FindClass(current->GetAncestorName());
        if (!a || a == Class || std::find(seen.begin(), seen.end(), a) != seen.end()) break;
        seen.push_back(a);
        Output.push_back(a);
        std::string next = a->GetAncestorName();
        if (next.empty() || CompareIdent(a->Language, next, a->Name) == 0) break;
        current = a;
    }
}

void TCommonClassList::BuildFileIndex() {
    if (FFileIndex || Shared) return;
    FFileIndex = std::make_unique<FileIndex<TClassDescription>>();
    FNames.ForEach([this](TClassDescription* c) { FFileIndex->Add(c); });
}

// The index files a class under its name, so it must be removed under the old one and added under
// the new. A class not yet indexed, such as one still being loaded, only takes the name.
void TCommonClassList::ChangeFileName(TClassDescription* Class, const std::string& FileName) {
    bool indexed = FFileIndex && Class->OwnerList == this && Class->FileLink.Bucket;
    if (indexed) FFileIndex->Remove(Class);
    Class->FFileName = FileName;
    if (indexed) FFileIndex->Add(Class);
}

// Returns a copy, so that DeleteMarked can free classes, which changes the bucket, while it walks
// the result.
std::vector<TClassDescription*> TCommonClassList::ClassesOfFile(const std::string& FileName) {
    std::vector<TClassDescription*> out;
    if (FileName.empty()) {
        out = FNames.ToVector();
    } else if (Shared) {
        FNames.ForEach([&](TClassDescription* c) {
            if (AnsiCompareText(c->FileName(), FileName) == 0) out.push_back(c);
        });
    } else {
        BuildFileIndex();
        if (const auto* bucket = FFileIndex->Find(FileName)) out = *bucket;
    }
    return out;
}

void TCommonClassList::MarkFile(const std::string& FileName, uint8_t Mark) {
    if (FileName.empty()) {
        FNames.ForEach([Mark](TClassDescription* c) { c->SetMarkRecursive(Mark, true); });
        return;
    }
    for (TClassDescription* c : ClassesOfFile(FileName)) c->SetMarkRecursive(Mark, true);
}

// Compares pointers, not names, as a shared list may hold several classes of one name. The class
// must still be alive, since its name leads the search.
int TCommonClassList::PositionOf(TClassDescription* Class) const {
    int index;
    if (!FNames.Find(Class->Name, index)) return -1;
    int end = FNames.EndOfRun(Class->Name, index);
    for (int i = index; i < end; ++i)
        if (FNames[i] == Class) return i;
    return -1;
}

int TCommonClassList::FreeClassesMarked(uint8_t Mark) {
    std::vector<TClassDescription*> doomed;
    FNames.RemoveIf([&](TClassDescription* c) {
        if (c->Valid != Mark) return false;
        doomed.push_back(c);
        return true;
    });
    // Out of the list first, then freed: a class being freed is never found.
    for (TClassDescription* c : doomed) FreeClass(c);
    return static_cast<int>(doomed.size());
}

void TCommonClassList::DeleteMarked(uint8_t Mark, const std::string& FileName) {
    if (FileName.empty()) {
        FNames.ForEach([Mark](TClassDescription* c) { c->DeleteMarkedMembers(Mark); });
        // The classes of a shared view belong to other lists: their marked members are swept, but
        // the classes themselves stay.
        if (Shared) return;
        FreeClassesMarked(Mark);
        return;
    }
    auto classes = ClassesOfFile(FileName);
    for (TClassDescription* c : classes) c->DeleteMarkedMembers(Mark);
    if (Shared) return;
    for (TClassDescription* c : classes) {
        if (c->Valid != Mark) continue;
        int pos = PositionOf(c);
        if (pos < 0) continue;
        FNames.Take(pos);
        FreeClass(c);
    }
}

// The caller must have taken the class out of FNames already. Domains is tested because the
// destructor of TClasslist drops the domains before it frees the classes.
void TCommonClassList::FreeClass(TClassDescription* Class) {
    if (FFileIndex && Class->OwnerList == this) FFileIndex->Remove(Class);
    // A class named by several domains leaves all of them, keeping its
    // name so that it comes back after the next parse.
    if (RootList && RootList->Domains) RootList->Domains->RemoveClassFromAllDomains(Class, false);
    DestroyClass(Class);
}

void TCommonClassList::Changed(int Code) {
    FNames.ForEach([Code](TClassDescription* c) { c->Changed(Code); });
}

void TCommonClassList::LoadClasses(TStream* Stream, int Depth) {
    if (Depth > kMaxNesting) RaiseClassInfoEOF();
    // An entry takes at least 48 bytes, so a count of 100 is refused unless 4800 bytes follow; a
    // damaged count fails here and not after a long loop.
    int32_t count = ReadCount(Stream, kMinClassEntry);
    uint64_t lastKey = kNoCollationPrefix;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t language = ReadByte(Stream);
        // Owned here until it is in the list, so a record that fails midway is freed; classes
        // added before it remain.
        std::unique_ptr<TClassDescription> c(new TClassDescription(this, language));
        c->LoadRecord(Stream, Depth);
        // A stream holds the classes in order: each goes behind the last.
        if (FNames.AppendInOrder(c.get(), lastKey)) {
            TClassDescription* added = c.release();
            if (FFileIndex && !Shared) FFileIndex->Add(added);
            continue;
        }
        // A second class of one name replaces the first.
        if (TClassDescription* old = FindClass(c->Name)) {
            FNames.Take(PositionOf(old));
            FreeClass(old);
        }
        // No notification: TClasslist relinks all domains in one go once its classes are loaded.
        Insert(c.release(), false);
    }
}

void TCommonClassList::SaveClasses(TStream* Stream) {
    WriteInt32(Stream, Count());
    FNames.ForEach([Stream](TClassDescription* c) {
        WriteByte(Stream, c->Language);
        c->SaveToStream(Stream);
    });
}

void TCommonClassList::LoadFromStream(TStream* Stream) {
    // A nested list starts one level below its owner, so the nesting limit counts from the top of
    // the model.
    LoadClasses(Stream, OwnerClass ? OwnerClass->GetNestingLevel() + 1 : 0);
}

void TCommonClassList::SaveToStream(TStream* Stream) { SaveClasses(Stream); }

// ---------------------------------------------------------------------------

TClasslist::TClasslist()
    : TCommonClassList(nullptr, nullptr, nullptr),
      Domains(std::make_unique<TDomainList>(this)),
      Includes(std::make_unique<TIncludeFilesList>()),
      Routines(std::make_unique<TRoutineList>(this)) {
    RootList = this;
    // The top list is its own parent, so a walk up ParentList does not end in nil.
    ParentList = this;
}

TClasslist::~TClasslist() {
    // Domains first (they detach their classes), then the classes while
    // the rest of the model still stands.
    Domains.reset();
    Includes.reset();
    Routines.reset();
    // The base version is named because TClasslist::Clear would use the domains and routines that
    // have just been freed.
    TCommonClassList::Clear();
}

void TClasslist::SetShared(bool Flag) {
    TCommonClassList::SetShared(Flag);
    Routines->SetShared(Flag);
}

void TClasslist::ClassAdded(TClassDescription* Class) { Domains->RelinkClass(Class); }

void TClasslist::MarkFile(const std::string& FileName, uint8_t Mark) {
    if (FileName.empty()) ++WholeMarks;
    TCommonClassList::MarkFile(FileName, Mark);
    Routines->SetMark(FileName, Mark);
}

void TClasslist::DeleteMarked(uint8_t Mark, const std::string& FileName) {
    TCommonClassList::DeleteMarked(Mark, FileName);
    Routines->DeleteMarked(Mark, FileName);
}

void TClasslist::FreeClass(TClassDescription* Class) { TCommonClassList::FreeClass(Class); }

void TClasslist::Changed(int Code) {
    TCommonClassList::Changed(Code);
    Routines->Changed(Code);
    Domains->Changed(Code);
}

// Description and Includes keep their content. This is not virtual: a call through
// TCommonClassList clears the classes alone.
void TClasslist::Clear() {
    Domains->Clear();
    TCommonClassList::Clear();
    Routines->Clear();
}

// The view must be shared beforehand, or AddShared ignores the classes; what it already holds
// stays. On equal names A goes first: Alpha, Gamma merged with Alpha, Beta gives A's Alpha, B's
// Alpha, Beta, Gamma. Only references are taken, so A and B must keep their classes alive while
// the view is used.
void TClasslist::Merge(TClasslist* A, TClasslist* B) {
    auto a = A->FNames.ToVector();
    auto b = B->FNames.ToVector();
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() || j < b.size()) {
        if (j >= b.size() || (i < a.size() && AnsiCompareText(a[i]->Name, b[j]->Name) <= 0)) AddShared(a[i++]);
        else AddShared(b[j++]);
    }
    Routines->Merge(A->Routines.get(), B->Routines.get());
}

void TClasslist::LoadFromStream(TStream* Stream) {
    Domains->LoadFromStream(Stream, true);
    if (ReadDWord(Stream) != kClassMarker) RaiseClassInfoVersionError(2);
    Description = ReadString(Stream);
    LoadClasses(Stream, 0);
    // The domains were read before any class existed, so they can be linked to their classes only
    // now.
    Domains->RelinkAll();
    Routines->LoadFromStream(Stream);
    Includes->LoadFromStream(Stream);
}

// The order of the sections must match LoadFromStream, which reads them one after another without
// seeking.
void TClasslist::SaveToStream(TStream* Stream) {
    Domains->SaveToStream(Stream, true);
    WriteDWord(Stream, kClassMarker);
    WriteString(Stream, Description);
    SaveClasses(Stream);
    Routines->SaveToStream(Stream);
    Includes->SaveToStream(Stream);
}
