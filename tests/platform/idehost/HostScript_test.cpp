#include "idehost/HostScript.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "idehost/HostForms.h"
#include "support/HostFixture.h"
#include "vcl/SysUtils.h"
#include "vcl/ExtCtrls.h"
#include "win/Clock.h"
#include "win/Gdi.h"

namespace mirvane::test {
namespace {

using idehost::ParseScript;
using idehost::ScriptCommand;
using idehost::ScriptRunner;

struct BadLine {
    const char* Script;
    const char* Error;
};

class HostScriptParse : public ::testing::TestWithParam<BadLine> {};

TEST_P(HostScriptParse, ABadLineStopsWithItsNumberAndTheReason) {
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_FALSE(ParseScript(GetParam().Script, commands, error));
    EXPECT_EQ(error, GetParam().Error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostScriptParse,
    ::testing::Values(BadLine{"open a.cpp\r\n\r\nfly away\r\n", "3: unknown command \"fly\""},
                      BadLine{"# c\nopen\n", "2: open takes 1 argument(s), not 0"},
                      BadLine{"open a b\n", "1: open takes 1 argument(s), not 2"},
                      BadLine{"cursor 0 4\n", "1: cursor needs a line from 1 to 2147483647, not \"0\""},
                      BadLine{"cursor 2147483648 4\n",
                              "1: cursor needs a line from 1 to 2147483647, not \"2147483648\""},
                      BadLine{"cursor 2 x\n", "1: cursor needs a column from 1 to 32767, not \"x\""},
                      BadLine{"cursor 5 99999\n", "1: cursor needs a column from 1 to 32767, not \"99999\""},
                      BadLine{"cursor 5 32768\n", "1: cursor needs a column from 1 to 32767, not \"32768\""},
                      BadLine{"cursor 5 0\n", "1: cursor needs a column from 1 to 32767, not \"0\""},
                      BadLine{"key Hyper+Q\n", "1: unknown key \"Hyper+Q\""},
                      BadLine{"answer Confirm Maybe\n", "1: unknown button \"Maybe\""},
                      BadLine{"open \"a b.cpp\rtype\r", "1: a quote is not closed"},
                      BadLine{"wait -5\n", "1: wait needs milliseconds"},
                      BadLine{"save\ntype\n", "2: type needs a text"},
                      // The window verbs.
                      BadLine{"click Browser\n", "1: click takes 2 to 64 arguments, not 1"},
                      BadLine{"dblclick Browser panel:8\n", "1: panel buttons are panel:0 to panel:7, not \"panel:8\""},
                      BadLine{"rightclick Browser panel:x Ctrl\n",
                              "1: panel buttons are panel:0 to panel:7, not \"panel:x\""},
                      BadLine{"click Browser :/Root\n", "1: a tree path needs the tree's name before \":/\""},
                      BadLine{"keyto Browser Hyper+Q\n", "1: unknown key \"Hyper+Q\""},
                      BadLine{"keyto Browser\n", "1: keyto takes 2 argument(s), not 1"},
                      BadLine{"menudump\n", "1: menudump takes 1 argument(s), not 0"}));

TEST(HostScriptParse, TheWidestCursorIsTaken) {
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_TRUE(ParseScript("cursor 2147483647 32767\ncursor 1 1\n", commands, error)) << error;
}

// A script that is no readable file stops the program before the host
// starts, naming the script and why.
TEST(HostScriptProgram, AScriptThatIsNoReadableFileIsAnError) {
    TempDir dir;
    const std::string folder = dir.file("scripts");
    std::filesystem::create_directory(folder);
    const std::string fifo = dir.file("pipe.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string locked = dir.write("locked.txt", "quit\n");
    ::chmod(locked.c_str(), 0);
    struct Case {
        std::string Path;
        std::string Reason;
    };
    std::vector<Case> cases{{folder, "it is a folder"},
                            {fifo, "it is not a regular file"},
                            {dir.file("absent.txt"), "No such file or directory"}};
    // Root reads a file whatever its mode says.
    if (::access(locked.c_str(), R_OK) != 0) cases.push_back({locked, "Permission denied"});
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        const int code = idehost::RunScriptFile(c.Path, idehost::HostOptions{});
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 2) << c.Path;
        EXPECT_EQ(err, "idehost: cannot read the script " + c.Path + ": " + c.Reason + "\n");
    }
    std::string text, reason;
    EXPECT_TRUE(idehost::ReadScriptFile(dir.write("ok.txt", "quit\r\n"), text, reason)) << reason;
    EXPECT_EQ(text, "quit\r\n");
    EXPECT_EQ(reason, "");
}

TEST(HostScriptParse, AFormAnswerIsCheckedAsAnAnswerFilesLine) {
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_TRUE(ParseScript("form \"Options\" set NameED \"x y\" click OkBTN\n", commands, error)) << error;
    EXPECT_FALSE(ParseScript("quit\nform \"Options\" dance OkBTN\n", commands, error));
    EXPECT_EQ(error.rfind("2: ", 0), 0u) << error;
}

TEST(HostScriptParse, WordsQuotesAndTheTypedTextAreRead) {
    std::vector<ScriptCommand> c;
    std::string error;
    ASSERT_TRUE(ParseScript("  open \"My File.cpp\"\r# x\rtype  a\\tb\\n\\\\\nkey Ctrl+Z\nanswer * Yes\n", c, error))
        << error;
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].Line, 1);
    EXPECT_EQ(c[0].Args, (std::vector<std::string>{"My File.cpp"}));
    EXPECT_EQ(c[1].Line, 3);
    EXPECT_EQ(c[1].Args[0], " a\tb\n\\") << "the rest of the line after one blank";
    EXPECT_EQ(c[2].Verb, "key");
    EXPECT_EQ(c[3].Args, (std::vector<std::string>{"*", "Yes"}));
}

bool RunText(HostFixture& F, const std::string& Text, std::string& Error) {
    std::vector<ScriptCommand> commands;
    if (!ParseScript(Text, commands, Error)) return false;
    ScriptRunner runner(F.Host(), F.ProjectFolder());
    runner.RegisterAnswers(commands);
    return runner.Run(commands, Error);
}

TEST(HostScriptRun, CommandsDriveTheHostAndAFailingOneNamesItsLine) {
    HostFixture f;
    std::string error;
    const std::string shot = f.Dir().file("shot.png");
    ASSERT_TRUE(RunText(f,
                        "project Sketchpad.bpr\n"
                        "open Palette.pas\n"
                        "cursor 2 1\n"
                        "type {one}\\n\n"
                        "key Up\n"
                        "key End\n"
                        "type !\n"
                        "picture editor " + shot + "\n",
                        error))
        << error;
    std::string text = f.Host().BufferText(f.File("Palette.pas"));
    std::string disk = ReadFileBytes(f.File("Palette.pas"));
    size_t firstBreak = disk.find_first_of("\r\n");
    std::string brk = disk.substr(firstBreak, disk[firstBreak] == '\r' && disk[firstBreak + 1] == '\n' ? 2 : 1);
    std::string lineOne = disk.substr(0, firstBreak + brk.size());
    EXPECT_EQ(text.substr(0, lineOne.size() + 6 + brk.size()), lineOne + "{one}!" + brk);
    mirvane::Surface picture;
    ASSERT_TRUE(mirvane::LoadPng(shot, picture));
    EXPECT_EQ(picture.Width, f.Host().EditWindow(0)->Width());
    // A modified file closes after the scripted answer; a missing one stops.
    EXPECT_FALSE(RunText(f, "answer * No\nclose\nopen Nowhere.cpp\nquit\n", error));
    EXPECT_EQ(error, "3: cannot open file Nowhere.cpp");
    EXPECT_FALSE(f.Host().IsFileOpen(f.File("Palette.pas")));
    EXPECT_FALSE(RunText(f, "menu NoSuchItem\n", error));
    EXPECT_EQ(error, "1: no menu item NoSuchItem");
    // Quit ends the run early.
    EXPECT_TRUE(RunText(f, "quit\nopen Nowhere.cpp\n", error));
}

TEST(HostScriptRun, MenudumpWritesEachItemWithItsDepthStateAndShortcut) {
    HostFixture f;
    TMenuItem* add = f.Host().FindMenuItem("ProjectAddItem");
    ASSERT_NE(add, nullptr);
    add->SetEnabled(false);
    add->SetCaption("Say \"hi\" \\ there");
    TMenuItem* remove = f.Host().FindMenuItem("ProjectRemoveItem");
    ASSERT_NE(remove, nullptr);
    remove->SetVisible(false);
    remove->SetShortCut(ShortCut('H', TShiftState{ssCtrl, ssAlt}));
    std::string error;
    const std::string out = f.Dir().file("menu.txt");
    ASSERT_TRUE(RunText(f, "menudump \"" + out + "\"\n", error)) << error;
    const std::string text = ReadFileBytes(out);
    EXPECT_EQ(text, idehost::DumpMainMenu(f.Host().MainMenu()));
    EXPECT_EQ(text.rfind("0 FileMenu \"&File\" enabled visible \"\"\n", 0), 0u) << text;
    EXPECT_NE(text.find("0 ProjectMenu \"&Project\" enabled visible \"\"\n"
                        "1 ProjectAddItem \"Say \\\"hi\\\" \\\\ there\" disabled visible \"Shift+F11\"\n"
                        "1 ProjectRemoveItem \"&Remove from Project...\" enabled hidden \"Ctrl+Alt+H\"\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(idehost::DumpMainMenu(nullptr), "");
    EXPECT_FALSE(RunText(f, "menudump \"" + f.Dir().file("no/such/folder/menu.txt") + "\"\n", error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

TEST(HostScriptRun, WaitRunsTheQueueForTheTimeGiven) {
    mirvane::ManualClock clock(1000);
    mirvane::SetClock(&clock);
    struct Restore {
        ~Restore() { mirvane::SetClock(nullptr); }
    } restore;
    HostFixture f;
    auto* timer = new TTimer(f.Host().MainForm());
    int ticks = 0;
    timer->OnTimer = [&](TObject*) { ++ticks; };
    timer->SetInterval(300);
    std::string error;
    ASSERT_TRUE(RunText(f, "wait 299\n", error)) << error;
    EXPECT_EQ(ticks, 0);
    ASSERT_TRUE(RunText(f, "wait 1\nwait\n", error)) << error;
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(clock.NowMs(), 1300u);
}

TEST(HostScriptRun, FileDialogsOfMenuCommandsTakeTheScriptedFile) {
    HostFixture f;
    std::string error;
    ASSERT_TRUE(RunText(f,
                        "answerfile Open Commands.h\n"
                        "project Sketchpad.bpr\n"
                        "menu FileOpenItem\n",
                        error))
        << error;
    EXPECT_EQ(f.Host().FileOnView(), ExpandFileName(f.File("Commands.h")));
}

// The idehost program with the test expert loaded through the registry.
TEST(HostScriptProgram, TheExpertSeesTheScriptsFileEvents) {
    HostFixture f(false);
    TempDir out;
    const std::string log = out.file("expert.log");
    ::setenv("MIRVANE_HOSTEXPERT_LOG", log.c_str(), 1);
    ::unsetenv("MIRVANE_HOSTEXPERT_MODE");
    f.AddExpert("hostexpert", HostFixture::TestLibrary("hostexpert"));
    f.AddExpert("missing", f.Dir().file("gone/libgone.so"));
    f.AddExpert("noentry", HostFixture::TestLibrary("hostnoentry"));
    const std::string script = f.Dir().write("Sketchpad/run.txt",
                                             "project Sketchpad.bpr\r\n"
                                             "open Shapes\\Shapes.h\r\n"
                                             "type // note\\n\r\n"
                                             "save\r\n"
                                             "menu HEHelloItem\r\n"
                                             "picture screen " + out.file("screen.png") + "\r\n"
                                             "close Commands.cpp\r\n"
                                             "quit\r\n");
    const std::string errors = out.file("stderr.txt");
    std::string command = std::string(MIRVANE_TEST_BIN) + "/idehost " + script + " 2>" + errors;
    int status = std::system(command.c_str());
    ::unsetenv("MIRVANE_HOSTEXPERT_LOG");
    ASSERT_TRUE(WIFEXITED(status));
    // "close Commands.cpp" fails: it is not open.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string err = ReadFileBytes(errors);
    EXPECT_NE(err.find("run.txt:7: no file to close"), std::string::npos) << err;
    EXPECT_NE(err.find("libgone.so does not exist"), std::string::npos) << err;
    EXPECT_NE(err.find("no entry point INITEXPERT0017"), std::string::npos) << err;
    std::string text = ReadFileBytes(log);
    const std::string dir = ExpandFileName(f.ProjectFolder());
    for (const std::string& wanted :
         {std::string("init\n"), "file 4 " + dir + "/Sketchpad.bpr\n", "file 1 " + dir + "/Shapes/Shapes.h\n",
          "module 7 " + dir + "/Shapes/Shapes.h\n", std::string("menu HEHelloItem\n"),
          "module 0 " + dir + "/Sketchpad.bpr\n", std::string("terminate\nexpert released\n")})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\n--- log:\n" << text;
    EXPECT_EQ(ReadFileBytes(f.File("Shapes/Shapes.h")).substr(0, 8), "// note\n");
    mirvane::Surface screen;
    EXPECT_TRUE(mirvane::LoadPng(out.file("screen.png"), screen));
    EXPECT_GT(screen.Width, 0);
}

}  // namespace
}  // namespace mirvane::test

namespace mirvane::test {
namespace {

TEST(HostScriptProgram, ScriptAnswersAreThereBeforeTheExpertsLoad) {
    HostFixture f(false);
    TempDir out;
    const std::string log = out.file("expert.log");
    ::setenv("MIRVANE_HOSTEXPERT_LOG", log.c_str(), 1);
    ::setenv("MIRVANE_HOSTEXPERT_MODE", "ask", 1);
    f.AddExpert("hostexpert", HostFixture::TestLibrary("hostexpert"));
    const std::string script = f.Dir().write("run.txt", "# the expert asks while it starts\nanswer Confirm No\n");
    int status = std::system((std::string(MIRVANE_TEST_BIN) + "/idehost " + script).c_str());
    ::unsetenv("MIRVANE_HOSTEXPERT_LOG");
    ::unsetenv("MIRVANE_HOSTEXPERT_MODE");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(ReadFileBytes(log).find("asked 7\n"), std::string::npos) << ReadFileBytes(log);
}

}  // namespace
}  // namespace mirvane::test
