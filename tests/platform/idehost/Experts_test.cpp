/*
 * Runs the host with real expert libraries and checks how it finds, starts, reports and releases
 * them. A test expert writes what happens to it into a log file named by an environment variable,
 * and a second variable picks how its entry point behaves. Each test that loads it sets these
 * variables first, then registers the library and starts the host, and reads the log afterwards.
 * Several tests also let an interface tracker outlive the host, to check the interfaces once the
 * host is gone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "idehost/HostForms.h"
#include "idehost/IdeHost.h"
#include "support/HostFixture.h"
#include "support/InterfaceTracker.h"
#include "vcl/SysUtils.h"

namespace mirvane::test {
namespace {

using idehost::TIdeHost;

// Only a newline completes a line: text after the last one is dropped, so "a\nb" gives just "a".
std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : Text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

// The log of the test expert and its mode, for one test.
class ExpertEnv {
public:
    // The variables are set for the whole process, so this object must exist before the host
    // starts the library.
    explicit ExpertEnv(const std::string& Mode = "") : FLog(FDir.file("expert.log")) {
        ::setenv("MIRVANE_HOSTEXPERT_LOG", FLog.c_str(), 1);
        ::setenv("MIRVANE_HOSTEXPERT_MODE", Mode.c_str(), 1);
    }
    // Unsetting both keeps one test's log path and mode from reaching later tests in the same
    // process.
    ~ExpertEnv() {
        ::unsetenv("MIRVANE_HOSTEXPERT_LOG");
        ::unsetenv("MIRVANE_HOSTEXPERT_MODE");
    }
    // Reads the file anew at each call, so a vector taken earlier does not show later events.
    std::vector<std::string> Log() const { return Lines(ReadFileBytes(FLog)); }
    const std::string& LogFile() const { return FLog; }

private:
    // Must stay declared before FLog: members are initialised in declaration order, and FLog's
    // path is built from this folder.
    TempDir FDir;
    std::string FLog;
};

bool Has(const std::vector<std::string>& Lines, const std::string& Wanted) {
    return std::find(Lines.begin(), Lines.end(), Wanted) != Lines.end();
}

// Gives -1 for a missing line, which compares as less than every found index. An order check
// therefore needs a separate proof that the line is there.
ptrdiff_t IndexOf(const std::vector<std::string>& Lines, const std::string& Wanted) {
    auto it = std::find(Lines.begin(), Lines.end(), Wanted);
    return it == Lines.end() ? -1 : it - Lines.begin();
}

// Both texts must stand in the same line; one in each of two lines does not count.
bool AnyContains(const std::vector<std::string>& Lines, const std::string& A, const std::string& B) {
    return std::any_of(Lines.begin(), Lines.end(), [&](const std::string& l) {
        return l.find(A) != std::string::npos && l.find(B) != std::string::npos;
    });
}

idehost::HostOptions WithExperts() {
    idehost::HostOptions o;
    o.LoadExperts = true;
    return o;
}

TEST(IdeHostExperts, AWindowsPathToTheLibraryIsMappedLoadedAndStarted) {
    ExpertEnv env;
    InterfaceTracker tracker;
    {
        // False leaves the start to the test, so the library can be copied and registered before
        // f.Start().
        HostFixture f(false, WithExperts());
        // Installed as setup installs the add-in: "C:\Mirvane\<name>.dll".
        std::filesystem::create_directories(f.DriveRoot() + "/c/Mirvane");
        // The file is libhostexpert.so while the registered name is hostexpert.dll, so loading
        // works only if the host maps the drive, the prefix and the extension.
        std::filesystem::copy_file(HostFixture::TestLibrary("hostexpert"), f.DriveRoot() + "/c/Mirvane/libhostexpert.so");
        f.AddExpert("hostexpert", "C:\\Mirvane\\hostexpert.dll");
        f.Start();
        TIdeHost& host = f.Host();
        // The streamed part is evaluated only on failure, when the list is not empty, so front()
        // has an element to return.
        EXPECT_TRUE(host.Messages().empty()) << host.Messages().front();
        ASSERT_EQ(host.ExpertCount(), 1);
        EXPECT_EQ(host.Expert(0)->GetIDString(), "Mirvane.HostExpert");
        EXPECT_EQ(host.SplashForm(), nullptr) << "the splash goes once the experts are in";
        // The expert saw the splash form during its start, though the form is gone by now.
        std::vector<std::string> log = env.Log();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[0], "init");
        EXPECT_EQ(log[1], "splash TSplashForm");
        // Its menu sits right after the Project menu.
        TMenuItem* project = host.FindMenuItem("ProjectMenu");
        // The assertion stops the test before the next line dereferences a missing item.
        ASSERT_NE(host.FindMenuItem("HEMenu"), nullptr);
        EXPECT_EQ(host.FindMenuItem("HEMenu")->MenuIndex(), project->MenuIndex() + 1);
        ASSERT_TRUE(host.OpenProject(f.ProjectFile()));
        ASSERT_TRUE(host.OpenFile(f.File("Shapes/Shapes.h")));
        ASSERT_TRUE(host.RunMenuItem("HEHelloItem"));
        // The typed character changes the header, so the save that follows has something to write.
        host.TypeText("x");
        ASSERT_TRUE(host.SaveFile(f.File("Shapes/Shapes.h")));
        f.Shutdown();
        log = env.Log();
        // The log holds expanded file names, so the expected lines need the folder in the same
        // form.
        const std::string dir = ExpandFileName(f.ProjectFolder());
        // This loop also backs the order checks below: it proves that the lines compared there
        // exist, since IndexOf would answer -1 for a missing one.
        for (const std::string& wanted :
             {"file 1 " + dir + "/Sketchpad.cpp", "file 4 " + dir + "/Sketchpad.bpr", "file 1 " + dir + "/Shapes/Shapes.h",
              std::string("menu HEHelloItem"), "module 6 " + dir + "/Shapes/Shapes.h",
              "module 7 " + dir + "/Shapes/Shapes.h", "file 2 " + dir + "/Shapes/Shapes.cpp",
              "module 0 " + dir + "/Sketchpad.bpr", std::string("terminate"), std::string("expert released")})
            EXPECT_TRUE(Has(log, wanted)) << wanted;
        // Shutdown: the project closes before the termination procedure, and
        // the expert goes after it.
        EXPECT_LT(IndexOf(log, "module 0 " + dir + "/Sketchpad.bpr"), IndexOf(log, "terminate"));
        EXPECT_LT(IndexOf(log, "terminate"), IndexOf(log, "expert released"));
        // Shutdown clears the global, so nothing can reach the services through it afterwards.
        EXPECT_EQ(ToolServices, nullptr);
    }
    // Checked after the block, because the fixture and its host must be destroyed before their
    // interfaces can be expected to be released.
    tracker.ExpectClean();
}

TEST(IdeHostExperts, MissingLibrariesAndLibrariesWithoutTheEntryPointAreReportedAndSkipped) {
    ExpertEnv env;
    HostFixture f(false, WithExperts());
    const std::string missing = f.Dir().file("nowhere/libgone.so");
    // The two bad libraries come before the good one, so the test shows that a failure does not
    // end the loading.
    f.AddExpert("a_missing", missing);
    f.AddExpert("b_noentry", HostFixture::TestLibrary("hostnoentry"));
    f.AddExpert("c_good", HostFixture::TestLibrary("hostexpert"));
    f.Start();
    TIdeHost& host = f.Host();
    const auto& messages = host.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(AnyContains(messages, missing, "does not exist"));
    EXPECT_TRUE(AnyContains(messages, "libhostnoentry.so", "no entry point INITEXPERT0017"));
    // The host went on with the next one.
    EXPECT_EQ(host.ExpertCount(), 1);
    // Only the library whose entry point ran stays loaded.
    ASSERT_EQ(host.Libraries().size(), 1u);
    EXPECT_TRUE(host.Libraries()[0].EntryRan);
    EXPECT_EQ(host.Libraries()[0].Value, HostFixture::TestLibrary("hostexpert"));
    // The reports show in the first edit window's messages too.
    EXPECT_GE(host.EditWindow(0)->MessageView()->Lines()->Count(), 2);
}

struct BadStart {
    // Handed to the expert through the environment by ExpertEnv; Reason is the text expected in
    // the host's message.
    const char* Mode;
    const char* Reason;
};

class IdeHostExpertStart : public ::testing::TestWithParam<BadStart> {};

TEST_P(IdeHostExpertStart, AnEntryThatFailsIsReportedWithItsReasonAndNothingIsRegistered) {
    ExpertEnv env(GetParam().Mode);
    InterfaceTracker tracker;
    {
        HostFixture f(false, WithExperts());
        f.AddExpert("x", HostFixture::TestLibrary("hostexpert"));
        f.Start();
        // No expert may remain, whether the entry answers false, registers nothing or throws.
        EXPECT_EQ(f.Host().ExpertCount(), 0);
        ASSERT_EQ(f.Host().Messages().size(), 1u);
        EXPECT_TRUE(AnyContains(f.Host().Messages(), "libhostexpert.so", GetParam().Reason)) << f.Host().Messages()[0];
        f.Shutdown();
        EXPECT_FALSE(Has(env.Log(), "terminate")) << "a skipped library is not terminated";
    }
    tracker.ExpectClean();
}

INSTANTIATE_TEST_SUITE_P(Modes, IdeHostExpertStart,
                         ::testing::Values(BadStart{"false", "INITEXPERT0017 answered False"},
                                           BadStart{"none", "registered no expert"},
                                           BadStart{"throw", "the host expert cannot start"}));

TEST(IdeHostExperts, AnExpertListedTwiceStartsOnce) {
    ExpertEnv env;
    InterfaceTracker tracker;
    {
        HostFixture f(false, WithExperts());
        f.AddExpert("first", HostFixture::TestLibrary("hostexpert"));
        // Both entries name the same file, so the second start meets an identifier that is already
        // registered.
        f.AddExpert("second", HostFixture::TestLibrary("hostexpert"));
        f.Start();
        EXPECT_EQ(f.Host().ExpertCount(), 1);
        ASSERT_EQ(f.Host().Messages().size(), 1u);
        EXPECT_TRUE(AnyContains(f.Host().Messages(), "Mirvane.HostExpert is registered already", "libhostexpert.so"));
        // The refused one took its menu and notifier away again.
        ASSERT_NE(f.Host().FindMenuItem("HEMenu"), nullptr);
        ASSERT_TRUE(f.Host().OpenFile(f.File("Palette.pas")));
        std::vector<std::string> log = env.Log();
        // Exactly one line is expected: had the refused start left its notifier behind, opening
        // the file would be logged twice.
        EXPECT_EQ(std::count(log.begin(), log.end(), "file 1 " + ExpandFileName(f.File("Palette.pas"))), 1);
    }
    tracker.ExpectClean();
}

TEST(IdeHostExperts, ANilTerminationProcedureIsAllowed) {
    ExpertEnv env("nilterm");
    HostFixture f(false, WithExperts());
    f.AddExpert("x", HostFixture::TestLibrary("hostexpert"));
    f.Start();
    EXPECT_EQ(f.Host().ExpertCount(), 1);
    f.Shutdown();
    // Without a termination procedure nothing logs "terminate", yet the expert itself must still
    // be released.
    EXPECT_FALSE(Has(env.Log(), "terminate"));
    EXPECT_TRUE(Has(env.Log(), "expert released"));
}

TEST(IdeHostExperts, LibraryPathsMapDriveLettersAndWindowsNames) {
    HostFixture f(false);
    std::filesystem::create_directories(f.DriveRoot() + "/c/Tools");
    // Only the file's existence matters here, as the library is never loaded; the content is a
    // dummy.
    std::string so = f.DriveRoot() + "/c/Tools/libmirvol.so";
    { std::ofstream(so) << "x"; }
    EXPECT_EQ(TIdeHost::ExpertLibraryPath("C:\\Tools\\mirvol.dll"), so);
    EXPECT_EQ(TIdeHost::ExpertLibraryPath("c:\\TOOLS\\MIRVOL.DLL"), so) << "any case";
    // Surrounding blanks are cut off, and a path that is already native passes unchanged.
    EXPECT_EQ(TIdeHost::ExpertLibraryPath(" " + so + " "), so);
    // No such file exists, and the mapped name is still returned, so a report can name the path
    // that was looked for.
    EXPECT_EQ(TIdeHost::ExpertLibraryPath("C:\\Tools\\other.dll"), f.DriveRoot() + "/c/Tools/libother.so");
    // A path cannot climb out of the drive.
    EXPECT_EQ(TIdeHost::ExpertLibraryPath("C:\\..\\..\\etc\\x.dll").rfind(f.DriveRoot() + "/c/", 0), 0u);
}

}  // namespace
}  // namespace mirvane::test
