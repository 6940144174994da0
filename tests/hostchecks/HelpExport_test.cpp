// The help export manager in the simulated IDE as a user's script drives
// it: opened from the add-in's menu, its three pages as pictures, "&Start"
// starting the built help compiler stand-in with the switches of the
// configuration, "&Generate Only" starting nothing, a compiler that cannot
// run, the log of an empty export at each warning level, and a double click
// on a log line that opens the file at its line.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/HostCheck.h"

namespace {

using mirvane::test::FixturePath;
using mirvane::test::HostCheck;
using mirvane::test::HostGolden;
using mirvane::test::ReadFileBytes;

constexpr const char* kStart = "form \"About Mirvane\" result OK\n";

std::string Hcrtf() { return std::string(MIRVANE_TEST_BIN) + "/hcrtf"; }

struct ExportSwitches {
    bool DontCompress = true;
    bool StartHelp = true;
    bool UseProject = false;
    std::string Compiler = Hcrtf();
};

// The generator configuration, the output folder and a help export
// configuration file naming them, in the project's copy.
void WriteConfiguration(HostCheck& Check, const ExportSwitches& S) {
    Check.CopyFixture("help/default.cfg", "help/help.cfg");
    Check.Write("out/.keep", "");
    Check.Write("export.hec", "[Help Generator]\r\nHelpTitle=Sketchpad\r\nConfigfile=" + Check.File("help/help.cfg") +
                                  "\r\nOutputfile=" + Check.File("out/X.rtf") + "\r\nHelpCompiler=" + S.Compiler +
                                  "\r\nHelpProject=" + Check.File("help/P.hpj") + "\r\nCompile=1\r\nDontCompress=" +
                                  (S.DontCompress ? "1" : "0") + "\r\nUseProject=" + (S.UseProject ? "1" : "0") +
                                  "\r\nStartHelp=" + (S.StartHelp ? "1" : "0") + "\r\n");
    Check.Write("help/P.hpj", "[OPTIONS]\r\nHLP=auto.hlp\r\n\r\n[FILES]\r\n" + Check.File("out/X.rtf") + "\r\n");
}

// Opens the project and the window and loads the configuration; later
// lines name the form, as its caption now carries the file.
std::string OpenWithConfiguration() {
    return std::string(kStart) +
           "project Sketchpad.bpr\nwait\n"
           "answerfile \"Load Help Export Configuration\" export.hec\n"
           "menu MVExportHelpMenuItem\n"
           "formmenu \"Help Export Manager\" \"Load Configuration...\"\n";
}

// The compiler's record, once a started compiler has written it whole
// (it is not waited for).
std::string CompilerLog(const std::string& File, int Records) {
    for (int i = 0; i < 200; ++i) {
        std::string log = ReadFileBytes(File);
        size_t ends = 0;
        for (size_t at = log.find("end\n"); at != std::string::npos; at = log.find("end\n", at + 1)) ++ends;
        if (static_cast<int>(ends) >= Records) return log;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ReadFileBytes(File);
}

bool IsPng(const std::string& Bytes) { return Bytes.size() > 8 && Bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }

TEST(HostHelpExport, TheMenuOpensTheWindowAndItsThreePagesArePictured) {
    HostCheck check;
    ASSERT_EQ(check.Run(std::string(kStart) +
                        "project Sketchpad.bpr\nwait\n"
                        "menu MVExportHelpMenuItem\n"
                        "picture \"Help Export Manager\" selection.png\n"
                        "dump \"Help Export Manager\" selection.txt\n"
                        "keyto \"Help Export Manager\" Ctrl+Tab\n"
                        "picture \"Help Export Manager\" configuration.png\n"
                        "keyto \"Help Export Manager\" Ctrl+Tab\n"
                        "picture \"Help Export Manager\" log.png\n"),
              0)
        << check.Output();
    for (const char* page : {"selection.png", "configuration.png", "log.png"})
        EXPECT_TRUE(IsPng(ReadFileBytes(check.OutFile(page)))) << page;
    EXPECT_NE(ReadFileBytes(check.OutFile("selection.png")), ReadFileBytes(check.OutFile("configuration.png")));
    EXPECT_NE(ReadFileBytes(check.OutFile("configuration.png")), ReadFileBytes(check.OutFile("log.png")));
    EXPECT_EQ(ReadFileBytes(check.OutFile("selection.txt")), HostGolden("helpexport/selection.txt"));
}

TEST(HostHelpExport, StartRunsTheCompilerWithTheSwitchesOfTheConfiguration) {
    struct Case {
        ExportSwitches Switches;
        std::vector<std::string> Args;
        const char* Folder;
    };
    const std::vector<Case> cases{
        {{true, true, false}, {"/o", "X.hlp", "/nc", "/xhr", "X.rtf"}, "out"},
        {{false, false, false}, {"/o", "X.hlp", "/xr", "X.rtf"}, "out"},
        {{true, false, false}, {"/o", "X.hlp", "/nc", "/xr", "X.rtf"}, "out"},
        {{true, true, true}, {"/nc", "/xh", "P.hpj"}, "help"},
        {{false, false, true}, {"/x", "P.hpj"}, "help"},
    };
    for (const Case& c : cases) {
        HostCheck check;
        WriteConfiguration(check, c.Switches);
        const std::string log = check.OutFile("hcrtf.log");
        check.SetEnv("MIRVANE_HCRTF_LOG", log);
        ASSERT_EQ(check.Run("answer Warning Yes\nanswer Warning Yes\n" + OpenWithConfiguration() +
                            "formmenu HelpExportManagerDLG Start\n"),
                  0)
            << check.Output();
        std::string expected = "cwd: " + check.File(c.Folder) + "\n";
        for (const std::string& a : c.Args) expected += "arg: " + a + "\n";
        EXPECT_EQ(CompilerLog(log, 1), expected + "end\n") << c.Args.back();
        EXPECT_FALSE(check.Read("out/X.rtf").empty());
    }
}

TEST(HostHelpExport, GenerateOnlyWritesTheHelpSourceAndStartsNothing) {
    HostCheck check;
    WriteConfiguration(check, {});
    const std::string log = check.OutFile("hcrtf.log");
    check.SetEnv("MIRVANE_HCRTF_LOG", log);
    // Generate Only first, then Start: the compiler's log holds one start.
    ASSERT_EQ(check.Run("answer Warning Yes\nanswer Warning Yes\n" + OpenWithConfiguration() +
                        "formmenu HelpExportManagerDLG \"Generate Only\"\n"
                        "formmenu HelpExportManagerDLG Start\n"),
              0)
        << check.Output();
    std::string record = CompilerLog(log, 1);
    EXPECT_EQ(record.find("end\n"), record.rfind("end\n")) << record;
    EXPECT_FALSE(check.Read("out/X.rtf").empty());
    EXPECT_FALSE(check.Read("out/auto.cnt").empty());

    HostCheck only;
    WriteConfiguration(only, {});
    only.SetEnv("MIRVANE_HCRTF_LOG", only.OutFile("hcrtf.log"));
    ASSERT_EQ(only.Run("answer Warning Yes\n" + OpenWithConfiguration() +
                       "formmenu HelpExportManagerDLG \"Generate Only\"\n"),
              0)
        << only.Output();
    EXPECT_FALSE(only.Read("out/X.rtf").empty());
    EXPECT_EQ(ReadFileBytes(only.OutFile("hcrtf.log")), "");
}

TEST(HostHelpExport, ACompilerThatCannotRunGivesItsMessage) {
    HostCheck check;
    ExportSwitches s;
    s.Compiler = check.File("help/NotAProgram.exe");
    WriteConfiguration(check, s);
    check.Write("help/NotAProgram.exe", "not a program\n");
    ASSERT_EQ(check.Run("answer Warning Yes\nanswer Error OK\n" + OpenWithConfiguration() +
                        "formmenu HelpExportManagerDLG Start\n"),
              0)
        << check.Output();
    EXPECT_NE(check.Output().find("message error \"Error\": Could not start help compiler \"" + s.Compiler + "\"!"),
              std::string::npos)
        << check.Output();
    // The help source stays.
    EXPECT_FALSE(check.Read("out/X.rtf").empty());
}

TEST(HostHelpExport, TheLogOfAnEmptyExportFollowsTheWarningLevel) {
    HostCheck check;
    WriteConfiguration(check, {});
    // The stored level is 0 at first; the combo raises it by the keys.
    ASSERT_EQ(check.Run("answer Warning Yes\n"
                        "answerfile \"Save Export Log to file\" level0.log\n"
                        "answerfile \"Save Export Log to file\" level1.log\n"
                        "answerfile \"Save Export Log to file\" level2.log\n" +
                        OpenWithConfiguration() +
                        "formmenu HelpExportManagerDLG \"Generate Only\"\n"
                        "formmenu HelpExportManagerDLG \"Save Export Log...\"\n"
                        "click HelpExportManagerDLG WarningLevelCOB\n"
                        "keyto HelpExportManagerDLG Escape\n"
                        "keyto HelpExportManagerDLG Down\n"
                        "formmenu HelpExportManagerDLG \"Save Export Log...\"\n"
                        "keyto HelpExportManagerDLG Down\n"
                        "formmenu HelpExportManagerDLG \"Save Export Log...\"\n"
                        "picture HelpExportManagerDLG log.png\n"),
              0)
        << check.Output();
    EXPECT_EQ(check.Read("level0.log"), "0 errors, 0 warnings, 3 hints.\r\n");
    EXPECT_EQ(check.Read("level1.log"), "0 errors, 0 warnings, 3 hints.\r\n");
    EXPECT_EQ(check.Read("level2.log"), HostGolden("helpexport/empty-log.txt"));
    EXPECT_TRUE(IsPng(ReadFileBytes(check.OutFile("log.png"))));
}

TEST(HostHelpExport, ADoubleClickOnALogLineOpensItsFileAtItsLine) {
    HostCheck check;
    WriteConfiguration(check, {});
    // A description that names a rule the configuration lacks: an error at
    // the description's line.
    std::string header = check.Read("Shapes/Shapes.h");
    check.Write("Shapes/Shapes.h", "//MV_Desc_Begin(TShape)\r\n//A shape <%NOSUCHRULE%>.\r\n//MV_Desc_End\r\n" + header);
    check.Write("sel.esl", "[CLASSES]\r\nTShape=2\r\n[ROUTINES]\r\n");
    const std::string prepare = "answer Warning Yes\n"
                                "answerfile \"Load Export Selection\" sel.esl\n"
                                "answerfile \"Save Export Log to file\" run.log\n" +
                                OpenWithConfiguration().substr(std::string(kStart).size()) +
                                "formmenu HelpExportManagerDLG \"Load Selection...\"\n"
                                "formmenu HelpExportManagerDLG \"Generate Only\"\n";
    ASSERT_EQ(check.Run(std::string(kStart) + prepare + "formmenu HelpExportManagerDLG \"Save Export Log...\"\n"), 0)
        << check.Output();
    const std::string saved = check.Read("run.log");
    size_t at = saved.find("Error: ");
    ASSERT_NE(at, std::string::npos) << saved;
    const std::string line = saved.substr(at, saved.find("\r\n", at) - at);
    EXPECT_NE(line.find("Shapes.h("), std::string::npos) << line;
    const std::string number = line.substr(line.find("Shapes.h(") + 9, line.find("):") - line.find("Shapes.h(") - 9);

    // The same run again, the error line double-clicked.
    HostCheck again;
    WriteConfiguration(again, {});
    again.Write("Shapes/Shapes.h", "//MV_Desc_Begin(TShape)\r\n//A shape <%NOSUCHRULE%>.\r\n//MV_Desc_End\r\n" + header);
    again.Write("sel.esl", "[CLASSES]\r\nTShape=2\r\n[ROUTINES]\r\n");
    std::string error = line;
    const std::string from = check.Project().string(), to = again.Project().string();
    error.replace(error.find(from), from.size(), to);
    // A quote inside a script word is written \".
    for (size_t q = error.find('"'); q != std::string::npos; q = error.find('"', q + 2)) error.insert(q, "\\");
    ASSERT_EQ(again.Run(std::string(kStart) + prepare + "dblclick HelpExportManagerDLG \"LogLB:/" + error +
                        "\"\ndump editor editor.txt\n"),
              0)
        << again.Output();
    const std::string editor = ReadFileBytes(again.OutFile("editor.txt"));
    EXPECT_NE(editor.find("view \"" + again.File("Shapes/Shapes.h") + "\" cursor " + number + ","), std::string::npos)
        << editor;
}

}  // namespace
