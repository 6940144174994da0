// The checks before a help export: the four "must be chosen" warnings and
// their choosers, and the help project checks over a table of ".hpj"
// fixtures: the questions in order, the project's bytes afterwards and the
// generator configuration's TARGETFILE.
#include "generate/help/ExportChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/project/HelpExportConfiguration.h"
#include "generate/help/RTFConfigReader.h"
#include "support/Gui.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "vcl/Forms.h"
#include "vcl/IniFiles.h"
#include "vcl/SysUtils.h"

namespace {

using mirvane::test::FixturePath;
using mirvane::test::ReadFileBytes;
using mirvane::test::SeenDialog;
using mirvane::test::TempDir;

std::string Replaced(std::string Text, const std::string& From, const std::string& To) {
    for (size_t at = Text.find(From); at != std::string::npos; at = Text.find(From, at + To.size()))
        Text.replace(at, From.size(), To);
    return Text;
}

class RecordingSite : public TExportCheckSite {
public:
    void ShowChooser(TExportChooser Chooser) override { Choosers.push_back(Chooser); }
    std::vector<TExportChooser> Choosers;
};

class ExportChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.file("out"));
        config.Configfile = dir.file("help.cfg");
        WriteDefaultHelpGeneratorFile(config.Configfile);
        config.Outputfile = dir.file("out/X.rtf");
        config.HelpCompiler = dir.write("bin/hcrtf", "");
        config.HelpProject = dir.file("out/P.hpj");
        config.Compile = true;
        config.UseProject = true;
    }
    void TearDown() override { mirvane::ResetApplication(); }

    // The fixture as the project, its placeholders filled.
    std::string Fill(const std::string& Text) const {
        return Replaced(Replaced(Text, "@OUT@", config.Outputfile), "@DIRBS@", Replaced(dir.str(), "/", "\\"));
    }
    void UseProject(const std::string& Fixture) {
        dir.write("out/P.hpj", Fill(ReadFileBytes(FixturePath("help/hpj/" + Fixture))));
    }
    void SetMultiWindow(bool On) { TIniFile(config.Configfile).WriteString("Multi Window Help", "Use", On ? "1" : "0"); }
    std::string TargetFile() {
        return TRTFConfigReader(config.Configfile).ReadString("Content File", "TARGETFILE", "<none>");
    }

    // Runs the project checks with these answers; answers what they gave
    // and the texts of the questions asked, in order.
    bool Run(const std::vector<TMsgDlgBtn>& Answers, std::vector<std::string>& Asked, bool Enabled = true) {
        std::vector<SeenDialog> seen(Answers.size());
        bool result = false;
        {
            mirvane::test::Answers answers;
            for (size_t i = 0; i < Answers.size(); ++i) answers.Message(Answers[i], &seen[i]);
            result = CheckHelpProject(config, Enabled);
        }
        Asked.clear();
        for (const SeenDialog& s : seen) {
            EXPECT_EQ(s.DlgType, mtWarning);
            Asked.push_back(s.Message);
        }
        return result;
    }

    TempDir dir;
    THelpExportConfiguration config;
};

struct ProjectCase {
    std::string Fixture;
    bool MultiWindow;
    std::vector<TMsgDlgBtn> Answers;
    std::vector<std::string> Questions;  // "@TARGET@" stands for the target question
    bool Passes;
    std::string Result;  // the fixture the project becomes; empty: unchanged
    std::string TargetFile;
};

const std::string kTargetOther = Format(STargetDiffers, std::string("Other.HLP"), std::string("auto.hlp"));

TEST_F(ExportChecksTest, HelpProjectTable) {
    const std::vector<ProjectCase> cases{
        {"match.hpj", false, {}, {}, true, "", "auto.hlp"},
        {"match-spelled.hpj", false, {}, {}, true, "", "auto.hlp"},
        {"match-absolute.hpj", false, {}, {}, true, "", "auto.hlp"},
        {"missing.hpj", false, {mbYes}, {SAddOutputToProject}, true, "missing.yes.hpj", "auto.hlp"},
        {"missing.hpj", false, {mbNo}, {SAddOutputToProject}, true, "", "auto.hlp"},
        {"missing.hpj", false, {mbCancel}, {SAddOutputToProject}, false, "", "auto.hlp"},
        // A leading backslash is the root, not the project's folder.
        {"missing-rooted.hpj", false, {mbYes}, {SAddOutputToProject}, true, "missing-rooted.yes.hpj", "auto.hlp"},
        {"nofiles.hpj", false, {mbYes}, {SAddOutputToProject}, true, "nofiles.yes.hpj", "auto.hlp"},
        {"emptyfiles-lf.hpj", false, {mbYes}, {SAddOutputToProject}, true, "emptyfiles-lf.yes.hpj", "auto.hlp"},
        {"files-cr.hpj", false, {mbYes}, {SAddOutputToProject}, true, "files-cr.yes.hpj", "auto.hlp"},
        {"target-other.hpj", false, {mbYes}, {kTargetOther}, true, "", "Other.HLP"},
        {"target-other.hpj", false, {mbNo}, {kTargetOther}, true, "", "auto.hlp"},
        {"target-other.hpj", false, {mbCancel}, {kTargetOther}, false, "", "auto.hlp"},
        {"target-folder.hpj", false, {}, {}, true, "", "auto.hlp"},
        {"notarget.hpj", false, {mbYes}, {SNoProjectTarget}, true, "", "auto.hlp"},
        {"notarget.hpj", false, {mbCancel}, {SNoProjectTarget}, false, "", "auto.hlp"},
        {"windows-all.hpj", true, {}, {}, true, "", "auto.hlp"},
        {"windows-missing.hpj", true, {mbNo}, {SMissingWindows}, false, "", "auto.hlp"},
        {"windows-missing.hpj", true, {mbYes}, {SMissingWindows}, true, "", "auto.hlp"},
        // Questions come in order: windows, files, target.
        {"missing.hpj", true, {mbYes, mbYes}, {SMissingWindows, SAddOutputToProject}, true, "missing.yes.hpj",
         "auto.hlp"},
        {"target-other.hpj", true, {mbYes, mbNo}, {SMissingWindows, kTargetOther}, true, "", "auto.hlp"},
    };
    const std::string defaultConfig = ReadFileBytes(config.Configfile);
    for (const ProjectCase& c : cases) {
        SCOPED_TRACE(c.Fixture + " answered " + std::to_string(c.Answers.empty() ? -1 : c.Answers[0]));
        dir.write("help.cfg", defaultConfig);
        SetMultiWindow(c.MultiWindow);
        UseProject(c.Fixture);
        const std::string before = ReadFileBytes(config.HelpProject);
        std::vector<std::string> asked;
        EXPECT_EQ(Run(c.Answers, asked), c.Passes);
        EXPECT_EQ(asked, c.Questions);
        const std::string expected =
            c.Result.empty() ? before : Fill(ReadFileBytes(FixturePath("help/hpj/" + c.Result)));
        EXPECT_EQ(ReadFileBytes(config.HelpProject), expected);
        EXPECT_EQ(TargetFile(), c.TargetFile);
    }
}

TEST_F(ExportChecksTest, YesTwiceAddsTheOutputOnce) {
    SetMultiWindow(false);
    UseProject("missing.hpj");
    std::vector<std::string> asked;
    EXPECT_TRUE(Run({mbYes}, asked));
    EXPECT_TRUE(Run({}, asked));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(ReadFileBytes(config.HelpProject), Fill(ReadFileBytes(FixturePath("help/hpj/missing.yes.hpj"))));
    // Relative output names are found as well, from the current folder.
    const std::string cwd = GetCurrentDir();
    std::filesystem::current_path(dir.path());
    config.Outputfile = "out/./X.rtf";
    const bool passed = Run({}, asked);
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(passed);
    EXPECT_TRUE(asked.empty());
}

// A project on a drive: a rooted entry names the output on that drive, so
// nothing is asked and the project keeps its one entry.
TEST_F(ExportChecksTest, ARootedEntryTakesTheProjectsDrive) {
    SetMultiWindow(false);
    mirvane::test::ScopedEnv root("MIRVANE_DRIVE_ROOT", dir.file("drives"));
    std::filesystem::create_directories(dir.file("drives/c/Sketchpad/Help"));
    config.Outputfile = "C:\\Sketchpad\\Help\\X.rtf";
    config.HelpProject = "C:\\Sketchpad\\Help\\P.hpj";
    const std::string project = "[OPTIONS]\r\nHLP=auto.hlp\r\n[FILES]\r\n\\Sketchpad\\Help\\x.RTF\r\n";
    dir.write("drives/c/Sketchpad/Help/P.hpj", project);
    std::vector<std::string> asked;
    EXPECT_TRUE(Run({}, asked));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(ReadFileBytes(dir.file("drives/c/Sketchpad/Help/P.hpj")), project);
    // A rooted entry elsewhere on that drive is another file.
    dir.write("drives/c/Sketchpad/Help/P.hpj", "[FILES]\r\n\\Other\\X.rtf\r\n");
    EXPECT_FALSE(Run({mbCancel}, asked));
    EXPECT_EQ(asked, std::vector<std::string>{SAddOutputToProject});
}

TEST_F(ExportChecksTest, TheTargetAnswerRewritesOnlyTheTargetLine) {
    SetMultiWindow(false);
    // LF line ends and a quoted value elsewhere stay as they are.
    const std::string cfg = Replaced(ReadFileBytes(config.Configfile), "\r\n", "\n");
    dir.write("help.cfg", cfg);
    UseProject("target-other.hpj");
    std::vector<std::string> asked;
    EXPECT_TRUE(Run({mbYes}, asked));
    EXPECT_EQ(ReadFileBytes(config.Configfile), Replaced(cfg, "TARGETFILE=auto.hlp\n", "TARGETFILE=Other.HLP\r\n"));
    // A configuration without the section gets it appended.
    dir.write("help.cfg", "[RTF]\r\nHeader={\\rtf1}");
    EXPECT_TRUE(Run({mbYes}, asked));
    EXPECT_EQ(asked, std::vector<std::string>{Format(STargetDiffers, std::string("Other.HLP"), std::string("X.hlp"))});
    EXPECT_EQ(ReadFileBytes(config.Configfile), "[RTF]\r\nHeader={\\rtf1}\r\n[Content File]\r\nTARGETFILE=Other.HLP\r\n");
}

TEST_F(ExportChecksTest, CheckHelpConfigurationOffAsksNothing) {
    UseProject("missing.hpj");
    std::vector<std::string> asked;
    EXPECT_TRUE(Run({}, asked, false));
    config.UseProject = false;
    EXPECT_TRUE(Run({}, asked, false));
    EXPECT_EQ(ReadFileBytes(config.HelpProject), Fill(ReadFileBytes(FixturePath("help/hpj/missing.hpj"))));
}

TEST_F(ExportChecksTest, MultiWindowHelpWithoutAProjectAsks) {
    config.UseProject = false;
    std::vector<std::string> asked;
    EXPECT_FALSE(Run({mbNo}, asked));
    EXPECT_EQ(asked, std::vector<std::string>{SMultiWindowNoProject});
    EXPECT_TRUE(Run({mbYes}, asked));
    // Without compiling, multi-window help asks nothing.
    config.Compile = false;
    EXPECT_TRUE(Run({}, asked));
    // A missing project defines no window.
    config.Compile = true;
    config.UseProject = true;
    EXPECT_FALSE(Run({mbNo}, asked));
    EXPECT_EQ(asked, std::vector<std::string>{SMissingWindows});
}

TEST_F(ExportChecksTest, MissingWindowNamesInTheirOrder) {
    UseProject("windows-missing.hpj");
    EXPECT_EQ(mirvane::helpproject::MissingWindowNames(config.Configfile, config.HelpProject),
              (std::vector<std::string>{"member", "example"}));
    UseProject("windows-all.hpj");
    EXPECT_TRUE(mirvane::helpproject::MissingWindowNames(config.Configfile, config.HelpProject).empty());
}

TEST(ExportChecksPaths, ComparablePaths) {
    using mirvane::helpproject::ComparablePath;
    EXPECT_EQ(ComparablePath("X.rtf", "/p/q"), "/p/q/X.rtf");
    EXPECT_EQ(ComparablePath("sub\\..\\.\\X.rtf", "/p/q"), "/p/q/X.rtf");
    EXPECT_EQ(ComparablePath("..\\..\\..\\X.rtf", "/p/q"), "/X.rtf");
    EXPECT_EQ(ComparablePath("\\X.rtf", "/p/q"), "/X.rtf");
    EXPECT_EQ(ComparablePath("/r//s/X.rtf", "/p/q"), "/r/s/X.rtf");
    EXPECT_EQ(ComparablePath(" a/b ", "/p"), "/p/a/b");
    // A drive path is absolute: it lies below the drive root, wherever the
    // project is.
    const std::string drive = ComparablePath("C:\\help\\X.rtf", "/p/q");
    EXPECT_EQ(drive.rfind("/p/q", 0), std::string::npos) << drive;
    EXPECT_EQ(drive, ComparablePath("c:/help/sub/../X.rtf", "/elsewhere"));
    // A rooted path takes the drive given, and stays rooted without one.
    EXPECT_EQ(ComparablePath("\\help\\X.rtf", "/p/q", "C:"), drive);
    EXPECT_EQ(ComparablePath("/help/X.rtf", "/p/q", "c:\\x"), drive);
    EXPECT_EQ(ComparablePath("\\help\\X.rtf", "/p/q", ""), "/help/X.rtf");
    EXPECT_EQ(ComparablePath("help\\X.rtf", "/p/q", "C:"), "/p/q/help/X.rtf");
}

TEST(ExportChecksPaths, InsertFilesEntry) {
    using mirvane::helpproject::InsertFilesEntry;
    EXPECT_EQ(InsertFilesEntry("", "a.rtf"), "[FILES]\r\na.rtf\r\n");
    EXPECT_EQ(InsertFilesEntry("[FILES]\r\nb.rtf\r\n", "a.rtf"), "[FILES]\r\na.rtf\r\nb.rtf\r\n");
    // The first header only; a look-alike line does not count.
    EXPECT_EQ(InsertFilesEntry("x[FILES]\n [files] \n[FILES]\n", "a"), "x[FILES]\n [files] \na\r\n[FILES]\n");
}

struct StartCase {
    std::string Name;
    bool Compile;
    std::function<void(THelpExportConfiguration&)> Change;
    std::string Warning;  // empty: the checks pass
    TExportChooser Chooser;
};

TEST_F(ExportChecksTest, StartExportChecksInOrder) {
    UseProject("match.hpj");
    SetMultiWindow(false);
    const std::vector<StartCase> cases{
        {"all there", true, [](THelpExportConfiguration&) {}, "", TExportChooser::ConfigFile},
        {"no configuration", true, [](THelpExportConfiguration& c) { c.Configfile = ""; }, SNoGeneratorConfig,
         TExportChooser::ConfigFile},
        {"configuration gone", true, [this](THelpExportConfiguration& c) { c.Configfile = dir.file("no.cfg"); },
         SNoGeneratorConfig, TExportChooser::ConfigFile},
        {"blank output", true, [](THelpExportConfiguration& c) { c.Outputfile = "  "; }, SNoOutputFile,
         TExportChooser::OutputFile},
        {"no compiler", true, [this](THelpExportConfiguration& c) { c.HelpCompiler = dir.file("bin/none"); },
         SNoHelpCompiler, TExportChooser::Compiler},
        {"no project", true, [this](THelpExportConfiguration& c) { c.HelpProject = dir.file("out/none.hpj"); },
         SNoHelpProject, TExportChooser::Project},
        {"no compiler, not compiling", true,
         [this](THelpExportConfiguration& c) {
             c.HelpCompiler = dir.file("bin/none");
             c.Compile = false;
         },
         "", TExportChooser::ConfigFile},
        {"Generate Only skips the compiler and project", false,
         [this](THelpExportConfiguration& c) {
             c.HelpCompiler = dir.file("bin/none");
             c.HelpProject = dir.file("out/none.hpj");
         },
         "", TExportChooser::ConfigFile},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.Name);
        THelpExportConfiguration saved;
        saved.Configfile = config.Configfile;
        saved.Outputfile = config.Outputfile;
        saved.HelpCompiler = config.HelpCompiler;
        saved.HelpProject = config.HelpProject;
        saved.Compile = config.Compile;
        c.Change(config);
        RecordingSite site;
        SeenDialog seen;
        bool passed = false;
        {
            mirvane::test::Answers answers;
            if (!c.Warning.empty()) answers.Message(mbOK, &seen);
            passed = StartExportChecks(c.Compile, config, true, site);
        }
        EXPECT_EQ(passed, c.Warning.empty());
        if (!c.Warning.empty()) {
            EXPECT_EQ(seen.Message, c.Warning);
            EXPECT_EQ(seen.DlgType, mtWarning);
            EXPECT_EQ(site.Choosers, std::vector<TExportChooser>{c.Chooser});
        } else {
            EXPECT_TRUE(site.Choosers.empty());
        }
        config.Configfile = saved.Configfile;
        config.Outputfile = saved.Outputfile;
        config.HelpCompiler = saved.HelpCompiler;
        config.HelpProject = saved.HelpProject;
        config.Compile = saved.Compile;
    }
}

TEST_F(ExportChecksTest, GenerateOnlyStillRunsTheProjectChecks) {
    SetMultiWindow(false);
    UseProject("missing.hpj");
    config.HelpCompiler = dir.file("bin/none");
    RecordingSite site;
    SeenDialog seen;
    {
        mirvane::test::Answers answers;
        answers.Message(mbCancel, &seen);
        EXPECT_FALSE(StartExportChecks(false, config, true, site));
    }
    EXPECT_EQ(seen.Message, SAddOutputToProject);
    EXPECT_TRUE(site.Choosers.empty());
}

}  // namespace
