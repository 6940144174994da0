// The built setup program run as its own process, answered from a file:
// install from the build's setup.dat into a drive root and registry of the
// test's own, then uninstall with the installed copy; and the host finds
// the installed add-in library through the registration.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "vcl/Registry.h"

extern char** environ;

namespace fs = std::filesystem;
using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;
using mirvane::test::TestRegistry;

namespace {

const char* const kIdeKey = "Software\\Borland\\C++ Builder\\3.0";
const char* const kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Mirvane Pro for C++ Builder 3.0";

struct RunResult {
    int Code = -1;
    std::string Errors;
};

// Runs a program with extra environment settings, its standard error
// caught in a file.
RunResult RunProgram(const std::string& Program, const std::vector<std::string>& Args,
              const std::map<std::string, std::string>& Env, const TempDir& Dir) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string s = *e;
        std::string name = s.substr(0, s.find('='));
        if (Env.count(name) == 0) env.push_back(s);
    }
    for (const auto& [k, v] : Env) env.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore{Program};
    argStore.insert(argStore.end(), Args.begin(), Args.end());
    std::vector<char*> argv;
    for (std::string& s : argStore) argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string errFile = Dir.file("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    RunResult r;
    if (posix_spawn(&pid, Program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    r.Errors = ReadFileBytes(errFile);
    return r;
}

std::optional<std::string> ReadValue(HKEY Root, const std::string& Key, const std::string& Name) {
    TRegistry reg;
    reg.SetRootKey(Root);
    if (!reg.KeyExists(Key) || !reg.OpenKey(Key, false) || !reg.ValueExists(Name)) return std::nullopt;
    return reg.ReadString(Name);
}

class UnattendedSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        bin = MIRVANE_TEST_BIN;
        if (!fs::exists(bin / "setup") || !fs::exists(bin / "setup.dat"))
            GTEST_FAIL() << "build the setup target first: " << (bin / "setup");
    }
    std::map<std::string, std::string> Env(const std::string& answers) {
        return {{"MIRVANE_DRIVE_ROOT", drives.str()},
                {"MIRVANE_REGISTRY_DIR", registry.Folder()},
                {"MIRVANE_ANSWERS", work.write("answers.txt", answers)},
                {"LD_LIBRARY_PATH", bin.string()}};
    }
    // Installs into "D:\My Tools\Mirvane", chosen with the folder picker.
    void Install() {
        RunResult r = RunProgram((bin / "setup").string(), {},
                          Env("# pick a folder that does not exist yet, then finish\r\n"
                              "form \"Mirvane Setup\" click NextBTN click ChangeDirBtn click NextBTN click NextBTN "
                              "click CancelBTN\r\n"
                              "form \"Choose a directory\" set DirEdit \"D:\\My Tools\\Mirvane\" click OkBTN\r\n"
                              "message Yes\r\n"),
                          work);
        ASSERT_EQ(r.Code, 0) << r.Errors;
        registry.Restart();
    }
    fs::path Installed() const { return drives.path() / "d" / "My Tools" / "Mirvane"; }

    fs::path bin;
    TestRegistry registry;
    TempDir drives;
    TempDir work;
};

TEST_F(UnattendedSetupTest, InstallsAndUninstallsFromTheCommandLine) {
    Install();
    EXPECT_EQ(ReadFileBytes((Installed() / "mirvol.dll").string()), ReadFileBytes((bin / "libmirvol.so").string()));
    EXPECT_FALSE(ReadFileBytes((Installed() / "readme.txt").string()).empty());
    EXPECT_FALSE(ReadFileBytes((Installed() / "license.txt").string()).empty());
    EXPECT_EQ(ReadFileBytes((Installed() / "setup.inf").string()), ReadFileBytes((bin / "setup.inf").string()));
    EXPECT_EQ(ReadFileBytes((Installed() / "setup").string()), ReadFileBytes((bin / "setup").string()));
    EXPECT_TRUE((fs::status(Installed() / "setup").permissions() & fs::perms::owner_exec) != fs::perms::none);
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, std::string(kIdeKey) + "\\Experts", "mirvol"),
              "D:\\My Tools\\Mirvane\\mirvol.dll");
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"), "Mirvane Pro for C++ Builder 3.0");
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString"),
              "\"D:\\My Tools\\Mirvane\\Setup.exe\" /UNINSTALL");

    // The installed copy has no archive beside it, and the switch says so too.
    RunResult r = RunProgram((Installed() / "setup").string(), {"/UNINSTALL"},
                      Env("form \"Mirvane Setup\" click NextBTN click CancelBTN\n"), work);
    ASSERT_EQ(r.Code, 0) << r.Errors;
    registry.Restart();
    EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, std::string(kIdeKey) + "\\Experts", "mirvol"));
    EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"));
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        EXPECT_FALSE(reg.KeyExists(kUninstallKey));
    }
    EXPECT_TRUE(fs::exists(Installed() / "mirvol.dll"));  // no file is deleted
}

TEST_F(UnattendedSetupTest, AnswersThatRunOutEndTheProgramWithAFailure) {
    RunResult r = RunProgram((bin / "setup").string(), {"/nobackground"}, Env("form \"Mirvane Setup\" click NextBTN\n"),
                      work);
    EXPECT_NE(r.Code, 0);
    EXPECT_NE(r.Errors.find("Mirvane Setup"), std::string::npos) << r.Errors;
    RunResult bad = RunProgram((bin / "setup").string(), {}, Env("form \"Mirvane Setup\" hop NextBTN\n"), work);
    EXPECT_EQ(bad.Code, 2);
    EXPECT_NE(bad.Errors.find("line 1: unknown step"), std::string::npos) << bad.Errors;
    EXPECT_FALSE(fs::exists(drives.path() / "c"));
}

TEST_F(UnattendedSetupTest, TheHostLoadsTheInstalledLibraryThroughTheExpertsValue) {
    Install();
    if (!fs::exists(bin / "idehost")) GTEST_FAIL() << "build the idehost target first";
    RunResult r = RunProgram((bin / "idehost").string(), {work.write("script.txt", "quit\n")}, Env(""), work);
    ASSERT_EQ(r.Code, 0) << r.Errors;
    // The host reports every library it skips, with the reason. The
    // installed one is found and loaded; until the add-in's entry point
    // exists it is skipped for that reason alone.
    const std::string library = (Installed() / "mirvol.dll").string();
    EXPECT_EQ(r.Errors.find("does not exist"), std::string::npos) << r.Errors;
    const std::string prefix = "Expert library " + library + " is skipped: ";
    size_t at = r.Errors.find(prefix);
    if (at != std::string::npos) {
        std::string reason = r.Errors.substr(at + prefix.size());
        reason = reason.substr(0, reason.find('\n'));
        EXPECT_EQ(reason, "it has no entry point INITEXPERT0017") << r.Errors;
    } else {
        EXPECT_EQ(r.Errors.find("is skipped"), std::string::npos) << r.Errors;
    }
}

}  // namespace
