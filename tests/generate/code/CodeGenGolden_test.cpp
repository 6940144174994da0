// Runs the built mvgen on every case of tests/fixtures/codegen/cases.txt, on
// the CR LF and the LF copy of its input, and checks the buffers it writes
// against the goldens, the line and undo steps it reports, that the input
// comes back when the inserted segments are taken out, and that a parse of
// the result lists the new member with its visibility.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/model/ClassList.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/MethodDescriptionList.h"
#include "core/model/ModelNames.h"
#include "core/model/SourceUtils.h"
#include "core/source/CPPParser.h"
#include "core/source/PascalParser.h"
#include "support/TempDir.h"

extern char** environ;

namespace fs = std::filesystem;
using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;

namespace {

struct GoldenCase {
    std::string Name, Input, Class, Check;
    int Result = 0;
    std::vector<int> Undo;
    std::vector<std::string> Args;
};

// Blank-separated words; double quotes keep blanks inside a word.
std::vector<std::string> SplitWords(const std::string& Line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : Line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

std::vector<GoldenCase> LoadCases() {
    std::vector<GoldenCase> cases;
    std::ifstream in(mirvane::test::FixturePath("codegen/cases.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> w = SplitWords(line);
        if (w.size() < 7) continue;
        GoldenCase c;
        c.Name = w[0];
        c.Input = w[1];
        c.Class = w[2];
        c.Result = std::stoi(w[3]);
        std::stringstream undo(w[4]);
        for (std::string n; std::getline(undo, n, ',');) c.Undo.push_back(std::stoi(n));
        c.Check = w[5];
        c.Args.assign(w.begin() + 6, w.end());
        cases.push_back(c);
    }
    return cases;
}

// Runs a program with its output into a file; answers its exit code.
int RunProgram(const std::vector<std::string>& Argv, const std::string& OutputFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, OutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& a : Argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether Input is Output with only insertions taken out.
bool IsInputWithInsertions(const std::string& Input, const std::string& Output) {
    size_t i = 0;
    for (size_t o = 0; o < Output.size() && i < Input.size(); ++o)
        if (Output[o] == Input[i]) ++i;
    return i == Input.size();
}

TClassDescription* FindClassPath(TClasslist& Model, const std::string& Name) {
    size_t at = Name.find("::");
    TClassDescription* c = Model.FindClass(Name.substr(0, at));
    while (c && at != std::string::npos) {
        const size_t from = at + 2;
        at = Name.find("::", from);
        const std::string part = Name.substr(from, at == std::string::npos ? std::string::npos : at - from);
        c = c->HasNestedClasses() ? c->NestedClasses->FindClass(part) : nullptr;
    }
    return c;
}

// The visibility word of the member of that name in the parse of Text.
std::string MemberVisibility(const std::string& FileName, const std::string& Text, const std::string& ClassName,
                             const std::string& Member) {
    TClasslist model;
    const bool cpp = IsCppFile(FileName);
    if (cpp)
        ParseCPPText(&model, FileName, Text, false, nullptr);
    else
        ParsePascalText(&model, FileName, Text, false, false, nullptr);
    TClassDescription* cls = FindClassPath(model, ClassName);
    if (!cls) return "no class";
    uint8_t visibility;
    if (TFieldDescription* f = cls->Fields->FindField(Member))
        visibility = f->Visibility;
    else if (TMethodDescription* m = cls->Methods->FindMethod(Member))
        visibility = m->Visibility;
    else
        return "no member";
    return mirvane::model::VisibilityWord(visibility, 0);
}

class CodeGenGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(CodeGenGolden, EveryCaseGivesItsGolden) {
    const std::string variant = GetParam();
    const std::string mvgen = std::string(MIRVANE_TEST_BIN) + "/mvgen";
    ASSERT_TRUE(fs::exists(mvgen)) << mvgen;
    const fs::path fixtures = mirvane::test::FixturePath("codegen/" + variant);
    const std::vector<GoldenCase> cases = LoadCases();
    ASSERT_FALSE(cases.empty());
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(variant + " " + c.Name);
        TempDir dir;
        for (const auto& entry : fs::directory_iterator(fixtures))
            if (entry.path().filename().string().find(".golden.") == std::string::npos)
                fs::copy_file(entry.path(), dir.path() / entry.path().filename());
        const std::string ext = fs::path(c.Input).extension().string();
        const std::string out = dir.file("out" + ext);
        std::vector<std::string> argv{mvgen, dir.file(c.Input), c.Class};
        std::string implFile;
        for (size_t i = 0; i < c.Args.size(); ++i) {
            const std::string& a = c.Args[i];
            argv.push_back(a[0] == '@' ? dir.file(a.substr(1)) : a);
            if (a == "--impl" && i + 1 < c.Args.size()) implFile = c.Args[i + 1].substr(1);
        }
        argv.insert(argv.end(), {"--out", out});
        const std::string implExt = fs::path(implFile).extension().string();
        const std::string implOut = dir.file("implout" + implExt);
        if (!implFile.empty()) argv.insert(argv.end(), {"--impl-out", implOut});

        const std::string report = dir.file("report.txt");
        const int code = RunProgram(argv, report);
        EXPECT_EQ(code, c.Result == -1 ? 1 : 0);

        std::stringstream expected;
        expected << "result: " << c.Result << "\n"
                 << "undo " << c.Input << ": " << c.Undo.at(0) << "\n";
        if (!implFile.empty()) expected << "undo " << implFile << ": " << c.Undo.at(1) << "\n";
        EXPECT_EQ(ReadFileBytes(report), expected.str());

        const std::string input = ReadFileBytes((fixtures / c.Input).string());
        const std::string output = ReadFileBytes(out);
        EXPECT_EQ(output, ReadFileBytes((fixtures / (c.Name + ".golden" + ext)).string()));
        EXPECT_TRUE(IsInputWithInsertions(input, output));
        if (variant == "lf") {
            EXPECT_EQ(output.find('\r'), std::string::npos);
        }
        if (c.Check == "same") {
            EXPECT_EQ(output, input);
        }
        if (c.Check != "same" && c.Check != "-") {
            const size_t colon = c.Check.find(':');
            EXPECT_EQ(MemberVisibility(c.Input, output, c.Class, c.Check.substr(colon + 1)), c.Check.substr(0, colon));
        }
        if (!implFile.empty()) {
            const std::string implInput = ReadFileBytes((fixtures / implFile).string());
            const std::string implOutput = ReadFileBytes(implOut);
            EXPECT_EQ(implOutput, ReadFileBytes((fixtures / (c.Name + ".impl.golden" + implExt)).string()));
            EXPECT_TRUE(IsInputWithInsertions(implInput, implOutput));
            if (variant == "lf") {
                EXPECT_EQ(implOutput.find('\r'), std::string::npos);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LineEnds, CodeGenGolden, ::testing::Values("crlf", "lf"));

// The goldens of the two copies differ in their line breaks only.
TEST(CodeGenGoldenFiles, TheCopiesDifferInLineBreaksOnly) {
    const fs::path lf = mirvane::test::FixturePath("codegen/lf");
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(lf)) {
        std::string text = ReadFileBytes(entry.path().string());
        std::string crlf;
        for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        EXPECT_EQ(ReadFileBytes(mirvane::test::FixturePath("codegen/crlf/" + entry.path().filename().string())), crlf)
            << entry.path();
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
