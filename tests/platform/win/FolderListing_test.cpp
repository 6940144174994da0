#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/TempDir.h"
#include "win/FolderListing.h"
#include "vcl/SysUtils.h"

namespace {

using mirvane::FolderListingScope;
using mirvane::test::TempDir;
namespace fs = std::filesystem;

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// A tree whose names differ from the ones asked for in letter case only,
// a file and a folder of one name in two cases among them.
struct Tree {
    TempDir dir;
    Tree() {
        fs::create_directories(dir.path() / "Inc" / "Sys");
        Touch(dir.file("Inc/Alpha.H"));
        Touch(dir.file("Inc/beta.h"));
        Touch(dir.file("Inc/Sys/Types.h"));
        Touch(dir.file("Inc/item"));
        fs::create_directory(dir.path() / "Inc" / "ITEM");
    }
    std::string at(const std::string& name) const { return dir.str() + "/" + name; }
};

struct Lookup {
    const char* name;
    bool file, folder;
    const char* onDisk;  // HostPath's answer below the tree
};
const Lookup kLookups[] = {
    {"Inc/Alpha.H", true, false, "Inc/Alpha.H"},
    {"inc/alpha.h", true, false, "Inc/Alpha.H"},
    {"INC\\ALPHA.H", true, false, "Inc/Alpha.H"},
    {"Inc/BETA.H", true, false, "Inc/beta.h"},
    {"inc/sys/TYPES.H", true, false, "Inc/Sys/Types.h"},
    {"Inc/item", true, true, "Inc/item"},
    {"Inc/ITEM", true, true, "Inc/ITEM"},
    {"inc/Item", true, true, "Inc/ITEM"},
    {"Inc/sys", false, true, "Inc/Sys"},
    {"Inc/gamma.h", false, false, "Inc/gamma.h"},
    {"nowhere/alpha.h", false, false, "nowhere/alpha.h"},
};

// The listings change how often folders are read, never an answer.
TEST(FolderListing, AnswersAsWithoutAScopeReadingEachFolderOnce) {
    Tree t;
    for (int round = 0; round < 2; ++round) {
        std::optional<FolderListingScope> scope;
        if (round == 1) scope.emplace();
        for (int pass = 0; pass < 3; ++pass) {
            for (const Lookup& l : kLookups) {
                SCOPED_TRACE(std::string(l.name) + (round ? " in a scope" : " without a scope"));
                EXPECT_EQ(FileExists(t.at(l.name)), l.file);
                EXPECT_EQ(DirectoryExists(t.at(l.name)), l.folder);
            }
        }
        // The tree's root, Inc and Inc/Sys: each read once for all passes.
        if (scope) {
            EXPECT_LE(scope->Cache().Reads(), 3u);
        }
        for (const Lookup& l : kLookups) {
            SCOPED_TRACE(std::string(l.name) + (round ? " in a scope" : " without a scope"));
            EXPECT_EQ(mirvane::HostPath(t.at(l.name)), t.at(l.onDisk));
        }
    }
}

TEST(FolderListing, ANewRunSeesAFileCreatedAfterALookup) {
    Tree t;
    {
        FolderListingScope run;
        EXPECT_FALSE(FileExists(t.at("Inc/NEW.H")));
        Touch(t.at("Inc/new.h"));  // by another hand than the platform's
        // The exact name is always tried on the disk first.
        EXPECT_TRUE(FileExists(t.at("Inc/new.h")));
        // Another letter case is answered from this run's listing.
        EXPECT_FALSE(FileExists(t.at("Inc/NEW.H")));
    }
    FolderListingScope next;
    EXPECT_TRUE(FileExists(t.at("Inc/NEW.H")));
    EXPECT_EQ(mirvane::HostPath(t.at("inc/NEW.H")), t.at("Inc/new.h"));
}

TEST(FolderListing, EntriesCreatedThroughThePlatformAreSeenInTheSameRun) {
    Tree t;
    FolderListingScope run;
    EXPECT_FALSE(DirectoryExists(t.at("Inc/OUT")));
    ASSERT_TRUE(CreateDir(t.at("Inc/out")));
    EXPECT_TRUE(DirectoryExists(t.at("Inc/OUT")));
    EXPECT_FALSE(DirectoryExists(t.at("inc/deep/er")));
    ASSERT_TRUE(ForceDirectories(t.at("Inc/deep/er")));
    EXPECT_TRUE(DirectoryExists(t.at("INC/DEEP/ER")));
    EXPECT_FALSE(FileExists(t.at("Inc/BETA2.H")));
    ASSERT_TRUE(RenameFile(t.at("Inc/beta.h"), t.at("Inc/beta2.h")));
    EXPECT_TRUE(FileExists(t.at("Inc/BETA2.H")));
    EXPECT_FALSE(FileExists(t.at("Inc/BETA.H")));
}

TEST(FolderListing, ANestedScopeIsPartOfTheOuterRun) {
    Tree t;
    FolderListingScope run;
    EXPECT_TRUE(FileExists(t.at("INC/ALPHA.H")));
    const size_t reads = run.Cache().Reads();
    {
        FolderListingScope inner;
        EXPECT_EQ(&inner.Cache(), &run.Cache());
        EXPECT_TRUE(FileExists(t.at("INC/BETA.H")));
    }
    EXPECT_EQ(mirvane::CurrentFolderListing(), &run.Cache());
    EXPECT_EQ(run.Cache().Reads(), reads);
}

TEST(FolderListing, NoCacheOutsideAScope) {
    Tree t;
    { FolderListingScope run; }
    EXPECT_EQ(mirvane::CurrentFolderListing(), nullptr);
    EXPECT_FALSE(FileExists(t.at("Inc/LATE.H")));
    Touch(t.at("Inc/late.h"));
    EXPECT_TRUE(FileExists(t.at("Inc/LATE.H")));
}

}  // namespace
