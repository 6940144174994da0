// The C++ file-level parser and the scanning operations of the parser base.
#include "core/source/CPPParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"
#include "vcl/Classes.h"

namespace {

// A short, one-line picture of a case's text for test names and messages.
std::string Shown(const std::string& text) {
    // At most 48 bytes are kept, so a longer text shows as 51 characters with its dots. Control
    // and non-ASCII bytes become dots, which keeps line breaks out of test names.
    std::string s;
    for (unsigned char c : text.substr(0, 48)) s += (c < 32 || c > 126) ? '.' : static_cast<char>(c);
    return text.size() > 48 ? s + "..." : s;
}

std::unique_ptr<TClasslist> Parse(const std::string& text, std::vector<std::string>* includes = nullptr) {
    auto list = std::make_unique<TClasslist>();
    TStringList names;
    ParseCPPText(list.get(), "C:\\src\\unit1.h", text, false, &names);
    if (includes)
        for (int i = 0; i < names.Count(); ++i) includes->push_back(names.Get(i));
    return list;
}

std::string Ancestors(const TClassDescription* c) { return c->Ancestors->GetText(); }

// ------------------------------------------------------------- class heads

struct HeadCase {
    std::string text;
    std::string name;     // empty: nothing registered
    uint8_t kind;
    std::string templateArgs;
    std::string ancestors;  // TClassAncestorList::GetText
};
// GoogleTest finds this overload by argument-dependent lookup; without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const HeadCase& c, std::ostream* os) { *os << Shown(c.text); }

class CPPParserHead : public ::testing::TestWithParam<HeadCase> {};

TEST_P(CPPParserHead, RegistersWhatTheHeadDeclares) {
    const HeadCase& c = GetParam();
    auto list = Parse(c.text);
    if (c.name.empty()) {
        EXPECT_EQ(list->Count(), 0) << c.text;
        return;
    }
    ASSERT_EQ(list->Count(), 1) << c.text;
    TClassDescription* cls = list->FindClass(c.name);
    ASSERT_NE(cls, nullptr) << c.text;
    EXPECT_EQ(cls->Kind, c.kind) << c.text;
    EXPECT_EQ(cls->TemplateArgs, c.templateArgs) << c.text;
    EXPECT_EQ(Ancestors(cls), c.ancestors) << c.text;
    EXPECT_EQ(cls->Language, lgCpp);
    EXPECT_EQ(cls->FileName(), "C:\\src\\unit1.h");
}

// A head counts once its body opens: a forward declaration, a variable such as 'class TFoo *p', a
// head cut off by the end of the text and an unnamed struct register nothing. An ancestor without
// an access word is private under class and public under struct. Namespace prefix, template
// arguments and 'virtual' are dropped from ancestors, so 'private Ns::TBaz' gives 'private TBaz'.
// Template parameters keep their edge blanks, as in ' class T ', but a struct stays ckStruct and
// stores none.
INSTANTIATE_TEST_SUITE_P(
    Heads, CPPParserHead,
    ::testing::Values(
        HeadCase{"class TFoo;", "", 0, "", ""},
        HeadCase{"class TFoo *p = 0;", "", 0, "", ""},
        HeadCase{"class TFoo {};", "TFoo", ckClass, "", ""},
        HeadCase{"class PACKAGE TFoo : public TBar, private Ns::TBaz {};", "TFoo", ckClass, "",
                 "public TBar, private TBaz"},
        HeadCase{"class __declspec(dllexport) TFoo : TBar { };", "TFoo", ckClass, "", "private TBar"},
        HeadCase{"class A : protected B, virtual public C, D {};", "A", ckClass, "",
                 "protected B, public C, private D"},
        HeadCase{"struct S : B {};", "S", ckStruct, "", "public B"},
        HeadCase{"template <class T> class TList {};", "TList", ckTemplate, "class T", ""},
        HeadCase{"template <class T, int N> class TArr : public TBase<T, N> {};", "TArr", ckTemplate,
                 "class T, int N", "public TBase"},
        HeadCase{"template < class T > class TList {};", "TList", ckTemplate, " class T ", ""},
        HeadCase{"template <class T> struct S {};", "S", ckStruct, "", ""},
        HeadCase{"class A : public B<C<int> > {};", "A", ckClass, "", "public B"},
        HeadCase{"class", "", 0, "", ""},
        HeadCase{"class TFoo", "", 0, "", ""},
        HeadCase{"class TFoo : public", "", 0, "", ""},
        HeadCase{"struct { int x; } s;", "", 0, "", ""}));

// Pending template arguments must be dropped when a declaration ends without a class body. The
// function template before A and the forward declaration before C would otherwise turn those plain
// classes into ckTemplate.
TEST(CPPFileParser, TemplateArgumentsGoToTheNextClassOnly) {
    auto list = Parse("template <class T> void f(T);\nclass A {};\ntemplate <typename K> class B;\nclass C {};");
    ASSERT_NE(list->FindClass("A"), nullptr);
    EXPECT_EQ(list->FindClass("A")->Kind, ckClass);
    EXPECT_EQ(list->FindClass("A")->TemplateArgs, "");
    EXPECT_EQ(list->FindClass("C")->Kind, ckClass);
}

TEST(CPPFileParser, AncestorsKeepOneEntryPerName) {
    auto list = Parse("class A : public B, private B {};");
    // The second mention adds no entry but replaces the access of the first, so the later
    // 'private' wins.
    EXPECT_EQ(Ancestors(list->FindClass("A")), "private B");
}

TEST(CPPFileParser, ClassPositionsRunFromTheNameToTheBraces) {
    const std::string text = "\n// c\nclass TFoo\n  : public TBar\n{\n  int a;\n};\n";
    auto list = Parse(text);
    TClassDescription* c = list->FindClass("TFoo");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->StartPos, static_cast<int32_t>(text.find("TFoo")));
    EXPECT_EQ(c->StartLine, 3);
    EXPECT_EQ(c->EndPos, static_cast<int32_t>(text.find('}')));
    EXPECT_EQ(c->EndLine, 7);
}

// --------------------------------------------------------- global routines

TEST(CPPFileParser, PrototypeBecomesARoutine) {
    auto list = Parse("int __stdcall Foo(int a, char *b);");
    ASSERT_EQ(list->Routines->Count(), 1);
    TProcDescription* r = list->Routines->Items(0);
    EXPECT_EQ(r->Name, "Foo");
    EXPECT_EQ(r->Kind, mkFunction);
    EXPECT_EQ(r->Visibility, vsPublic);
    EXPECT_EQ(r->ResultType, "int");
    EXPECT_EQ(r->Directives, mdStdcall);
    ASSERT_EQ(r->Parameters->Count(), 2);
    EXPECT_EQ(r->Parameters->Items(0)->Name, "a");
    EXPECT_EQ(r->Parameters->Items(1)->Name, "b");
    EXPECT_EQ(r->FileName(), "C:\\src\\unit1.h");
    // Unlike a class, a routine starts at its result type and not at its name. It ends on the
    // semicolon, the last of 34 characters.
    EXPECT_EQ(r->StartPos, 0);
    EXPECT_EQ(r->EndPos, 33);
}

struct RoutineCase {
    std::string text;
    std::vector<std::string> names;  // the routines registered, in list order
    std::string resultOfFirst;
    uint16_t directivesOfFirst;
};
void PrintTo(const RoutineCase& c, std::ostream* os) { *os << Shown(c.text); }

class CPPParserRoutines : public ::testing::TestWithParam<RoutineCase> {};

// Whole name vectors are compared, so a missing routine and an extra one both fail. The list is
// ordered by name: InElse comes before InIf although it is declared later.
TEST_P(CPPParserRoutines, OnlyPrototypesRegister) {
    const RoutineCase& c = GetParam();
    auto list = Parse(c.text);
    std::vector<std::string> names;
    for (int i = 0; i < list->Routines->Count(); ++i) names.push_back(list->Routines->Items(i)->Name);
    EXPECT_EQ(names, c.names) << c.text;
    if (!c.names.empty() && !names.empty()) {
        EXPECT_EQ(list->Routines->Items(0)->ResultType, c.resultOfFirst) << c.text;
        EXPECT_EQ(list->Routines->Items(0)->Directives, c.directivesOfFirst) << c.text;
    }
}

// A body, an initializer, a comma list or a function pointer keeps a declaration out, so 'int a,
// b(int);' does not even register b. The braces of extern "C" and of a namespace are entered.
// Modifiers become bits in Directives, while const vanishes: 'const char *' gives 'char *'. A
// comment between two words acts as a blank, hence 'unsigned int' for Glued. Both branches of an
// #if are read, but Hidden belongs to the continued #define and stays out.
INSTANTIATE_TEST_SUITE_P(
    Routines, CPPParserRoutines,
    ::testing::Values(
        RoutineCase{"int Foo(int a) { return a; }", {}, "", 0},
        RoutineCase{"bool operator==(const A &x, const A &y);", {"=="}, "bool", 0},
        RoutineCase{"void __fastcall Go();", {"Go"}, "void", mdFastcall},
        RoutineCase{"inline virtual __cdecl int f(void);", {"f"}, "int", mdInline | mdVirtual | mdCdecl},
        RoutineCase{"unsigned long int Count() const;", {"Count"}, "unsigned long int", 0},
        RoutineCase{"const char *Name(void);", {"Name"}, "char *", 0},
        RoutineCase{"TList<int> *Make(int n);", {"Make"}, "TList<int> *", 0},
        RoutineCase{"extern int x;", {}, "", 0},
        RoutineCase{"int a, b(int);", {}, "", 0},
        RoutineCase{"int tbl[] = { f(1), g(2) };", {}, "", 0},
        RoutineCase{"int (*fp)(int);", {}, "", 0},
        RoutineCase{"extern \"C\" { void CFunc(int); }", {"CFunc"}, "void", 0},
        RoutineCase{"extern \"C\" void CFunc2(int);", {"CFunc2"}, "void", 0},
        RoutineCase{"namespace N { void NsFunc(); }", {"NsFunc"}, "void", 0},
        RoutineCase{"namespace { void Anon(); }", {"Anon"}, "void", 0},
        RoutineCase{"void f() {} void g();", {"g"}, "void", 0},
        RoutineCase{"unsigned/**/int Glued();", {"Glued"}, "unsigned int", 0},
        RoutineCase{"#if A\nvoid InIf();\n#else\nvoid InElse();\n#endif\n", {"InElse", "InIf"}, "void", 0},
        RoutineCase{"#define M(a) \\\n  void Hidden(a);\nvoid Shown();", {"Shown"}, "void", 0},
        RoutineCase{"USEFORM(\"Unit1.cpp\", Form1);\nDEFINE_GUID(IID_X, 1, 2);\nvoid After();", {"After"},
                    "void", 0}));

// Parameter types tell overloads apart. The third prototype repeats the first, so three
// declarations make two entries.
TEST(CPPFileParser, OverloadsAreKeptApartAndFoundAgain) {
    auto list = std::make_unique<TClasslist>();
    const std::string text = "void Put(int a);\nvoid Put(char *s);\nvoid Put(int a);\n";
    ParseCPPText(list.get(), "a.h", text, false, nullptr);
    ASSERT_EQ(list->Routines->Count(), 2);
    TProcDescription* first = list->Routines->Items(0);
    TProcDescription* second = list->Routines->Items(1);
    // Marking has to come before the second parse and deletion after it. An entry that the parse
    // finds again must survive at its old address, which the pointer comparisons below check.
    list->MarkFile("a.h", 0);
    ParseCPPText(list.get(), "a.h", text, false, nullptr);
    list->DeleteMarked(0, "a.h");
    ASSERT_EQ(list->Routines->Count(), 2);
    EXPECT_EQ(list->Routines->Items(0), first);
    EXPECT_EQ(list->Routines->Items(1), second);
}

// Every overload counts, however many a file declares, and a re-parse
// finds each one again; a model that compared along the run of the name
// would make this file quadratic (and the suite visibly slow).
TEST(CPPFileParser, EveryOverloadOfAManyTimesOverloadedNameIsTakenAndFoundAgain) {
    constexpr int kOverloads = 20000;
    std::string text;
    for (int i = 0; i < kOverloads; ++i) text += "void f(T" + std::to_string(i) + " a);\n";
    // After the numbered types come a repeat of T0 under another parameter name, a type differing
    // by case, and After. The repeat adds nothing: 20000 + 1 + 1 = 20002 entries.
    text += "void f(T0 b);\nvoid f(t0 a);\nvoid After();\n";
    auto list = std::make_unique<TClasslist>();
    ParseCPPText(list.get(), "a.h", text, false, nullptr);
    ASSERT_NE(list->Routines->FindRoutine("After"), nullptr);
    // "T0 b" is "T0 a" again; "t0" is another C++ type.
    ASSERT_EQ(list->Routines->Count(), kOverloads + 2);
    std::vector<TProcDescription*> before;
    for (int i = 0; i < list->Routines->Count(); ++i) before.push_back(list->Routines->Items(i));
    // In the order of the declarations.
    EXPECT_EQ(before[1]->Parameters->Items(0)->ParamType, "T0");
    // After sorts before f and takes index 0, so T0 is at 1, T19999 at 20000 and t0 at 20001.
    EXPECT_EQ(before[kOverloads]->Parameters->Items(0)->ParamType, "T" + std::to_string(kOverloads - 1));
    EXPECT_EQ(before[kOverloads + 1]->Parameters->Items(0)->ParamType, "t0");
    list->MarkFile("a.h", 0);
    ParseCPPText(list.get(), "a.h", text, false, nullptr);
    list->DeleteMarked(0, "a.h");
    ASSERT_EQ(list->Routines->Count(), kOverloads + 2);
    for (int i = 0; i < list->Routines->Count(); ++i) ASSERT_EQ(list->Routines->Items(i), before[static_cast<size_t>(i)]) << i;
}

TEST(CPPFileParser, RoutinePositionsCountLinesOverCommentsAndStrings) {
    const std::string text = "/* one\ntwo */ char *s = \"a\nb\";\r\n\rint\nF(int);";
    auto list = Parse(text);
    ASSERT_EQ(list->Routines->Count(), 1);
    TProcDescription* r = list->Routines->Items(0);
    EXPECT_EQ(r->StartPos, static_cast<int32_t>(text.find("int\n")));
    EXPECT_EQ(r->StartLine, 5);
    EXPECT_EQ(r->EndPos, static_cast<int32_t>(text.size() - 1));
    EXPECT_EQ(r->EndLine, 6);
}

// -------------------------------------------------------------- includes

TEST(CPPFileParser, QuotedIncludesAreListedOnceSorted) {
    std::vector<std::string> includes;
    // The angle-bracket include is left out. UNIT1.H equals unit1.h regardless of case, and the
    // first spelling stays. Two backslashes in the source are listed as two, because the name is
    // not unescaped.
    Parse("#include <vcl.h>\n#include \"unit1.h\"\n#include \"Base.h\"\n#include \"UNIT1.H\"\n"
          "#include \"sub\\\\deep.h\"\nint x;\n",
          &includes);
    EXPECT_EQ(includes, (std::vector<std::string>{"Base.h", "sub\\\\deep.h", "unit1.h"}));
}

TEST(CPPFileParser, FileParserReadsAStreamAndListsItsIncludes) {
    TMemoryStream stream;
    const std::string text = "#include \"a.h\"\nclass A {};";
    stream.Write(text.c_str(), static_cast<int32_t>(text.size() + 1));  // with its NUL
    TClasslist list;
    TCPPFileParser parser("a.cpp", &stream, &list);
    parser.Parse();
    ASSERT_EQ(parser.Includes->Count(), 1);
    EXPECT_EQ(parser.Includes->Get(0), "a.h");
    EXPECT_NE(list.FindClass("A"), nullptr);
}

TEST(CPPFileParser, StreamWithoutItsNulIsReadSafely) {
    TMemoryStream stream;
    const std::string text = "class A {};";
    stream.Write(text.c_str(), static_cast<int32_t>(text.size()));
    TClasslist list;
    TCPPFileParser parser("a.cpp", &stream, &list);
    parser.Parse();
    EXPECT_NE(list.FindClass("A"), nullptr);
}

// ------------------------------------------------------------ scanning

// A file parser used only for its scanning operations.
class CPPParserScanner : public ::testing::Test {
protected:
    // The text is copied into the fixture because the parser is given a raw pointer to it. A
    // second Load makes a new parser, which starts at the first token again.
    void Load(const std::string& text) {
        FText = text;
        FParser = std::make_unique<TCPPFileParser>("x.h", FText.c_str(), static_cast<int32_t>(FText.size()), &FList);
    }
    TCPPTokenizer& T() { return *FParser->Tokenizer(); }
    // Moves the cursor to the first token with this text.
    void MoveTo(const std::string& token) {
        while (T().CurrentKind() != tkEnd && T().CurrentText() != token) T().Next();
        // A failed ASSERT leaves this helper but not the calling test, which then goes on with the
        // cursor at the end.
        ASSERT_EQ(T().CurrentText(), token);
    }

    // FText and FList are declared before FParser so that they are destroyed after it; the parser
    // is built with pointers to both.
    std::string FText;
    TClasslist FList;
    std::unique_ptr<TCPPFileParser> FParser;
};

TEST_F(CPPParserScanner, RestoringTheCursorRestoresIndexLastVisitedAndLine) {
    Load("a\r\n\r\nb\rc\nd");
    MoveTo("b");
    const TCPPCursor saved = FParser->SaveCursor();
    EXPECT_EQ(T().Line, 3);
    T().Next();
    T().Next();
    EXPECT_EQ(T().Line, 5);
    FParser->RestoreCursor(saved);
    EXPECT_EQ(T().Index, saved.Index);
    EXPECT_EQ(T().LastVisited, saved.LastVisited);
    EXPECT_EQ(T().Line, 3);
    // Visiting the same tokens again counts them once more, from the same line.
    T().Next();
    EXPECT_EQ(T().CurrentText(), "c");
    EXPECT_EQ(T().Line, 4);
}

struct BalancedCase {
    std::string text;
    std::string open;
    bool closed;
    std::string collected;
    std::string after;  // the token the cursor stands on
};
void PrintTo(const BalancedCase& c, std::ostream* os) { *os << Shown(c.text); }

// The fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in Test a second time.
class CPPParserBalanced : public CPPParserScanner, public ::testing::WithParamInterface<BalancedCase> {};

// ReadBalanced starts on the opening token, hence MoveTo. It stops on the matching closing token,
// or at the end of the text if there is none, and collects neither bracket.
TEST_P(CPPParserBalanced, CollectsTheInnerText) {
    const BalancedCase& c = GetParam();
    Load(c.text);
    MoveTo(c.open);
    std::string text;
    EXPECT_EQ(FParser->ReadBalanced(T().CurrentKind(), text, true), c.closed) << c.text;
    EXPECT_EQ(text, c.collected) << c.text;
    EXPECT_EQ(T().CurrentText(), c.after) << c.text;
}

// A run of blanks, breaks and comments folds into one blank. Nested groups are counted, so in
// 'T<A<B> >' the first '>' closes the inner one. A pair such as '{}' is a single token and leaves
// the depth alone. Without a closing token the rest of the text is still collected, but the result
// is false.
INSTANTIATE_TEST_SUITE_P(
    Groups, CPPParserBalanced,
    ::testing::Values(BalancedCase{"f(int a,  \r\n\t char *b) x", "(", true, "int a, char *b", ")"},
                      BalancedCase{"f( a /* c */ , b // d\n ) x", "(", true, " a , b ", ")"},
                      BalancedCase{"T<A<B> > x", "<", true, "A<B> ", ">"},
                      // ">>" is one token and closes nothing.
                      BalancedCase{"T<A<B>> x; y", "<", false, "A<B>> x; y", ""},
                      BalancedCase{"{ { } () [] {} } z", "{", true, " { } () [] {} ", "}"},
                      BalancedCase{"[ 10 ] z", "[", true, " 10 ", "]"},
                      BalancedCase{"( a", "(", false, " a", ""}));

TEST_F(CPPParserScanner, ReadBalancedRefusesAnotherOpeningKind) {
    Load("x ) y");
    MoveTo(")");
    std::string text = "kept";
    EXPECT_FALSE(FParser->ReadBalanced(T().CurrentKind(), text, true));
    EXPECT_EQ(T().CurrentText(), ")");
}

TEST_F(CPPParserScanner, SkipToOneOfPassesGroupsWhole) {
    Load("a ( ; ) [ ; ] { ; } b ; c");
    EXPECT_EQ(FParser->SkipToOneOf({CPPSymbol(";")}), CPPSymbol(";"));
    EXPECT_EQ(T().CurrentStart(), static_cast<int32_t>(FText.rfind(';')));
    // A group's closing kind counts when asked for.
    Load("a { x ; } b");
    EXPECT_EQ(FParser->SkipToOneOf({CPPSymbol("}"), CPPSymbol(";")}), CPPSymbol("}"));
    EXPECT_EQ(T().CurrentStart(), static_cast<int32_t>(FText.find('}')));
    Load("a ( b");
    // The unclosed group swallows the rest of the text, and cppUnknown reports that no wanted kind
    // was met.
    EXPECT_EQ(FParser->SkipToOneOf({CPPSymbol(";")}), cppUnknown);
    EXPECT_EQ(T().CurrentKind(), tkEnd);
}

TEST_F(CPPParserScanner, ReadUntilTakesGroupsWholeAndFoldsBlanks) {
    Load(", *b = f(1, 2),\n  c[3] /* x */, d ; e");
    MoveTo(",");
    std::string text;
    // The token under the cursor is collected too, so the text begins with the comma. The
    // semicolon is left out and stays current, while the blank before it is kept.
    FParser->ReadUntil(CPPSymbol(";"), text);
    EXPECT_EQ(text, ", *b = f(1, 2), c[3] , d ");
    EXPECT_EQ(T().CurrentText(), ";");
}

TEST_F(CPPParserScanner, SkipDirectiveLineFollowsBackslashes) {
    Load("#define A(x) \\  \r\n  x + \\\r  1\nnext");
    FParser->SkipDirectiveLine();
    EXPECT_EQ(T().CurrentKind(), tkLineBreak);
    T().Next();
    EXPECT_EQ(T().CurrentText(), "next");
    EXPECT_EQ(T().Line, 4);
    // A line comment token contains its own break, so the skip ends on the comment.
    Load("#pragma once // why\nnext");
    FParser->SkipDirectiveLine();
    EXPECT_EQ(T().CurrentKind(), cppLineComment);
    Load("#endif");
    FParser->SkipDirectiveLine();
    EXPECT_EQ(T().CurrentKind(), tkEnd);
}

TEST_F(CPPParserScanner, MacroCallsEndOnTheirLastToken) {
    Load("DECLARE_DYNAMIC(A)(B)() x");
    ASSERT_TRUE(FParser->IsKnownMacro());
    // Argument groups in a row are all taken, including '()', which is one token. The cursor stops
    // on the last token, or on the name when there are no arguments, so one Next moves on in
    // either case.
    FParser->SkipMacroCall();
    EXPECT_EQ(T().CurrentText(), "()");
    T().Next();
    EXPECT_EQ(T().CurrentText(), "x");
    Load("WIN_TYPES x");
    FParser->SkipMacroCall();
    EXPECT_EQ(T().CurrentText(), "WIN_TYPES");
}

TEST_F(CPPParserScanner, KnownMacrosMatchExactly) {
    // The whole token is compared, not a prefix: STDMETHOD_ is known but STDMETHOD__ is not, and
    // DEFINE_OID_3 is but DEFINE_OID_4 is not.
    for (const char* name : {"BEGIN_MESSAGE_MAP", "STDMETHOD_", "DEFINE_OID_3", "_ATL_DEBUG_ADDREF_RELEASE_IMPL"}) {
        Load(name);
        EXPECT_TRUE(FParser->IsKnownMacro()) << name;
    }
    for (const char* name : {"begin_message_map", "STDMETHOD__", "DEFINE_OID_4", "\"USEFORM\""}) {
        Load(name);
        EXPECT_FALSE(FParser->IsKnownMacro()) << name;
    }
}

}  // namespace
