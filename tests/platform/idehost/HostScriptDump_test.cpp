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
    EXPECT_EQ(text, mirvane::DumpControls(window));
    EXPECT_EQ(text.rfind("TEditWindow ", 0), 0u) << text;
    for (const char* part : {"\n  TTabControl TabControl \"\" visible ", "\n    TEditControl EditControl \"\" visible ",
                             "\n  TMessageView MessageView \"\" visible ", "\n  TStatusBar StatusBar \"\" visible "})
        EXPECT_NE(text.find(part), std::string::npos) << part << " missing from\n" << text;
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
