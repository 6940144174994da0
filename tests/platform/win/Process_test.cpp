#include "win/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/TempDir.h"
#include "vcl/SysUtils.h"
#include "win/Kernel.h"

extern char** environ;

namespace {

constexpr int kHide = 0;  // the Win32 SW_HIDE
constexpr int kShow = 5;  // the Win32 SW_SHOW

using mirvane::ProcessStartInfo;
using mirvane::SplitCommandLine;
using mirvane::test::TempDir;
using Args = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Splitting

struct SplitCase {
    const char* Text;
    Args Expected;
};

TEST(SplitCommandLine, FollowsTheMicrosoftStartupRules) {
    const SplitCase cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  lead  trail  ", {"lead", "trail"}},
        {R"("a b c" d e)", {"a b c", "d", "e"}},
        {R"("ab\"c" "\\" d)", {"ab\"c", "\\", "d"}},
        {R"(a\\\b d"e f"g h)", {"a\\\\\\b", "de fg", "h"}},
        {R"(a\\\"b c d)", {"a\\\"b", "c", "d"}},
        {R"(a\\\\"b c" d e)", {"a\\\\b c", "d", "e"}},
        {R"(a"b"" c d)", {"ab\"", "c", "d"}},
        {R"("" x "")", {"", "x", ""}},
        {R"(C:\Program Files\x.hpj)", {"C:\\Program", "Files\\x.hpj"}},
        {R"("C:\Program Files\x.hpj")", {"C:\\Program Files\\x.hpj"}},
        {R"(trailing\)", {"trailing\\"}},
        {R"("unclosed quote)", {"unclosed quote"}},
        {"$(HOME) `id` ; | &", {"$(HOME)", "`id`", ";", "|", "&"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.Text), c.Expected) << c.Text;
}

// ---------------------------------------------------------------------------
// The hook

TEST(ProcessHook, RecordsTheStartInPlaceOfIt) {
    std::vector<ProcessStartInfo> seen;
    auto previous = mirvane::SetProcessHook([&](const ProcessStartInfo& info) {
        seen.push_back(info);
        return seen.size() == 1;
    });
    DWORD pid = 123;
    EXPECT_TRUE(mirvane::StartProcess({"C:\\Tools\\hcrtf.exe", "-x \"a b.hpj\"", "C:\\Help", kShow}, &pid));
    EXPECT_EQ(pid, 0u);
    EXPECT_FALSE(mirvane::StartProcess({"/bin/none", "", "", kHide}));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Program, "C:\\Tools\\hcrtf.exe");
    EXPECT_EQ(seen[0].Parameters, "-x \"a b.hpj\"");
    EXPECT_EQ(seen[0].WorkingFolder, "C:\\Help");
    EXPECT_EQ(seen[0].ShowCommand, kShow);
    EXPECT_EQ(seen[1].ShowCommand, kHide);
    auto mine = mirvane::SetProcessHook(previous);
    EXPECT_TRUE(static_cast<bool>(mine));
}

// ---------------------------------------------------------------------------
// Real starts, with the helper program

std::string Helper() { return std::string(MIRVANE_TEST_BIN) + "/argdump"; }

struct Dump {
    std::string Cwd;
    Args Argv;
    std::vector<int> Fds;
};

// Waits for the helper's output (it renames it into place when complete).
bool ReadDump(const std::string& path, Dump& dump) {
    for (int i = 0; i < 2000 && !std::filesystem::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string word;
    while (in >> word) {
        if (word == "cwd") {
            in.get();
            std::getline(in, dump.Cwd);
        } else if (word == "argc") {
            int n;
            in >> n;
        } else if (word == "arg") {
            size_t length;
            in >> length;
            in.get();
            std::string a(length, '\0');
            in.read(a.data(), static_cast<std::streamsize>(length));
            dump.Argv.push_back(a);
        } else if (word == "fd") {
            int fd;
            in >> fd;
            dump.Fds.push_back(fd);
        }
    }
    return true;
}

// Whether the process is gone for good (reaped), not a zombie.
bool Reaped(DWORD pid) {
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    for (int i = 0; i < 2000; ++i) {
        if (!std::filesystem::exists(stat)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class ProcessStart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(Helper())) << Helper();
        out = dir.file("dump.txt");
        setenv("MIRVANE_ARGDUMP_OUT", out.c_str(), 1);
    }
    void TearDown() override { unsetenv("MIRVANE_ARGDUMP_OUT"); }

    TempDir dir;
    std::string out;
};

TEST_F(ProcessStart, ProgramWithBlanksIsOneArgvZeroAndParametersSplit) {
    std::filesystem::create_directories(dir.path() / "my tools");
    const std::string program = dir.file("my tools/arg dump");
    std::filesystem::copy_file(Helper(), program);
    std::filesystem::create_directories(dir.path() / "work folder");

    DWORD pid = 0;
    ASSERT_TRUE(mirvane::StartProcess({program, R"(-x "a b.hpj" c\d $(id);echo)", dir.file("work folder"), kShow},
                                      &pid));
    EXPECT_NE(pid, 0u);
    Dump dump;
    ASSERT_TRUE(ReadDump(out, dump));
    EXPECT_EQ(dump.Argv, (Args{program, "-x", "a b.hpj", "c\\d", "$(id);echo"}));
    EXPECT_EQ(std::filesystem::path(dump.Cwd), std::filesystem::canonical(dir.path() / "work folder"));
    EXPECT_TRUE(Reaped(pid));
}

TEST_F(ProcessStart, RelativeProgramIsResolvedBeforeTheFolderChanges) {
    std::filesystem::create_directories(dir.path() / "bin");
    std::filesystem::create_directories(dir.path() / "elsewhere");
    std::filesystem::copy_file(Helper(), dir.path() / "bin" / "ArgDump");
    const std::string saved = GetCurrentDir();
    ASSERT_EQ(chdir(dir.str().c_str()), 0);
    // Written in another letter case and with a backslash, as a stored
    // Windows value would be.
    DWORD pid = 0;
    bool started = mirvane::StartProcess({"BIN\\argdump", "", "elsewhere", kShow}, &pid);
    ASSERT_EQ(chdir(saved.c_str()), 0);
    ASSERT_TRUE(started);
    Dump dump;
    ASSERT_TRUE(ReadDump(out, dump));
    ASSERT_EQ(dump.Argv.size(), 1u);
    EXPECT_EQ(std::filesystem::path(dump.Argv[0]), dir.path() / "bin" / "ArgDump");
    EXPECT_EQ(std::filesystem::path(dump.Cwd), std::filesystem::canonical(dir.path() / "elsewhere"));
    EXPECT_TRUE(Reaped(pid));
}

TEST_F(ProcessStart, NoDescriptorIsInheritedButTheStandardOnes) {
    // Deliberately inheritable: the start itself must close it.
    int fd = open(dir.write("open.txt", "x").c_str(), O_RDONLY);
    ASSERT_GE(fd, 3);
    bool started = mirvane::StartProcess({Helper(), "", "", kShow});
    close(fd);
    ASSERT_TRUE(started);
    Dump dump;
    ASSERT_TRUE(ReadDump(out, dump));
    for (int d : dump.Fds) EXPECT_LT(d, 3) << "inherited descriptor " << d;
}

TEST_F(ProcessStart, FailedStartsAnswerFalse) {
    std::filesystem::create_directories(dir.path() / "folder");
    const std::string script = dir.write("not-executable", "#!/bin/sh\nexit 0\n");
    const struct {
        std::string Program;
        std::string Folder;
    } cases[] = {
        {"", ""},
        {dir.file("missing"), ""},
        {"argdump", ""},                // a bare name is not searched on PATH
        {"sh", ""},                     // nor is a system program
        {dir.file("folder"), ""},       // a folder is no program
        {script, ""},                   // no execute permission
        {Helper(), dir.file("no such folder")},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(mirvane::StartProcess({c.Program, "", c.Folder, kShow})) << c.Program << " in " << c.Folder;
        EXPECT_NE(GetLastError(), 0u) << c.Program;
    }
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(ProcessStart, OnlyItsOwnChildrenAreReaped) {
    // A child of this process that the start knows nothing of.
    pid_t other = 0;
    char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
    ASSERT_EQ(posix_spawn(&other, "/bin/true", nullptr, nullptr, argv, environ), 0);
    DWORD pid = 0;
    ASSERT_TRUE(mirvane::StartProcess({Helper(), "", "", kShow}, &pid));
    Dump dump;
    ASSERT_TRUE(ReadDump(out, dump));
    ASSERT_TRUE(Reaped(pid));
    // The other child is still there to be waited for by its owner.
    int status = -1;
    EXPECT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status));
}

}  // namespace
