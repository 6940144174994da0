/*
 * Checks a WinHelpA that records its calls in a process-wide list instead of showing help. A live
 * host also puts them on its message log, and the idehost program prints them on stderr. Since the
 * list outlives any one host, the tests that read it clear it before and after use.
 */
#include "win/WinHelp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "support/HostFixture.h"
#include "vcl/SysUtils.h"

namespace mirvane::test {
namespace {

TEST(WinHelpStandIn, RecordsEachCallAndAnswersTrue) {
    ClearWinHelpCalls();
    HWND w = reinterpret_cast<HWND>(static_cast<intptr_t>(0x1234));
    EXPECT_EQ(WinHelpA(w, "a.hlp", HELP_CONTEXT, 7), TRUE);
    EXPECT_EQ(WinHelpA(nullptr, nullptr, HELP_QUIT, 0), TRUE);
    // A null file name is recorded as an empty string, so the list can be compared by value.
    EXPECT_EQ(WinHelpCalls(), (std::vector<WinHelpCall>{{w, "a.hlp", HELP_CONTEXT, 7}, {nullptr, "", HELP_QUIT, 0}}));
    ClearWinHelpCalls();
    EXPECT_TRUE(WinHelpCalls().empty());
}

TEST(WinHelpStandIn, TheHostReportsEachCallOnItsLog) {
    ClearWinHelpCalls();
    {
        HostFixture f;
        WinHelpA(nullptr, "/x/mirvol.hlp", HELP_FINDER, 0);
        const std::vector<std::string>& m = f.Host().Messages();
        // The log line holds file, command and data as plain numbers; HELP_FINDER is 11.
        EXPECT_NE(std::find(m.begin(), m.end(), "WinHelp /x/mirvol.hlp 11 0"), m.end());
    }
    // Without a host nobody is told, but the call is still recorded.
    WinHelpA(nullptr, "b.hlp", HELP_QUIT, 0);
    // One call was made under the host and one after it was destroyed; destroying the host does
    // not empty the list.
    EXPECT_EQ(WinHelpCalls().size(), 2u);
    ClearWinHelpCalls();
}

TEST(WinHelpStandIn, TheIdehostProgramPrintsAnExpertsCallOnStderr) {
    HostFixture f(false);
    TempDir out;
    ::setenv("MIRVANE_HOSTEXPERT_MODE", "winhelp", 1);
    ::unsetenv("MIRVANE_HOSTEXPERT_LOG");
    f.AddExpert("hostexpert", HostFixture::TestLibrary("hostexpert"));
    // The script holds nothing but a comment, so the help call cannot come from a script command.
    const std::string script = f.Dir().write("run.txt", "# help only\r\n");
    const std::string errors = out.file("stderr.txt");
    int status = std::system((std::string(MIRVANE_TEST_BIN) + "/idehost " + script + " 2>" + errors).c_str());
    ::unsetenv("MIRVANE_HOSTEXPERT_MODE");
    // std::system returns a wait status, so the exit code is meaningful only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string err = ReadFileBytes(errors);
    EXPECT_NE(err.find("idehost: WinHelp C:\\Mirvane\\hostexpert.hlp 1 550\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace mirvane::test
