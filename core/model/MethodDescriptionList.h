// The methods of a class and the global routines of a model: sorted by name
// (overloads kept in the order they came), merged in place on a re-parse so
// that windows keep their nodes, and swept after it.
//
// The lists own their members (a shared routine list owns none): members
// come in as std::unique_ptr and are freed by the list.
//
// Finding a member again by name and parameter types walks the run of its
// name while the run is short; a name with many overloads gets an index by
// parameter types, so a file of endless overloads stays linear. A listed
// member's name and parameters change only through the list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/model/FileIndex.h"
#include "core/model/MethodDescription.h"
#include "core/model/SortedBlockList.h"

class TClasslist;

namespace mirvane::model {
// The name-list rule of a language: C++ case-sensitive, others not, both
// with the platform's locale-aware collation.
NameCompare NameRuleOf(uint8_t Language);
}  // namespace mirvane::model

class TMethodDescriptionList : public TRepObject {
public:
    TMethodDescriptionList(TClassDescription* AOwnerClass, uint8_t ALanguage);
    ~TMethodDescriptionList() override;

    // Count and the method records.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    // The list's own records, then every method's.
    void Changed(int Code) override;
    // Frees every method and empties the list.
    virtual void Clear();

    int Count() const { return FNames.Count(); }
    // Raises EStringListError for an index outside 0..Count-1.
    TMethodDescription* Items(int Index) const;
    // Calls f with each method in list order, without a search per item.
    template <typename F>
    void ForEach(F f) const {
        FNames.ForEach([&f](TMethodDescription* m) { f(m); });
    }
    // The first index of that name, or the insertion point.
    bool Find(const std::string& Name, int& Index) const;
    TMethodDescription* FindMethod(const std::string& Name) const;
    // Replaces (and frees) the first method of that name, else inserts.
    TMethodDescription* Add(std::unique_ptr<TMethodDescription> Method);
    // The member the parser found again (same name, equal parameter types),
    // or a new one; it becomes valid and takes the kind, visibility and
    // result type.
    TMethodDescription* AddMethod(const std::string& Name, const TParameterList* Params, uint8_t Kind,
                                  uint8_t Visibility, const std::string& ResultType) {
        return AddFound(Name, Params, nullptr, Kind, Visibility, ResultType);
    }
    // The same for a parser's own list: a new member takes the parameters
    // over instead of a copy (Params then ends empty).
    TMethodDescription* AddMethod(const std::string& Name, TParameterList&& Params, uint8_t Kind,
                                  uint8_t Visibility, const std::string& ResultType) {
        return AddFound(Name, &Params, &Params, Kind, Visibility, ResultType);
    }
    // Frees the member and removes it.
    void Delete(int Index);
    bool IsOverloaded(int Index) const;
    bool IsOverloadedName(const std::string& Name) const;
    // Frees and removes, in one pass, every member whose Valid is Mark.
    int DeleteValid(uint8_t Mark);
    // Valid := Mark on every member.
    void SetValidAll(uint8_t Mark);

    TClassDescription* OwnerClass;  // not owned; nil for a routine list
    const uint8_t Language;

protected:
    using Index = mirvane::model::SortedBlockList<TMethodDescription*, mirvane::model::NameOfRef>;

    // Where a new member of that name goes: behind the equal names, or
    // nowhere (-1) when the list ignores duplicates and has the name.
    int InsertPosition(const std::string& Name) const;
    // InsertPosition for the next member a stream holds. LastKey is the
    // prefix key of the last entry's name (kNoCollationPrefix while it is
    // unknown), kept by the caller from one member to the next: a stream
    // holds the members in order, so most go behind it without a full
    // comparison. Key gets the name's prefix key, for the insert.
    int LoadPosition(const std::string& Name, uint64_t& LastKey, uint64_t& Key) const;
    virtual TMethodDescription* CreateMember(const std::string& Name);
    virtual void MemberInserted(TMethodDescription*) {}
    virtual void MemberRemoving(TMethodDescription*) {}
    virtual bool OwnsMembers() const { return true; }
    void CheckIndex(int Index) const;

    // The overload index: a member goes in or out wherever the list takes
    // or drops one.
    void IndexInserted(TMethodDescription* Member);
    void IndexRemoving(TMethodDescription* Member);
    void IndexDrop() { FOverloads.reset(); }

    Index FNames;
    bool FAcceptDuplicates = true;

private:
    // AddMethod's work; a new member takes Taken's parameters over when
    // given, else a copy of Params.
    TMethodDescription* AddFound(const std::string& Name, const TParameterList* Params, TParameterList* Taken,
                                 uint8_t Kind, uint8_t Visibility, const std::string& ResultType);
    // The first member from First on whose name equals the probe's byte for byte
    // and whose parameters compare equal to Params, or nil; End gets the
    // position behind the run of the name.
    TMethodDescription* FindOverload(const Index::Probe& Probe, const TParameterList& Params, int First, int& End);

    // Members of the names whose runs grew long, by name and parameter
    // types with ASCII letters folded (which every language's type rule
    // respects); only those names are indexed.
    struct TOverloadIndex {
        std::unordered_set<std::string> Names;
        // A bit for the length of each of Names (modulo 64): most members
        // that go in are of no indexed name, told so without hashing theirs.
        uint64_t Lengths = 0;
        std::unordered_map<std::string, std::vector<TMethodDescription*>> ByKey;
        std::unordered_map<TMethodDescription*, std::string> KeyOf;
        void Insert(TMethodDescription* Member);
    };
    std::unique_ptr<TOverloadIndex> FOverloads;
};

class TRoutineList : public TMethodDescriptionList {
public:
    explicit TRoutineList(TClasslist* AClassList);
    ~TRoutineList() override;

    // Per routine: its language byte and its record.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    // Frees the routines unless shared; always empties the list.
    void Clear() override;

    TProcDescription* Items(int Index) const { return static_cast<TProcDescription*>(TMethodDescriptionList::Items(Index)); }
    TProcDescription* FindRoutine(const std::string& Name) const {
        return static_cast<TProcDescription*>(FindMethod(Name));
    }
    TProcDescription* AddRoutine(const std::string& Name, const TParameterList* Params, uint8_t Kind,
                                 uint8_t Visibility, const std::string& ResultType) {
        return static_cast<TProcDescription*>(AddMethod(Name, Params, Kind, Visibility, ResultType));
    }
    TProcDescription* AddRoutine(const std::string& Name, TParameterList&& Params, uint8_t Kind,
                                 uint8_t Visibility, const std::string& ResultType) {
        return static_cast<TProcDescription*>(AddMethod(Name, std::move(Params), Kind, Visibility, ResultType));
    }
    // The same for a routine of a file, which it takes as SetFileName gives
    // it: a new one is listed under that file at once, not moved there from
    // no file.
    TProcDescription* AddRoutine(const std::string& Name, TParameterList&& Params, uint8_t Kind,
                                 uint8_t Visibility, const std::string& ResultType, const std::string& FileName);
    // Takes a finished routine over (replacing one of that name).
    TProcDescription* Add(std::unique_ptr<TProcDescription> Routine);

    // Valid := Mark for the routines of a file (any case), or of all when
    // the name is empty.
    void SetMark(const std::string& FileName, uint8_t Mark);
    // Frees and removes the routines of a file (all when empty) marked Mark.
    void DeleteMarked(uint8_t Mark, const std::string& FileName);
    // Adds a routine by reference; only when shared.
    void AddShared(TProcDescription* Routine);
    // Fills a shared list with the routines of A and B in name order, A's
    // before B's on equal names.
    void Merge(TRoutineList* A, TRoutineList* B);
    void SetShared(bool Flag);

    // TProcDescription::SetFileName goes through here to keep the index.
    void ChangeFileName(TProcDescription* Routine, const std::string& FileName);

    uint8_t Shared = 0;
    TClasslist* ClassList;  // not owned

protected:
    TMethodDescription* CreateMember(const std::string& Name) override;
    void MemberInserted(TMethodDescription* Member) override;
    void MemberRemoving(TMethodDescription* Member) override;
    bool OwnsMembers() const override { return Shared == 0; }

private:
    void BuildFileIndex();
    // The file name a routine is given, shared with the routine named last
    // or with one of its file when the text is the same.
    mirvane::model::SharedString ShareFileName(const std::string& FileName);
    std::unique_ptr<mirvane::model::FileIndex<TProcDescription>> FFileIndex;
    mirvane::model::SharedString FLastFileName;
    // The file a routine made by CreateMember starts in; nil: none.
    const std::string* FNewFileName = nullptr;
};
