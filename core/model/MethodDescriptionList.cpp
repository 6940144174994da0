/*
 * Keeps methods sorted by name, with overloads of one name side by side in a run, and finds, adds,
 * marks and deletes them. Inserting goes through a position search, then the name list, then the
 * overload index and the member hooks; removing must take a member out of those before it is
 * deleted. The overload index is built only for names with long runs. The routine list adds an
 * index by file name, made on first need, and can hold mere references to routines that another
 * list owns. A re-parse can mark members, let AddFound set found ones back to 1, and delete those
 * still marked.
 */
#include "core/model/MethodDescriptionList.h"

#include <algorithm>

#include "core/model/ClassInfoFileError.h"

using namespace mirvane::model;

namespace mirvane::model {
// C++ names differ by letter case, names of other languages do not. The rule fixes both the sort
// order and what counts as the same name.
NameCompare NameRuleOf(uint8_t Language) { return Language == 1 ? &AnsiCompareStr : &AnsiCompareText; }
}  // namespace mirvane::model

namespace {
// The smallest method record: named part, positions, kind, visibility,
// directives, two strings and the parameter count.
constexpr int64_t kMinMethodRecord = 5 + 16 + 1 + 1 + 2 + 8 + 4;

// Runs of one name up to this long are walked; longer ones use the index.
constexpr int kShortRun = 16;

// The index key of a name and a parameter list: the name, then each type's
// length and its text with the ASCII letters folded.
std::string OverloadKey(const std::string& Name, const TParameterList& Params) {
    // Add with the types Integer and string gives "Add", the byte 1, then "2:7:INTEGER:6:STRING".
    // The lengths keep neighbouring types from running together into the key of another list.
    std::string key = Name;
    key += '\x01';
    key += std::to_string(Params.Count());
    for (int i = 0; i < Params.Count(); ++i) {
        const std::string& type = Params.Items(i)->ParamType;
        key += ':';
        key += std::to_string(type.size());
        key += ':';
        // Folding can give two C++ types that differ only in case the same key. A key hit is
        // therefore only a candidate, and FindOverload compares the types again.
        for (char c : type) key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return key;
}
}  // namespace

TMethodDescriptionList::TMethodDescriptionList(TClassDescription* AOwnerClass, uint8_t ALanguage)
    : OwnerClass(AOwnerClass), Language(ALanguage), FNames(NameRuleOf(ALanguage)) {}

TMethodDescriptionList::~TMethodDescriptionList() {
    // Not the virtual Clear: the derived part is gone already.
    if (OwnsMembers()) FNames.ForEach([](TMethodDescription* m) { delete m; });
}

void TMethodDescriptionList::Clear() {
    // The index holds plain pointers to the members, so it goes before they are deleted.
    IndexDrop();
    if (OwnsMembers()) {
        FNames.ForEach([this](TMethodDescription* m) {
            // The hook runs while the member is still whole.
            MemberRemoving(m);
            delete m;
        });
    }
    FNames.Clear();
}

void TMethodDescriptionList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) throw EStringListError(Format(mirvane::msg::SListIndexError, Index));
}

TMethodDescription* TMethodDescriptionList::Items(int Index) const {
    CheckIndex(Index);
    return FNames[Index];
}

bool TMethodDescriptionList::Find(const std::string& Name, int& Index) const { return FNames.Find(Name, Index); }

// Answers one entry of that name, or null; with overloads, AddFound and its parameter list tell
// them apart.
TMethodDescription* TMethodDescriptionList::FindMethod(const std::string& Name) const {
    int index;
    return FNames.Find(Name, index) ? FNames[index] : nullptr;
}

// Answers where a member of that name belongs, or -1 when the name is present and the list takes
// no duplicates. Callers must test for -1 before they insert.
int TMethodDescriptionList::InsertPosition(const std::string& Name) const {
    // A stream holds the members in order: each goes behind the last, and
    // an overload of the last name behind its run, which ends there.
    const int count = FNames.Count();
    if (count > 0) {
        const int order = FNames.CompareNames(FNames[count - 1]->Name, Name);
        if (order < 0) return count;
        if (order == 0) return FAcceptDuplicates ? count : -1;
    }
    int index;
    // When the name is missing, Find leaves the insert place in index.
    if (!FNames.Find(Name, index)) return index;
    if (!FAcceptDuplicates) return -1;
    return FNames.EndOfRun(Name, index);
}

// Does the work of InsertPosition for a load, but carries the last entry's sort key from call to
// call, so that a stream in order costs one comparison for each member. Key is handed back for the
// insert.
int TMethodDescriptionList::LoadPosition(const std::string& Name, uint64_t& LastKey, uint64_t& Key) const {
    const int count = FNames.Count();
    const int order = FNames.CompareLast(Name, LastKey, Key);
    int pos;
    if (order < 0) pos = count;
    else if (order == 0) pos = FAcceptDuplicates ? count : -1;  // an overload goes behind its run
    else pos = InsertPosition(Name);
    // LastKey must describe the last entry of the list. It changes only when the new member goes
    // to the end; a member put in the middle or refused leaves it as it was.
    if (pos == count) LastKey = Key;
    return pos;
}

// The new object belongs to the caller until it is inserted.
TMethodDescription* TMethodDescriptionList::CreateMember(const std::string& Name) {
    auto* m = new TMethodDescription(OwnerClass, Language);
    m->Name = Name;
    return m;
}

// An entry of the same name is replaced in its place, even where its parameters differ; overloads
// are added through AddFound instead.
TMethodDescription* TMethodDescriptionList::Add(std::unique_ptr<TMethodDescription> Method) {
    TMethodDescription* m = Method.release();
    m->Valid = 1;
    int index;
    if (FNames.Find(m->Name, index)) {
        TMethodDescription* old = FNames[index];
        FNames.Set(index, m);
        // The old member has to leave the overload index and the derived list's index before it is
        // deleted, or both would keep a dangling pointer.
        IndexRemoving(old);
        MemberRemoving(old);
        if (OwnsMembers()) delete old;
    } else {
        FNames.Insert(index, m);
    }
    IndexInserted(m);
    MemberInserted(m);
    return m;
}

// Finds or makes the entry for a parsed method, then writes kind, visibility and result type to
// it. Without Params any entry of the name will do; with Params the types must match too. Taken is
// emptied only when a new entry is made.
TMethodDescription* TMethodDescriptionList::AddFound(const std::string& Name, const TParameterList* Params,
                                                     TParameterList* Taken, uint8_t Kind, uint8_t Visibility,
                                                     const std::string& ResultType) {
    TMethodDescription* found = nullptr;
    int index;
    // FindOverload has to find the end of the run anyway and hands it back, which saves a second
    // search before the insert.
    int end = -1;  // behind the run of the name, once known
    // The name's keys, taken once for the search, the run and the insert.
    const Index::Probe probe = FNames.ProbeOf(Name);
    const bool hit = FNames.Find(probe, index);
    if (hit && !Params) found = FNames[index];
    else if (hit) found = FindOverload(probe, *Params, index, end);
    if (!found) {
        if (hit && !FAcceptDuplicates) {
            // A list that ignores duplicates answers the entry it has.
            found = FNames[index];
        } else {
            // Held by a unique_ptr while the parameters are filled in, so an exception there frees
            // it.
            std::unique_ptr<TMethodDescription> m(CreateMember(Name));
            if (Taken) m->Parameters->TakeFrom(*Taken);
            else if (Params) m->Parameters->Assign(Params);
            found = m.release();
            // Behind the equal names.
            FNames.Insert(!hit ? index : end >= 0 ? end : FNames.EndOfRun(probe, index), found, probe);
            // Only after the parameters are in place, since the index key is built from their
            // types.
            IndexInserted(found);
            MemberInserted(found);
        }
    }
    // Applies to found and new entries alike. Setting Valid to 1 is what saves an entry from a
    // later DeleteValid with another mark.
    found->Valid = 1;
    found->Kind = Kind;
    found->Visibility = Visibility;
    found->ResultType = ResultType;
    return found;
}

// Short runs are compared one by one, longer ones go through the hash index. First must be the
// start of the run of that name.
TMethodDescription* TMethodDescriptionList::FindOverload(const Index::Probe& Probe, const TParameterList& Params,
                                                         int First, int& End) {
    // Among the entries of that name (byte for byte, case counts even in
    // Pascal), the first with equal parameter types.
    const std::string& Name = Probe.Name;
    const auto matches = [&](const TMethodDescription* m) {
        return m->Name == Name && m->Parameters->Compare(&Params) == 0;
    };
    const int end = FNames.EndOfRun(Probe, First);
    End = end;
    const auto walk = [&]() -> TMethodDescription* {
        for (int i = First; i < end; ++i)
            if (matches(FNames[i])) return FNames[i];
        return nullptr;
    };
    // A run of 16 is still walked; one of 17 uses the index.
    if (end - First <= kShortRun) return walk();
    if (!FOverloads) FOverloads = std::make_unique<TOverloadIndex>();
    // The insert succeeds only the first time a name gets here, and then all its present entries
    // are indexed. From then on IndexInserted and IndexRemoving keep them up to date.
    if (FOverloads->Names.insert(Name).second) {
        // One bit for each name length, modulo 64, as a quick filter for IndexInserted. Lengths 3
        // and 67 share bit 3, so a set bit means only "maybe", while a clear one rules the name
        // out without hashing it.
        FOverloads->Lengths |= uint64_t{1} << (Name.size() & 63);
        for (int i = First; i < end; ++i)
            if (FNames[i]->Name == Name) FOverloads->Insert(FNames[i]);
    }
    const auto it = FOverloads->ByKey.find(OverloadKey(Name, Params));
    if (it == FOverloads->ByKey.end()) return nullptr;
    TMethodDescription* only = nullptr;
    // Members under one key stand in the order they were indexed, which need not be list order.
    // That is why two matches send the search back to the walk.
    for (TMethodDescription* m : it->second) {
        if (!matches(m)) continue;
        // Two alike (loaded or added whole, never made here): the first in
        // list order is the one.
        if (only) return walk();
        only = m;
    }
    return only;
}

// The key is also kept by member, so removal does not depend on the name and types still being
// what they were when it was indexed.
void TMethodDescriptionList::TOverloadIndex::Insert(TMethodDescription* Member) {
    std::string key = OverloadKey(Member->Name, *Member->Parameters);
    ByKey[key].push_back(Member);
    KeyOf.emplace(Member, std::move(key));
}

// Does nothing for names FindOverload has not indexed; their entries are all picked up at once
// when it first needs them.
void TMethodDescriptionList::IndexInserted(TMethodDescription* Member) {
    if (FOverloads && ((FOverloads->Lengths >> (Member->Name.size() & 63)) & 1) != 0 &&
        FOverloads->Names.count(Member->Name) != 0)
        FOverloads->Insert(Member);
}

void TMethodDescriptionList::IndexRemoving(TMethodDescription* Member) {
    if (!FOverloads) return;
    const auto k = FOverloads->KeyOf.find(Member);
    // The member's name was never indexed, so there is nothing to undo.
    if (k == FOverloads->KeyOf.end()) return;
    const auto it = FOverloads->ByKey.find(k->second);
    if (it != FOverloads->ByKey.end()) {
        std::vector<TMethodDescription*>& v = it->second;
        v.erase(std::find(v.begin(), v.end(), Member));
        // Empty lists are dropped, but the name stays in Names, so later members of that name are
        // still indexed on insert.
        if (v.empty()) FOverloads->ByKey.erase(it);
    }
    // Erased last, because the key read through k is needed above.
    FOverloads->KeyOf.erase(k);
}

void TMethodDescriptionList::Delete(int Index) {
    CheckIndex(Index);
    // Taken out of the list first; the pointer stays good until the delete at the end.
    TMethodDescription* m = FNames.Take(Index);
    IndexRemoving(m);
    MemberRemoving(m);
    if (OwnsMembers()) delete m;
}

// Looking at the two neighbours is enough, because the sort order keeps equal names together.
bool TMethodDescriptionList::IsOverloaded(int Index) const {
    CheckIndex(Index);
    const std::string& name = FNames[Index]->Name;
    if (Index > 0 && CompareIdent(Language, FNames[Index - 1]->Name, name) == 0) return true;
    if (Index + 1 < Count() && CompareIdent(Language, FNames[Index + 1]->Name, name) == 0) return true;
    return false;
}

bool TMethodDescriptionList::IsOverloadedName(const std::string& Name) const {
    int index;
    // It does not matter which entry of the run Find meets, since IsOverloaded looks both ways.
    return FNames.Find(Name, index) && IsOverloaded(index);
}

// Removes the members whose Valid equals Mark. With mark 0, for example, SetValidAll(0) comes
// first, AddFound lifts each method found again to 1, and DeleteValid(0) clears out the rest.
int TMethodDescriptionList::DeleteValid(uint8_t Mark) {
    bool owns = OwnsMembers();
    return FNames.RemoveIf([&](TMethodDescription* m) {
        if (m->Valid != Mark) return false;
        IndexRemoving(m);
        MemberRemoving(m);
        // The member is gone before the callback answers, so nothing may read it after that.
        if (owns) delete m;
        return true;
    });
}

void TMethodDescriptionList::SetValidAll(uint8_t Mark) {
    FNames.ForEach([Mark](TMethodDescription* m) { m->Valid = Mark; });
}

void TMethodDescriptionList::Changed(int Code) {
    TRepObject::Changed(Code);
    FNames.ForEach([Code](TMethodDescription* m) { m->Changed(Code); });
}

// Adds to the present entries without clearing them. The smallest record size of 37 bytes goes to
// ReadCount along with the stream.
void TMethodDescriptionList::LoadFromStream(TStream* Stream) {
    int32_t count = ReadCount(Stream, kMinMethodRecord);
    FNames.Reserve(count);
    // No key of the last entry is known yet when the loop starts.
    uint64_t lastKey = mirvane::model::kNoCollationPrefix;
    for (int32_t i = 0; i < count; ++i) {
        auto m = std::make_unique<TMethodDescription>(OwnerClass, Language);
        m->LoadFromStream(Stream);
        uint64_t key;
        const int pos = LoadPosition(m->Name, lastKey, key);
        if (pos < 0) continue;  // a duplicate the list does not take: freed
        // The unique_ptr keeps ownership until the last step, where release passes the member to
        // the list.
        FNames.Insert(pos, m.get(), key);
        IndexInserted(m.get());
        MemberInserted(m.release());
    }
}

// Members are written in list order, which is what lets the load append nearly all of them.
void TMethodDescriptionList::SaveToStream(TStream* Stream) {
    WriteInt32(Stream, Count());
    FNames.ForEach([Stream](TMethodDescription* m) { m->SaveToStream(Stream); });
}

// ---------------------------------------------------------------------------

TRoutineList::TRoutineList(TClasslist* AClassList) : TMethodDescriptionList(nullptr, 1), ClassList(AClassList) {}

TRoutineList::~TRoutineList() {
    // Clears here, while the file index and the Shared flag still exist. The base destructor then
    // finds the list empty.
    Clear();
}

void TRoutineList::Clear() {
    IndexDrop();
    // The file index is emptied as a whole while the routines still live, in place of a removal
    // for each of them through MemberRemoving.
    if (FFileIndex) FFileIndex->Clear();
    FFileIndex.reset();
    // A shared list holds references only and must leave the routines to their owner.
    if (!Shared) {
        FNames.ForEach([](TMethodDescription* m) { delete m; });
    }
    FNames.Clear();
}

TMethodDescription* TRoutineList::CreateMember(const std::string& Name) {
    auto* r = new TProcDescription(1);
    r->Name = Name;
    // The name is set before the routine is inserted, so that MemberInserted files it under the
    // right name at once. FNewFileName is non-null only during the AddRoutine call that takes a
    // file name.
    if (FNewFileName) r->FFileName = ShareFileName(*FNewFileName);
    r->RoutineList = this;
    return r;
}

TProcDescription* TRoutineList::AddRoutine(const std::string& Name, TParameterList&& Params, uint8_t Kind,
                                           uint8_t Visibility, const std::string& ResultType,
                                           const std::string& FileName) {
    // Resets the slot on every way out, exceptions included, since it points at a string of the
    // caller that may not outlive the call.
    struct TNewFile {
        const std::string*& Slot;
        ~TNewFile() { Slot = nullptr; }
    } newFile{FNewFileName};
    FNewFileName = &FileName;
    TProcDescription* routine = AddRoutine(Name, std::move(Params), Kind, Visibility, ResultType);
    // One found again may come from another file.
    routine->SetFileName(FileName);
    return routine;
}

// A shared list leaves RoutineList alone, so a change of file name still reaches the owning list
// and its index.
void TRoutineList::MemberInserted(TMethodDescription* Member) {
    if (Shared) return;
    auto* r = static_cast<TProcDescription*>(Member);
    r->RoutineList = this;
    if (FFileIndex) FFileIndex->Add(r);
}

void TRoutineList::MemberRemoving(TMethodDescription* Member) {
    if (Shared) return;
    if (FFileIndex) FFileIndex->Remove(static_cast<TProcDescription*>(Member));
}

TProcDescription* TRoutineList::Add(std::unique_ptr<TProcDescription> Routine) {
    return static_cast<TProcDescription*>(TMethodDescriptionList::Add(std::move(Routine)));
}

// Built on first need and then kept current by the member hooks. A shared list gets none, because
// a routine has a single FileLink, which serves the list that owns it.
void TRoutineList::BuildFileIndex() {
    if (FFileIndex || Shared) return;
    FFileIndex = std::make_unique<FileIndex<TProcDescription>>();
    FNames.ForEach([this](TMethodDescription* m) { FFileIndex->Add(static_cast<TProcDescription*>(m)); });
}

void TRoutineList::ChangeFileName(TProcDescription* Routine, const std::string& FileName) {
    if (Routine->FFileName.str() == FileName) return;
    // All three must hold: an index exists, this list is the holder, and the routine is already in
    // a bucket. A routine not yet inserted is filed later by MemberInserted.
    bool indexed = FFileIndex && Routine->RoutineList == this && Routine->FileLink.Bucket;
    // Removal comes before the change, while the routine still carries the name it was filed
    // under.
    if (indexed) FFileIndex->Remove(Routine);
    Routine->FFileName = ShareFileName(FileName);
    if (indexed) FFileIndex->Add(Routine);
}

mirvane::model::SharedString TRoutineList::ShareFileName(const std::string& FileName) {
    // A parse names the routines of one file one after another; a load
    // meets them in name order, and the index knows another of the file
    // (its first, looked at alone: a file's names in other letter cases
    // share its entry).
    if (FileName.empty()) return {};
    // The comparison is exact, so the routine keeps the letter case it was given, even where the
    // index treats two spellings as one file.
    if (FLastFileName.str() != FileName) {
        const auto* bucket = FFileIndex ? FFileIndex->Find(FileName) : nullptr;
        if (bucket && !bucket->empty() && bucket->front()->FFileName.str() == FileName)
            FLastFileName = bucket->front()->FFileName;
        else
            FLastFileName = mirvane::model::SharedString(FileName);
    }
    return FLastFileName;
}

// Marks the routines of one file, or all of them for an empty name. An owning list goes straight
// to the file's bucket; a shared one has to compare each name.
void TRoutineList::SetMark(const std::string& FileName, uint8_t Mark) {
    if (FileName.empty()) {
        SetValidAll(Mark);
        return;
    }
    if (Shared) {
        FNames.ForEach([&](TMethodDescription* m) {
            if (AnsiCompareText(static_cast<TProcDescription*>(m)->FileName(), FileName) == 0) m->Valid = Mark;
        });
        return;
    }
    BuildFileIndex();
    if (const auto* bucket = FFileIndex->Find(FileName))
        for (TProcDescription* r : *bucket) r->Valid = Mark;
}

void TRoutineList::DeleteMarked(uint8_t Mark, const std::string& FileName) {
    if (FileName.empty()) {
        DeleteValid(Mark);
        return;
    }
    if (!Shared) BuildFileIndex();
    // Collected first, because MemberRemoving takes routines out of the very bucket walked here.
    std::vector<TProcDescription*> doomed;
    if (!Shared) {
        if (const auto* bucket = FFileIndex->Find(FileName))
            for (TProcDescription* r : *bucket)
                if (r->Valid == Mark) doomed.push_back(r);
    } else {
        FNames.ForEach([&](TMethodDescription* m) {
            auto* r = static_cast<TProcDescription*>(m);
            if (r->Valid == Mark && AnsiCompareText(r->FileName(), FileName) == 0) doomed.push_back(r);
        });
    }
    if (doomed.empty()) return;
    // Sorted by address, so that the pass below can test each routine of the list with a binary
    // search.
    std::sort(doomed.begin(), doomed.end());
    bool owns = !Shared;
    FNames.RemoveIf([&](TMethodDescription* m) {
        auto* r = static_cast<TProcDescription*>(m);
        if (!std::binary_search(doomed.begin(), doomed.end(), r)) return false;
        IndexRemoving(r);
        MemberRemoving(r);
        if (owns) delete r;
        return true;
    });
}

// Works on a shared list only; on an owning one the call does nothing. The hooks are skipped, as
// they do nothing for references.
void TRoutineList::AddShared(TProcDescription* Routine) {
    if (!Shared) return;
    int pos = InsertPosition(Routine->Name);
    if (pos < 0) return;
    FNames.Insert(pos, Routine);
    IndexInserted(Routine);
}

// Fills a shared list with references from two others, so SetShared(true) has to come first. For
// names Abs, Max in A and Max, Min in B the order of adding is Abs, Max of A, Max of B, Min.
// AddShared still looks up each place by this list's own rule.
void TRoutineList::Merge(TRoutineList* A, TRoutineList* B) {
    int i = 0;
    int j = 0;
    int na = A->Count();
    int nb = B->Count();
    // Working on copies of the pointers keeps the walk independent of what the inserts do.
    auto a = A->FNames.ToVector();
    auto b = B->FNames.ToVector();
    while (i < na || j < nb) {
        if (j >= nb || (i < na && AnsiCompareText(a[static_cast<size_t>(i)]->Name, b[static_cast<size_t>(j)]->Name) <= 0))
            AddShared(static_cast<TProcDescription*>(a[static_cast<size_t>(i++)]));
        else
            AddShared(static_cast<TProcDescription*>(b[static_cast<size_t>(j++)]));
    }
}

void TRoutineList::SetShared(bool Flag) {
    // Must run before the flag changes, because Clear reads Shared to decide whether to delete the
    // routines.
    if (Flag && !Shared && Count() > 0) {
        // Switching an owning list to references would lose its routines.
        Clear();
    }
    if (Flag && FFileIndex) {
        FFileIndex->Clear();
        FFileIndex.reset();
    }
    Shared = Flag ? 1 : 0;
    // A list of references may hold the same name from several sources, so duplicates are taken
    // while it is shared and refused otherwise.
    FAcceptDuplicates = Flag;
}

void TRoutineList::LoadFromStream(TStream* Stream) {
    // Language byte, method record and file name: at least 1 + 37 + 4 = 42 bytes for each routine.
    int32_t count = ReadCount(Stream, 1 + kMinMethodRecord + 4);
    FNames.Reserve(count);
    uint64_t lastKey = mirvane::model::kNoCollationPrefix;
    for (int32_t i = 0; i < count; ++i) {
        // Read ahead of the record, because the routine is constructed with its language.
        uint8_t language = ReadByte(Stream);
        auto r = std::make_unique<TProcDescription>(language);
        r->LoadFromStream(Stream);
        uint64_t key;
        const int pos = LoadPosition(r->Name, lastKey, key);
        // A name already present in a list that takes no duplicates: the unique_ptr frees the
        // routine just read, and the stream already stands at the next record.
        if (pos < 0) continue;
        r->RoutineList = this;
        FNames.Insert(pos, r.get(), key);
        IndexInserted(r.get());
        MemberInserted(r.release());
    }
}

void TRoutineList::SaveToStream(TStream* Stream) {
    WriteInt32(Stream, Count());
    FNames.ForEach([Stream](TMethodDescription* m) {
        // The language is written here because the method list's own format leaves it out: there
        // every member has the list's language, while routines may differ.
        WriteByte(Stream, m->Language);
        m->SaveToStream(Stream);
    });
}
