/*
 * Checks how ShellExecuteA answers a request: a hook, when set, receives it and supplies the
 * result, and otherwise an existing document goes to an opener program while failures come back as
 * codes. Hook and opener are set through free functions and outlive a test, so the fixture puts
 * both back afterwards.
 */
#include "win/Shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/TempDir.h"

using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;

namespace {

// ShellExecuteA returns a number in the form of a handle: above 32 means success, and the SE_ERR_
// values are failures.
intptr_t Result(HINSTANCE h) { return reinterpret_cast<intptr_t>(h); }

class ShellTest : public ::testing::Test {
protected:
    void TearDown() override {
        mirvane::SetShellHook(nullptr);
        mirvane::SetDocumentOpener("/usr/bin/xdg-open");
    }
    TempDir dir;
};

TEST_F(ShellTest, TheHookSeesEveryRequestAndGivesTheResult) {
    mirvane::ShellRequest seen;
    mirvane::SetShellHook([&](const mirvane::ShellRequest& r) {
        seen = r;
        return 42;
    });
    EXPECT_EQ(Result(ShellExecuteA(nullptr, nullptr, "C:\\Mirvane\\readme.txt", "a b", "C:\\", SW_SHOWNORMAL)), 42);
    EXPECT_EQ(seen.Operation, "open");
    EXPECT_EQ(seen.File, "C:\\Mirvane\\readme.txt");
    EXPECT_EQ(seen.Parameters, "a b");
    EXPECT_EQ(seen.Directory, "C:\\");
    EXPECT_EQ(seen.ShowCommand, SW_SHOWNORMAL);
}

TEST_F(ShellTest, WithoutAHookADocumentGoesToTheOpenerAsOneArgument) {
    // The opener writes the arguments it got, one per line.
    std::string out = dir.file("args.txt");
    // The script fills a .tmp file and then renames it, so the wait below cannot find a
    // half-written one.
    std::string opener = dir.write("opener.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                                                     out + ".tmp && mv " + out + ".tmp " + out + "\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    mirvane::SetDocumentOpener(opener);
    std::string doc = dir.write("my \"odd\" file.txt", "x");
    EXPECT_GT(Result(ShellExecuteA(nullptr, "open", doc.c_str(), nullptr, nullptr, SW_SHOWNORMAL)), 32);
    // Waits at most 200 * 25 ms = 5 s, since the opener may still be running when ShellExecuteA
    // returns.
    for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(ReadFileBytes(out), doc + "\n");
}

TEST_F(ShellTest, AMissingDocumentOrAnotherVerbFails) {
    mirvane::SetDocumentOpener("/bin/true");
    EXPECT_EQ(Result(ShellExecuteA(nullptr, "open", dir.file("none.txt").c_str(), nullptr, nullptr, 1)), SE_ERR_FNF);
    std::string doc = dir.write("a.txt", "x");
    EXPECT_EQ(Result(ShellExecuteA(nullptr, "print", doc.c_str(), nullptr, nullptr, 1)), SE_ERR_NOASSOC);
    // A relative file name is found through the directory argument.
    EXPECT_GT(Result(ShellExecuteA(nullptr, "open", "a.txt", nullptr, dir.str().c_str(), 1)), 32);
}

}  // namespace
