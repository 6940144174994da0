// Runs the built mvdump on the example project and on single files and
// compares with the golden output in tests/fixtures/dump/. After a
// deliberate change of the parsers, MIRVANE_UPDATE_GOLDEN=1 rewrites the
// golden files instead (review the difference before committing it).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/TempDir.h"

extern char** environ;

namespace {

using mirvane::test::FixturePath;
using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;

const std::string kExamples = std::string(MIRVANE_FIXTURES) + "/../../examples";

struct RunResult {
    int Exit = -1;
    std::string Out, Err;
};

// Starts mvdump without a shell in Folder, its output into files.
RunResult RunDump(const std::vector<std::string>& args, const std::string& folder) {
    TempDir tmp;
    const std::string out = tmp.file("out"), err = tmp.file("err");
    const std::string program = std::string(MIRVANE_TEST_BIN) + "/mvdump";
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    RunResult r;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        r.Err = "cannot start " + program;
        return r;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Out = ReadFileBytes(out);
    r.Err = ReadFileBytes(err);
    return r;
}

void ExpectGolden(const std::string& actual, const std::string& golden) {
    const std::string path = FixturePath("dump/" + golden);
    const char* update = std::getenv("MIRVANE_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << actual;
        return;
    }
    const std::string expected = ReadFileBytes(path);
    ASSERT_FALSE(expected.empty()) << "no golden file " << path;
    EXPECT_EQ(actual, expected) << "mvdump output differs from " << path;
}

TEST(ModelDump, ExampleProjectText) {
    const RunResult r = RunDump({"Sketchpad.bpr"}, kExamples);
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    ExpectGolden(r.Out, "sketchpad.txt");
}

TEST(ModelDump, ExampleProjectJson) {
    const RunResult r = RunDump({"--json", "Sketchpad.bpr"}, kExamples);
    ASSERT_EQ(r.Exit, 0) << r.Err;
    ExpectGolden(r.Out, "sketchpad.json");
    // The document is well formed and holds what the text dump holds.
    const nlohmann::json doc = nlohmann::json::parse(r.Out);
    ASSERT_TRUE(doc["classes"].is_array());
    bool sawForm = false;
    for (const auto& c : doc["classes"]) {
        if (c["name"] == "TMainForm") {
            sawForm = true;
            EXPECT_EQ(c["file"], "MainForm.h");
            EXPECT_EQ(c["ancestors"][0]["name"], "TForm");
        }
    }
    EXPECT_TRUE(sawForm);
    EXPECT_TRUE(doc["errors"].empty());
}

// The project from another folder: the paths stay relative to the project.
TEST(ModelDump, ProjectPathsDoNotDependOnTheWorkingFolder) {
    const RunResult here = RunDump({"Sketchpad.bpr"}, kExamples);
    const RunResult away = RunDump({kExamples + "/Sketchpad.bpr"}, "/");
    ASSERT_EQ(away.Exit, 0) << away.Err;
    EXPECT_EQ(here.Out, away.Out);
}

TEST(ModelDump, SingleFilesByLanguage) {
    // The extension decides the language, in any letter case.
    TempDir tmp;
    tmp.write("UNIT.PAS", "unit U; interface type TP = class(TObject) A: Integer; end; implementation end.");
    tmp.write("defs.INC", "type TInc = class procedure P; end;");
    tmp.write("plain.h", "class TC : public TBase { int x; };");
    const RunResult r = RunDump({"UNIT.PAS", "defs.INC", "plain.h"}, tmp.str());
    ASSERT_EQ(r.Exit, 0) << r.Err;
    ExpectGolden(r.Out, "single.txt");
}

TEST(ModelDump, UnreadableFileIsNamedAndTheRestDumped) {
    TempDir tmp;
    tmp.write("good.pas", "unit G; interface type TGood = class end; implementation end.");
    tmp.write("folder.pas/x", "");
    const RunResult r = RunDump({"missing.pas", "good.pas", "folder.pas"}, tmp.str());
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Err.find("missing.pas"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("folder.pas"), std::string::npos) << r.Err;
    EXPECT_NE(r.Out.find("class TGood"), std::string::npos) << r.Out;

    const RunResult j = RunDump({"--json", "missing.pas", "good.pas"}, tmp.str());
    EXPECT_EQ(j.Exit, 1);
    const nlohmann::json doc = nlohmann::json::parse(j.Out);
    ASSERT_EQ(doc["errors"].size(), 1u);
    EXPECT_EQ(doc["errors"][0]["file"], "missing.pas");
    EXPECT_EQ(doc["classes"][0]["name"], "TGood");
}

TEST(ModelDump, ProjectWithAMissingUnit) {
    TempDir tmp;
    tmp.write("P.bpr", "PROJECT = P.exe\r\n!ifdef IDEOPTIONS\r\n[HistoryLists\\hlIncludePath]\r\nCount=1\r\n"
                       "Item0=inc;$(BCB)\\include\r\n!endif\r\n");
    tmp.write("P.cpp", "USEUNIT(\"Here.cpp\");\r\nUSEUNIT(\"Gone.cpp\");\r\n");
    tmp.write("Here.cpp", "#include \"Here.h\"\n");
    tmp.write("inc/Here.h", "class THere { };\n");
    const RunResult r = RunDump({"P.bpr"}, tmp.str());
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Err.find("Gone.cpp"), std::string::npos) << r.Err;
    EXPECT_NE(r.Out.find("class THere  inc/Here.h:1"), std::string::npos) << r.Out;
}

TEST(ModelDump, Usage) {
    EXPECT_EQ(RunDump({}, "/").Exit, 2);
    EXPECT_EQ(RunDump({"--bogus", "x.pas"}, "/").Exit, 2);
}

}  // namespace
