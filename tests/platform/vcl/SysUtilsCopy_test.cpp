/*
 * Checks changing the current folder and copying files, working on real temporary folders. The
 * current folder belongs to the whole process, so both folder tests save it first and put it back
 * at the end. The copy test looks at the answer and also at what the target folder holds after
 * success and refusal.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "vcl/SysUtils.h"

namespace fs = std::filesystem;
using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;

namespace {

TEST(SetCurrentDirTest, AnExistingFolderBecomesAndStaysCurrent) {
    TempDir dir;
    fs::create_directories(dir.path() / "Sub Folder");
    std::string before = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(dir.str() + "/sub folder"));  // found in any case
    EXPECT_EQ(fs::canonical(GetCurrentDir()), fs::canonical(dir.path() / "Sub Folder"));
    EXPECT_FALSE(SetCurrentDir(dir.file("missing")));
    EXPECT_FALSE(SetCurrentDir(dir.write("file.txt", "x")));
    EXPECT_EQ(fs::canonical(GetCurrentDir()), fs::canonical(dir.path() / "Sub Folder"));
    ASSERT_TRUE(SetCurrentDir(before));
}

TEST(SetCurrentDirTest, DrivePathsMapBelowTheDriveRoot) {
    TempDir root;
    mirvane::test::ScopedEnv drives("MIRVANE_DRIVE_ROOT", root.str());
    fs::create_directories(root.path() / "c" / "Mirvane");
    std::string before = GetCurrentDir();
    // The drive letter becomes a lower-case folder under the root, so this is c/Mirvane there.
    EXPECT_TRUE(SetCurrentDir("C:\\Mirvane"));
    EXPECT_EQ(fs::canonical(GetCurrentDir()), fs::canonical(root.path() / "c" / "Mirvane"));
    SetCurrentDir(before);
}

TEST(CopyFileTest, ReplacesTheTargetWholeAndKeepsTheModeUnlessAskedNotTo) {
    TempDir dir;
    std::string src = dir.write("setup", std::string(100000, 'p'));
    // Gives the source an execute bit, which must show on the target after the copy.
    fs::permissions(src, fs::perms::owner_all);
    // Longer than the source, so old bytes left past 100000 would show in the comparison.
    std::string dst = dir.write("target", std::string(300000, 'o'));
    ASSERT_TRUE(CopyFileA(src, dst, false));
    EXPECT_EQ(ReadFileBytes(dst), std::string(100000, 'p'));
    EXPECT_TRUE((fs::status(dst).permissions() & fs::perms::owner_exec) != fs::perms::none);

    std::string kept = dir.write("kept", "old");
    // With true as the last argument an existing target is refused and left alone, while a new
    // name is still copied.
    EXPECT_FALSE(CopyFileA(src, kept, true));
    EXPECT_EQ(ReadFileBytes(kept), "old");
    EXPECT_TRUE(CopyFileA(src, dir.file("new"), true));

    EXPECT_FALSE(CopyFileA(dir.file("missing"), dir.file("x"), false));
    EXPECT_FALSE(fs::exists(dir.file("x")));
    EXPECT_FALSE(CopyFileA(src, dir.file("no/such/folder/x"), false));
    // No temporary file is left behind.
    int files = 0;
    for (auto& e : fs::directory_iterator(dir.path())) files += e.path().filename().string().find(".copy-") ==
                                                                  std::string::npos ? 0 : 1;
    EXPECT_EQ(files, 0);
}

}  // namespace
