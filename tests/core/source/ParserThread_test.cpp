#include "core/source/ParserThread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "vcl/Classes.h"

namespace {

TEST(ResolveInclude, AbsoluteRelativeAndSearchedNames) {
    mirvane::test::TempDir dir;
    const std::string root = dir.str();
    dir.write("src/a.h", "");
    dir.write("src/sub/b.h", "");
    dir.write("inc1/c.h", "");
    dir.write("inc2/c.h", "");
    dir.write("inc2/d.h", "");
    const std::string including = root + "/src/main.cpp";
    TStringList folders;
    folders.Add(root + "/inc2");
    folders.Add(root + "/inc1\\");
    struct Case {
        std::string name;
        bool found;
        std::string resolved;
    };
    const std::vector<Case> cases = {
        {"a.h", true, root + "/src/a.h"},
        {"sub\\b.h", true, root + "/src/sub/b.h"},
        {"sub/../a.h", true, root + "/src/a.h"},
        {"./sub/./b.h", true, root + "/src/sub/b.h"},
        {"../inc1/c.h", true, root + "/inc1/c.h"},
        {"A.H", true, root + "/src/A.H"},  // any letter case finds it
        {"c.h", true, root + "/inc2/c.h"},  // the first folder that holds it
        {"d.h", true, root + "/inc2/d.h"},
        {root + "/inc1/c.h", true, root + "/inc1/c.h"},  // a path from the root stays as it is
        {root + "/inc1/../inc1/c.h", true, root + "/inc1/../inc1/c.h"},
        {"\\" + root.substr(1) + "\\src\\a.h", true, root + "/src/a.h"},  // from the including file's root
        {"\\d.h", true, root + "/inc2/d.h"},  // not at the root: searched like any name
        {root + "/none.h", false, ""},
        {"none.h", false, ""},
        {"\\\\server\\share\\a.h", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string resolved = "unset";
        EXPECT_EQ(ResolveInclude(c.name, including, &folders, resolved), c.found);
        EXPECT_EQ(resolved, c.found ? c.resolved : "unset");
    }
    std::string resolved;
    EXPECT_FALSE(ResolveInclude("c.h", including, nullptr, resolved));
}

// Drive names map below the drive root; a name from the root of a file on a
// drive starts at that drive.
TEST(ResolveInclude, DriveNames) {
    mirvane::test::TempDir dir;
    mirvane::test::ScopedEnv drives("MIRVANE_DRIVE_ROOT", dir.file("drives"));
    dir.write("drives/c/src/a.h", "");
    dir.write("drives/c/inc/e.h", "");
    const std::string including = "C:\\src\\main.cpp";
    struct Case {
        std::string name;
        bool found;
        std::string resolved;
    };
    const std::vector<Case> cases = {
        {"a.h", true, "C:\\src\\a.h"},
        {"..\\inc\\e.h", true, "C:\\inc\\e.h"},
        {"\\inc\\e.h", true, "C:\\inc\\e.h"},
        {"C:\\inc\\e.h", true, "C:\\inc\\e.h"},
        {"c:\\INC\\E.H", true, "c:\\INC\\E.H"},
        {"D:\\inc\\e.h", false, ""},
        {"\\e.h", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string resolved = "unset";
        EXPECT_EQ(ResolveInclude(c.name, including, nullptr, resolved), c.found);
        EXPECT_EQ(resolved, c.found ? c.resolved : "unset");
    }
}

}  // namespace
