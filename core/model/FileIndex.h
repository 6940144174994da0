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
        std::string key = Key(Object->FileName());
        // A parse adds a file's objects one after another: the same bytes
        // find the last entry without a collated search.
        Entry* entry = FLast && key == FLast->first ? FLast : &*FBuckets.try_emplace(std::move(key)).first;
        FLast = entry;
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
            if (b.empty()) {
                if (FLast == entry) FLast = nullptr;
                FBuckets.erase(FBuckets.find(entry->first));
            }
        }
        Object->FileLink = {};
    }

    // The objects of a file, or nil when it has none.
    const Bucket* Find(const std::string& FileName) const {
        auto it = FBuckets.find(Key(FileName));
        return it == FBuckets.end() ? nullptr : &it->second;
    }

    // Forgets every object (their links are cleared).
    void Clear() {
        for (auto& [name, b] : FBuckets)
            for (T* o : b) o->FileLink = {};
        FBuckets.clear();
        FLast = nullptr;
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
    Map FBuckets;
    Entry* FLast = nullptr;  // the entry the last Add used
};

}  // namespace mirvane::model
