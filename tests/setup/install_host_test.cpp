// An installation from the archive the build writes, then the host started
// as its own process: it must find and load the installed "mirvol.dll"
// through the "Experts" value.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "setup/filemake.h"
#include "setup/installtype.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

namespace {

using mirvane::test::TempDir;
using mirvane::test::TestRegistry;

const std::string kBin = MIRVANE_TEST_BIN;
const std::string kIdeKey = "Software\\Borland\\C++ Builder\\3.0";

using mirvane::test::ScopedEnv;

// Runs a command, answering its exit code and what it wrote to stderr.
int RunCapturing(const std::string& command, std::string& errors) {
    TempDir out;
    const std::string file = out.file("stderr.txt");
    int status = std::system((command + " 2>'" + file + "'").c_str());
    errors = mirvane::test::ReadFileBytes(file);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstallAndHost, HostLoadsTheInstalledLibrary) {
    if (!std::filesystem::exists(kBin + "/idehost")) GTEST_SKIP() << "idehost is not built";
    TestRegistry registry;
    TempDir dir;
    ScopedEnv drives("MIRVANE_DRIVE_ROOT", dir.file("drives"));

    TFileStream archive(kBin + "/setup.dat", fmOpenRead);
    const int32_t count = ReadEntryCount(&archive);
    for (int32_t i = 0; i < count; ++i) ExtractEntry("C:\\Mirvane\\", &archive);
    ASSERT_TRUE(InstallExpert(kIdeKey, "C:\\Mirvane"));
    ASSERT_TRUE(std::filesystem::exists(dir.file("drives/c/Mirvane/mirvol.dll")));

    // The add-in shows its about box while it starts: answered here.
    const std::string script = dir.write("run.txt", "form \"About Mirvane\" result OK\nquit\n");
    std::string errors;
    EXPECT_EQ(RunCapturing("'" + kBin + "/idehost' '" + script + "'", errors), 0) << errors;
    // The library must be found, load with the host's platform library and
    // start through its entry point: the host skips nothing.
    EXPECT_EQ(errors.find("is skipped"), std::string::npos) << errors;
}

}  // namespace
