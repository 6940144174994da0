// String lists of the class model: sorted lookups whose equal names stay in
// the order they were added (overloads, merged views).
#pragma once

#include <string>

#include "vcl/Classes.h"

// A string list with sorting and duplicate handling that always compares
// case-insensitively (locale-aware). The objects are references, not owned.
class TAdvancedStringList : public TStrings {
public:
    TAdvancedStringList() = default;
    ~TAdvancedStringList() override = default;

    std::string Get(int Index) const override;
    TObject* GetObject(int Index) const override;
    void Put(int Index, const std::string& S) override;
    void PutObject(int Index, TObject* AObject) override;
    int GetCount() const override;
    int GetCapacity() const override;
    void SetCapacity(int NewCapacity) override;
    int Add(const std::string& S) override;
    int AddObject(const std::string& S, TObject* AObject) override;
    void Clear() override;
    void Delete(int Index) override;
    void Exchange(int Index1, int Index2) override;
    int IndexOf(const std::string& S) const override;
    void Insert(int Index, const std::string& S) override;

    // Where an accepted duplicate of S goes, given the index Find answered:
    // here, in front of the equal entries.
    virtual int InsertPosition(const std::string& S, int FoundIndex) const;
    // Binary search. Index is the insertion point when S is absent; when
    // present, the first equal entry if duplicates are accepted, else the
    // equal entry the search met.
    virtual bool Find(const std::string& S, int& Index) const;
    // Sorts an unsorted list of two or more entries.
    virtual void Sort();

    bool Sorted() const { return FSorted; }
    // Switching on sorts first; switching off only clears the flag.
    void SetSorted(bool Value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    int ListCount() const { return FList.Count(); }

protected:
    int CompareStrings(const std::string& S1, const std::string& S2) const { return FCompare(S1, S2); }

    mirvane::StringItemArray FList;
    mirvane::StringItemArray::CompareFn FCompare = AnsiCompareText;

private:
    void CheckIndex(int Index) const;

    bool FSorted = false;
    TDuplicates FDuplicates = dupIgnore;
};

// A TAdvancedStringList whose comparison is case-sensitive or not, as the
// constructor says. Accepted duplicates go behind their equal entries.
class TCaseStringlist : public TAdvancedStringList {
public:
    explicit TCaseStringlist(bool ACaseSensitive);

    int InsertPosition(const std::string& S, int FoundIndex) const override;

    bool CaseSensitive() const { return FCaseSensitive; }

private:
    bool FCaseSensitive;
};
