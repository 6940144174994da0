/*
 * Checks the RTF help writer byte for byte against a small model built afresh for each test. A
 * test edits an ini file on disk, calls Configure so that the writer reads it, then either
 * captures the bytes one call appends to a shared output stream or compares a returned string.
 * Messages arrive through a callback and pile up in a log that the tests compare or clear. An ini
 * change made after Configure has no effect until Configure runs again, which is why some tests
 * call it several times.
 */
#include "generate/help/classtortf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"
#include "core/model/Representation.h"
#include "generate/help/HelpDescriptionParser.h"
#include "support/TempDir.h"
#include "vcl/IniFiles.h"

namespace {

using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;

// Opens the inner footnote group of each expected footnote. The brace it opens is closed by the
// first of the two braces ending such a string; the second closes the group around the mark.
const std::string FN = "{\\footnote \\pard\\plain \\s245 \\fs20 ";

// One call of the log callback, with its four arguments in order. The comparison covers all four,
// so a vector of these checks file, line, kind and wording as well as the sequence of messages.
struct LogLine {
    std::string File;
    int32_t Line;
    int Kind;
    std::string Text;
    bool operator==(const LogLine& o) const {
        return File == o.File && Line == o.Line && Kind == o.Kind && Text == o.Text;
    }
};

// A writer over the default configuration (optionally changed) and a small
// model: TFoo with a field, a property and operator=, TBar, a routine.
class RTFSaverTest : public ::testing::Test {
protected:
    // The default ini file has to exist before a test calls Set, because the tests change single
    // keys and rely on the defaults for the rest.
    void SetUp() override {
        cfg = dir.file("help.cfg");
        WriteDefaultHelpGeneratorFile(cfg);
        foo = model.AddClass("TFoo", 1);
        bar = foo->Fields->AddField("Bar", 1, vsPublic, "int");
        count = foo->Fields->AddField("Count", 1, vsProtected, "int");
        // A property is a field entry with this flag and a PropertyInfo. The Read name matters:
        // with neither Read nor Write the export rule rejects the property whatever its state.
        count->IsProperty = 1;
        count->PropertyInfo = std::make_unique<TPropertyDescription>();
        count->PropertyInfo->Read = "FCount";
        assign = foo->Methods->AddMethod("operator=", nullptr, mkOperator, vsPrivate, "TFoo&");
        model.AddClass("TBar", 1);
        helper = model.Routines->AddRoutine("Helper", nullptr, mkFunction, vsPublic, "int");
        // Only names in this list count as exported routines. A routine that is in the model but
        // not here cannot be the target of a link.
        routines.SetSorted(true);
        routines.Add("Helper");
    }

    // Writes to the file only. The writer sees the value at the next Configure.
    void Set(const std::string& Section, const std::string& Key, const std::string& Value) {
        TIniFile(cfg).WriteString(Section, Key, Value);
    }

    // Can be called again within a test to pick up changed settings. The output stream and the log
    // are not emptied, so earlier bytes and messages stay in them. Passing false gives the writer
    // an empty path and so no configuration.
    void Configure(bool WithFile = true) {
        saver.Configure(WithFile ? cfg : "", &out, nullptr, &descriptions, &model, "out.rtf", slot);
        saver.ExportedRoutineNames = &routines;
        saver.OnLog = [this](const std::string& f, int32_t l, int k, const std::string& t) {
            log.push_back({f, l, k, t});
        };
    }

    // The bytes one call writes.
    template <typename F>
    std::string Written(F&& Call) {
        // The stream only grows during a test, so the result is cut from the size it had before
        // the call.
        const size_t before = out.DataString().size();
        Call();
        return out.DataString().substr(before);
    }

    // Writes a description text, not an example, for a fixed symbol, file and line. Log
    // expectations rely on these values: messages from here carry foo.h and 7.
    std::string Description(const std::string& Text, const std::string& Context = "") {
        TDescription d;
        d.Symbol = "TFoo";
        d.FileName = "foo.h";
        d.StartLine = 7;
        d.Text = Text;
        return Written([&] { saver.WriteDescription(&d, false, Context); });
    }

    TempDir dir;
    std::string cfg;
    TStringStream out;
    TRTFSaver saver;
    TClasslist model;
    TDescriptionList descriptions;
    TStringList routines;
    std::vector<LogLine> log;
    // These pointers refer to objects reached through the model; the fixture does not delete them.
    TClassDescription* foo = nullptr;
    TFieldDescription* bar = nullptr;
    TFieldDescription* count = nullptr;
    TMethodDescription* assign = nullptr;
    TProcDescription* helper = nullptr;
    // Export states are stored per slot. Each test takes its own slot and gives it back in
    // TearDown, while the model is still alive.
    int32_t slot = RepresentationManager()->AllocateSlot();

    void TearDown() override { RepresentationManager()->FreeSlot(slot); }
};

struct EscapeCase {
    std::string In, Out;
};

// Braces and backslashes get a backslash, a tab becomes a control word, and bytes above 127 pass
// through unchanged. Each call ends with CR LF, even for empty text. Two breaks in a row give two
// \par words, so a blank line survives.
TEST_F(RTFSaverTest, EscapeTextWritesExactBytes) {
    Configure();
    const std::vector<EscapeCase> cases{
        {"", "\r\n"},
        {"a{b}c\\d\te", "a\\{b\\}c\\\\d\\tab e\r\n"},
        {"one\r\ntwo", "one\r\n\\par two\r\n"},
        // LF and lone CR are line breaks too: the same bytes as CR LF.
        {"one\ntwo", "one\r\n\\par two\r\n"},
        {"one\rtwo", "one\r\n\\par two\r\n"},
        {"a\r\n\r\nb", "a\r\n\\par \r\n\\par b\r\n"},
        {"\xe4\xf6 plain", "\xe4\xf6 plain\r\n"},
    };
    for (const EscapeCase& c : cases)
        EXPECT_EQ(Written([&] { saver.EscapeText(c.In); }), c.Out) << c.In;
}

TEST_F(RTFSaverTest, FootnoteAndTopicHeadBytes) {
    Configure();
    // The mark appears twice: once in the running text and once inside the footnote, in front of
    // its text.
    EXPECT_EQ(Written([&] { saver.WriteFootnote("#", "class__TFoo"); }),
              "{\\fs16\\up6 #" + FN + "{\\fs16\\up6 #} class__TFoo}} \r\n");
    // A footnote text from a comment or a title cannot break the document.
    EXPECT_EQ(Written([&] { saver.WriteFootnote("K", "a}b{c\\"); }),
              "{\\fs16\\up6 K" + FN + "{\\fs16\\up6 K} a\\}b\\{c\\\\}} \r\n");
    // The footnotes do not follow the argument order: "a" is the last argument, yet its A mark
    // comes before the + mark made from "br". The style comes first and the title last, so the
    // title follows all the marks.
    EXPECT_EQ(Written([&] { saver.WriteTopicHead("id", "T", "k", "b", "Title", "br", false, "a"); }),
              "\\pard\\plain\\sa60\\keepn\\b\\f2\\fs26\\cf2 "
              "{\\fs16\\up6 #" + FN + "{\\fs16\\up6 #} id}} \r\n"
              "{\\fs16\\up6 $" + FN + "{\\fs16\\up6 $} T}} \r\n"
              "{\\fs16\\up6 K" + FN + "{\\fs16\\up6 K} k}} \r\n"
              "{\\fs16\\up6 B" + FN + "{\\fs16\\up6 B} b}} \r\n"
              "{\\fs16\\up6 A" + FN + "{\\fs16\\up6 A} a}} \r\n"
              "{\\fs16\\up6 +" + FN + "{\\fs16\\up6 +} br}} \r\n"
              "Title");
    // A popup takes the jump title style; an empty title text no style.
    EXPECT_EQ(Written([&] { saver.WriteTopicHead("p", "", "", "", "P", "", true, ""); }),
              "\\pard\\plain \\b\\fs20 {\\fs16\\up6 #" + FN + "{\\fs16\\up6 #} p}} \r\nP");
    // Only the # footnote remains, since an empty argument writes no mark. The same holds for the
    // popup above.
    EXPECT_EQ(Written([&] { saver.WriteTopicHead("q", "", "", "", "", "", false, ""); }),
              "{\\fs16\\up6 #" + FN + "{\\fs16\\up6 #} q}} \r\n");
    EXPECT_EQ(Written([&] { saver.WritePageEnd(); }), "\r\n\\page ");
    EXPECT_EQ(Written([&] { saver.WriteParLine(); }), "\r\n\\par ");
}

TEST_F(RTFSaverTest, WithoutConfigurationStylesAreEmptyAndTheFootnoteOpenerFixed) {
    Configure(false);
    // Even -1 gives an empty string instead of an error.
    for (int n : {0, 14, 16, 18, 19, -1}) EXPECT_EQ(saver.SelectStyle(n), "") << n;
    // Style 16 is empty here, as the loop above shows, so the footnote opener cannot come from the
    // style lookup. Without the fixed opener the braces would not balance.
    EXPECT_EQ(Written([&] { saver.WriteFootnote("#", "x"); }), "{\\fs16\\up6 #" + FN + "{\\fs16\\up6 #} x}} \r\n");
    EXPECT_EQ(saver.Config().Options, 0u);
    EXPECT_EQ(saver.LanguageText("Fields"), "Fields");
}

// SelectStyle returns the style text and, for some styles, also changes the current column count.
// The three counts differ so that a mixed-up key shows.
TEST_F(RTFSaverTest, StylesSetTheTableColumnCount) {
    Set("RTFTextStyles", "JumpTableColCount", "4");
    Set("RTFTextStyles", "MemberTableCols", "5");
    Set("RTFTextStyles", "TableCols", "6");
    Configure();
    EXPECT_EQ(saver.SelectStyle(16), FN);
    saver.SelectStyle(14);
    EXPECT_EQ(saver.CurrentTableColumns, 4);
    saver.SelectStyle(17);
    EXPECT_EQ(saver.CurrentTableColumns, 5);
    saver.SelectStyle(15);
    EXPECT_EQ(saver.CurrentTableColumns, 6);
    // Style 10 carries no column count, so the 6 set by style 15 stays in force.
    saver.SelectStyle(10);
    EXPECT_EQ(saver.CurrentTableColumns, 6);
}

// An id is a kind prefix, two underscores and the name, with the class name in front for members.
// A property shares the field prefix. Characters such as = are replaced by their decimal code, so
// operator= ends in 61.
TEST_F(RTFSaverTest, TopicIds) {
    Configure();
    EXPECT_EQ(saver.TopicId(foo), "class__TFoo");
    EXPECT_EQ(saver.TopicId(bar), "field__TFoo_Bar");
    EXPECT_EQ(saver.TopicId(count), "field__TFoo_Count");
    EXPECT_EQ(saver.TopicId(assign), "method__TFoo_operator61");
    EXPECT_EQ(saver.TopicId(helper), "gproc__Helper");
    TClassDescription* odd = model.AddClass("A!#%*+=>@z", 1);
    // The codes follow each other without a separator: 33, 35, 37, 42, 43, 61, 62 and 64 stand
    // between the A and the z.
    EXPECT_EQ(saver.TopicId(odd), "class__A3335374243616264z");
    // Kept as they are: these two ids collide.
    TClassDescription* ab = model.AddClass("A_B", 1);
    TClassDescription* a = model.AddClass("A", 1);
    // Class A_B with method C and class A with method B_C both give method__A_B_C, because the
    // joining underscore looks like one in a name.
    EXPECT_EQ(saver.TopicId(ab->Methods->AddMethod("C", nullptr, mkProcedure, vsPublic, "")),
              saver.TopicId(a->Methods->AddMethod("B_C", nullptr, mkProcedure, vsPublic, "")));
    EXPECT_EQ(saver.TopicId(nullptr), "");
}

struct LinkCase {
    bool MultiWindow;
    int Kind;
    bool Popup;
    std::string Out;
};

TEST_F(RTFSaverTest, LinksIntoWindowsAndPopups) {
    Set("Multi Window Help", "Use", "0");
    Configure();
    const std::vector<LinkCase> single{
        {false, wkMemberList, true, "{\\ul Fields}{\\v _popup_Fields_TFoo}"},
        {false, wkMain, false, "{\\uldb Fields}{\\v _popup_Fields_TFoo}"},
        {false, wkPopupOnly, false, "{\\ul Fields}{\\v _popup_Fields_TFoo}"},
    };
    for (const LinkCase& c : single)
        EXPECT_EQ(saver.WriteLink("Fields", "_popup_Fields_TFoo", c.Kind, c.Popup), c.Out) << c.Kind;

    Set("Multi Window Help", "Use", "1");
    // With an empty name the link must leave out the > sign as well, as the wkExample case below
    // expects.
    Set("Multi Window Help", "ExampleWindowName", "");
    Configure();
    const std::vector<LinkCase> multi{
        {true, wkMemberList, true, "{\\uldb Fields}{\\v _popup_Fields_TFoo>member}"},
        {true, wkMain, false, "{\\uldb Fields}{\\v _popup_Fields_TFoo>main}"},
        {true, wkHierarchy, false, "{\\uldb Fields}{\\v _popup_Fields_TFoo>hierarch}"},
        {true, wkUnitList, false, "{\\uldb Fields}{\\v _popup_Fields_TFoo>main}"},
        {true, wkOverview, false, "{\\uldb Fields}{\\v _popup_Fields_TFoo>overview}"},
        {true, wkExample, false, "{\\uldb Fields}{\\v _popup_Fields_TFoo}"},  // no name
        {true, wkPopupOnly, true, "{\\ul Fields}{\\v _popup_Fields_TFoo}"},
    };
    for (const LinkCase& c : multi)
        EXPECT_EQ(saver.WriteLink("Fields", "_popup_Fields_TFoo", c.Kind, c.Popup), c.Out) << c.Kind;
}

TEST_F(RTFSaverTest, LinkResolutionInItsFourSteps) {
    Configure();
    TClassDescription* baz = model.AddClass("TBaz", 1);
    // TBaz gets a member with the same name as one in TFoo, so that the unqualified Bar shows
    // which class the context selects.
    baz->Fields->AddField("Bar", 1, vsPublic, "int");
    model.Routines->AddRoutine("Hidden", nullptr, mkFunction, vsPublic, "int");
    struct Case {
        std::string Symbol, Context, Id;
    };
    // A qualified name is found even when the context is another class, and blanks around its
    // parts are ignored. An unqualified member needs a context; class and exported routine names
    // do not. A failed lookup gives an empty id.
    const std::vector<Case> cases{
        {"TFoo.Bar", "", "field__TFoo_Bar"},
        {" TFoo . operator= ", "", "method__TFoo_operator61"},
        {"TFoo.Count", "TBaz", "field__TFoo_Count"},
        {"TNone.Bar", "TBaz", ""},  // the context takes the whole symbol
        {"Bar", "TBaz", "field__TBaz_Bar"},
        {"Bar", "", ""},
        {"TBar", "TFoo", "class__TBar"},
        {"Helper", "", "gproc__Helper"},
        {"Hidden", "", ""},  // a routine that is not exported
        {"tfoo", "", ""},    // class names are case-sensitive
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(saver.ResolveLink(c.Symbol, c.Context), c.Id) << c.Symbol << " in " << c.Context;
}

TEST_F(RTFSaverTest, BitmapsByKindAndVisibility) {
    Configure();
    EXPECT_EQ(saver.BitmapFor(foo), "\\{bmct Class.bmp\\}");
    EXPECT_EQ(saver.BitmapFor(bar), "\\{bmct Fieldpublic.bmp\\}");
    EXPECT_EQ(saver.BitmapFor(count), "\\{bmct Propertyprotected.bmp\\}");
    EXPECT_EQ(saver.BitmapFor(assign), "\\{bmct Methodprivate.bmp\\}");
    EXPECT_EQ(saver.BitmapFor(helper), "\\{bmct Methodpublic.bmp\\}");
    // Automated members share the picture of public ones, while a visibility outside the known
    // values, such as 9 below, yields no bitmap text at all.
    bar->Visibility = vsAutomated;
    EXPECT_EQ(saver.BitmapFor(bar), "\\{bmct Fieldpublic.bmp\\}");
    bar->Visibility = 9;
    EXPECT_EQ(saver.BitmapFor(bar), "");
    // Lowering the count leaves indexes 0 to 2, and a picture past the end must give an empty
    // string.
    Set("Bitmaps", "Count", "3");
    Configure();
    EXPECT_EQ(saver.BitmapFor(assign), "");  // index 5 beyond the entries
    Set("Options", "UseBitmaps", "0");
    Configure();
    EXPECT_EQ(saver.BitmapFor(foo), "");
}

TEST_F(RTFSaverTest, TablesAreColumnMajor) {
    Configure();
    // The column count is 64 bits wide so that 2 to the power of 31 reaches the writer without
    // being narrowed. Entries are their own index, which makes the placement readable.
    auto table = [&](int n, int64_t columns) {
        TStringList entries;
        for (int i = 0; i < n; ++i) entries.Add(IntToStr(i));
        return Written([&] { saver.WriteTable("|", columns, entries); });
    };
    // Seven entries in three columns need three rows, 7 / 3 rounded up. Row r takes entries r, r +
    // 3 and r + 6 as far as they exist: 036, 14, 25. The prefix is written once per row.
    EXPECT_EQ(table(7, 3), "|036|14|25");
    EXPECT_EQ(table(8, 3), "|036|147|25");
    EXPECT_EQ(table(3, 1), "|0|1|2");
    EXPECT_EQ(table(3, 0), "|0|1|2");  // a count below 1 is one column
    EXPECT_EQ(table(3, -5), "|0|1|2");
    EXPECT_EQ(table(3, int64_t{1} << 31), "|012");
    // Without entries not even the row prefix is written.
    EXPECT_EQ(table(0, 3), "");
    TStringList blanks;
    blanks.Add("");
    blanks.Add("x");
    // An empty entry adds no bytes of its own, so the single row holds just the prefix and x.
    EXPECT_EQ(Written([&] { saver.WriteTable("|", 2, blanks); }), "|x");
}

TEST_F(RTFSaverTest, AutoLinkedCode) {
    Set("Multi Window Help", "Use", "0");
    Configure();
    // Each piece that is not a link is escaped separately and ends with CR LF, while a link has no
    // line end. RTF readers ignore these line ends, so the blank in the code must be written as a
    // piece of its own.
    EXPECT_EQ(Written([&] { saver.WriteAutoLinked("TFoo* f(TBar{});"); }),
              "{\\uldb TFoo}{\\v class__TFoo}*\r\n \r\nf\r\n(\r\n{\\uldb TBar}{\\v class__TBar}\\{\r\n\\}\r\n)\r\n;\r\n");
    // Only a whole identifier is linked; a class name inside a longer one, before or after other
    // characters, is not.
    EXPECT_EQ(Written([&] { saver.WriteAutoLinked("TFooBar _TFoo"); }), "TFooBar\r\n \r\n_TFoo\r\n");
    // One line break for each CR LF, LF or CR of a declaration.
    const std::string crlf = Written([&] { saver.WriteAutoLinked("a\r\nb"); });
    EXPECT_EQ(crlf, "a\r\n\r\n\\par \r\nb\r\n");
    EXPECT_EQ(Written([&] { saver.WriteAutoLinked("a\nb"); }), crlf);
    EXPECT_EQ(Written([&] { saver.WriteAutoLinked("a\rb"); }), crlf);
}

TEST_F(RTFSaverTest, DescriptionDirectivesAndRules) {
    Set("Multi Window Help", "Use", "0");
    // The quotes belong to the ini syntax and do not reach the output. The braces of the rule
    // itself are written raw; only the arguments put into it are escaped.
    Set("Description Substitution", "BRACE", "'{%s}'");
    Configure();
    struct Case {
        std::string Text, Out;
    };
    // Plain text between directives is escaped and ends with CR LF, while directives add no line
    // end. A link shows the text after its comma, without leading blanks, or else the symbol
    // itself. Rule arguments keep their blanks, hence the two spaces before count. A comma after a
    // backslash does not separate arguments, and with a wrong number of arguments the rule is
    // written with its %s left in. A backslash at a line end joins the two lines.
    const std::vector<Case> cases{
        {"plain {x}", "plain \\{x\\}\r\n"},
        {"see <%LINK TFoo.Bar, the bar%>.", "see \r\n{\\uldb the bar}{\\v field__TFoo_Bar}.\r\n"},
        {"<%LINK TFoo%>", "{\\uldb TFoo}{\\v class__TFoo}"},
        // Link texts from comments are escaped.
        {"<%LINK TFoo, a}b\\c%>", "{\\uldb a\\}b\\\\c}{\\v class__TFoo}"},
        {"<%BOLD%>x<%BOLD0%>", "\\b x\r\n\\b0 "},
        {"<%bold%>", "\\b "},  // rule names in any case
        {"<%ARG int, count, number of items%>",
         "\\intbl\\f3\\fs20 int\\cell\\f3\\fs20  count\\cell\\b0\\c0\\f0\\fs20  number of items\\cell\\row\\pard "},
        {"<%FLINK a\\,b,id%>", "{\\uldb a\\\\,b}{\\v id} "},
        {"<%BMP a,%>", "\\{bmc a\\} "},
        // Rule arguments cannot open or close a group.
        {"<%BRACE }{%>", "{\\}\\{}"},
        {"<%ARG int, count%>", "\\intbl\\f3\\fs20 %s\\cell\\f3\\fs20 %s\\cell\\b0\\c0\\f0\\fs20 %s\\cell\\row\\pard "},
        {"<%NOSUCH%>", ""},
        {"<% BOLD %>", ""},  // looked up as written, blanks included
        {"<%INCLUDE gone.txt%>", ""},
        {"<%SEEALSO%>", ""},
        {"a<%", "a<%\r\n"},
        {"line one\nline two", "line one\r\n\\par line two\r\n"},
        {"joined \\\r\nline", "joined line\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Description(c.Text), c.Out) << c.Text;
}

TEST_F(RTFSaverTest, DescriptionLogLinesCarryFileAndLine) {
    Configure();
    // One text with five faulty directives: an error does not stop the rest from being processed,
    // and the messages come in text order.
    Description("<%LINK TNone.X, text%><%NOSUCH a%><%ARG a, b%><%INCLUDE  x.txt %><% BOLD %>");
    Description("");
    Description("text MV_DESC_begin and mv_desc_end");
    const std::vector<LogLine> expected{
        {"foo.h", 7, lkError, "Link to symbol \"TNone.X\" in LINK directive could not be resolved."},
        {"foo.h", 7, lkError, "Unknown help directive or formatting rule: \"NOSUCH\""},
        {"foo.h", 7, lkError, "Formatting rule \"ARG\" does not take 2 parameters"},
        {"foo.h", 7, lkError, "Include directive with file \"x.txt\" could not be resolved"},
        {"foo.h", 7, lkError, "Unknown help directive or formatting rule: \" BOLD \""},
        {"foo.h", 7, lkWarning, "Description for symbol \"TFoo\" exists but is empty."},
        {"foo.h", 7, lkWarning,
         "Description begin marker is part of text, possible non terminated description preceding this description."},
        {"foo.h", 7, lkWarning,
         "Description end marker is part of text, possible non terminated description preceding this description."},
    };
    // Compared before the next call, which could add to the log. That call shows that an
    // unresolved link still leaves its symbol as plain text.
    EXPECT_EQ(log, expected);
    EXPECT_EQ(Description("<%LINK TNone.X%>"), "TNone.X\r\n");
}

TEST_F(RTFSaverTest, NamesAreArgumentsNeverTheFormat) {
    Configure();
    // The name between the directive marks is %s%n%x. It must come out literally in the message,
    // not be read as conversions.
    Description("<%%s%n%x%>");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Text, "Unknown help directive or formatting rule: \"%s%n%x\"");
    log.clear();
    saver.WriteSymbolDescription("%s.%d", "");
    ASSERT_EQ(log.size(), 1u);
    // There is no description to take a position from, so the file is empty and the line is -1.
    EXPECT_EQ(log[0], (LogLine{"", -1, lkHint, "No description found for symbol \"%s.%d\"."}));
}

TEST_F(RTFSaverTest, ExamplesAndSymbolDescriptions) {
    Configure();
    TDescription* d = descriptions.FindOrAdd("TFoo.Bar", "foo.h");
    d->Text = "the {bar}";
    d->Example = "";
    // Symbols of descriptions are found regardless of case, unlike the class names in links.
    EXPECT_EQ(Written([&] { saver.WriteSymbolDescription("tfoo.bar", ""); }), "the \\{bar\\}\r\n");
    EXPECT_EQ(Written([&] { saver.WriteDescription(d, true, ""); }), "");
    // Exactly one message also shows that writing the text above logged nothing.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Text, "Example for symbol \"TFoo.Bar\" exists but is empty.");
}

TEST_F(RTFSaverTest, LineEndsOfTheSourceDoNotChangeTheBytes) {
    Configure();
    // Breaks stand next to a directive, a tab and the end of the text, places where CR LF could be
    // split or counted twice.
    const std::string crlf = Description("a\r\nb <%BOLD%>\r\n\tc\r\n<%LINK TFoo%>\r\n");
    EXPECT_EQ(Description("a\nb <%BOLD%>\n\tc\n<%LINK TFoo%>\n"), crlf);
    EXPECT_EQ(Description("a\rb <%BOLD%>\r\tc\r<%LINK TFoo%>\r"), crlf);
}

// Without a state of its own a member follows the default for its kind and visibility. State 2
// switches it on and state 1 off, against that default.
TEST_F(RTFSaverTest, MemberExportRule) {
    Configure();
    EXPECT_TRUE(saver.IsMemberExported(bar));      // public field: on
    EXPECT_FALSE(saver.IsMemberExported(count));   // protected property: off
    EXPECT_FALSE(saver.IsMemberExported(assign));  // private method: off
    count->Representations()->GetRepresentation(slot)->State = 2;
    EXPECT_TRUE(saver.IsMemberExported(count));
    bar->Representations()->GetRepresentation(slot)->State = 1;
    EXPECT_FALSE(saver.IsMemberExported(bar));
    TFieldDescription* odd = foo->Fields->AddField("Odd", 1, 7, "int");
    odd->Representations()->GetRepresentation(slot)->State = 2;
    // State 2 does not help here: a visibility outside the known range is rejected first.
    EXPECT_FALSE(saver.IsMemberExported(odd));  // no such visibility
    // A property without read and write only redeclares.
    count->PropertyInfo->Read.clear();
    // The state is still 2 from above and Write was never set, so this rule also outranks an
    // explicit switch.
    EXPECT_FALSE(saver.IsMemberExported(count));
}

TEST_F(RTFSaverTest, LanguageTextFallsBackToTheKey) {
    Set("Language", "Fields", "Felder");
    // The quotes keep the blanks in the ini value. A text of blanks alone counts as missing, so
    // the key is used.
    Set("Language", "Declaration", "'  '");
    Configure();
    EXPECT_EQ(saver.LanguageText("fields"), "Felder");
    EXPECT_EQ(saver.LanguageText("Declaration"), "Declaration");
    EXPECT_EQ(saver.LanguageText("Members"), "Members");
}

TEST_F(RTFSaverTest, BadConfigurationLeavesWriterAndOutputAlone) {
    Configure();
    // Taken before the failing call, to show afterwards that the earlier settings are still in
    // force.
    const std::string prolog = saver.Prolog();
    Set("RTFFonts", "Count", "99");
    TStringStream other;
    try {
        // The arguments differ from those of the first Configure, so a partly applied change would
        // show, for instance as a different output stream. A failed call must leave the writer
        // usable with its old settings.
        saver.Configure(cfg, &other, nullptr, nullptr, nullptr, "x", 0);
        FAIL() << "no error";
    } catch (const EExportCFGError& e) {
        EXPECT_STREQ(e.what(), "Invalid help - export configuration file. Error in section \"RTFFonts\"");
    }
    EXPECT_EQ(saver.Output(), &out);
    EXPECT_EQ(saver.Prolog(), prolog);
    EXPECT_TRUE(other.DataString().empty());
}

}  // namespace
