// The build step's archive and the tool that writes it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "setup/filemake.h"
#include "setup/installtype.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;

const std::string kBin = MIRVANE_TEST_BIN;

int RunCommand(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SetupArchiveBuild, HoldsTheAddInAsMirvolDllAndItsDocuments) {
    const std::string archiveFile = kBin + "/setup.dat";
    ASSERT_TRUE(fs::exists(archiveFile)) << "the build writes bin/setup.dat";
    TempDir dir;
    TFileStream archive(archiveFile, fmOpenRead);
    const int32_t count = ReadEntryCount(&archive);
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        PeekEntryName(&archive, name);
        names.push_back(name);
        ExtractEntry(dir.str() + "/", &archive);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"mirvol.dll", "readme.txt", "license.txt", "c++types.lst",
                                               "messages.lst"}));
    EXPECT_EQ(archive.Position(), archive.Size());
    const std::string library = ReadFileBytes(dir.file("mirvol.dll"));
    ASSERT_FALSE(library.empty());
    EXPECT_EQ(library, ReadFileBytes(kBin + "/libmirvol.so"));
    EXPECT_NE(ReadFileBytes(dir.file("readme.txt")).find("Mirvane"), std::string::npos);
    EXPECT_NE(ReadFileBytes(dir.file("license.txt")).find("Oskvale"), std::string::npos);
    // The lists the member dialogs read beside the installed library.
    EXPECT_EQ(ReadFileBytes(dir.file("c++types.lst")), ReadFileBytes(kBin + "/c++types.lst"));
    EXPECT_NE(ReadFileBytes(dir.file("c++types.lst")).find("\r\nAnsiString\r\n"), std::string::npos);
    EXPECT_NE(ReadFileBytes(dir.file("messages.lst")).find("\r\nWM_PAINT\r\n"), std::string::npos);

    TInstallEnvironmentSet env;
    env.LoadFromFile(kBin + "/setup.inf");
    EXPECT_TRUE(env.IsValid());
}

TEST(SetupArchiveTool, WritesNamesWithBackslashes) {
    TempDir dir;
    const std::string a = dir.write("a.txt", "alpha");
    const std::string b = dir.write("b.txt", "");
    const std::string out = dir.file("out.dat");
    ASSERT_EQ(RunCommand(kBin + "/mksetupdat '" + out + "' 'first.txt=" + a + "' 'help/sub/b.txt=" + b + "'"), 0);
    TStringStream expected;
    WriteSetupArchive(&expected, {{"first.txt", "alpha"}, {"help\\sub\\b.txt", ""}});
    EXPECT_EQ(ReadFileBytes(out), expected.DataString());
}

TEST(SetupArchiveTool, RefusesUnsafeNamesAndMissingFiles) {
    TempDir dir;
    const std::string a = dir.write("a.txt", "alpha");
    const std::string out = dir.file("out.dat");
    EXPECT_EQ(RunCommand(kBin + "/mksetupdat '" + out + "' '../evil.txt=" + a + "' 2>/dev/null"), 1);
    EXPECT_EQ(RunCommand(kBin + "/mksetupdat '" + out + "' 'x.txt=" + dir.file("missing") + "' 2>/dev/null"), 1);
    EXPECT_EQ(RunCommand(kBin + "/mksetupdat '" + out + "' 2>/dev/null"), 2);
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
