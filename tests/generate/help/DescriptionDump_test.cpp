// Runs the built mvdump --descriptions on the reader fixtures of
// tests/fixtures/descriptions/ and compares with the golden beside each.
// MIRVANE_UPDATE_GOLDEN=1 rewrites the goldens instead (review the
// difference before committing it).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/ToolRun.h"
#include "support/TempDir.h"

namespace {

using mirvane::test::FixturePath;
using mirvane::test::ReadFileBytes;

using DumpRun = mirvane::test::ToolRun;

// mvdump with the arguments, in the fixture folder.
DumpRun RunDump(std::vector<std::string> args) {
    return mirvane::test::RunTool("mvdump", std::move(args), FixturePath("descriptions"));
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

class DescriptionDump : public testing::TestWithParam<const char*> {};

TEST_P(DescriptionDump, PrintsTheGolden) {
    const std::string source = GetParam();
    const auto start = std::chrono::steady_clock::now();
    const DumpRun r = RunDump({"--descriptions", source});
    // Includes of a folder and of /dev/zero are never read: no waiting.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    const std::string golden = FixturePath("descriptions/" + source.substr(0, source.rfind('.')) + ".txt");
    const char* update = std::getenv("MIRVANE_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::ofstream(golden, std::ios::binary | std::ios::trunc) << r.Out;
        return;
    }
    const std::string expected = ReadFileBytes(golden);
    ASSERT_FALSE(expected.empty()) << "no golden file " << golden;
    EXPECT_EQ(r.Out, expected);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DescriptionDump,
                         testing::Values("pascal_crlf.pas", "pascal_lf.pas", "pascal_cr.pas", "cpp_crlf.cpp",
                                         "cpp_lf.cpp", "cpp_cr.cpp"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(0, name.rfind('.'));
                         });

// The three copies of a fixture give the same descriptions, lines included;
// only the escaped line breaks and the file name differ.
TEST(DescriptionDumpLineEnds, CopiesDifferOnlyInTheirLineBreaks) {
    for (const std::string base : {"pascal", "cpp"}) {
        const std::string ext = base == "pascal" ? ".pas" : ".cpp";
        const DumpRun crlf = RunDump({"--descriptions", base + "_crlf" + ext});
        ASSERT_EQ(crlf.Exit, 0) << crlf.Err;
        ASSERT_NE(crlf.Out.find("\\r\\n"), std::string::npos);
        for (const auto& [eol, escaped] :
             std::vector<std::pair<std::string, std::string>>{{"lf", "\\n"}, {"cr", "\\r"}}) {
            const DumpRun other = RunDump({"--descriptions", base + "_" + eol + ext});
            ASSERT_EQ(other.Exit, 0) << other.Err;
            const std::string expected =
                Replace(Replace(crlf.Out, "\\r\\n", escaped), base + "_crlf" + ext, base + "_" + eol + ext);
            EXPECT_EQ(other.Out, expected) << base << " " << eol;
        }
    }
}

TEST(DescriptionDumpErrors, AFileThatCannotBeReadIsReportedAndTheOthersStillDumped) {
    const DumpRun r = RunDump({"--descriptions", "missing.pas", "sub", "/dev/zero", "sub/extra_inc.pas"});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Err.find("missing.pas"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("sub:"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("/dev/zero"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out.rfind("file \"sub/extra_inc.pas\" (3 descriptions)\n", 0), 0u) << r.Out;
    // Dumped itself, its include marker is followed.
    EXPECT_NE(r.Out.find("symbol \"TNever\""), std::string::npos);
}

}  // namespace

namespace {

TEST(DescriptionDumpErrors, ANulByteEndingTheTextIsReported) {
    mirvane::test::TempDir dir;
    const std::string file = dir.write("nul.pas", std::string("{MV_Desc_Begin(A)}{a}\0{MV_Desc_Begin(B)}{b}", 43));
    const DumpRun r = RunDump({"--descriptions", file});
    EXPECT_EQ(r.Exit, 0);
    EXPECT_NE(r.Err.find("a NUL byte at offset 21"), std::string::npos) << r.Err;
    EXPECT_NE(r.Out.find("symbol \"A\""), std::string::npos);
    EXPECT_EQ(r.Out.find("symbol \"B\""), std::string::npos);
}

}  // namespace
