// Runs the built mvgen on every case of tests/fixtures/codegen/cases.txt, on
// the CR LF and the LF copy of its input, and checks the buffers it writes
// against the goldens, the line and undo steps it reports, that the input
// comes back when the inserted segments are taken out, and that a parse of
// the result lists the new member with its visibility.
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
#include "tests/generate/code/CodeGenCases.h"

namespace fs = std::filesystem;
using mirvane::test::GoldenCase;
using mirvane::test::LoadCases;
using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;

namespace {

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
    const fs::path fixtures = mirvane::test::FixturePath("codegen/" + variant);
    const std::vector<GoldenCase> cases = LoadCases();
    ASSERT_FALSE(cases.empty());
    std::string error;
    const std::vector<mirvane::test::CaseRun> runs = mirvane::test::RunCases(cases, variant, error);
    EXPECT_EQ(error, "");
    for (size_t i = 0; i < cases.size(); ++i) {
        const GoldenCase& c = cases[i];
        const mirvane::test::CaseRun& run = runs[i];
        SCOPED_TRACE(variant + " " + c.Name);
        const std::string ext = fs::path(c.Input).extension().string();
        const std::string implFile = c.ImplFile();
        EXPECT_EQ(run.Exit, c.Result == -1 ? 1 : 0);

        std::stringstream expected;
        expected << "result: " << c.Result << "\n"
                 << "undo " << c.Input << ": " << c.Undo.at(0) << "\n";
        if (!implFile.empty()) expected << "undo " << implFile << ": " << c.Undo.at(1) << "\n";
        EXPECT_EQ(ReadFileBytes(run.ReportFile), expected.str());

        const std::string input = ReadFileBytes((fixtures / c.Input).string());
        const std::string output = ReadFileBytes(run.OutFile);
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
            const std::string implExt = fs::path(implFile).extension().string();
            const std::string implInput = ReadFileBytes((fixtures / implFile).string());
            const std::string implOutput = ReadFileBytes(run.ImplOutFile);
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
