// mvhelp's command line: a file the add-in never parses as a source is
// refused before anything is read or written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "support/ToolRun.h"

namespace {

using mirvane::test::FixturePath;
using mirvane::test::RunTool;
using mirvane::test::TempDir;

TEST(MvhelpArguments, AProjectFileOfALaterIdeIsRefusedAndNothingIsWritten) {
    TempDir tmp;
    tmp.write("X.cbproj", "<?xml version=\"1.0\"?>\n<Project><CppCompile Include=\"A.cpp\"/></Project>\n");
    tmp.write("A.h", "class TA { int x; };\n");
    const std::string config = FixturePath("help/default.cfg");
    const std::vector<std::vector<std::string>> runs{
        {"--export", config, "out/X.rtf", "A.h", "X.cbproj"},
        {"--sample", "--title", "T", config, "out/X.rtf", "X.cbproj"},
        {"--esl", "none.esl", "out/X.esl", "X.bpg"},
    };
    for (const auto& args : runs) {
        const auto r = RunTool("mvhelp", args, tmp.str());
        EXPECT_EQ(r.Exit, 1) << args[0];
        const std::string refused = args.back();
        EXPECT_EQ(r.Err, "mvhelp: " + refused + ": is not read: " +
                             (refused == "X.bpg" ? "a project group" : "a project file of a later IDE") +
                             ", not a C++ or Pascal source or a .bpr project\n")
            << args[0];
        EXPECT_FALSE(std::filesystem::exists(tmp.file("out"))) << args[0] << ": something was written";
    }
    // The source alone is exported.
    const auto ok = RunTool("mvhelp", {"--export", config, "out/X.rtf", "A.h"}, tmp.str());
    EXPECT_EQ(ok.Exit, 0) << ok.Err;
    EXPECT_NE(mirvane::test::ReadFileBytes(tmp.file("out/X.rtf")).find("TA"), std::string::npos);
}

}  // namespace
