// Per parsed file, the files the parser read on its behalf (included
// headers, Pascal include files); a re-parse marks an include file stale
// only when no other file includes it.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/model/FileIndex.h"
#include "core/model/SortedBlockList.h"
#include "vcl/Classes.h"

class TIncludeFilesList;

class TIncludeUnit : public TObject {
public:
    explicit TIncludeUnit(const std::string& AFileName = {}, TIncludeFilesList* AOwner = nullptr);
    ~TIncludeUnit() override;
    TIncludeUnit(const TIncludeUnit&) = delete;
    TIncludeUnit& operator=(const TIncludeUnit&) = delete;

    int Count() const { return FEntries.Count(); }
    // Raises EListError for an index outside 0..Count-1.
    const std::string& Get(int Index) const;
    void Clear();
    // Ignored when present (any case).
    void Add(const std::string& Name);
    int IndexOf(const std::string& Name) const;

    // FileName, entry count and the entries.
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);

    std::string FileName;

private:
    mirvane::model::SortedBlockList<std::string, mirvane::model::StringItself> FEntries;
    TIncludeFilesList* FOwner;  // not owned; keeps the holder counts
};

class TIncludeFilesList : public TObject {
public:
    TIncludeFilesList() = default;
    ~TIncludeFilesList() override;
    TIncludeFilesList(const TIncludeFilesList&) = delete;
    TIncludeFilesList& operator=(const TIncludeFilesList&) = delete;

    int Count() const { return static_cast<int>(FUnits.size()); }
    // Raises EListError for an index outside 0..Count-1.
    TIncludeUnit* Items(int Index) const;
    void Clear();
    // The unit of a file (any case), or nil.
    TIncludeUnit* Find(const std::string& FileName) const;
    // The existing unit or a new empty one appended.
    TIncludeUnit* Add(const std::string& FileName);
    void Remove(const std::string& FileName);
    // Clears List, then adds the entries of the file's unit that no other
    // unit holds.
    void GetExclusiveEntries(const std::string& FileName, TStrings* List) const;
    // Adds the file of every unit holding the entry; answers whether List
    // is non-empty afterwards.
    bool GetUnitsUsing(const std::string& Entry, TStrings* List) const;

    // Unit count and units (the list is cleared first).
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);

private:
    friend class TIncludeUnit;
    // File names as the model matches them (any case), looked up without
    // an order: names equal under that rule match through the case mapping,
    // so the file index's hash (which folds the separators too) hashes
    // them alike.
    using Hash = mirvane::model::FileNameHash;
    struct Equal {
        bool operator()(const std::string& a, const std::string& b) const { return AnsiCompareText(a, b) == 0; }
    };
    std::vector<std::unique_ptr<TIncludeUnit>> FUnits;
    std::unordered_map<std::string, TIncludeUnit*, Hash, Equal> FByName;
    // How many units hold each entry.
    std::unordered_map<std::string, int, Hash, Equal> FHolders;
};
