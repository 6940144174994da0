// Which objects of a list come from which source file, so that marking or
// sweeping one file touches that file's objects only instead of scanning
// the whole model once per file of a parse run. File names match without
// regard to case (the platform's locale-aware comparison), as everywhere in
// the model, and either path separator. An object keeps its link into the index, so taking it out costs
// constant time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vcl/SysUtils.h"

namespace mirvane::model {

struct FileIndexLink {
    void* Bucket = nullptr;  // the index's entry of the object's file
    uint32_t Pos = 0;
};

// T has a FileIndexLink member named FileLink and a FileName() accessor.
template <typename T>
class FileIndex {
public:
    using Bucket = std::vector<T*>;

    FileIndex() = default;
    // It points into its own map.
    FileIndex(const FileIndex&) = delete;
    FileIndex& operator=(const FileIndex&) = delete;

    void Add(T* Object) {
        Entry* entry = EntryOf(Object->FileName());
        Object->FileLink.Bucket = entry;
        Object->FileLink.Pos = static_cast<uint32_t>(entry->second.size());
        entry->second.push_back(Object);
    }

    void Remove(T* Object) {
        auto* entry = static_cast<Entry*>(Object->FileLink.Bucket);
        if (!entry) return;
        Bucket& b = entry->second;
        uint32_t pos = Object->FileLink.Pos;
        if (pos < b.size() && b[pos] == Object) {
            b[pos] = b.back();
            b[pos]->FileLink.Pos = pos;
            b.pop_back();
            // A recent entry stays while empty: a parse renames each new
            // object from its first file to its own, emptying and refilling
            // the same two entries.
            if (b.empty() && !IsRecent(entry)) FBuckets.erase(FBuckets.find(entry->first));
        }
        Object->FileLink = {};
    }

    // The objects of a file, or nil when it has none.
    const Bucket* Find(const std::string& FileName) const {
        auto it = FBuckets.find(Key(FileName));
        return it == FBuckets.end() || it->second.empty() ? nullptr : &it->second;
    }

    // Forgets every object (their links are cleared).
    void Clear() {
        for (auto& [name, b] : FBuckets)
            for (T* o : b) o->FileLink = {};
        FBuckets.clear();
        FRecent[0] = FRecent[1] = nullptr;
        FRecentName[0].clear();
        FRecentName[1].clear();
    }

    // Either separator names the same folder.
    static std::string Key(std::string Name) {
        for (char& c : Name)
            if (c == '/') c = '\\';
        return Name;
    }

private:
    struct Less {
        bool operator()(const std::string& a, const std::string& b) const { return AnsiCompareText(a, b) < 0; }
    };
    using Map = std::map<std::string, Bucket, Less>;
    using Entry = typename Map::value_type;

    bool IsRecent(const Entry* E) const { return E == FRecent[0] || E == FRecent[1]; }

    // Whether Name is this key with either separator.
    static bool SameKey(const std::string& K, const std::string& Name) {
        if (K.size() != Name.size()) return false;
        for (size_t i = 0; i < K.size(); ++i)
            if (K[i] != (Name[i] == '/' ? '\\' : Name[i])) return false;
        return true;
    }

    // The two entries the last adds used answer the same bytes without a
    // collated search of the map, or a copy of the name; a parse adds a
    // file's objects in a row. Each keeps the name as an add last gave it,
    // so that the same bytes again cost one comparison.
    Entry* EntryOf(const std::string& FileName) {
        for (int i = 0; i < 2; ++i) {
            if (!FRecent[i]) continue;
            if (FileName != FRecentName[i]) {
                if (!SameKey(FRecent[i]->first, FileName)) continue;
                FRecentName[i] = FileName;
            }
            if (i == 1) {
                std::swap(FRecent[0], FRecent[1]);
                std::swap(FRecentName[0], FRecentName[1]);
            }
            return FRecent[0];
        }
        Entry* entry = &*FBuckets.try_emplace(Key(FileName)).first;
        // The entry dropped from the recent pair goes when nothing is left in it.
        Entry* dropped = FRecent[1];
        FRecent[1] = FRecent[0];
        FRecent[0] = entry;
        std::swap(FRecentName[0], FRecentName[1]);
        FRecentName[0] = FileName;
        if (dropped && dropped != entry && dropped != FRecent[1] && dropped->second.empty())
            FBuckets.erase(FBuckets.find(dropped->first));
        return entry;
    }

    Map FBuckets;
    Entry* FRecent[2] = {nullptr, nullptr};
    std::string FRecentName[2];  // a name of each as it came
};

}  // namespace mirvane::model
