// The help export run over a context like the export manager window's: the
// log and its warning levels, the compiler's exact argument vectors, what
// "Generate Only" leaves out, and the run's refusals (a busy model, an
// output file that is one of the inputs).
#include "generate/help/ExportRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/Hierarchy.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"
#include "core/model/Representation.h"
#include "core/project/HelpExportConfiguration.h"
#include "core/project/MVSettings.h"
#include "generate/help/ExportSelection.h"
#include "generate/help/HelpDescriptionParser.h"
#include "generate/help/MessageView.h"
#include "generate/help/RTFConfigReader.h"
#include "generate/help/classtortf.h"
#include "support/FailingDisk.h"
#include "support/Gui.h"
#include "support/HeldModelLock.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "vcl/Forms.h"
#include "vcl/IniFiles.h"

namespace {

using mirvane::ProcessStartInfo;
using mirvane::test::FixturePath;
using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;

const std::vector<std::string> kOverviewHints{"Hint: : No description found for symbol \"@LIST_OVERVIEW\".",
                                              "Hint: : No description found for symbol \"@HIERARCHY_OVERVIEW\".",
                                              "Hint: : No description found for symbol \"@UNIT_OVERVIEW\"."};

class RecordingProgress : public TExportProgress {
public:
    explicit RecordingProgress(std::vector<std::string>& ALines) : Lines(ALines) {}
    ~RecordingProgress() override { Lines.push_back("freed"); }
    void Start(const std::string& Message, int Min, int Max) override {
        Lines.push_back("start " + Message + " " + std::to_string(Min) + ".." + std::to_string(Max));
    }
    void Step(const std::string& Action) override { Lines.push_back(Action); }
    std::vector<std::string>& Lines;
};

class ExportRunTest : public ::testing::Test, public TExportRunContext {
protected:
    void SetUp() override {
        form = mirvane::Make<TForm>(Application);
        list = new TMessageViewListBox(form);
        list->SetParent(form);
        log = std::make_unique<TExportLog>(list);
        log->OnShowLogPage = [this] { ++logPageShown; };
        view.SetShared(true);
        config.Configfile = dir.file("help.cfg");
        WriteDefaultHelpGeneratorFile(config.Configfile);
        config.Outputfile = dir.file("out/X.rtf");
        std::filesystem::create_directories(dir.file("out"));
        config.HelpTitle = "T";
        config.HelpCompiler = "/opt/hc/hcrtf";
        config.Compile = true;
        config.UseProject = false;
        config.DontCompress = true;
        config.StartHelp = true;
        previousHook = mirvane::SetProcessHook([this](const ProcessStartInfo& Info) {
            starts.push_back(Info);
            rtfAtStart = ReadFileBytes(config.Outputfile);
            return hookStarts;
        });
    }
    void TearDown() override {
        mirvane::SetProcessHook(previousHook);
        log.reset();
        RepresentationManager()->FreeSlot(slot);
        mirvane::ResetApplication();
    }

    // The context.
    TClasslist* View() override { return &view; }
    std::vector<TClasslist*> Models() override { return {&model}; }
    int32_t RepresentationSlot() override { return slot; }
    int32_t CheckState(TCodeObject* Object) override { return ExportCheckState(Object, slot); }
    TBaseHierarchy* Hierarchy() override { return &hierarchy; }
    TDescriptionList* Descriptions() override { return &descriptions; }
    TStringList* LoadedFiles() override { return &loaded; }
    THelpExportConfiguration* Configuration() override { return &config; }
    std::unique_ptr<TExportProgress> CreateProgress() override {
        return std::make_unique<RecordingProgress>(progress);
    }
    TExportLog* Log() override { return log.get(); }

    TClassDescription* AddClass(const std::string& Name, const std::string& File, int32_t State) {
        TClassDescription* c = model.AddClass(Name, 0);
        c->SetFileName(File);
        view.AddShared(c);
        SetExportCheckState(c, slot, State);
        return c;
    }
    void BuildHierarchy() {
        std::vector<TObject*> items;
        for (int i = 0; i < view.Count(); ++i) items.push_back(view.Items(i));
        hierarchy.BuildHierarchy<TClassHierarchyNode>(items);
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (int i = 0; i < list->Items()->Count(); ++i) out.push_back(list->Items()->Strings(i));
        return out;
    }
    static std::vector<std::string> With(std::vector<std::string> Lines, const std::string& Last) {
        Lines.push_back(Last);
        return Lines;
    }

    TempDir dir;
    TForm* form = nullptr;
    TMessageViewListBox* list = nullptr;
    std::unique_ptr<TExportLog> log;
    int logPageShown = 0;
    TClasslist model, view;
    TBaseHierarchy hierarchy;
    TDescriptionList descriptions;
    TStringList loaded;
    THelpExportConfiguration config;
    std::vector<std::string> progress;
    int32_t slot = RepresentationManager()->AllocateSlot();
    mirvane::ProcessHook previousHook;
    std::vector<ProcessStartInfo> starts;
    std::string rtfAtStart;
    bool hookStarts = true;
};

TEST_F(ExportRunTest, EmptyExportLogsTheThreeHintsAndTheSummary) {
    ASSERT_TRUE(ExportRun(false, *this));
    EXPECT_EQ(Lines(), With(kOverviewHints, "0 errors, 0 warnings, 3 hints."));
    EXPECT_EQ(logPageShown, 1);
    // The same bytes as the writer's empty export, contents file beside it.
    EXPECT_EQ(ReadFileBytes(config.Outputfile), ReadFileBytes(FixturePath("help/export/empty.rtf")));
    EXPECT_EQ(ReadFileBytes(dir.file("out/auto.cnt")),
              ":Base auto.hlp>main\r\n:Title T\r\n1 Overviews\r\n2 All Classes=List_Overview\r\n"
              "2 Hierarchical Overview=Hierarchy_Overview\r\n2 Unit Overview=Unit_Overview\r\n");
    // The summary line carries no entry; the hints carry theirs.
    EXPECT_EQ(log->LineEntry(3), nullptr);
    ASSERT_NE(log->LineEntry(0), nullptr);
    EXPECT_EQ(log->LineEntry(0)->Kind, lkHint);
    EXPECT_FALSE(log->LineOpensFile(0));
    EXPECT_TRUE(starts.empty());
}

TEST_F(ExportRunTest, WarningLevelZeroHidesHintsAndRaisingItShowsThemAgainInOrder) {
    TMVSettings settings("C:\\Builder\\bin\\bcb.exe");
    log->WarningLevelChange(0, &settings);
    ASSERT_TRUE(ExportRun(false, *this));
    EXPECT_EQ(Lines(), std::vector<std::string>{"0 errors, 0 warnings, 3 hints."});
    log->AddLogEntry("C:\\src\\a.pas", 12, lkError, "Broken.");
    log->AddLogEntry("", -1, lkWarning, "Careful.");
    log->WarningLevelChange(1, &settings);
    EXPECT_EQ(settings.HelpGeneratorWarningLevel, 1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Error: C:\\src\\a.pas(12): Broken.", "Warning: : Careful.",
                                                 "1 errors, 1 warnings, 3 hints."}));
    log->WarningLevelChange(2, &settings);
    EXPECT_EQ(Lines(), (std::vector<std::string>{kOverviewHints[0], kOverviewHints[1], kOverviewHints[2],
                                                 "Error: C:\\src\\a.pas(12): Broken.", "Warning: : Careful.",
                                                 "1 errors, 1 warnings, 3 hints."}));
    EXPECT_TRUE(log->LineOpensFile(3));
    EXPECT_FALSE(log->LineOpensFile(4));
    // Out of range: modulo, never negative; nothing selected is level 0.
    log->WarningLevelChange(5, &settings);
    EXPECT_EQ(log->WarningLevel(), 2);
    log->WarningLevelChange(-1, &settings);
    EXPECT_EQ(log->WarningLevel(), 0);
    EXPECT_EQ(settings.HelpGeneratorWarningLevel, 0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Error: C:\\src\\a.pas(12): Broken.", "1 errors, 1 warnings, 3 hints."}));
}

TEST(ExportRunLevels, StoredLevelsAreTakenModuloAsNonNegative) {
    const std::vector<std::pair<int64_t, int>> cases{{0, 0}, {2, 2}, {3, 0}, {7, 1}, {-1, 2}, {-3, 0}, {-4, 2},
                                                     {INT32_MIN, 1}, {INT32_MAX, 1}};
    for (const auto& [stored, level] : cases) EXPECT_EQ(NormalizedWarningLevel(stored), level) << stored;
}

TEST_F(ExportRunTest, ClearingAndSavingTheLog) {
    log->AddLogEntry("", -1, lkHint, "One.");
    log->AddLogEntry("f.pas", 0, lkError, "Two.");
    log->ShowLogSummary();
    const std::string file = dir.write("x.log", "old contents that are longer than the new ones ...");
    log->SaveToFile(file);
    EXPECT_EQ(ReadFileBytes(file), "Hint: : One.\r\nError: f.pas(0): Two.\r\n1 errors, 0 warnings, 1 hints.\r\n");
    // No temporary file stays beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);  // help.cfg, out, x.log
    EXPECT_THROW(log->SaveToFile(dir.file("missing/folder/x.log")), EFCreateError);
    log->ClearLog();
    EXPECT_EQ(log->Count(), 0);
    EXPECT_EQ(list->Items()->Count(), 0);
}

struct CommandCase {
    bool UseProject, DontCompress, StartHelp;
    std::string Parameters;
    std::vector<std::string> Argv;
};

TEST_F(ExportRunTest, CompilerCommandLinesForEverySwitchPair) {
    config.HelpProject = dir.file("proj/P.hpj");
    const std::vector<CommandCase> cases{
        {false, true, true, " /o X.hlp /nc /xhr X.rtf", {"/o", "X.hlp", "/nc", "/xhr", "X.rtf"}},
        {false, true, false, " /o X.hlp /nc /xr X.rtf", {"/o", "X.hlp", "/nc", "/xr", "X.rtf"}},
        {false, false, true, " /o X.hlp /xhr X.rtf", {"/o", "X.hlp", "/xhr", "X.rtf"}},
        {false, false, false, " /o X.hlp /xr X.rtf", {"/o", "X.hlp", "/xr", "X.rtf"}},
        {true, true, true, " /nc /xh P.hpj", {"/nc", "/xh", "P.hpj"}},
        {true, true, false, " /nc /x P.hpj", {"/nc", "/x", "P.hpj"}},
        {true, false, true, " /xh P.hpj", {"/xh", "P.hpj"}},
        {true, false, false, " /x P.hpj", {"/x", "P.hpj"}},
    };
    for (const CommandCase& c : cases) {
        config.UseProject = c.UseProject;
        config.DontCompress = c.DontCompress;
        config.StartHelp = c.StartHelp;
        const ProcessStartInfo info = BuildCompilerCommand(config);
        EXPECT_EQ(info.Parameters, c.Parameters);
        EXPECT_EQ(info.Program, "/opt/hc/hcrtf");
        EXPECT_EQ(info.WorkingFolder, c.UseProject ? dir.file("proj") : dir.file("out"));
        EXPECT_EQ(mirvane::SplitCommandLine(info.Parameters), c.Argv) << c.Parameters;
    }
}

TEST_F(ExportRunTest, FileNamesWithBlanksOrQuotesStayOneArgument) {
    config.Outputfile = dir.file("out/My Help \"v2\".rtf");
    const ProcessStartInfo info = BuildCompilerCommand(config);
    EXPECT_EQ(mirvane::SplitCommandLine(info.Parameters),
              (std::vector<std::string>{"/o", "My Help \"v2\".hlp", "/nc", "/xhr", "My Help \"v2\".rtf"}));
}

TEST_F(ExportRunTest, StartCompilesAfterTheFileIsCompleteAndGenerateOnlyStartsNothing) {
    BuildHierarchy();
    ASSERT_TRUE(ExportRun(false, *this));
    EXPECT_TRUE(starts.empty());
    config.Compile = false;
    ASSERT_TRUE(ExportRun(true, *this));
    EXPECT_TRUE(starts.empty());

    config.Compile = true;
    ASSERT_TRUE(ExportRun(true, *this));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(mirvane::SplitCommandLine(starts[0].Parameters),
              (std::vector<std::string>{"/o", "X.hlp", "/nc", "/xhr", "X.rtf"}));
    EXPECT_EQ(starts[0].WorkingFolder, dir.file("out"));
    // The compiler reads the whole file: it was closed before the start.
    EXPECT_EQ(rtfAtStart, ReadFileBytes(FixturePath("help/export/empty.rtf")));
    // The progress had gone by then, and the summary comes last.
    EXPECT_EQ(progress.back(), "freed");
    // The compiler writes X.hlp where the contents file names auto.hlp.
    EXPECT_EQ(Lines().back(), "0 errors, 1 warnings, 3 hints.");

    // With a project the compiler is started on it, in its folder.
    config.UseProject = true;
    config.HelpProject = dir.write("proj/P.hpj", "[FILES]\r\n");
    ASSERT_TRUE(ExportRun(true, *this));
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(mirvane::SplitCommandLine(starts[1].Parameters), (std::vector<std::string>{"/nc", "/xh", "P.hpj"}));
    EXPECT_EQ(starts[1].WorkingFolder, dir.file("proj"));
    EXPECT_EQ(starts[1].Program, "/opt/hc/hcrtf");
}

TEST_F(ExportRunTest, ACompilerThatCannotStartShowsTheMessageAndTheFilesStay) {
    hookStarts = false;
    mirvane::test::SeenDialog seen;
    {
        mirvane::test::Answers answers;
        answers.Message(mbOK, &seen);
        ASSERT_TRUE(ExportRun(true, *this));
    }
    EXPECT_EQ(seen.Message, "Could not start help compiler \"/opt/hc/hcrtf\"!");
    EXPECT_EQ(seen.DlgType, mtError);
    EXPECT_EQ(ReadFileBytes(config.Outputfile), ReadFileBytes(FixturePath("help/export/empty.rtf")));
    EXPECT_EQ(Lines().back(), "0 errors, 1 warnings, 3 hints.");
}

TEST_F(ExportRunTest, TheStandInCompilerIsStartedForReal) {
    mirvane::SetProcessHook(nullptr);
    const std::string record = dir.file("hcrtf.log");
    mirvane::test::ScopedEnv env("MIRVANE_HCRTF_LOG", record);
    config.HelpCompiler = std::string(MIRVANE_TEST_BIN) + "/hcrtf";
    ASSERT_TRUE(ExportRun(true, *this));
    // The run does not wait: the listing shows when the compiler is done.
    const std::string listing = dir.file("out/X.hlp");
    for (int i = 0; i < 600 && !std::filesystem::exists(listing); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(listing));
    EXPECT_EQ(ReadFileBytes(record),
              "cwd: " + dir.file("out") + "\narg: /o\narg: X.hlp\narg: /nc\narg: /xhr\narg: X.rtf\nend\n");
    EXPECT_NE(ReadFileBytes(listing).find("Topic: List_overview\r\n"), std::string::npos);
}

TEST_F(ExportRunTest, TheRealStartOfAFileThatIsNoProgramFails) {
    mirvane::SetProcessHook(nullptr);
    config.HelpCompiler = dir.write("hc.txt", "not a program");
    mirvane::test::SeenDialog seen;
    {
        mirvane::test::Answers answers;
        answers.Message(mbOK, &seen);
        EXPECT_FALSE(RunHelpCompiler(config));
    }
    EXPECT_EQ(seen.Message, "Could not start help compiler \"" + config.HelpCompiler + "\"!");
}

TEST_F(ExportRunTest, CheckedClassesAndRoutinesGoInWithTheirUnitsAndDescriptions) {
    const std::string unit = dir.write("src/Shapes.pas",
                                       "unit Shapes;\r\n// MV_Desc_Begin(TShape)\r\n// A shape.\r\n// MV_Desc_End\r\n");
    AddClass("TShape", unit, 2);
    AddClass("THidden", dir.file("src/Hidden.pas"), 1);
    TProcDescription* r = model.Routines->AddRoutine("Go", nullptr, mkFunction, vsPublic, "int");
    r->SetFileName(unit);
    view.Routines->AddShared(r);
    SetExportCheckState(r, slot, 2);
    BuildHierarchy();
    descriptions.FindOrAdd("Stale", "");
    ASSERT_TRUE(ExportRun(false, *this));

    const std::string rtf = ReadFileBytes(config.Outputfile);
    EXPECT_NE(rtf.find("class__TShape"), std::string::npos);
    EXPECT_NE(rtf.find("gproc__Go"), std::string::npos);
    EXPECT_EQ(rtf.find("class__THidden"), std::string::npos);
    EXPECT_NE(rtf.find("A shape."), std::string::npos);
    // The cache was emptied and refilled from the unit files.
    EXPECT_EQ(descriptions.Find("Stale"), nullptr);
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded.Strings(0), unit);
    // 1 routine + 1 class + 2 x 1 unit + 2 steps.
    ASSERT_GE(progress.size(), 4u);
    EXPECT_EQ(progress[0], "start Exporting structure to RTF format... 0..6");
    EXPECT_EQ(progress[1], "Getting Descriptions for \"Shapes.pas\"");
    EXPECT_EQ(progress[2], "Getting Descriptions from \"\"");
    EXPECT_NE(std::find(progress.begin(), progress.end(), "Exporting class TShape"), progress.end());
    EXPECT_NE(std::find(progress.begin(), progress.end(), "Exporting Routine Go"), progress.end());
}

TEST_F(ExportRunTest, ExtraTextsDescribeWhatTheSourcesDoNot) {
    const std::string unit = dir.write("src/Shapes.pas",
                                       "unit Shapes;\r\n// MV_Desc_Begin(TShape)\r\n// From the source.\r\n// MV_Desc_End\r\n");
    AddClass("TShape", unit, 2);
    AddClass("TLine", unit, 2);
    BuildHierarchy();
    dir.write("texts/TShape.txt", "From a text file.");
    dir.write("texts/TLine.TXT", "Line from a text file.");
    dir.write("texts/TLine.txt.bak", "Not a text file.");
    config.UseExtraTexts = true;
    config.ExtraTexts = dir.file("texts");
    ASSERT_TRUE(ExportRun(false, *this));
    const std::string rtf = ReadFileBytes(config.Outputfile);
    EXPECT_NE(rtf.find("From the source."), std::string::npos);
    EXPECT_EQ(rtf.find("From a text file."), std::string::npos);
    EXPECT_NE(rtf.find("Line from a text file."), std::string::npos);
    EXPECT_EQ(rtf.find("Not a text file."), std::string::npos);
    // Off, the folder is not read.
    config.UseExtraTexts = false;
    ASSERT_TRUE(ExportRun(false, *this));
    EXPECT_EQ(ReadFileBytes(config.Outputfile).find("Line from a text file."), std::string::npos);
}

TEST_F(ExportRunTest, AnOutputFileThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
    const std::string unit = dir.write("src/Shapes.pas", "unit Shapes;\r\n");
    AddClass("TShape", unit, 2);
    const std::string cfgBytes = ReadFileBytes(config.Configfile);
    config.HelpProject = dir.write("P.hpj", "[OPTIONS]\r\n");
    for (const std::string& input :
         {config.Configfile, dir.file("SRC/shapes.PAS"), dir.file("src/../P.hpj")}) {
        config.Outputfile = input;
        mirvane::test::SeenDialog seen;
        {
            mirvane::test::Answers answers;
            answers.Message(mbOK, &seen);
            EXPECT_FALSE(ExportRun(false, *this)) << input;
        }
        EXPECT_EQ(seen.Message, Format(SOutputIsInput, input));
        EXPECT_TRUE(Lines().empty());
    }
    EXPECT_EQ(ReadFileBytes(config.Configfile), cfgBytes);
    EXPECT_EQ(ReadFileBytes(unit), "unit Shapes;\r\n");
    EXPECT_EQ(ReadFileBytes(config.HelpProject), "[OPTIONS]\r\n");
}

TEST_F(ExportRunTest, ABusyModelStopsTheRunBeforeItWrites) {
    mirvane::test::SeenDialog seen;
    {
        mirvane::test::HeldModelLock held(model);
        mirvane::test::Answers answers;
        answers.Message(mbOK, &seen);
        EXPECT_FALSE(ExportRun(true, *this));
    }
    EXPECT_EQ(seen.Message, SExportModelBusy);
    EXPECT_FALSE(std::filesystem::exists(config.Outputfile));
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(progress.empty());
}

// The configuration is read before anything is written: the help of an
// earlier run stays byte for byte.
TEST_F(ExportRunTest, AConfigurationErrorEndsTheRunWithoutASummaryAndKeepsTheOldHelp) {
    const std::string good = ReadFileBytes(config.Configfile);
    TIniFile(config.Configfile).WriteString("RTF", "Header", "");
    const std::string noHeader = ReadFileBytes(config.Configfile);
    const std::vector<std::pair<std::string, std::string>> configs{
        {"no header", noHeader},
        {"cut before its RTF section", good.substr(0, good.find("[RTF]"))},
        {"binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe[RTF\0Header=\x01", 24)},
    };
    for (const auto& [name, text] : configs) {
        SCOPED_TRACE(name);
        dir.write("help.cfg", text);
        dir.write("out/X.rtf", "{\\rtf1 the old help}");
        dir.write("out/auto.cnt", ":Base auto.hlp\r\n");
        log->AddLogEntry("", -1, lkHint, "From before.");
        EXPECT_THROW(ExportRun(true, *this), EExportCFGError);
        EXPECT_TRUE(Lines().empty());
        EXPECT_TRUE(progress.empty());
        EXPECT_TRUE(starts.empty());
        EXPECT_EQ(ReadFileBytes(config.Outputfile), "{\\rtf1 the old help}");
        EXPECT_EQ(ReadFileBytes(dir.file("out/auto.cnt")), ":Base auto.hlp\r\n");
        EXPECT_EQ(mirvane::test::FolderFiles(dir.file("out")).size(), 2u);
        // The model lock was given back.
        EXPECT_TRUE(model.TryLock());
        model.Unlock();
    }
}

// The RTF and its contents file are saved as one: on a disk that fails any
// write, sync or rename of either, both old files stay byte for byte and
// the error names the file and the reason.
TEST_F(ExportRunTest, AFailingDiskLeavesTheOldHelpAndNamesTheFileAndTheReason) {
    AddClass("TShape", dir.write("Shapes.h", "class TShape {};\n"), 2);
    BuildHierarchy();
    const std::string cnt = dir.file("out/auto.cnt");
    mirvane::test::ExpectSaveSurvivesFailingDisk({
        dir.file("out"),
        [&] {
            dir.write("out/X.rtf", "{\\rtf1 the old help}");
            dir.write("out/auto.cnt", ":Base auto.hlp\r\n:Title Old\r\n");
        },
        [&] {
            return mirvane::test::SavesOrRaisesWithReason<EFCreateError>([&] { ExportRun(false, *this); },
                                                                          {config.Outputfile, cnt});
        },
    });
    // Without a contents file the RTF alone is saved the same way.
    TIniFile(config.Configfile).WriteString("Content File", "CREATE CONTENTFILE", "0");
    std::filesystem::remove(cnt);
    mirvane::test::ExpectFileSaveSurvivesFailingDisk({
        dir.file("out"),
        config.Outputfile,
        [&] { dir.write("out/X.rtf", "{\\rtf1 the old help}"); },
        [&] {
            return mirvane::test::SavesOrRaisesWithReason<EFCreateError>([&] { ExportRun(false, *this); },
                                                                          config.Outputfile);
        },
    });
}

// Without a project the compiler names the help after the RTF file; a
// contents file that names another help is worth a warning.
TEST_F(ExportRunTest, AContentsFileThatNamesAnotherHelpIsAWarningWhenCompilingWithoutAProject) {
    const std::string warning = "Warning: " + dir.file("out/auto.cnt") + ": " +
                                Format(SContentsNameTheirOwnHelp, std::string("X.hlp"), std::string("auto.hlp"));
    ASSERT_TRUE(ExportRun(true, *this));
    EXPECT_EQ(Lines(), With(With(kOverviewHints, warning), "0 errors, 1 warnings, 3 hints."));
    // Generate Only starts no compiler and warns of nothing.
    ASSERT_TRUE(ExportRun(false, *this));
    EXPECT_EQ(Lines(), With(kOverviewHints, "0 errors, 0 warnings, 3 hints."));
    // With a project, the project names the help.
    config.UseProject = true;
    config.HelpProject = dir.write("out/P.hpj", "[OPTIONS]\r\nHLP=auto.hlp\r\n");
    ASSERT_TRUE(ExportRun(true, *this));
    EXPECT_EQ(Lines(), With(kOverviewHints, "0 errors, 0 warnings, 3 hints."));
    // A target that is the compiled help, in any case, is no warning.
    config.UseProject = false;
    TIniFile(config.Configfile).WriteString("Content File", "TARGETFILE", "x.HLP");
    ASSERT_TRUE(ExportRun(true, *this));
    EXPECT_EQ(Lines(), With(kOverviewHints, "0 errors, 0 warnings, 3 hints."));
}

}  // namespace
