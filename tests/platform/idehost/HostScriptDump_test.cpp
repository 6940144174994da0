// The script's dump verb writes a window's controls in the dump format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "idehost/HostForms.h"
#include "idehost/HostScript.h"
#include "support/HostFixture.h"
#include "vcl/ControlDump.h"
#include "vcl/SysUtils.h"

namespace mirvane::test {
namespace {

bool RunScript(HostFixture& F, const std::string& Text, std::string& Error) {
    std::vector<idehost::ScriptCommand> commands;
    if (!idehost::ParseScript(Text, commands, Error)) return false;
    idehost::ScriptRunner runner(F.Host(), F.ProjectFolder());
    runner.RegisterAnswers(commands);
    return runner.Run(commands, Error);
}

TEST(HostScriptDump, WritesTheEditWindowsControls) {
    HostFixture f;
    std::string error;
    const std::string out = f.Dir().file("e.txt");
    ASSERT_TRUE(RunScript(f, "project Sketchpad.bpr\nopen Palette.pas\ndump editor " + out + "\n", error)) << error;
    TEditWindow* window = f.Host().EditWindow(0);
    const std::string text = ReadFileBytes(out);
    // The editor's dump ends in the file on view with its cursor and top.
    EXPECT_EQ(text, mirvane::DumpControls(window) + "view \"" + f.File("Palette.pas") + "\" cursor 1,1 top 1\n");
    EXPECT_EQ(text.rfind("TEditWindow ", 0), 0u) << text;
    for (const char* part : {"\n  TTabControl TabControl \"\" visible ", "\n    TEditControl EditControl \"\" visible ",
                             "\n  TMessageView MessageView \"\" visible ", "\n  TStatusBar StatusBar \"\" visible "})
        EXPECT_NE(text.find(part), std::string::npos) << part << " missing from\n" << text;
}

TEST(HostScriptDump, TheEditorsDumpFollowsTheCursorAndTopLine) {
    HostFixture f;
    std::string error;
    const std::string out = f.Dir().file("e.txt");
    ASSERT_TRUE(RunScript(f, "project Sketchpad.bpr\nopen Shapes\\Shapes.h\ncursor 60 7\ndump editor " + out + "\n", error))
        << error;
    const std::string text = ReadFileBytes(out);
    auto buffer = f.Host().Buffer(f.Host().FileOnView());
    ASSERT_NE(buffer, nullptr);
    ASSERT_GT(buffer->Top().Line, 1) << "line 60 is below the first page";
    const std::string line = "view \"" + f.Host().FileOnView() + "\" cursor 60,7 top " +
                             std::to_string(buffer->Top().Line) + "\n";
    ASSERT_GE(text.size(), line.size());
    EXPECT_EQ(text.substr(text.size() - line.size()), line);
    // A dump of another window has no such line.
    ASSERT_TRUE(RunScript(f, "dump main " + out + "\n", error)) << error;
    EXPECT_EQ(ReadFileBytes(out).find("\nview "), std::string::npos);
}

TEST(HostScriptDump, AnUnknownWindowOrAnUnwritableFileStopsTheScript) {
    HostFixture f;
    std::string error;
    EXPECT_FALSE(RunScript(f, "dump nowhere " + f.Dir().file("x.txt") + "\n", error));
    EXPECT_EQ(error, "1: no window nowhere");
    const std::string bad = f.Dir().file("missing/folder/x.txt");
    EXPECT_FALSE(RunScript(f, "dump main " + bad + "\n", error));
    EXPECT_EQ(error, "1: cannot write " + bad);
    EXPECT_FALSE(RunScript(f, "dump main\n", error));
    EXPECT_EQ(error, "1: dump takes 2 argument(s), not 1");
}

}  // namespace
}  // namespace mirvane::test
