// The add description dialog as a user's script drives it from the menu
// (no item): the symbol chosen in the "Select Item" dialog behind its "..."
// button, a see-also directive made of a selected word, the block written
// where the location says, saved, read back by mvdump and undone; Cancel
// asking before typed text is lost.
#include <gtest/gtest.h>

#include <string>

#include "support/HostCheck.h"
#include "support/ToolRun.h"

namespace {

using mirvane::test::HostCheck;
using mirvane::test::HostGolden;

// Selects the last five characters of the memo ("TList") and makes them a
// see-also directive.
const std::string SeeAlsoTList =
    " key Ctrl+End key Shift+Left key Shift+Left key Shift+Left key Shift+Left key Shift+Left click AddSeeAlsoBTN";
// The chooser: both roots start collapsed; TFoo.Bar is two levels down.
const std::string ChooseBar =
    "form \"Select Item\" select TreeView Classes key Right select TreeView TFoo key Right select TreeView Bar "
    "click OkBTN\n";

class DescriptionCheck : public ::testing::Test {
protected:
    // The example project with the fixture unit joined to it.
    DescriptionCheck() { check.CopyFixture("hostchecks/descriptions/FooBar.pas", "FooBar.pas"); }
    std::string Input() const {
        return mirvane::test::ReadFileBytes(mirvane::test::FixturePath("hostchecks/descriptions/FooBar.pas"));
    }
    // Runs the answers, then the menu entry with the cursor in the
    // implementation of TFoo.Bar, then the commands.
    void Run(const std::string& Answers, const std::string& Commands) {
        const std::string script = "form \"About Mirvane\" result OK\n" + Answers +
                                   "project Sketchpad.bpr\nadd FooBar.pas\nwait\nopen FooBar.pas\ncursor 19 1\n"
                                   "menu MVAddDescriptionMenuItem\n" +
                                   Commands;
        ASSERT_EQ(check.Run(script), 0) << check.Output();
    }
    void ExpectAnswersFitted() const {
        EXPECT_EQ(check.Output().find("answers: line"), std::string::npos) << "an answer did not fit its window:\n"
                                                                           << check.Output();
    }
    std::string Descriptions(const std::string& File) {
        mirvane::test::ToolRun r = mirvane::test::RunProgram(std::string(MIRVANE_TEST_BIN) + "/mvdump",
                                                             {"--descriptions", File}, check.Project().string());
        EXPECT_EQ(r.Exit, 0) << r.Err;
        return r.Out;
    }

    HostCheck check;
};

TEST_F(DescriptionCheck, TheBlockGoesBeforeTheImplementationReadsBackAndUndoesInOneStep) {
    Run("form \"Add Description\" set DescriptionMemo \"Draws it.TList\"" + SeeAlsoTList +
            " click ChooseSymbolBTN radio InsertPosImplRB click OkBTN\n" + ChooseBar,
        "save\nundo\nsaveas Undone.pas\n");
    ExpectAnswersFitted();
    // The in-process test of the dialog writes the same file.
    const std::string golden = mirvane::test::ReadFileBytes(mirvane::test::FixturePath("adddescription/impl.pas"));
    std::string want = Input();
    want.insert(want.find("procedure TFoo.Bar;"),
                "//MV_Desc_Begin(TFoo.Bar)\r\n{Draws it.<%SEEALSO TList%>}\r\n//MV_Desc_End\r\n");
    ASSERT_EQ(golden, want);
    EXPECT_EQ(check.Read("FooBar.pas"), golden);
    EXPECT_EQ(check.Read("Undone.pas"), Input());
    EXPECT_EQ(Descriptions("FooBar.pas"), HostGolden("descriptions/impl.descriptions.txt"));
}

TEST_F(DescriptionCheck, ATextWithTheCommentCloserReadsBackAsTyped) {
    Run("form \"Add Description\" set DescriptionMemo \"Ends } here, and *) too.\" click ChooseSymbolBTN "
        "radio InsertPosImplRB click OkBTN\n" +
            ChooseBar,
        "save\n");
    ExpectAnswersFitted();
    const std::string dump = Descriptions("FooBar.pas");
    EXPECT_NE(
        dump.find("symbol \"TFoo.Bar\"\n  file \"FooBar.pas\"\n  lines 19 21\n  text \"Ends } here, and *) too.\"\n"),
        std::string::npos)
        << dump;
}

TEST_F(DescriptionCheck, AtTheBeginningAndTheEndOfTheFileTheLineBreaksAreTheGoldens) {
    struct Case {
        const char* Radio;
        const char* Golden;
    };
    for (const Case& c :
         {Case{"InsertPosBOFRB", "descriptions/bof.pas"}, Case{"InsertPosEOFRB", "descriptions/eof.pas"}}) {
        HostCheck again;
        again.CopyFixture("hostchecks/descriptions/FooBar.pas", "FooBar.pas");
        const std::string script =
            std::string("form \"About Mirvane\" result OK\n") +
            "form \"Add Description\" set DescriptionMemo \"Top or tail.\" click ChooseSymbolBTN "
            "radio " +
            c.Radio + " click OkBTN\n" + ChooseBar +
            "project Sketchpad.bpr\nadd FooBar.pas\nwait\nopen FooBar.pas\n"
            "menu MVAddDescriptionMenuItem\nsave\n";
        ASSERT_EQ(again.Run(script), 0) << again.Output();
        EXPECT_EQ(again.Output().find("answers: line"), std::string::npos) << again.Output();
        EXPECT_EQ(again.Read("FooBar.pas"), HostGolden(c.Golden)) << c.Radio;
    }
    // The block and one line break in front of the text, or a line break on
    // both sides of it after the text.
    const std::string block = "//MV_Desc_Begin(TFoo.Bar)\r\n{Top or tail.}\r\n//MV_Desc_End";
    EXPECT_EQ(HostGolden("descriptions/bof.pas"), block + "\r\n" + Input());
    EXPECT_EQ(HostGolden("descriptions/eof.pas"), Input() + "\r\n" + block + "\r\n");
}

TEST_F(DescriptionCheck, CancelWithTypedTextAsksAndStaysOpenUnlessYes) {
    // Declined, the dialog is still there for the next line, which the
    // same question closes on Yes.
    Run("form \"Add Description\" set DescriptionMemo \"Typed.\" click CancelBTN\n"
        "answer Confirm Cancel\n"
        "form \"Add Description\" dump kept.txt click CancelBTN\n"
        "answer Confirm Yes\n",
        "save\n");
    ExpectAnswersFitted();
    const std::string kept = mirvane::test::ReadFileBytes(check.OutFile("kept.txt"));
    EXPECT_NE(kept.find("DescriptionMemo \"Typed.\""), std::string::npos) << kept;
    const std::string question =
        "message confirmation \"Confirm\": You have written some text in the description field. If you cancel now "
        "this text will be lost!\r\nDo you really want to cancel?";
    const size_t first = check.Output().find(question);
    ASSERT_NE(first, std::string::npos) << check.Output();
    EXPECT_NE(check.Output().find(question, first + 1), std::string::npos) << check.Output();
    EXPECT_EQ(check.Read("FooBar.pas"), Input());
}

TEST_F(DescriptionCheck, BlanksOnlyCloseWithoutAQuestion) {
    Run("form \"Add Description\" set DescriptionMemo \"  \t \" click CancelBTN\n", "save\n");
    ExpectAnswersFitted();
    EXPECT_EQ(check.Output().find("message "), std::string::npos) << check.Output();
    EXPECT_EQ(check.Read("FooBar.pas"), Input());
}

TEST_F(DescriptionCheck, WithoutAnItemOkAndApplyAreGrey) {
    // A click on a grey button is refused and cancels the window, whose
    // typed text is then confirmed away; the refusal is reported with the
    // script's line, the script goes on and the run fails: it did not run
    // as written.
    for (const char* button : {"OkBTN", "ApplyBTN"}) {
        HostCheck again;
        const std::string script = std::string("form \"About Mirvane\" result OK\n") +
                                   "form \"Add Description\" set DescriptionMemo \"Text.\" radio InsertPosEOFRB "
                                   "click " +
                                   button +
                                   "\nanswer Confirm Yes\n"
                                   "project Sketchpad.bpr\nwait\nmenu MVAddDescriptionMenuItem\n";
        ASSERT_EQ(again.Run(script), 1) << again.Output();
        EXPECT_NE(again.Output().find(std::string("answers: line 2: ") + button +
                                      " cannot be clicked: it is hidden or disabled"),
                  std::string::npos)
            << again.Output();
        EXPECT_NE(again.Output().find("idehost: 1 dialog answer(s) could not be carried out"), std::string::npos)
            << again.Output();
        EXPECT_EQ(again.Output().find("were not answered"), std::string::npos) << again.Output();
    }
}

}  // namespace
