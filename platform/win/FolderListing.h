// Folder listings kept for the length of one run. Finding a file name in
// any letter case reads its folder whenever the exact name is missing or of
// the other kind; a run that resolves thousands of names (a parse run
// following includes, a dump of a whole tree) would read the same folders
// thousands of times. While a FolderListingScope lives on a thread, those
// lookups on that thread read each folder once and answer from that copy.
//
// When a listing is read again: the cache lives as long as its scope, so
// every run starts with fresh listings and sees every file created before
// it. Within the scope, the listings are dropped whenever the platform is
// asked where a new entry goes (HostPath of a name that does not exist, as
// a file stream's create asks it; CreateDir, ForceDirectories, CopyFile)
// and after RenameFile. An entry made otherwise (by another process) in
// another letter case than the one asked for is found from the next run
// on. A name that exists exactly as given is always found, in or out of a
// scope, since the exact name is tried on the disk before any listing. The
// add-in is long-running, so there is no cache outside a scope.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace mirvane {

class FolderListingCache {
public:
    // A strict order of names (the callers' letter-case rule first).
    using NameOrder = bool (*)(const std::string&, const std::string&);
    // The names in the folder ("." and ".." left out) in Order, as read the
    // first time this cache was asked for it; nil when it cannot be read.
    // Every caller passes the same order.
    const std::vector<std::string>* Entries(const std::string& Folder, NameOrder Order);
    // Drops every listing; the next request reads the folder again.
    void Forget() noexcept;
    // Folders read from the disk so far (a measure for tests and profiles).
    std::size_t Reads() const { return FReads; }

private:
    struct Listing {
        bool Readable = false;
        std::vector<std::string> Entries;
    };
    std::unordered_map<std::string, Listing> FListings;
    std::size_t FReads = 0;
};

// The cache of the innermost scope on this thread; nil outside every scope.
FolderListingCache* CurrentFolderListing() noexcept;
// Drops this thread's listings, if it is in a scope: an entry is being made.
void ForgetFolderListings() noexcept;

// Drops this thread's listings when it ends: declared first in a function
// that changes folders on every path out.
struct FolderListingChange {
    FolderListingChange() = default;
    ~FolderListingChange() { ForgetFolderListings(); }
    FolderListingChange(const FolderListingChange&) = delete;
    FolderListingChange& operator=(const FolderListingChange&) = delete;
};

// Installs a fresh cache for this thread's lookups until it ends. A scope
// inside another on the same thread uses the outer one's cache: the run is
// the outermost scope.
class FolderListingScope {
public:
    FolderListingScope();
    ~FolderListingScope();
    FolderListingScope(const FolderListingScope&) = delete;
    FolderListingScope& operator=(const FolderListingScope&) = delete;

    FolderListingCache& Cache() { return *FActive; }

private:
    std::unique_ptr<FolderListingCache> FOwn;  // nil when nested
    FolderListingCache* FActive;
};

}  // namespace mirvane
