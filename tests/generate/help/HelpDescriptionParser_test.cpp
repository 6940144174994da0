#include "generate/help/HelpDescriptionParser.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/util/FileTypes.h"
#include "support/TempDir.h"
#include "vcl/SysUtils.h"

namespace {

using mirvane::test::TempDir;

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

std::vector<std::string> SeeAlsoOf(const TDescription* d) {
    std::vector<std::string> items;
    for (int i = 0; i < d->SeeAlsoCount(); ++i) items.push_back(d->SeeAlsoItems(i));
    return items;
}

// The descriptions a text gives in a language, read as the file Name.
void ParseText(TDescriptionList& list, int language, const std::string& text, const std::string& name = "u.pas",
               TStrings* includes = nullptr) {
    TMemoryStream stream;
    if (!text.empty()) stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    ASSERT_TRUE(list.ParseStream(language, &stream, includes, name, false));
}

// ---------------------------------------------------------------------------

struct SplitCase {
    std::string Rest, Before, Tag, After;
};

TEST(SplitDirectiveTag, SplitsAtTheFirstTagBeforeTheFirstCloser) {
    const std::vector<SplitCase> cases{
        {"a<%b%>c", "a", "b", "c"},
        {"<%LINK x%>", "", "LINK x", ""},
        {"plain text", "plain text", "", ""},
        {"a<%b<%c%>d", "a", "b<%c", "d"},
        // The "<%" test runs before the first "%>": a closer first means no tag.
        {"a%>b<%c%>", "a%>b<%c%>", "", ""},
        // "<%>" shares its "%": no tag.
        {"x<%>y%>z", "x<%>y%>z", "", ""},
        {"open <% only", "open <% only", "", ""},
        {"<% a %><%b%>", "", " a ", "<%b%>"},
    };
    for (const SplitCase& c : cases) {
        std::string rest = c.Rest, tag = "stale", before = "stale";
        SplitDirectiveTag(rest, tag, before);
        EXPECT_EQ(before, c.Before) << c.Rest;
        EXPECT_EQ(tag, c.Tag) << c.Rest;
        EXPECT_EQ(rest, c.After) << c.Rest;
    }
}

TEST(SplitDirectiveTag, TheWalkTellsAnEmptyTagFromNone) {
    const std::string text = "a<%%>b";
    size_t pos = 0;
    std::string_view before, tag;
    ASSERT_TRUE(NextDirectiveTag(text, pos, before, tag));
    EXPECT_EQ(before, "a");
    EXPECT_EQ(tag, "");
    EXPECT_EQ(pos, 5u);
    EXPECT_FALSE(NextDirectiveTag(text, pos, before, tag));
    EXPECT_EQ(before, "b");
    EXPECT_EQ(pos, text.size());
}

TEST(CommentInnerText, TakesOffOnlyTheDelimitersThatAreThere) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"//line\r\n", "line\r\n"}, {"//", ""},       {"{brace}", "brace"}, {"{open", "open"},
        {"{", ""},                  {"{}", ""},       {"(*paren*)", "paren"}, {"(*open", "open"},
        {"(*)", ")"},               {"(**)", ""},     {"(*", ""},           {"/*block*/", "block"},
        {"/*open*", "open*"},       {"/*/", "/"},     {"/**/", ""},         {"/*", ""},
    };
    for (const auto& [token, inner] : cases) EXPECT_EQ(CommentInnerText(token), inner) << token;
}

// ---------------------------------------------------------------------------

TEST(DescriptionReader, TakesTheInnerTextsOfTheCommentsBetweenTheMarkers) {
    TDescriptionList list;
    ParseText(list, 0,
              "//MV_Desc_Begin(TList.Count)\r\n{The count.}\r\n//MV_Desc_End\r\n"
              "//mv_desc_begin(TList)\r\n//One.\r\n//Two.\r\n//Three.\r\n//MV_DESC_END\r\n");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Find("tlist.count")->Text, "The count.");
    // A line comment's text keeps its line break.
    EXPECT_EQ(list.Find("TList")->Text, "One.\r\nTwo.\r\nThree.\r\n");
}

TEST(DescriptionReader, CodeAndCompilerDirectivesAreNotText) {
    TDescriptionList pascal, cpp;
    ParseText(pascal, 0, "//MV_Desc_Begin(A)\n{x}\n{$IFDEF D}\nprocedure P;\n(*y*)\n//MV_Desc_End\n");
    ParseText(cpp, 1, "//MV_Desc_Begin(A)\n/*x*/\nint i; {z}\n//y\n//MV_Desc_End\n", "u.cpp");
    EXPECT_EQ(pascal.Find("A")->Text, "x" "y");
    EXPECT_EQ(cpp.Find("A")->Text, "x" "y\n");
}

TEST(DescriptionReader, InsideADescriptionEveryCommentButTheEndIsText) {
    TDescriptionList list;
    TStringList includes;
    ParseText(list, 0,
              "{MV_Desc_End}{MV_Desc_Begin(A)}{MV_Desc_Begin(B)}{MV_Desc_Include(x.pas)}{MV_Desc_End}{tail}", "u.pas",
              &includes);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Find("A")->Text, "MV_Desc_Begin(B)MV_Desc_Include(x.pas)");
    EXPECT_EQ(includes.Count(), 0);
    EXPECT_EQ(list.Find("B"), nullptr);
}

TEST(DescriptionReader, TextWrittenWithSplitClosersReadsBackAsTyped) {
    TDescriptionList pascal, cpp;
    ParseText(pascal, 0, "//MV_Desc_Begin(A)\r\n{a}(*}*){b}\r\n//MV_Desc_End\r\n");
    ParseText(cpp, 1, "//MV_Desc_Begin(A)\r\n/*a**//*/b*/\r\n//MV_Desc_End\r\n", "u.cpp");
    EXPECT_EQ(pascal.Find("A")->Text, "a}b");
    EXPECT_EQ(cpp.Find("A")->Text, "a*/b");
}

TEST(DescriptionReader, ADescriptionOpenAtTheEndKeepsTheTextOfAnUnterminatedComment) {
    struct Case {
        int Language;
        std::string Text, Expected;
    };
    const std::vector<Case> cases{
        {0, "//MV_Desc_Begin(A)\n{open to\nthe end", "open to\nthe end"},
        {0, "//MV_Desc_Begin(A)\n(*open*", "open*"},
        {0, "//MV_Desc_Begin(A)\n{", ""},
        {0, "//MV_Desc_Begin(A)\n//last", "last"},
        {1, "//MV_Desc_Begin(A)\n/*open to\nthe end", "open to\nthe end"},
        {1, "//MV_Desc_Begin(A)\n/*/", "/"},
        {1, "//MV_Desc_Begin(A)\n/*x*", "x*"},
    };
    for (const Case& c : cases) {
        TDescriptionList list;
        ParseText(list, c.Language, c.Text);
        ASSERT_NE(list.Find("A"), nullptr) << c.Text;
        EXPECT_EQ(list.Find("A")->Text, c.Expected) << c.Text;
    }
}

TEST(DescriptionReader, LinesAreTheSameForEveryLineEnd) {
    const std::string lf = "unit U;\n//MV_Desc_Begin(A)\n{one\ntwo}\n//MV_Desc_End\n{MV_Desc_Begin(B)}{x}\n{MV_Desc_End}\n";
    for (const std::string eol : {"\n", "\r\n", "\r"}) {
        TDescriptionList list;
        ParseText(list, 0, Replace(lf, "\n", eol));
        // Line counters behind the markers: a line comment holds its break.
        EXPECT_EQ(list.Find("A")->StartLine, 3) << eol.size();
        EXPECT_EQ(list.Find("A")->EndLine, 6);
        EXPECT_EQ(list.Find("B")->StartLine, 6);
        EXPECT_EQ(list.Find("B")->EndLine, 7);
        EXPECT_EQ(list.Find("A")->Text, "one" + std::string(eol) + "two");
    }
}

TEST(DescriptionReader, TheCallersStreamIsNeitherExtendedNorMoved) {
    const std::string text = "//MV_Desc_Begin(A)\n{x}\n//MV_Desc_End";
    TMemoryStream stream;
    stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    stream.SetPosition(5);
    TDescriptionList list;
    ASSERT_TRUE(list.ParseStream(0, &stream, nullptr, "u.pas", true));
    EXPECT_EQ(stream.Size(), static_cast<int64_t>(text.size()));
    EXPECT_EQ(stream.Position(), 5);
    EXPECT_EQ(std::string(static_cast<const char*>(stream.Memory()), text.size()), text);
    EXPECT_EQ(list.Find("A")->Text, "x");
}

TEST(DescriptionReader, LanguageAndClearFirst) {
    TDescriptionList list;
    ParseText(list, 0, "{MV_Desc_Begin(A)}{a}");
    TMemoryStream stream;
    const std::string text = "{MV_Desc_Begin(B)}{b}";
    stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    EXPECT_FALSE(list.ParseStream(2, &stream, nullptr, "u.x", false));
    EXPECT_EQ(list.Count(), 1);
    // Braces are no comments in C++.
    EXPECT_TRUE(list.ParseStream(1, &stream, nullptr, "u.cpp", false));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.ParseStream(0, &stream, nullptr, "u.pas", true));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Find("B")->Text, "b");
}

TEST(DescriptionReader, IncludeMarkersOutsideDescriptionsAreCollected) {
    TDescriptionList list;
    TStringList includes;
    includes.SetSorted(true);
    includes.SetDuplicates(dupIgnore);
    ParseText(list, 1, "//MV_Desc_Include(b.h)\n/*MV_Desc_Include( a.h )*/\n//MV_Desc_Include()\n//MV_Desc_Include(B.H)\n",
              "u.cpp", &includes);
    ASSERT_EQ(includes.Count(), 2);
    EXPECT_EQ(includes[0], "a.h");
    EXPECT_EQ(includes[1], "b.h");
}

TEST(DescriptionReader, ASymbolDescribedAgainStartsAfresh) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "one");
    std::filesystem::create_directory(dir.path() / "two");
    dir.write("two/inc.txt", "second include");
    TDescriptionList list;
    ParseText(list, 0, "{MV_Desc_Begin(A)}{old <%SEEALSO X%><%EXAMPLE%>ex}{MV_Desc_End}", dir.file("one/a.pas"));
    ASSERT_EQ(SeeAlsoOf(list.Find("A")), std::vector<std::string>{"X"});
    ParseText(list, 0, "\n{MV_Desc_Begin(a)}{new <%INCLUDE inc.txt%>}{MV_Desc_End}", dir.file("two/b.pas"));
    ASSERT_EQ(list.Count(), 1);
    const TDescription* d = list.Find("A");
    // The include is found beside the file being read; the description
    // stays with the file that described it first.
    EXPECT_EQ(d->Text, "new second include");
    EXPECT_EQ(d->Example, "");
    EXPECT_EQ(d->SeeAlsoCount(), 0);
    EXPECT_EQ(d->FileName, dir.file("one/a.pas"));
    EXPECT_EQ(d->StartLine, 2);
}

// ---------------------------------------------------------------------------

struct ExpandCase {
    std::string Text, Expected, Example;
    std::vector<std::string> SeeAlso;
};

TEST(ExpandDirectives, SeeAlsoExampleAndOtherTags) {
    const std::vector<ExpandCase> cases{
        {"Intro <%EXAMPLE%>  code  ", "Intro ", "code", {}},
        {"a<%example%>b<%EXAMPLE%>c", "a", "b<%EXAMPLE%>c", {}},
        {"a<% EXAMPLE %>b", "a<% EXAMPLE %>b", "", {}},
        {"x<%SEEALSO TList, TStringList ,, %>y", "xy", "", {"TList", "TStringList"}},
        {"<%SEEALSO A, , B%>", "", "", {"A", "B"}},
        {"<%seealso b,a,B%>", "", "", {"a", "b"}},
        {"<%SEEALSO%> <%SEEALSO , %>", "<%SEEALSO%> <%SEEALSO , %>", "", {}},
        {"<%LINK TList%> <%BOLD%> <% BOLD %> <%%>", "<%LINK TList%> <%BOLD%> <% BOLD %> <%%>", "", {}},
        {"a %> b <%c", "a %> b <%c", "", {}},
        {"<%INCLUDE%>|<%INCLUDE   %>", "<%INCLUDE%>|<%INCLUDE   %>", "", {}},
        {"m <%INCLUDE missing.txt%>", "m <%INCLUDE missing.txt%>", "", {}},
    };
    for (const ExpandCase& c : cases) {
        TDescription d;
        d.FileName = "/nowhere/u.pas";
        d.Text = c.Text;
        d.ExpandDirectives();
        EXPECT_EQ(d.Text, c.Expected) << c.Text;
        EXPECT_EQ(d.Example, c.Example) << c.Text;
        EXPECT_EQ(SeeAlsoOf(&d), c.SeeAlso) << c.Text;
    }
}

TEST(ExpandDirectives, IncludesRegularFilesBesideTheBaseFileOnly) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "Sub");
    dir.write("Sub/Part.txt", "part <%SEEALSO Kept%> <%EXAMPLE%> ex");
    dir.write("plain.txt", "plain");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const std::string base = dir.file("u.pas");
    struct Case {
        std::string Text, Expected, Example;
    };
    const std::vector<Case> cases{
        {"<%INCLUDE plain.txt%>!", "plain!", ""},
        // Letter case and backslashes as the rest of the system reads names.
        {"<%include  PLAIN.TXT %>", "plain", ""},
        {"<%INCLUDE sub\\part.txt%>", "part <%SEEALSO Kept%> ", "ex"},
        {"<%INCLUDE " + dir.file("plain.txt") + "%>", "plain", ""},
        {"<%INCLUDE Sub%>", "<%INCLUDE Sub%>", ""},
        {"<%INCLUDE fifo%>", "<%INCLUDE fifo%>", ""},
        {"<%INCLUDE /dev/zero%>", "<%INCLUDE /dev/zero%>", ""},
        {"<%INCLUDE /dev/null%>", "<%INCLUDE /dev/null%>", ""},
    };
    for (const Case& c : cases) {
        TDescription d;
        d.Text = c.Text;
        d.ExpandDirectives(base);
        EXPECT_EQ(d.Text, c.Expected) << c.Text;
        EXPECT_EQ(d.Example, c.Example) << c.Text;
        // Directives of included text are not expanded.
        EXPECT_EQ(d.SeeAlsoCount(), 0) << c.Text;
    }
}

TEST(Description, LoadTextFromFileReplacesEverythingOrNothing) {
    TempDir dir;
    dir.write("d.txt", "Loaded <%SEEALSO B%>text");
    TDescriptionList list;
    ParseText(list, 0, "{MV_Desc_Begin(A)}{old <%SEEALSO X%><%EXAMPLE%>e}{MV_Desc_End}", "u.pas");
    TDescription* d = list.AddTextFile("a", dir.file("d.txt"));
    ASSERT_EQ(d, list.Find("A"));
    EXPECT_EQ(d->Text, "Loaded text");
    EXPECT_EQ(d->Example, "");
    EXPECT_EQ(SeeAlsoOf(d), std::vector<std::string>{"B"});
    EXPECT_EQ(d->FileName, dir.file("d.txt"));
    EXPECT_EQ(d->StartLine, -1);
    EXPECT_EQ(d->EndLine, -1);

    EXPECT_FALSE(d->LoadTextFromFile(dir.file("missing.txt")));
    EXPECT_FALSE(d->LoadTextFromFile(dir.str()));
    EXPECT_EQ(d->Text, "Loaded text");
    EXPECT_EQ(d->FileName, dir.file("d.txt"));

    TDescription* fresh = list.AddTextFile("New", dir.file("missing.txt"));
    EXPECT_EQ(fresh->Symbol, "New");
    EXPECT_TRUE(fresh->IsEmpty());
}

TEST(Description, IsEmpty) {
    TDescription d;
    EXPECT_TRUE(d.IsEmpty());
    d.Text = " \r\n\t";
    d.Example = "  ";
    EXPECT_TRUE(d.IsEmpty());
    d.Example = "x";
    EXPECT_FALSE(d.IsEmpty());
    d.Example.clear();
    d.SeeAlso->Add("A");
    EXPECT_FALSE(d.IsEmpty());
}

TEST(DescriptionList, FindOrAddKeepsOneDescriptionPerSymbolInAnyCase) {
    TDescriptionList list;
    TDescription* a = list.FindOrAdd("TList.Count", "a.pas");
    EXPECT_EQ(list.FindOrAdd("TLIST.COUNT", "b.pas"), a);
    EXPECT_EQ(a->FileName, "a.pas");
    list.FindOrAdd("Alpha", "a.pas");
    std::vector<std::string> order;
    for (const TDescription* d : list.Sorted()) order.push_back(d->Symbol);
    EXPECT_EQ(order, (std::vector<std::string>{"Alpha", "TList.Count"}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Find("Alpha"), nullptr);
}

// ---------------------------------------------------------------------------

TEST(DescriptionList, LoadFromSourceFileFollowsOneLevelOfIncludes) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "Inc");
    ASSERT_EQ(::mkfifo(dir.file("fifo.pas").c_str(), 0600), 0);
    dir.write("Main.PAS",
              "{MV_Desc_Include(inc\\b.pas)}{MV_Desc_Include(inc/A.pas)}{MV_Desc_Include(fifo.pas)}"
              "{MV_Desc_Include(inc)}{MV_Desc_Include(/dev/zero)}{MV_Desc_Include(gone.pas)}"
              "{MV_Desc_Begin(Same)}{main}{MV_Desc_End}");
    dir.write("Inc/a.pas", "{MV_Desc_Include(c.pas)}{MV_Desc_Begin(Same)}{from a}{MV_Desc_End}");
    dir.write("Inc/b.pas", "{MV_Desc_Begin(Same)}{from b <%INCLUDE t.txt%>}{MV_Desc_End}");
    dir.write("Inc/c.pas", "{MV_Desc_Begin(C)}{never}{MV_Desc_End}");
    dir.write("Inc/t.txt", "beside b");
    TDescriptionList list;
    ASSERT_TRUE(list.LoadFromSourceFile(dir.file("Main.PAS"), true));
    // Includes in their sorted order: a, then b, whose text wins.
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Find("Same")->Text, "from b beside b");
    EXPECT_EQ(list.Find("Same")->FileName, dir.file("Main.PAS"));
    EXPECT_EQ(list.Find("C"), nullptr);
}

TEST(DescriptionList, LoadFromSourceFileReadsRegularFilesOnly) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo.cpp").c_str(), 0600), 0);
    TDescriptionList list;
    list.FindOrAdd("Kept", "x.cpp");
    EXPECT_FALSE(list.LoadFromSourceFile(dir.file("missing.cpp"), true));
    EXPECT_FALSE(list.LoadFromSourceFile(dir.str(), true));
    EXPECT_FALSE(list.LoadFromSourceFile(dir.file("fifo.cpp"), true));
    EXPECT_FALSE(list.LoadFromSourceFile("/dev/zero", true));
    EXPECT_EQ(list.Count(), 1);
}

TEST(DescriptionList, TheLanguageComesFromTheExtension) {
    TempDir dir;
    const std::string text = "{MV_Desc_Begin(P)}{pascal}//MV_Desc_End\n/*MV_Desc_Begin(C)*//*c*/";
    for (const std::string name : {"u.pas", "u.INC", "u.Int", "u.cpp", "u.h", "u"}) {
        dir.write(name, text);
        TDescriptionList list;
        ASSERT_TRUE(list.LoadFromSourceFile(dir.file(name), true));
        const bool pascal = !IsCppFile(name);
        EXPECT_EQ(list.Find("P") != nullptr, pascal) << name;
        EXPECT_EQ(list.Find("C") != nullptr, !pascal) << name;
    }
}

}  // namespace
