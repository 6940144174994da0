// The menu dump the host writes at shutdown: after the experts terminated,
// so it shows what they left of the IDE's menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "idehost/HostScript.h"
#include "idehost/IdeHost.h"
#include "support/HostFixture.h"

namespace mirvane::test {
namespace {

TEST(IdeHostExitMenuDump, IsWrittenAfterTheExpertsTookTheirMenuAway) {
    TempDir out;
    ::setenv("MIRVANE_HOSTEXPERT_LOG", out.file("expert.log").c_str(), 1);
    std::string bare;
    {
        HostFixture plain;
        bare = idehost::DumpMainMenu(plain.Host().MainMenu());
    }
    idehost::HostOptions options;
    options.LoadExperts = true;
    options.ExitMenuDump = out.file("exit.txt");
    {
        HostFixture f(false, options);
        f.AddExpert("hostexpert", HostFixture::TestLibrary("hostexpert"));
        f.Start();
        // While the expert runs its menu is there, and nothing is written yet.
        ASSERT_NE(idehost::DumpMainMenu(f.Host().MainMenu()).find("HEMenu"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(out.file("exit.txt")));
        f.Shutdown();
    }
    ::unsetenv("MIRVANE_HOSTEXPERT_LOG");
    ASSERT_FALSE(bare.empty());
    EXPECT_EQ(ReadFileBytes(out.file("exit.txt")), bare);
}

TEST(IdeHostExitMenuDump, AnUnwritableFileIsReported) {
    TempDir out;
    idehost::HostOptions options = HostFixture::NoExperts();
    options.ExitMenuDump = out.file("no/such/folder/exit.txt");
    HostFixture f(true, options);
    f.Shutdown();
    bool reported = false;
    for (const std::string& m : f.Host().Messages())
        reported = reported || m.find("Cannot write the menu dump") != std::string::npos;
    EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace mirvane::test
