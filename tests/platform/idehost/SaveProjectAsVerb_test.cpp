// The script's "saveprojectas": the project file written under the new
// name, the host following it, and a name it cannot write refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "idehost/HostScript.h"
#include "support/HostFixture.h"
#include "support/HostScriptRun.h"

namespace mirvane::test {
namespace {

TEST(HostScriptSaveProjectAs, WritesTheProjectUnderTheNewNameAndTheHostFollowsIt) {
    HostFixture f;
    std::string error;
    ASSERT_TRUE(RunHostScript(f, "project Sketchpad.bpr\nsaveprojectas Renamed.bpr\n", error)) << error;
    // The script gives a bare name, while the host holds the full path in the fixture's folder.
    EXPECT_EQ(f.Host().ProjectName(), f.File("Renamed.bpr"));
    // Reading both files also shows that the old project file stays on disk.
    EXPECT_EQ(ReadFileBytes(f.File("Renamed.bpr")), ReadFileBytes(f.File("Sketchpad.bpr")));
}

TEST(HostScriptSaveProjectAs, FailsWithoutAProjectOrWhereItCannotWrite) {
    HostFixture f;
    std::string error;
    EXPECT_FALSE(RunHostScript(f, "saveprojectas Renamed.bpr\n", error));
    EXPECT_EQ(error, "1: cannot save the project as Renamed.bpr");
    EXPECT_FALSE(RunHostScript(f, "project Sketchpad.bpr\nsaveprojectas no/such/folder/R.bpr\n", error));
    EXPECT_EQ(error, "2: cannot save the project as no/such/folder/R.bpr");
    // A failed save must leave the host on the project it had, not on the name it could not write.
    EXPECT_EQ(f.Host().ProjectName(), f.File("Sketchpad.bpr"));
    std::vector<idehost::ScriptCommand> commands;
    // The argument count is checked while parsing, so this failure needs no host and no command
    // runs.
    EXPECT_FALSE(idehost::ParseScript("saveprojectas\n", commands, error));
    EXPECT_EQ(error, "1: saveprojectas takes 1 argument(s), not 0");
}

}  // namespace
}  // namespace mirvane::test
