#include "win/FolderListing.h"

#include <algorithm>
#include <string_view>

#include <dirent.h>

namespace mirvane {

namespace {
thread_local FolderListingCache* tCurrent = nullptr;
}  // namespace

const std::vector<std::string>* FolderListingCache::Entries(const std::string& Folder, NameOrder Order) {
    const std::string key = Folder.empty() ? "." : Folder;
    auto [it, fresh] = FListings.try_emplace(key);
    Listing& l = it->second;
    if (fresh) {
        ++FReads;
        if (DIR* d = ::opendir(key.c_str())) {
            l.Readable = true;
            while (const dirent* e = ::readdir(d)) {
                const std::string_view name(e->d_name);
                if (name == "." || name == "..") continue;
                l.Entries.emplace_back(name);
            }
            ::closedir(d);
            std::sort(l.Entries.begin(), l.Entries.end(), Order);
        }
    }
    return l.Readable ? &l.Entries : nullptr;
}

void FolderListingCache::Forget() noexcept { FListings.clear(); }

FolderListingCache* CurrentFolderListing() noexcept { return tCurrent; }

void ForgetFolderListings() noexcept {
    if (tCurrent) tCurrent->Forget();
}

FolderListingScope::FolderListingScope() {
    if (tCurrent) {
        FActive = tCurrent;
    } else {
        FOwn = std::make_unique<FolderListingCache>();
        FActive = tCurrent = FOwn.get();
    }
}

FolderListingScope::~FolderListingScope() {
    if (FOwn) tCurrent = nullptr;
}

}  // namespace mirvane
