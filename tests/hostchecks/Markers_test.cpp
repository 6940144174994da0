// The code marker commands of the add-in's menu on C++ and Pascal files with
// CR LF and LF line breaks, in each comment style the options offer: the
// saved files against goldens, one undo, and a writer the IDE refuses.
#include <gtest/gtest.h>

#include <string>

#include "support/HostCheck.h"

namespace {

using mirvane::test::HostCheck;
using mirvane::test::HostGolden;
using mirvane::test::ReadFileBytes;

const std::string kAbout = "form \"About Mirvane\" result OK\n";

struct Styles {
    const char* Name;
    const char* PascalRadio;
    const char* CppRadio;
};

// Each marker on its own line of the file; the choosers pick a class, a
// method and a class to describe. Then one undo, saved apart.
std::string MarkerSteps(const std::string& File) {
    const std::string stem = File.substr(0, File.find('.')), ext = File.substr(File.find('.'));
    return "open " + File + "\n" +
           "cursor 2 1\nmenu MVCodeInsertGlobalMarkerMenuItem\n"
           "form \"Select Item\" select TreeView \"TShape\" click OkBTN\n"
           "cursor 5 3\nmenu MVCodeInsertClassMarkerMenuItem\n"
           "form \"Select Item\" select TreeView \"TCommandStack\" key Right select TreeView \"CanUndo\" click OkBTN\n"
           "cursor 8 1\nmenu MVCodeInsertMethodMarkerMenuItem\n"
           "saveas " + stem + ".three" + ext + "\n" +
           "form \"Select Item\" select TreeView \"Classes\" key Right select TreeView \"TRectShape\" click "
           "OkBTN\n"
           "cursor 11 1\nmenu MVCodeInsertHelpDescriptionMenuItem\n"
           "saveas " + stem + ".four" + ext + "\n" +
           "undo\nsaveas " + stem + ".undone" + ext + "\n" + "close\n";
}

class HostMarkers : public ::testing::TestWithParam<Styles> {};

TEST_P(HostMarkers, EachMarkerGoesAtTheCursorLineInTheFilesOwnBreaksAndOneUndoTakesItBack) {
    const Styles& s = GetParam();
    HostCheck check;
    std::string script = kAbout + "form \"Mirvane Options\" radio " + s.PascalRadio + " radio " + s.CppRadio +
                         " click OkBTN\nmenu MVOptionsMenuItem\nproject Sketchpad.bpr\nwait\n";
    for (const char* file : {"crlf.cpp", "lf.cpp", "crlf.pas", "lf.pas"}) {
        check.CopyFixture(std::string("hostchecks/markers/") + file, file);
        script += MarkerSteps(file);
    }
    ASSERT_EQ(check.Run(script), 0) << check.Output();
    EXPECT_EQ(check.Output().find("not answered"), std::string::npos) << check.Output();
    EXPECT_EQ(check.Output().find("answers: "), std::string::npos) << check.Output();
    for (const char* file : {"crlf.cpp", "lf.cpp", "crlf.pas", "lf.pas"}) {
        SCOPED_TRACE(file);
        const std::string f = file, stem = f.substr(0, f.find('.')), ext = f.substr(f.find('.'));
        const std::string four = check.Read(stem + ".four" + ext);
        EXPECT_EQ(four, HostGolden("markers/" + std::string(s.Name) + "/" + f)) << four;
        // One undo gives back the bytes before the last marker.
        EXPECT_EQ(check.Read(stem + ".undone" + ext), check.Read(stem + ".three" + ext));
        // The source itself was never saved.
        EXPECT_EQ(check.Read(f), HostGolden("markers/" + f));
        // An LF file stays LF.
        if (stem == "lf") {
            EXPECT_EQ(four.find('\r'), std::string::npos);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, HostMarkers,
                         ::testing::Values(Styles{"slash", "PascalCommentSlashRB", "CPPCommentSlashRB"},
                                           Styles{"ansi", "PascalCommentAnsiRB", "CPPCommentAnsiRB"},
                                           Styles{"brace", "PascalCommentBraceRB", "CPPCommentSlashRB"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(HostMarkers, AWriterTheIdeRefusesShowsTheInsertErrorAndChangesNothing) {
    HostCheck check;
    check.CopyFixture("hostchecks/markers/crlf.cpp", "crlf.cpp");
    ASSERT_EQ(check.Run(kAbout + "answer Error OK\nopen crlf.cpp\nreadonly crlf.cpp\ncursor 2 1\n"
                                 "menu MVCodeInsertGlobalMarkerMenuItem\nsaveas crlf.after.cpp\n"),
              0)
        << check.Output();
    EXPECT_NE(check.Output().find("idehost: message error \"Error\": Could not insert string into file!\n"),
              std::string::npos)
        << check.Output();
    EXPECT_EQ(check.Read("crlf.after.cpp"), HostGolden("markers/crlf.cpp"));
}

}  // namespace
