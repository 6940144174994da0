/*
 * Checks how parameter lists are parsed from Pascal (language 0) and C++ (language 1) text, and
 * how methods, routines and fields are written back as source. Two table-driven suites carry most
 * cases: one feeds a text to ParseText and compares the resulting parts, the other fills in a
 * method and compares its GetDeclarationText. The single tests cover what the tables can't show,
 * such as copying and comparing lists, bodies, property forms and identifier case. Expected
 * strings are compared whole, so blanks, semicolons and line breaks in them count.
 */
#include "core/model/MethodDescription.h"

#include <gtest/gtest.h>

#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"

namespace {

struct ParseCase {
    uint8_t language;
    const char* text;
    // The return value of ParseText, which counts groups and not parameters. "var a, b: Integer;
    // c: string" returns 2 although three parameters end up in the list, because a and b share one
    // declaration.
    int count;
    // name|modifier|type|default per parameter, separated by ";"
    const char* expected;
};

// An empty part keeps its bars, so the unnamed C++ parameter "int" reads "||int|". Nothing is
// escaped: a ";" inside a default value looks just like the one put between parameters.
std::string Describe(const TParameterList& l) {
    std::string s;
    for (int i = 0; i < l.Count(); ++i) {
        const TParameter* p = l.Items(i);
        // Written before each parameter but the first, so an empty list gives an empty string, as
        // the blank-text rows expect.
        if (i) s += ";";
        s += p->Name + "|" + p->Modifier + "|" + p->ParamType + "|" + p->DefaultValue;
    }
    return s;
}

class ParseTextTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTextTest, SplitsArgumentLists) {
    const ParseCase& c = GetParam();
    TParameterList l(c.language);
    EXPECT_EQ(l.ParseText(c.text), c.count);
    EXPECT_EQ(Describe(l), c.expected);
}

// Some rows need a second look. In C++ "const" stays in the type instead of becoming a modifier.
// The digit separator in 1'000 opens no literal, so the comma behind it still splits. An unclosed
// quote, as in 'open; runs to the end of the text and hides its semicolon. "int v[2]" yields no
// name; the whole declarator is held as the type. In "P: TPoint = a, b: c" only a ";" could end
// the default, so the comma and colon stay in it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTextTest,
    ::testing::Values(ParseCase{0, "var a, b: Integer; c: string", 2, "a|var|Integer|;b|var|Integer|;c||string|"},
                      ParseCase{0, "const a, b: Integer = 0", 1, "a|const|Integer|0;b|const|Integer|0"},
                      ParseCase{0, "  ", 0, ""},
                      ParseCase{0, "Sender: TObject", 1, "Sender||TObject|"},
                      ParseCase{1, "int, char*", 2, "||int|;||char*|"},
                      ParseCase{1, "const char* s = 0", 1, "s||const char*|0"},
                      ParseCase{1, "int a, int b", 2, "a||int|;b||int|"},
                      ParseCase{1, "", 0, ""},
                      // A separator inside a literal, a comment or brackets
                      // of a default value splits nothing.
                      ParseCase{0, "const S: string = 'a;b'", 1, "S|const|string|'a;b'"},
                      ParseCase{0, "C: Char = ';'; D: Integer", 2, "C||Char|';';D||Integer|"},
                      ParseCase{0, "S: string = 'it''s;x'; N: Integer = 0", 2, "S||string|'it''s;x';N||Integer|0"},
                      ParseCase{0, "A: Char = #59; B: Char = ''''; C: Byte", 3, "A||Char|#59;B||Char|'''';C||Byte|"},
                      ParseCase{0, "S: TSet = [a, b]; T: Integer = Ord(';') {x;y}", 2,
                                "S||TSet|[a, b];T||Integer|Ord(';') {x;y}"},
                      ParseCase{0, "S: string = 'a:b=c, d'", 1, "S||string|'a:b=c, d'"},
                      ParseCase{0, "S: string = 'open;", 1, "S||string|'open;"},
                      ParseCase{1, "char c = ','", 1, "c||char|','"},
                      ParseCase{1, "AnsiString s = \"a,b\", int n", 2, "s||AnsiString|\"a,b\";n||int|"},
                      ParseCase{1, "char q = '\\'', char r = ','", 2, "q||char|'\\'';r||char|','"},
                      ParseCase{1, "const char* t = \"a\\\",b\", int n = 1'000, int m", 3,
                                "t||const char*|\"a\\\",b\";n||int|1'000;m||int|"},
                      ParseCase{1, "int n = max(1, 2), int v[2] = {1, 2}", 2, "n||int|max(1, 2);||int v[2]|{1, 2}"},
                      ParseCase{1, "char c = '='", 1, "c||char|'='"},
                      // Several groups in one text: names before the colon,
                      // a modifier kept for the names behind it, and what
                      // follows the default's "=" belongs to the default.
                      ParseCase{0, "a, b: Integer; const x, y: string = 'q'", 2,
                                "a||Integer|;b||Integer|;x|const|string|'q';y|const|string|'q'"},
                      ParseCase{0, "A: TRec = (X: 1; Y: 2); B: Byte", 2, "A||TRec|(X: 1; Y: 2);B||Byte|"},
                      ParseCase{0, "P: TPoint = a, b: c", 1, "P||TPoint|a, b: c"},
                      ParseCase{0, "var a, b; c", 2, "a|var||;b|var||;c|||"}));

// In C++ the type stands before the name, so leaving it out must also drop the blank between them:
// "Foo(a, b)", not "Foo( a,  b)".
TEST(ParameterText, CppNamesOnlyHaveNoLeadingBlanks) {
    TMethodDescription m(nullptr, 1);
    m.Name = "Foo";
    m.Parameters->ParseText("int a, char* b");
    EXPECT_EQ(m.GetDisplayText(dsWithParams | dsNamesOnly), "Foo(a, b)");
    EXPECT_EQ(m.GetDisplayText(dsWithParams), "Foo(int a, char* b)");
}

// The modifier and default are held apart from the parameter: a copy of a
// list has its own, and a text set empty again reads as no text at all.
TEST(ParameterList, AssignCopiesModifiersAndDefaultsAndEmptyStaysEmpty) {
    TParameterList from(0);
    from.ParseText("var a: Integer = 1; const b: string = 'x'; c: Byte");
    // Made for the other language on purpose: the parts copied from the Pascal list must read the
    // same here.
    TParameterList to(1);
    to.Assign(&from);
    EXPECT_EQ(Describe(to), "a|var|Integer|1;b|const|string|'x';c||Byte|");
    // The source is changed after the copy. If both lists shared a modifier or default, the second
    // Describe would show "out" and a missing "1".
    from.Items(0)->Modifier = "out";
    from.Items(0)->DefaultValue = "";
    EXPECT_EQ(Describe(to), "a|var|Integer|1;b|const|string|'x';c||Byte|");
    EXPECT_TRUE(from.Items(0)->DefaultValue.empty());
    // One default was cleared and the other was never set; the two must be indistinguishable.
    EXPECT_EQ(from.Items(0)->DefaultValue, from.Items(2)->DefaultValue);
    EXPECT_EQ(from.Items(0)->GetText(0), "out a: Integer");
}

// Only types decide here, not names: "a: Integer" equals "b: integer" because Pascal ignores case,
// while C++ keeps "int" and "Int" apart.
TEST(ParameterList, CompareUsesTheLanguageRule) {
    TParameterList a(0), b(0);
    a.ParseText("a: Integer");
    b.ParseText("b: integer");
    EXPECT_EQ(a.Compare(&b), 0);
    TParameterList c(1), d(1);
    c.ParseText("int a");
    d.ParseText("Int a");
    EXPECT_NE(c.Compare(&d), 0);
    TParameterList e(1);
    e.ParseText("int a, int b");
    // The first parameters agree, so the extra one decides and the longer list compares as
    // greater.
    EXPECT_EQ(e.Compare(&c), 1);
}

// One method to build and the text it must give. The params text is parsed in the row's language,
// directives is a bit mask stored in the method, and options goes to GetDeclarationText.
struct DeclCase {
    uint8_t language;
    uint8_t kind;
    const char* params;
    const char* result;
    uint16_t directives;
    int options;
    const char* expected;
};

class DeclarationTest : public ::testing::TestWithParam<DeclCase> {};

TEST_P(DeclarationTest, BuildsTheDeclaration) {
    const DeclCase& c = GetParam();
    TMethodDescription m(nullptr, c.language);
    m.Name = c.language == 0 ? "GetItem" : "Get";
    m.Kind = c.kind;
    m.ResultType = c.result;
    m.Directives = c.directives;
    m.Parameters->ParseText(c.params);
    EXPECT_EQ(m.GetDeclarationText(c.options), c.expected);
}

// Pascal puts directives behind the head, each closed by its own semicolon. C++ spreads them out:
// virtual first, __fastcall between result type and name, const after the parameters. With
// doAbstract a C++ method gains both "virtual" and "= 0", even though that row does not set
// mdVirtual. Without parameters Pascal drops the brackets and C++ keeps them. doShort leaves a
// call-like text, so "var a: Integer" shrinks to "a" and the class-method prefix disappears.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeclarationTest,
    ::testing::Values(
        DeclCase{0, mkFunction, "Index: Integer", "TObject", mdVirtual | mdOverload, 0,
                 "function GetItem(Index: Integer): TObject; virtual; overload;"},
        DeclCase{1, mkFunction, "int i", "int", mdVirtual | mdFastcall, 0, "virtual int __fastcall Get(int i);"},
        DeclCase{0, mkProcedure, "", "", 0, 0, "procedure GetItem;"},
        DeclCase{1, mkFunction, "", "void", 0, 0, "void Get();"},
        DeclCase{0, mkFunction, "var a: Integer", "Boolean", mdVirtual | mdStdcall, doAbstract,
                 "function GetItem(var a: Integer): Boolean; virtual; stdcall; abstract;"},
        DeclCase{1, mkFunction, "int i", "int", mdFastcall | mdConst, doAbstract, "virtual int Get(int i) const = 0;"},
        DeclCase{0, mkProcedure, "var a: Integer", "", mdClassMethod | mdMessage, doShort, "GetItem(a);"},
        DeclCase{0, mkProcedure, "", "", mdClassMethod | mdDynamic, 0, "Class procedure GetItem; dynamic;"}));

TEST(ImplementationText, PascalAndCppHeadsAndBodies) {
    TClasslist list;
    // The methods are added through a class's own list because the head is qualified with that
    // class's name, joined by "." in Pascal and "::" in C++.
    TClassDescription* cls = list.AddClass("TFoo", 0);
    TMethodDescription* m = cls->Methods->AddMethod("Run", nullptr, mkFunction, 0, "Integer");
    m->Parameters->ParseText("a: Integer = 5");
    // The default "= 5" is left out of the Pascal head, and line breaks are CR LF whatever the
    // platform.
    EXPECT_EQ(m->GetImplementationText(0), "function TFoo.Run(a: Integer): Integer;\r\nbegin\r\n\r\nend;");
    TClassDescription* cc = list.AddClass("TBar", 1);
    TMethodDescription* c = cc->Methods->AddMethod("Run", nullptr, mkFunction, 0, "int");
    c->Directives = mdFastcall;
    c->Parameters->ParseText("int a = 5");
    // itHeadOnly stops after the line break that ends the head, so no body follows.
    EXPECT_EQ(c->GetImplementationText(itHeadOnly), "int __fastcall TBar::Run(int a = 5)\r\n");
    TProcDescription r(1);
    r.Name = "Free";
    // With neither owner nor result type the text starts directly at the name.
    EXPECT_EQ(r.GetImplementationText(0), "Free()\r\n{\r\n\r\n}");
    EXPECT_EQ(r.GetOwner(), nullptr);
    r.SetOwner(cc);
    // A routine does not belong to a class: SetOwner with a real class still leaves OwnerClass
    // null.
    EXPECT_EQ(r.OwnerClass, nullptr);
}

TEST(FieldText, PropertiesAndFields) {
    TFieldDescription p(nullptr, 0);
    p.Name = "Count";
    p.FieldType = "Integer";
    p.IsProperty = 1;
    // The accessors live in a separate object owned by the field, which has to exist before Read
    // or Write can be set.
    p.PropertyInfo = std::make_unique<TPropertyDescription>();
    p.PropertyInfo->Read = "GetCount";
    EXPECT_EQ(p.GetDeclarationText(0), "property Count: Integer read GetCount;");
    EXPECT_EQ(p.GetDeclarationText(doNoAccessors), "property Count: Integer;");
    EXPECT_EQ(p.GetDisplayText(dsWithType), "Count: Integer");
    TFieldDescription c(nullptr, 1);
    c.Name = "Count";
    c.FieldType = "int";
    c.IsProperty = 1;
    c.PropertyInfo = std::make_unique<TPropertyDescription>();
    c.PropertyInfo->Read = "GetCount";
    c.PropertyInfo->Write = "SetCount";
    EXPECT_EQ(c.GetDeclarationText(0), "__property int Count = { read = GetCount, write = SetCount };");
    TFieldDescription a(nullptr, 1);
    a.Name = "buf";
    a.FieldType = "char";
    // Holds what follows the name in a C++ declarator, so type, name and suffix join to "char
    // buf[10]".
    a.Suffix = "[10]";
    EXPECT_EQ(a.GetDisplayText(dsWithType), "char buf[10]");
    EXPECT_EQ(a.GetDeclarationText(0), "char buf[10];");
    // The property flag without a property part is a plain declaration.
    TFieldDescription broken(nullptr, 0);
    broken.Name = "X";
    broken.IsProperty = 1;
    // No type was set either, so no colon appears after the name.
    EXPECT_EQ(broken.GetDeclarationText(0), "X;");
}

TEST(CompareIdentRule, CppIsByteWisePascalFoldsAscii) {
    EXPECT_EQ(CompareIdent(0, "Foo", "FOO"), 0);
    EXPECT_NE(CompareIdent(1, "Foo", "FOO"), 0);
    // These bytes are the small and capital E with acute accent in Windows-1252. They stay
    // different because only ASCII letters are folded.
    EXPECT_NE(CompareIdent(0, "\xE9", "\xC9"), 0);  // no locale folding
}

}  // namespace
