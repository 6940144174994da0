// Which objects of a list come from which source file, so that marking or
// sweeping one file touches that file's objects only instead of scanning
// the whole model once per file of a parse run. File names match without
// regard to case (the platform's locale-aware comparison), as everywhere in
// the model, and either path separator. An object keeps its link into the
// index, so taking it out costs constant time.
//
// The index needs no order of its files, only which names are one: two
// names the locale-aware comparison holds equal are those whose bytes
// match through the case mapping, so the names are hashed that way. A
// search in a sorted map compared the long folders that paths share again
// at every step, a few percent of a large run.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vcl/SysUtils.h"

namespace mirvane::model {

// Each byte of a file name as the index compares it: through the case
// mapping, and "/" as "\\".
inline const unsigned char* FileNameFolding() {
    static const auto table = [] {
        std::array<unsigned char, 256> t{};
        for (int c = 0; c < 256; ++c) t[c] = mirvane::AnsiUpperChar(static_cast<unsigned char>(c));
        t[static_cast<unsigned char>('/')] = static_cast<unsigned char>('\\');
        return t;
    }();
    return table.data();
}

struct FileNameHash {
    size_t operator()(const std::string& Name) const noexcept {
        const unsigned char* fold = FileNameFolding();
        uint64_t h = 14695981039346656037ull;
        for (unsigned char c : Name) h = (h ^ fold[c]) * 1099511628211ull;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

struct FileNameEqual {
    bool operator()(const std::string& a, const std::string& b) const noexcept {
        if (a.size() != b.size()) return false;
        if (std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
        const unsigned char* fold = FileNameFolding();
        for (size_t i = 0; i < a.size(); ++i)
            if (fold[static_cast<unsigned char>(a[i])] != fold[static_cast<unsigned char>(b[i])]) return false;
        return true;
    }
};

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
        auto it = FBuckets.find(FileName);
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
    using Map = std::unordered_map<std::string, Bucket, FileNameHash, FileNameEqual>;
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
