// Domains: named groups of classes that the developer defines. A domain
// remembers its members by name, so a class that disappears in a re-parse
// and comes back joins its domain again. The project's domains live in the
// domain file (".domain"); the external model's travel in its
// class-information file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/model/CodeObject.h"
#include "core/model/SortedBlockList.h"

class TClassDescription;
class TClasslist;
class TDomainList;

class TDomain : public TNamedObject {
public:
    TDomain(const std::string& AName, TDomainList* ADomainList);
    ~TDomain() override;

    // Domain record: named part, member count and the member names.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    // A change other than of letter case puts the domain list in order again.
    void SetName(const std::string& Text) override;

    int Count() const { return Classes.Count(); }
    // Raises EListError for an index outside 0..Count-1.
    TClassDescription* Items(int Index) const;
    void Clear();
    // Adds a class (and its name) in name order; its Domain becomes this.
    void AddClass(TClassDescription* Class);
    void RemoveClass(TClassDescription* Class, bool RemoveName);
    int IndexOfClass(TClassDescription* Class) const;
    bool FindName(const std::string& Name, int& Index) const { return MemberNames.Find(Name, Index); }
    // Takes every present class that a member name names.
    void Relink();

    int MemberNameCount() const { return MemberNames.Count(); }
    const std::string& MemberName(int Index) const;
    void AddMemberName(const std::string& Name);

    // Member classes present in the model (not owned), sorted by name.
    mirvane::model::SortedBlockList<TClassDescription*, mirvane::model::NameOfRef> Classes;
    uint8_t ClassesSorted = 0;
    TDomainList* DomainList;  // not owned
    // Names of the member classes, present or not.
    mirvane::model::SortedBlockList<std::string, mirvane::model::StringItself> MemberNames;
};

class TDomainList : public TObject {
public:
    explicit TDomainList(TClasslist* AClassList);
    ~TDomainList() override;

    virtual void Changed(int Code);

    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises EListError for an index outside 0..Count-1.
    TDomain* Items(int Index) const;
    void Clear();
    // A new domain in name order, or nil when one of that name exists.
    TDomain* AddDomain(const std::string& Name);
    TDomain* FindDomain(const std::string& Name) const;
    void DeleteDomain(TDomain* Domain);
    void Sort(bool WithClasses);
    // RemoveClass on the first domain that holds the class.
    void RemoveClassFromDomains(TClassDescription* Class, bool RemoveName);
    // RemoveClass on every domain that holds the class (a class freed by
    // the model must not stay in any).
    void RemoveClassFromAllDomains(TClassDescription* Class, bool RemoveName);
    // The first domain naming the class takes it.
    void RelinkClass(TClassDescription* Class);
    void RelinkAll();

    // Domain count and entries; with the marker the section begins with
    // 0xF0F1F2F3. Loading first clears the list; a damaged entry ends the
    // load with the whole domains read until then kept.
    void LoadFromStream(TStream* Stream, bool WithMarker);
    void SaveToStream(TStream* Stream, bool WithMarker);
    // The domain file. A file whose header does not match is ignored
    // without a word.
    void LoadFromFile(const std::string& FileName);
    // Written to a temporary file beside it and renamed over the old one.
    // A file that a load refused or could not finish still holds domains
    // the list lacks: before the first save over it, it is kept beside
    // itself (NAME.domain.bak, KeepBeside); EFCreateError, naming the file
    // and the reason, when it cannot be kept or written.
    void SaveToFile(const std::string& FileName);

    // The header text of the domain file.
    static const std::string& FileHeaderText();

    uint8_t DomainsSorted = 1;
    TClasslist* ClassList;  // not owned

private:
    friend class TDomain;
    std::vector<std::unique_ptr<TDomain>> FItems;
    // The files (device and inode) a load refused or could not finish and
    // no save has kept yet.
    std::vector<std::pair<uint64_t, uint64_t>> FUnreadFiles;
    void MarkUnread(const std::string& FileName, bool Unread);
};
