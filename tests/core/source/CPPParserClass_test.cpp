// The C++ class-body parser: members, visibility, properties, nested
// classes, positions and re-parse identity.
#include "core/source/CPPClassParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"

namespace {

// A short, one-line picture of a case's text for test names and messages.
std::string Shown(const std::string& text) {
    std::string s;
    for (unsigned char c : text.substr(0, 48)) s += (c < 32 || c > 126) ? '.' : static_cast<char>(c);
    return text.size() > 48 ? s + "..." : s;
}

const char* const kFile = "C:\\src\\Unit1.h";

std::unique_ptr<TClasslist> Parse(const std::string& text, bool positions = false) {
    auto list = std::make_unique<TClasslist>();
    ParseCPPText(list.get(), kFile, text, positions, nullptr);
    return list;
}

TClassDescription* Class(TClasslist* list, const std::string& name) {
    TClassDescription* c = list->FindClass(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// "name kind visibility directives result (params)" for each method.
std::vector<std::string> Methods(const TClassDescription* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->Methods->Count(); ++i) {
        const TMethodDescription* m = c->Methods->Items(i);
        out.push_back(m->Name + " " + std::to_string(m->Kind) + " " + std::to_string(m->Visibility) + " " +
                      std::to_string(m->Directives) + " [" + m->ResultType + "] (" +
                      m->Parameters->GetText(true) + ")");
    }
    return out;
}

// "name visibility [type] suffix" for each field; properties get "P".
std::vector<std::string> Fields(const TClassDescription* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->Fields->Count(); ++i) {
        const TFieldDescription* f = c->Fields->Items(i);
        out.push_back((f->IsProperty ? "P " : "") + f->Name + " " + std::to_string(f->Visibility) + " [" +
                      f->FieldType + "]" + f->Suffix);
    }
    return out;
}

TEST(CPPClassParser, MembersOfTheReferenceClass) {
    auto list = Parse(
        "class TFoo { int a, b; public: __fastcall TFoo(TComponent *Owner); __fastcall ~TFoo(); "
        "void __fastcall Click(TObject *Sender) { } virtual int Get() const = 0; };");
    TClassDescription* c = Class(list.get(), "TFoo");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Fields(c), (std::vector<std::string>{"a 1 [int ]", "b 1 [int ]"}));
    ASSERT_EQ(c->Methods->Count(), 4);
    const TMethodDescription* click = c->Methods->FindMethod("Click");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->Kind, mkFunction);
    EXPECT_EQ(click->Visibility, vsPublic);
    EXPECT_EQ(click->Directives, mdFastcall | mdImplicitInline);
    EXPECT_EQ(click->ResultType, "void");
    const TMethodDescription* get = c->Methods->FindMethod("Get");
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get->ResultType, "int");
    EXPECT_EQ(get->Directives, mdVirtual | mdConst | mdAbstract);
    const TMethodDescription* ctor = c->Methods->FindMethod("TFoo");
    ASSERT_NE(ctor, nullptr);
    EXPECT_EQ(ctor->Kind, mkConstructor);
    EXPECT_EQ(ctor->Directives, mdFastcall);
    ASSERT_EQ(ctor->Parameters->Count(), 1);
    EXPECT_EQ(ctor->Parameters->Items(0)->Name, "Owner");
    const TMethodDescription* dtor = c->Methods->FindMethod("~TFoo");
    ASSERT_NE(dtor, nullptr);
    EXPECT_EQ(dtor->Kind, mkDestructor);
    EXPECT_EQ(dtor->Visibility, vsPublic);
}

struct MemberCase {
    std::string body;  // inside "class C { ... };" or "struct C { ... };"
    bool isStruct;
    std::vector<std::string> fields;
    std::vector<std::string> methods;
};
void PrintTo(const MemberCase& c, std::ostream* os) { *os << Shown(c.body); }

class CPPParserMembers : public ::testing::TestWithParam<MemberCase> {};

TEST_P(CPPParserMembers, AreReadWithTheirTexts) {
    const MemberCase& m = GetParam();
    const std::string text = std::string(m.isStruct ? "struct" : "class") + " C {" + m.body + "};";
    auto list = Parse(text);
    TClassDescription* c = Class(list.get(), "C");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Fields(c), m.fields) << text;
    EXPECT_EQ(Methods(c), m.methods) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Members, CPPParserMembers,
    ::testing::Values(
        MemberCase{"int x; void f();", true, {"x 0 [int]"}, {"f 1 0 0 [void] ()"}},
        MemberCase{"int x; void f();", false, {"x 1 [int]"}, {"f 1 1 0 [void] ()"}},
        MemberCase{"char Buf[10][2];", false, {"Buf 1 [char][10][2]"}, {}},
        MemberCase{"char Name[];", false, {"Name 1 [char][]"}, {}},
        MemberCase{"TButton *Button1;", false, {"Button1 1 [TButton *]"}, {}},
        MemberCase{"int *p, q;", false, {"p 1 [int * ]", "q 1 [int ]"}, {}},
        MemberCase{"const TList<int>& Items() const;", false, {}, {"Items 1 1 16384 [const TList<int>&] ()"}},
        MemberCase{"protected: unsigned long Count;", false, {"Count 2 [unsigned long]"}, {}},
        MemberCase{"__published: TButton *B; private: int y; public: int z;", false,
                   {"B 3 [TButton *]", "y 1 [int]", "z 0 [int]"}, {}},
        MemberCase{"__automated: int Auto;", false, {"Auto 4 [int]"}, {}},
        MemberCase{"public int notALabel;", false, {}, {}},
        MemberCase{"C(); C(int a); ~C(); C& operator=(const C &o); bool operator==(const C&) const;", false, {},
                   {"~C 3 1 0 [] ()", "= 4 1 0 [C&] (const C & o)", "== 4 1 16384 [bool] (const C&)",
                    "C 2 1 0 [] ()", "C 2 1 0 [] (int a)"}},
        MemberCase{"C() : FA(1), FB(2) { } int FA, FB;", false, {"FA 1 [int ]", "FB 1 [int ]"},
                   {"C 2 1 8192 [] ()"}},
        MemberCase{"virtual void __stdcall Run() = 0; inline int Fast() { return 1; }", false, {},
                   {"Fast 1 1 12288 [int] ()", "Run 1 1 41 [void] ()"}},
        MemberCase{"void f() throw(int); int g;", false, {"g 1 [int]"}, {"f 1 1 0 [void] ()"}},
        MemberCase{"enum TKind { kA, kB }; friend class TBar; typedef int T; using B::f; int after;", false,
                   {"after 1 [int]"}, {}},
        MemberCase{"union { int i; float f; }; int after;", false, {"after 1 [int]"}, {}},
        MemberCase{"int; ; Stray", false, {}, {}},
        MemberCase{"int x", false, {"x 1 [int]"}, {}},
        MemberCase{"int a, *, &;", false, {"a 1 [int ]"}, {}},
        MemberCase{"__property ; __property = {read=F};", false, {}, {}},
        MemberCase{"void f() const", false, {}, {"f 1 1 16384 [void] ()"}},
        MemberCase{"#ifdef X\nint a;\n#else\nlong a;\n#endif\n", false, {"a 1 [long]"}, {}},
        MemberCase{"DECLARE_DYNAMIC(C) int after;", false, {"after 1 [int]"}, {}},
        MemberCase{"void (__closure *FOnClick)(TObject *);", false, {}, {}}));

TEST(CPPClassParser, PropertiesTakeTheirSpecifiers) {
    auto list = Parse(
        "class TFoo { __published: __property int Count = {read=FCount, write=SetCount, default=0};\n"
        "__property TColor Color = {read=FColor, default=clRed, stored=false, index=3};\n"
        "__property Items[int Index] = {read=GetItem};\n"
        "__property TGrid Cells[int ACol][int ARow] = { read = GetCell , write = SetCell };\n};");
    TClassDescription* c = Class(list.get(), "TFoo");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Fields(c), (std::vector<std::string>{"P Cells 3 [TGrid]", "P Color 3 [TColor]", "P Count 3 [int]",
                                                    "P Items 3 []"}));
    const TPropertyDescription* count = c->Fields->FindField("Count")->PropertyInfo.get();
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->Read, "FCount");
    EXPECT_EQ(count->Write, "SetCount");
    EXPECT_EQ(count->Default, "");  // a number is not stored
    const TPropertyDescription* color = c->Fields->FindField("Color")->PropertyInfo.get();
    EXPECT_EQ(color->Default, "clRed");
    EXPECT_EQ(color->Stored, "");
    EXPECT_EQ(color->Index, "");
    const TPropertyDescription* items = c->Fields->FindField("Items")->PropertyInfo.get();
    EXPECT_EQ(items->Read, "GetItem");
    EXPECT_EQ(items->Params, "int Index");
    const TPropertyDescription* cells = c->Fields->FindField("Cells")->PropertyInfo.get();
    EXPECT_EQ(cells->Params, "int ACol][int ARow");
    EXPECT_EQ(cells->Write, "SetCell");
    EXPECT_EQ(c->Fields->FindField("Cells")->GetDeclarationText(0),
              "__property TGrid Cells [int ACol][int ARow] = { read = GetCell, write = SetCell };");
}

TEST(CPPClassParser, FieldAndPropertyOfOneNameSwitchOnReparse) {
    auto list = Parse("class C { __property int P = {read=F}; };");
    TFieldDescription* p = list->FindClass("C")->Fields->FindField("P");
    ASSERT_TRUE(p->IsPropertyDeclared());
    ParseCPPText(list.get(), kFile, "class C { int P[2]; };", false, nullptr);
    EXPECT_EQ(list->FindClass("C")->Fields->FindField("P"), p);
    EXPECT_FALSE(p->IsProperty);
    EXPECT_EQ(p->PropertyInfo, nullptr);
    EXPECT_EQ(p->Suffix, "[2]");
}

TEST(CPPClassParser, MemberWithoutSemicolonLeavesTheClosingBrace) {
    auto list = Parse("class A { DECLARE_EVENT_TABLE() };\nclass B { int x };\nclass C {};");
    EXPECT_EQ(list->Count(), 3);
    ASSERT_NE(list->FindClass("A"), nullptr);
    EXPECT_FALSE(list->FindClass("A")->HasNestedClasses());
    EXPECT_EQ(Fields(list->FindClass("B")), (std::vector<std::string>{"x 1 [int]"}));
}

// ----------------------------------------------------------- nested classes

TEST(CPPClassParser, NestedClassWithDeclarators) {
    auto list = Parse("class TOuter { public: struct TPt { int x; } Pos, *Size; int after; };");
    TClassDescription* outer = Class(list.get(), "TOuter");
    ASSERT_NE(outer, nullptr);
    ASSERT_TRUE(outer->HasNestedClasses());
    TClassDescription* pt = outer->NestedClasses->FindClass("TPt");
    ASSERT_NE(pt, nullptr);
    EXPECT_EQ(pt->Kind, ckStruct);
    EXPECT_EQ(Fields(pt), (std::vector<std::string>{"x 0 [int]"}));
    EXPECT_EQ(Fields(outer), (std::vector<std::string>{"after 0 [int]", "Pos 0 [TPt ]", "Size 0 [TPt *]"}));
    EXPECT_EQ(list->Count(), 1);  // the nested class is not at top level
}

TEST(CPPClassParser, AnonymousStructMembersBelongToTheOuterClassAndItsBraceEndsIt) {
    auto list = Parse("class TOuter { struct { int x; } Pos, Size; int lost; };\nvoid After();");
    TClassDescription* outer = Class(list.get(), "TOuter");
    ASSERT_NE(outer, nullptr);
    EXPECT_FALSE(outer->HasNestedClasses() && outer->NestedClasses->Count() > 0);
    EXPECT_EQ(Fields(outer), (std::vector<std::string>{"x 1 [int]"}));
    // The parse goes on behind it.
    EXPECT_NE(list->Routines->FindRoutine("After"), nullptr);
}

TEST(CPPClassParser, NestedTemplatesAndEndPositions) {
    const std::string text = "class A {\n template <class T> class B { T v; };\n class C {};\n int z;\n};";
    auto list = Parse(text);
    TClassDescription* a = Class(list.get(), "A");
    ASSERT_NE(a, nullptr);
    TClassDescription* b = a->NestedClasses->FindClass("B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Kind, ckTemplate);
    EXPECT_EQ(b->TemplateArgs, "class T");
    EXPECT_EQ(b->EndPos, static_cast<int32_t>(text.find("};")));
    EXPECT_EQ(b->EndLine, 2);
    EXPECT_EQ(a->NestedClasses->FindClass("C")->Kind, ckClass);
    EXPECT_EQ(Fields(a), (std::vector<std::string>{"z 1 [int]"}));
    EXPECT_EQ(a->EndPos, static_cast<int32_t>(text.rfind('}')));
    EXPECT_EQ(a->EndLine, 5);
}

// --------------------------------------------------------------- positions

TEST(CPPClassParser, PositionsOfSectionsMembersAndMessageMap) {
    const std::string text =
        "class TForm1 : public TForm\n"                       // 1
        "{\n"                                                  // 2
        "__published:\n"                                       // 3
        "  TButton *Button1;\n"                                // 4
        "  void __fastcall Click(TObject *Sender);\n"          // 5
        "private:\n"                                           // 6
        "  int FCount;\n"                                      // 7
        "  void Paint() {\n"                                   // 8
        "  }\n"                                                // 9
        "public:\n"                                            // 10
        "  __property int Count = {read=FCount};\n"            // 11
        "  BEGIN_MESSAGE_MAP\n"                                // 12
        "    VCL_MESSAGE_HANDLER(WM_A, TMessage, OnA)\n"       // 13
        "    VCL_MESSAGE_HANDLER(WM_B, TMessage, OnB)\n"       // 14
        "  END_MESSAGE_MAP(TForm)\n"                           // 15
        "};\n";
    auto list = Parse(text, true);
    TClassDescription* c = Class(list.get(), "TForm1");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->PositionInfo, nullptr);
    const TPositionInfo& p = *c->PositionInfo;
    auto at = [&text](const std::string& s, size_t from = 0) { return static_cast<int32_t>(text.find(s, from)); };

    EXPECT_EQ(p.Sections[vsPublished].StartPos, at("__published"));
    EXPECT_EQ(p.Sections[vsPublished].EndPos, at(":\n  TButton"));
    EXPECT_EQ(p.Sections[vsPublished].StartLine, 3);
    EXPECT_EQ(p.Sections[vsPrivate].StartLine, 6);
    EXPECT_EQ(p.Sections[vsPublic].EndLine, 10);
    EXPECT_EQ(p.Sections[vsProtected].StartPos, -1);

    EXPECT_EQ(p.FieldEnds[vsPublished].StartPos, at("TButton"));
    EXPECT_EQ(p.FieldEnds[vsPublished].EndPos, at(";\n  void __fastcall"));
    EXPECT_EQ(p.MethodEnds[vsPublished].StartLine, 5);
    EXPECT_EQ(p.MethodEnds[vsPublished].EndPos, at(";\nprivate"));
    // An inline body ends the method at its "}".
    EXPECT_EQ(p.MethodEnds[vsPrivate].EndPos, at("}\npublic"));
    EXPECT_EQ(p.MethodEnds[vsPrivate].EndLine, 9);
    EXPECT_EQ(p.FieldEnds[vsPrivate].StartLine, 7);
    EXPECT_EQ(p.PropertyEnds[vsPublic].StartPos, at("__property"));
    EXPECT_EQ(p.PropertyEnds[vsPublic].EndLine, 11);

    TPositionRecord r;
    p.GetMarker("BEGIN_MESSAGE_MAP", r);
    EXPECT_EQ(r.StartPos, at("BEGIN_MESSAGE_MAP"));
    EXPECT_EQ(r.EndPos, at("BEGIN_MESSAGE_MAP"));
    EXPECT_EQ(r.StartLine, 12);
    p.GetMarker("VCL_MESSAGE_HANDLER", r);
    EXPECT_EQ(r.StartPos, at("VCL_MESSAGE_HANDLER(WM_B"));
    EXPECT_EQ(r.EndPos, at(")\n  END_MESSAGE_MAP"));
    EXPECT_EQ(r.EndLine, 14);
    p.GetMarker("END_MESSAGE_MAP", r);
    EXPECT_EQ(r.StartLine, 15);
    EXPECT_EQ(r.EndPos, at(")\n};"));
    EXPECT_FALSE(p.HasMarker("MESSAGE_HANDLER"));

    // The members carry their own ranges.
    const TFieldDescription* b1 = c->Fields->FindField("Button1");
    EXPECT_EQ(b1->StartLine, 4);
    EXPECT_EQ(b1->EndPos, at(";\n  void __fastcall"));
}

TEST(CPPClassParser, ParseWithoutPositionsLeavesNoRecord) {
    auto list = Parse("class A { public: int x; BEGIN_MESSAGE_MAP END_MESSAGE_MAP(TForm) };");
    EXPECT_EQ(list->FindClass("A")->PositionInfo, nullptr);
}

TEST(CPPClassParser, ReparseWithPositionsForgetsWhatIsGone) {
    auto list = Parse("class A { public: int x; BEGIN_MESSAGE_MAP END_MESSAGE_MAP(TForm) };", true);
    TClassDescription* a = list->FindClass("A");
    ASSERT_TRUE(a->PositionInfo->HasMarker("BEGIN_MESSAGE_MAP"));
    ParseCPPText(list.get(), kFile, "class A { int y; };", true, nullptr);
    EXPECT_FALSE(a->PositionInfo->HasMarker("BEGIN_MESSAGE_MAP"));
    EXPECT_FALSE(a->PositionInfo->HasMarker("END_MESSAGE_MAP"));
    EXPECT_EQ(a->PositionInfo->FieldEnds[vsPublic].StartPos, -1);
    EXPECT_EQ(a->PositionInfo->FieldEnds[vsPrivate].StartPos, 10);
    // A parse without positions leaves the record as it was.
    ParseCPPText(list.get(), kFile, "class A { public: int zz; };", false, nullptr);
    EXPECT_EQ(a->PositionInfo->FieldEnds[vsPrivate].StartPos, 10);
    EXPECT_EQ(a->PositionInfo->FieldEnds[vsPublic].StartPos, -1);
}

// ---------------------------------------------------------------- re-parse

TEST(CPPClassParser, ReparseKeepsIdentityAndSweepsWhatIsGone) {
    auto list = std::make_unique<TClasslist>();
    const std::string before =
        "class TBase {};\nclass TFoo : public TBase {\n public:\n  int Keep;\n  int Gone;\n"
        "  void Run(int);\n  void Run(char *);\n  struct TIn { int v; };\n};\nvoid Global();\n";
    ParseCPPText(list.get(), kFile, before, false, nullptr);
    TClassDescription* foo = list->FindClass("TFoo");
    TClassDescription* in = foo->NestedClasses->FindClass("TIn");
    TFieldDescription* keep = foo->Fields->FindField("Keep");
    TMethodDescription* runChar = foo->Methods->Items(1);
    ASSERT_EQ(runChar->Parameters->Items(0)->ParamType, "char *");
    TProcDescription* global = list->Routines->FindRoutine("Global");

    const std::string after =
        "class TFoo : private TOther {\n protected:\n  long Keep;\n  void Run(char *);\n"
        "  struct TIn { int v; };\n};\nvoid Global();\n";
    list->MarkFile(kFile, 0);
    ParseCPPText(list.get(), kFile, after, false, nullptr);
    list->DeleteMarked(0, kFile);

    EXPECT_EQ(list->FindClass("TBase"), nullptr);
    ASSERT_EQ(list->FindClass("TFoo"), foo);
    EXPECT_EQ(foo->NestedClasses->FindClass("TIn"), in);
    EXPECT_EQ(foo->Fields->FindField("Keep"), keep);
    EXPECT_EQ(keep->FieldType, "long");
    EXPECT_EQ(keep->Visibility, vsProtected);
    EXPECT_EQ(foo->Fields->FindField("Gone"), nullptr);
    ASSERT_EQ(foo->Methods->Count(), 1);
    EXPECT_EQ(foo->Methods->Items(0), runChar);
    EXPECT_EQ(foo->Ancestors->GetText(), "private TOther");
    EXPECT_EQ(list->Routines->FindRoutine("Global"), global);
}

TEST(CPPClassParser, LaterHeadOfOneClassReplacesWhatEarlierBodiesFound) {
    // Each head marks the members stale again, so the last body decides.
    auto list = Parse("class A { int x; int y; };\nclass A { int y; int z; };\nclass A {};\nclass A { int w; };");
    TClassDescription* a = Class(list.get(), "A");
    ASSERT_NE(a, nullptr);
    std::vector<std::string> valid;
    for (int i = 0; i < a->Fields->Count(); ++i)
        if (a->Fields->Items(i)->Valid) valid.push_back(a->Fields->Items(i)->Name);
    EXPECT_EQ(valid, (std::vector<std::string>{"w"}));
    list->DeleteMarked(0, "");
    EXPECT_EQ(Fields(a), (std::vector<std::string>{"w 1 [int]"}));
}

TEST(CPPClassParser, NestedClassesKeepTheirMarksWhenTheOuterHeadComesAgain) {
    auto list = Parse("class A { class B { int b; }; int a; };\nclass A { int a; };");
    TClassDescription* a = Class(list.get(), "A");
    TClassDescription* b = a->NestedClasses->FindClass("B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Valid, 1);
    EXPECT_EQ(b->Fields->FindField("b")->Valid, 1);
}

}  // namespace
