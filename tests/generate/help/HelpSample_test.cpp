// mvhelp --sample end to end: the RTF it writes of the example project and
// of the hostile fixture passes rtfcheck, unrtf and LibreOffice, and the
// line ends of the sources do not change a byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "support/ToolRun.h"

namespace {

using mirvane::test::FixturePath;
using mirvane::test::ReadFileBytes;
using mirvane::test::RunProgram;
using mirvane::test::RunTool;
using mirvane::test::TempDir;

const std::string kTitle = "C:\\H {x}";

std::string Repo() { return std::filesystem::path(MIRVANE_FIXTURES).parent_path().parent_path().string(); }

std::string WithLineEnds(const std::string& crlf, const std::string& end) {
    std::string out;
    for (size_t i = 0; i < crlf.size(); ++i) {
        if (crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n') {
            out += end;
            ++i;
        } else {
            out += crlf[i];
        }
    }
    return out;
}

class HelpSampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RunTool("mvhelp", {"--default-config", "out/h/default.cfg"}, dir.str()).Exit, 0);
        cfg = dir.file("out/h/default.cfg");
    }

    // Writes the sample of the inputs into out/h/NAME and checks it with
    // rtfcheck; answers the RTF's bytes.
    std::string Sample(const std::string& name, const std::vector<std::string>& inputs, bool title,
                       std::string* log = nullptr) {
        std::vector<std::string> args{"--sample"};
        if (title) args.insert(args.end(), {"--title", kTitle});
        args.insert(args.end(), {"out/h/default.cfg", "out/h/" + name});
        args.insert(args.end(), inputs.begin(), inputs.end());
        const auto r = RunTool("mvhelp", args, dir.str());
        EXPECT_EQ(r.Exit, 0) << r.Err;
        if (log) *log = r.Out;
        const auto check = RunTool("rtfcheck", {"--config", "out/h/default.cfg", "out/h/" + name}, dir.str());
        EXPECT_EQ(check.Exit, 0) << check.Err;
        return ReadFileBytes(dir.file("out/h/" + name));
    }

    // Every title shows in unrtf's and LibreOffice's plain text.
    void ReadersShowTitles(const std::string& name, const std::vector<std::string>& titles) {
        const auto unrtf = RunProgram("/usr/bin/unrtf", {"--text", "out/h/" + name}, dir.str());
        ASSERT_EQ(unrtf.Exit, 0) << unrtf.Err;
        const auto office = RunProgram("/usr/bin/soffice",
                                       {"-env:UserInstallation=file://" + dir.file("lo"), "--headless",
                                        "--convert-to", "txt", "--outdir", "out/h", "out/h/" + name},
                                       dir.str());
        ASSERT_EQ(office.Exit, 0) << office.Err;
        const std::string text = ReadFileBytes(dir.file("out/h/" + name.substr(0, name.size() - 4) + ".txt"));
        ASSERT_FALSE(text.empty());
        for (const std::string& t : titles) {
            EXPECT_NE(unrtf.Out.find(t), std::string::npos) << "unrtf lacks " << t;
            EXPECT_NE(text.find(t), std::string::npos) << "soffice lacks " << t;
        }
    }

    TempDir dir;
    std::string cfg;
};

TEST_F(HelpSampleTest, ExampleProjectPassesTheCheckerAndBothReaders) {
    std::string log;
    const std::string rtf = Sample("s.rtf", {Repo() + "/examples/Sketchpad.bpr"}, false, &log);
    ASSERT_FALSE(rtf.empty());
    EXPECT_EQ(rtf.back(), '}');
    // A topic for each class and member; none of them is described.
    EXPECT_NE(log.find("Hint: : No description found for symbol \"TShapeList\".\n"), std::string::npos) << log;
    ReadersShowTitles("s.rtf", {"TShapeList", "TAddShapeCommand.Execute"});
}

TEST_F(HelpSampleTest, HostileInputKeepsTheDocumentWhole) {
    const std::string source = ReadFileBytes(FixturePath("help/hostile/hostile.h"));
    ASSERT_NE(source.find("\r\n"), std::string::npos);
    for (const char* sub : {"crlf", "lf", "cr"}) std::filesystem::create_directories(dir.path() / sub);
    dir.write("crlf/hostile.h", source);
    dir.write("lf/hostile.h", WithLineEnds(source, "\n"));
    dir.write("cr/hostile.h", WithLineEnds(source, "\r"));

    std::string log;
    const std::string rtf = Sample("h.rtf", {"crlf/hostile.h"}, true, &log);
    EXPECT_EQ(Sample("h_lf.rtf", {"lf/hostile.h"}, true), rtf);
    EXPECT_EQ(Sample("h_cr.rtf", {"cr/hostile.h"}, true), rtf);

    // The title, link texts and rule arguments arrive escaped.
    EXPECT_NE(rtf.find("{\\fs16\\up6 $} C:\\\\H \\{x\\}}} \r\nC:\\\\H \\{x\\}"), std::string::npos);
    EXPECT_NE(rtf.find("{\\uldb area\\}\\\\ of it}{\\v method__TShape_Area>main}"), std::string::npos);
    EXPECT_NE(rtf.find("int\\\\,x\\cell\\f3\\fs20  \\}count\\{\\cell\\b0\\c0\\f0\\fs20  c:\\\\path\\\\\\cell"),
              std::string::npos);
    EXPECT_NE(rtf.find("{\\uldb text\\}}{\\v class__TCircle} "), std::string::npos);
    EXPECT_NE(log.find("crlf/hostile.h(7): Link to symbol \"TNothing\" in LINK directive could not be "
                       "resolved.\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("crlf/hostile.h(7): Unknown help directive or formatting rule: \" BOLD \"\n"),
              std::string::npos);
    ReadersShowTitles("h.rtf", {kTitle, "TShape.Area", "TCircle", "Helper"});
}

TEST_F(HelpSampleTest, BadConfigurationLeavesTheOldOutput) {
    const std::string old = "{\\rtf1 old}";
    dir.write("out/h/s.rtf", old);
    std::string text = ReadFileBytes(cfg);
    // Five fonts and the count: six keys, fewer than the count asks for.
    const size_t at = text.find("Count=5\r\n", text.find("[RTFFonts]"));
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 7, "Count=7");
    dir.write("bad.cfg", text);
    const auto r = RunTool("mvhelp", {"--sample", "bad.cfg", "out/h/s.rtf", Repo() + "/examples/Sketchpad.bpr"},
                           dir.str());
    EXPECT_NE(r.Exit, 0);
    EXPECT_EQ(r.Err, "mvhelp: Invalid help - export configuration file. Error in section \"RTFFonts\"\n");
    EXPECT_EQ(ReadFileBytes(dir.file("out/h/s.rtf")), old);
}

TEST_F(HelpSampleTest, UsageErrors) {
    EXPECT_EQ(RunTool("mvhelp", {"--sample", "out/h/default.cfg", "x.rtf"}, dir.str()).Exit, 2);
    EXPECT_EQ(RunTool("mvhelp", {"--sample", "--title"}, dir.str()).Exit, 2);
    EXPECT_EQ(RunTool("rtfcheck", {}, dir.str()).Exit, 2);
}

}  // namespace
