#include "core/source/PascalParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/model/FieldDescriptionList.h"
#include "core/model/MethodDescriptionList.h"
#include "support/TempDir.h"

namespace {

// The text followed by its NUL, as the parser threads hand it over.
std::unique_ptr<TMemoryStream> StreamOf(const std::string& text, bool withNul = true) {
    auto s = std::make_unique<TMemoryStream>();
    if (!text.empty()) s->Write(text.data(), static_cast<int32_t>(text.size()));
    if (withNul) {
        const char nul = 0;
        s->Write(&nul, 1);
    }
    return s;
}

struct ParseOptions {
    bool Implementation = false;
    bool Positions = false;
    std::string FileName = "/src/Unit1.pas";
};

// Parses a text into the model; answers the include names.
std::vector<std::string> Parse(TClasslist& model, const std::string& text, const ParseOptions& o = {}) {
    auto stream = StreamOf(text);
    TPascalFileParser p(o.FileName, stream.get(), &model);
    p.ParseImplementation = o.Implementation;
    p.RecordPositions = o.Positions;
    p.Run();
    std::vector<std::string> includes;
    for (int i = 0; i < p.Includes->Count(); ++i) includes.push_back(p.Includes->Get(i));
    return includes;
}

std::vector<std::string> MethodNames(TClassDescription* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->Methods->Count(); ++i) out.push_back(c->Methods->Items(i)->Name);
    return out;
}
std::vector<std::string> FieldNames(TClassDescription* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->Fields->Count(); ++i) out.push_back(c->Fields->Items(i)->Name);
    return out;
}
using Names = std::vector<std::string>;

TEST(PascalParser, FormClassWithSections) {
    TClasslist model;
    Parse(model,
          "unit Unit1;\ninterface\ntype\n"
          "  TForm1 = class(TForm)\n"
          "    Button1: TButton;\n"
          "    procedure Button1Click(Sender: TObject);\n"
          "  private\n"
          "    FCount: Integer;\n"
          "    procedure Paint; virtual; abstract;\n"
          "  end;\n"
          "implementation\nend.\n");
    ASSERT_EQ(model.Count(), 1);
    TClassDescription* c = model.FindClass("TForm1");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Kind, ckClass);
    EXPECT_EQ(c->Language, lgPascal);
    EXPECT_EQ(c->FileName(), "/src/Unit1.pas");
    ASSERT_EQ(c->Ancestors->Count(), 1);
    EXPECT_EQ(c->Ancestors->Items(0)->Name, "TForm");
    EXPECT_EQ(c->Ancestors->Items(0)->Visibility, 0);
    EXPECT_EQ(c->StartLine, 4);

    TFieldDescription* b = c->Fields->FindField("Button1");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Visibility, vsPublished);
    EXPECT_EQ(b->FieldType, "TButton");
    EXPECT_EQ(b->StartLine, 5);
    TFieldDescription* count = c->Fields->FindField("FCount");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->Visibility, vsPrivate);

    TMethodDescription* click = c->Methods->FindMethod("Button1Click");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->Visibility, vsPublished);
    EXPECT_EQ(click->Kind, mkProcedure);
    ASSERT_EQ(click->Parameters->Count(), 1);
    EXPECT_EQ(click->Parameters->Items(0)->Name, "Sender");
    EXPECT_EQ(click->Parameters->Items(0)->ParamType, "TObject");
    TMethodDescription* paint = c->Methods->FindMethod("Paint");
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(paint->Visibility, vsPrivate);
    EXPECT_EQ(paint->Directives, mdVirtual | mdAbstract);
    EXPECT_EQ(paint->StartLine, 9);
    EXPECT_EQ(paint->EndLine, 9);
}

struct HeadCase {
    const char* name;
    std::string text;
    bool registered;
    uint8_t kind;
    Names ancestors;
    int members;
};
void PrintTo(const HeadCase& c, std::ostream* os) { *os << c.name; }

class PascalHeads : public testing::TestWithParam<HeadCase> {};

TEST_P(PascalHeads, Registers) {
    const HeadCase& c = GetParam();
    TClasslist model;
    Parse(model, "type " + c.text + " X: Integer; procedure Foo; end;");
    TClassDescription* cls = model.FindClass("TFoo");
    ASSERT_EQ(cls != nullptr, c.registered);
    if (!cls) return;
    EXPECT_EQ(cls->Kind, c.kind);
    Names anc;
    for (int i = 0; i < cls->Ancestors->Count(); ++i) anc.push_back(cls->Ancestors->Items(i)->Name);
    EXPECT_EQ(anc, c.ancestors);
    EXPECT_EQ(cls->MemberCount(), c.members);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PascalHeads,
    testing::Values(HeadCase{"Forward", "TFoo = class;", false, 0, {}, 0},
                    HeadCase{"ClassReference", "TFoo = class of TBar;", false, 0, {}, 0},
                    HeadCase{"NoBody", "TFoo = class(TBar);", true, ckClass, {"TBar"}, 0},
                    HeadCase{"Plain", "TFoo = class", true, ckClass, {}, 2},
                    HeadCase{"PackedAnyCase", "TFoo = PACKED Class(TBar, IFoo)", true, ckClass, {"TBar", "IFoo"}, 2},
                    HeadCase{"Interface", "TFoo = interface(IUnknown)", true, ckInterface, {"IUnknown"}, 2},
                    HeadCase{"DispInterface", "TFoo = dispinterface", true, ckDispInterface, {}, 2},
                    HeadCase{"Record", "TFoo = record", false, 0, {}, 0},
                    HeadCase{"Alias", "TFoo = TBar;", false, 0, {}, 0}),
    [](const testing::TestParamInfo<HeadCase>& i) { return std::string(i.param.name); });

TEST(PascalParser, InterfaceGuid) {
    TClasslist model;
    Parse(model, "type IFoo = interface(IUnknown)\n  ['{G1-G2}']\n  function Get: Integer; stdcall;\nend;\n"
                 "IBar = interface ['{}'] end; IBaz = interface [Attr] end;");
    TClassDescription* foo = model.FindClass("IFoo");
    ASSERT_NE(foo, nullptr);
    EXPECT_EQ(foo->Kind, ckInterface);
    EXPECT_EQ(foo->Guid, "G1-G2");
    EXPECT_EQ(foo->Methods->FindMethod("Get")->Directives, mdStdcall);
    ASSERT_NE(model.FindClass("IBar"), nullptr);
    EXPECT_EQ(model.FindClass("IBar")->Guid, "");
    EXPECT_EQ(model.FindClass("IBaz")->Guid, "");
}

struct MethodCase {
    const char* name;
    std::string decl;
    std::string method;
    uint8_t kind;
    uint16_t directives;
    std::string result;
    std::string message;
    int params;
};
void PrintTo(const MethodCase& c, std::ostream* os) { *os << c.name; }

class PascalMethods : public testing::TestWithParam<MethodCase> {};

TEST_P(PascalMethods, Reads) {
    const MethodCase& c = GetParam();
    TClasslist model;
    Parse(model, "type TFoo = class\n  " + c.decl + "\n  Tail: Integer;\nend;");
    TClassDescription* cls = model.FindClass("TFoo");
    ASSERT_NE(cls, nullptr);
    TMethodDescription* m = cls->Methods->FindMethod(c.method);
    ASSERT_NE(m, nullptr) << c.decl;
    EXPECT_EQ(m->Kind, c.kind);
    EXPECT_EQ(m->Directives, c.directives);
    EXPECT_EQ(m->ResultType, c.result);
    EXPECT_EQ(m->MessageName, c.message);
    EXPECT_EQ(m->Parameters->Count(), c.params);
    // What follows the method is read as usual.
    EXPECT_NE(cls->Fields->FindField("Tail"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PascalMethods,
    testing::Values(
        MethodCase{"ClassFunction", "class function Create: TFoo; virtual;", "Create", mkFunction, 65, "TFoo", "", 0},
        MethodCase{"Message", "procedure WMSize(var Msg: TWMSize); message WM_SIZE;", "WMSize", mkProcedure,
                   mdMessage, "", "WM_SIZE", 1},
        MethodCase{"Constructor", "constructor Create(AOwner: TComponent); override;", "Create", mkConstructor,
                   mdOverride, "", "", 1},
        MethodCase{"Destructor", "destructor Destroy; override;", "Destroy", mkDestructor, mdOverride, "", "", 0},
        MethodCase{"AllCallDirectives",
                   "procedure A; cdecl; dynamic; overload; pascal; register; safecall; stdcall;", "A", mkProcedure,
                   mdCdecl | mdDynamic | mdOverload | mdPascal | mdRegister | mdSafecall | mdStdcall, "", "", 0},
        MethodCase{"DirectivesWithoutSemicolons", "procedure A; virtual abstract;", "A", mkProcedure,
                   mdVirtual | mdAbstract, "", "", 0},
        MethodCase{"Groups", "function Max(A, B: Integer; const S: string): Integer;", "Max", mkFunction, 0,
                   "Integer", "", 3}),
    [](const testing::TestParamInfo<MethodCase>& i) { return std::string(i.param.name); });

TEST(PascalParser, InterfaceMethodMappingAndClassVar) {
    TClasslist model;
    Parse(model, "type TFoo = class(TObject, IFoo)\n procedure IFoo.Bar = DoBar;\n procedure DoBar;\n"
                 " class var Count: Integer;\nend;");
    TClassDescription* c = model.FindClass("TFoo");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(MethodNames(c), (Names{"DoBar"}));
    EXPECT_EQ(FieldNames(c), (Names{"Count"}));
}

TEST(PascalParser, FieldsListsAndRecords) {
    TClasslist model;
    Parse(model,
          "type TFoo = class\n"
          "  A, B: Integer;\n"
          "  R: record X, Y: Integer; end;\n"
          "  Arr: array [0..3] of Byte;\n"
          "  FOnA, FOnB: procedure(Sender: TObject; Key: Char) of object;\n"
          "  Message: TMessage;\n"
          "end;");
    TClassDescription* c = model.FindClass("TFoo");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(FieldNames(c), (Names{"A", "Arr", "B", "FOnA", "FOnB", "Message", "R"}));
    EXPECT_EQ(c->Fields->FindField("A")->FieldType, "Integer");
    EXPECT_EQ(c->Fields->FindField("B")->FieldType, "Integer");
    EXPECT_EQ(c->Fields->FindField("A")->StartLine, 2);
    EXPECT_EQ(c->Fields->FindField("R")->FieldType, "record");
    EXPECT_EQ(c->Fields->FindField("Arr")->FieldType, "array [0..3] of Byte");
    EXPECT_EQ(c->Fields->FindField("FOnB")->FieldType, "procedure(Sender: TObject; Key: Char) of object");
    EXPECT_EQ(c->Fields->FindField("Message")->FieldType, "TMessage");
    EXPECT_TRUE(c->Methods->Count() == 0);
}

TEST(PascalParser, Properties) {
    TClasslist model;
    Parse(model,
          "type TFoo = class\n"
          "  property Items[Index: Integer]: TItem read GetItem write SetItem; default;\n"
          "  property Tag default 0;\n"
          "  property Name: string read FName write FName stored IsStored nodefault;\n"
          "  property Left: Integer index 1 read GetPos;\n"
          "  property Impl: IFoo read FImpl implements IFoo;\n"
          "end;");
    TClassDescription* c = model.FindClass("TFoo");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(FieldNames(c), (Names{"Impl", "Items", "Left", "Name", "Tag"}));
    TFieldDescription* items = c->Fields->FindField("Items");
    ASSERT_TRUE(items->IsPropertyDeclared());
    EXPECT_EQ(items->FieldType, "TItem");
    EXPECT_EQ(items->PropertyInfo->Params, "Index: Integer");
    EXPECT_EQ(items->PropertyInfo->Read, "GetItem");
    EXPECT_EQ(items->PropertyInfo->Write, "SetItem");
    EXPECT_EQ(items->PropertyInfo->Default, "");
    EXPECT_EQ(items->StartLine, 2);
    EXPECT_EQ(c->Fields->FindField("Tag")->PropertyInfo->Default, "0");
    TPropertyDescription* name = c->Fields->FindField("Name")->PropertyInfo.get();
    EXPECT_EQ(name->Stored, "IsStored");
    EXPECT_EQ(name->Default, "nodefault");
    EXPECT_EQ(c->Fields->FindField("Left")->PropertyInfo->Index, "1");
    TPropertyDescription* impl = c->Fields->FindField("Impl")->PropertyInfo.get();
    EXPECT_EQ(impl->Read, "FImpl");
    EXPECT_EQ(impl->Write, "");
}

// A signed value keeps its sign; a sign with nothing behind it is all there is.
TEST(PascalParser, SignedSpecifierValues) {
    struct Case {
        const char* Declaration;
        const char* Default;
        const char* Index;
        const char* Read;
    };
    const Case cases[] = {
        {"property P: Integer read F default -1;", "-1", "", "F"},
        {"property P: Integer read F default - 1;", "-1", "", "F"},
        {"property P: Integer read F default +2;", "+2", "", "F"},
        {"property P: Integer read F default -$7F;", "-$7F", "", "F"},
        {"property P: Integer default -MaxInt read F;", "-MaxInt", "", "F"},
        {"property P: Integer index -1 read GetP;", "", "-1", "GetP"},
        {"property P: Integer index -3 read GetP default -2;", "-2", "-3", "GetP"},
        {"property P: Integer read F default 0;", "0", "", "F"},
        {"property P: Integer read F default -;", "-", "", "F"},
    };
    for (const Case& c : cases) {
        TClasslist model;
        Parse(model, std::string("type TFoo = class ") + c.Declaration + " Q: Integer; end;");
        TClassDescription* cls = model.FindClass("TFoo");
        ASSERT_NE(cls, nullptr) << c.Declaration;
        TFieldDescription* p = cls->Fields->FindField("P");
        ASSERT_TRUE(p && p->IsPropertyDeclared()) << c.Declaration;
        EXPECT_EQ(p->PropertyInfo->Default, c.Default) << c.Declaration;
        EXPECT_EQ(p->PropertyInfo->Index, c.Index) << c.Declaration;
        EXPECT_EQ(p->PropertyInfo->Read, c.Read) << c.Declaration;
        // The field behind is still read as a field.
        ASSERT_NE(cls->Fields->FindField("Q"), nullptr) << c.Declaration;
        EXPECT_FALSE(cls->Fields->FindField("Q")->IsPropertyDeclared()) << c.Declaration;
    }
}

TEST(PascalParser, RoutinesOfTheInterfacePartOnly) {
    TClasslist model;
    Parse(model,
          "unit U;\ninterface\n"
          "function Max(A, B: Integer): Integer;\n"
          "procedure Reset;\n"
          "implementation\n"
          "function Min(A, B: Integer): Integer; begin end;\n"
          "procedure TForm1.Button1Click(Sender: TObject); begin end;\n"
          "end.\n",
          ParseOptions{.Implementation = true});
    ASSERT_EQ(model.Routines->Count(), 2);
    TProcDescription* max = model.Routines->FindRoutine("Max");
    ASSERT_NE(max, nullptr);
    EXPECT_EQ(max->Kind, mkFunction);
    EXPECT_EQ(max->ResultType, "Integer");
    EXPECT_EQ(max->Parameters->Count(), 2);
    EXPECT_EQ(max->FileName(), "/src/Unit1.pas");
    EXPECT_EQ(max->StartLine, 3);
    EXPECT_EQ(max->Language, lgPascal);
    EXPECT_EQ(max->GetDisplayText(dsWithParams), "Max(A: Integer; B: Integer): Integer");
    EXPECT_EQ(model.Routines->FindRoutine("Reset")->Kind, mkProcedure);
    EXPECT_EQ(model.Routines->FindRoutine("Min"), nullptr);
}

TEST(PascalParser, QualifiedRoutineNeverRegistered) {
    TClasslist model;
    Parse(model, "procedure TForm1.Button1Click(Sender: TObject);\nprocedure Plain;");
    ASSERT_EQ(model.Routines->Count(), 1);
    EXPECT_NE(model.Routines->FindRoutine("Plain"), nullptr);
}

TEST(PascalParser, Includes) {
    TClasslist model;
    Names includes = Parse(model,
                           "{$I defs.inc}\n{$INCLUDE 'defs.inc'}\n{$i  other.inc }\n{$I+}\n{$I-}\n{$IFDEF X}\n"
                           "{$Include mixed.inc}\n{$INCLUDEX no.inc}\n{$IX no.inc}\n"
                           "{$I 'quoted name.inc'}\n{$I }\n{$I open.inc");
    EXPECT_EQ(includes, (Names{"defs.inc", "mixed.inc", "other.inc", "quoted name.inc"}));
}

TEST(PascalParser, ImplementationPart) {
    const std::string text =
        "unit U;\ninterface\ntype TA = class end;\nimplementation\n{$I impl.inc}\n"
        "type TB = class X: Integer; end;\nprocedure Local;\nend.\n";
    TClasslist off;
    EXPECT_TRUE(Parse(off, text).empty());
    EXPECT_NE(off.FindClass("TA"), nullptr);
    EXPECT_EQ(off.FindClass("TB"), nullptr);

    TClasslist on;
    EXPECT_EQ(Parse(on, text, ParseOptions{.Implementation = true}), (Names{"impl.inc"}));
    EXPECT_NE(on.FindClass("TB"), nullptr);
    EXPECT_EQ(on.Routines->Count(), 0);
}

TEST(PascalParser, DeclarationCutShortBeforeImplementation) {
    // "Foo" is followed by the implementation part directly: it still
    // starts, with or without reading it.
    const std::string text = "interface uses Foo\nimplementation\nprocedure Local;\ntype TB = class end;";
    TClasslist off;
    Parse(off, text);
    EXPECT_EQ(off.FindClass("TB"), nullptr);
    TClasslist on;
    Parse(on, text, ParseOptions{.Implementation = true});
    EXPECT_EQ(on.Routines->Count(), 0);
    EXPECT_NE(on.FindClass("TB"), nullptr);
}

TEST(PascalParser, ReparseKeepsIdentityAndStalesWhatWent) {
    TClasslist model;
    Parse(model, "type TFoo = class A: Integer; property P: Integer read FP write FP; procedure M; end;");
    TClassDescription* c = model.FindClass("TFoo");
    ASSERT_NE(c, nullptr);
    TFieldDescription* a = c->Fields->FindField("A");
    TFieldDescription* p = c->Fields->FindField("P");
    TMethodDescription* m = c->Methods->FindMethod("M");

    model.MarkFile("/src/Unit1.pas", 0);
    Parse(model, "type TFoo = class A: Integer; property P: Integer read FP; end;");
    EXPECT_EQ(model.FindClass("TFoo"), c);
    EXPECT_EQ(c->Valid, 1);
    EXPECT_EQ(c->Fields->FindField("A"), a);
    EXPECT_EQ(a->Valid, 1);
    EXPECT_EQ(c->Fields->FindField("P"), p);
    EXPECT_EQ(p->PropertyInfo->Read, "FP");
    EXPECT_EQ(p->PropertyInfo->Write, "");  // the dropped accessor goes
    EXPECT_EQ(m->Valid, 0);
    model.DeleteMarked(0, "");
    EXPECT_EQ(c->Methods->Count(), 0);
    EXPECT_EQ(FieldNames(c), (Names{"A", "P"}));
}

TEST(PascalParser, FieldReplacingAPropertyLosesItsPropertyPart) {
    TClasslist model;
    Parse(model, "type TFoo = class property P: Integer read FP; end;");
    Parse(model, "type TFoo = class P: Integer; end;");
    TFieldDescription* p = model.FindClass("TFoo")->Fields->FindField("P");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->IsProperty, 0);
    EXPECT_EQ(p->PropertyInfo, nullptr);
}

TEST(PascalParser, ClassMetAgainKeepsOnlyTheLastBody) {
    TClasslist model;
    Parse(model,
          "type TFoo = class A: Integer; procedure M; end;\n"
          "TFoo = class B: Integer; end;\n"
          "TFoo = class C: Integer; procedure M; end;\n");
    TClassDescription* c = model.FindClass("TFoo");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Fields->FindField("A")->Valid, 0);
    EXPECT_EQ(c->Fields->FindField("B")->Valid, 0);
    EXPECT_EQ(c->Fields->FindField("C")->Valid, 1);
    EXPECT_EQ(c->Methods->FindMethod("M")->Valid, 1);
    // Members from an earlier parse also go stale at the first head.
    Parse(model, "type TFoo = class D: Integer; end;");
    EXPECT_EQ(c->Fields->FindField("C")->Valid, 0);
    EXPECT_EQ(c->Methods->FindMethod("M")->Valid, 0);
    EXPECT_EQ(c->Fields->FindField("D")->Valid, 1);
}

TEST(PascalParser, PositionsAndSectionRecords) {
    TClasslist model;
    const std::string text =
        "type\n"                                         // 1
        "  TFoo = class(TBar)\n"                         // 2
        "    A: Integer;\n"                              // 3
        "  private\n"                                    // 4
        "    procedure M; virtual;\n"                    // 5
        "  public\n"                                     // 6
        "    property P: Integer read FP;\n"             // 7
        "  end;\n";                                      // 8
    Parse(model, text, ParseOptions{.Positions = true});
    TClassDescription* c = model.FindClass("TFoo");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->PositionInfo, nullptr);
    EXPECT_EQ(c->StartPos, static_cast<int32_t>(text.find("TFoo")));
    EXPECT_EQ(c->StartLine, 2);
    EXPECT_EQ(c->EndPos, static_cast<int32_t>(text.find("A:")));
    EXPECT_EQ(c->EndLine, 3);

    const TPositionRecord& priv = c->PositionInfo->Sections[vsPrivate];
    EXPECT_EQ(priv.StartLine, 4);
    EXPECT_EQ(priv.EndLine, 4);
    EXPECT_EQ(priv.StartPos, static_cast<int32_t>(text.find("private")));
    EXPECT_EQ(priv.EndPos, static_cast<int32_t>(text.find("private") + 7));

    const TPositionRecord& fields = c->PositionInfo->FieldEnds[vsPublished];
    EXPECT_EQ(fields.StartPos, static_cast<int32_t>(text.find("A:")));
    EXPECT_EQ(fields.EndPos, static_cast<int32_t>(text.find(";\n  private")));

    TMethodDescription* m = c->Methods->FindMethod("M");
    const int32_t virtualSemicolon = static_cast<int32_t>(text.find("virtual;") + 7);
    EXPECT_EQ(m->StartPos, static_cast<int32_t>(text.find("procedure M")));
    EXPECT_EQ(m->EndPos, virtualSemicolon);
    EXPECT_EQ(m->EndLine, 5);
    const TPositionRecord& methods = c->PositionInfo->MethodEnds[vsPrivate];
    EXPECT_EQ(methods.StartPos, m->StartPos);
    EXPECT_EQ(methods.EndPos, virtualSemicolon);

    TFieldDescription* p = c->Fields->FindField("P");
    EXPECT_EQ(p->StartLine, 7);
    EXPECT_EQ(p->EndPos, static_cast<int32_t>(text.find("FP;") + 2));
    EXPECT_EQ(c->PositionInfo->PropertyEnds[vsPublic].EndPos, p->EndPos);
    EXPECT_EQ(c->PositionInfo->PropertyEnds[vsPrivate].EndPos, -1);

    // A second parse with positions resets the record.
    c->PositionInfo->Sections[vsProtected].StartLine = 99;
    Parse(model, text, ParseOptions{.Positions = true});
    EXPECT_EQ(c->PositionInfo->Sections[vsProtected].StartLine, -1);
}

TEST(PascalParser, NoPositionRecordWithoutRecordPositions) {
    TClasslist model;
    Parse(model, "type TFoo = class private A: Integer; end;");
    EXPECT_EQ(model.FindClass("TFoo")->PositionInfo, nullptr);
}

// Unfinished text, as a file being edited has it: what is cut short leaves
// the class's end, the next section and the implementation part in force.
struct EditCase {
    const char* name;
    std::string body;
    Names methods;
    Names fields;
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class PascalUnfinished : public testing::TestWithParam<EditCase> {};

TEST_P(PascalUnfinished, BodyStillEnds) {
    const EditCase& c = GetParam();
    TClasslist model;
    Parse(model, "interface\ntype TFoo = class\n" + c.body +
                     "\nend;\nTAfter = class end;\nprocedure Global;\nimplementation\nprocedure Local;\n");
    TClassDescription* foo = model.FindClass("TFoo");
    ASSERT_NE(foo, nullptr);
    EXPECT_EQ(MethodNames(foo), c.methods);
    EXPECT_EQ(FieldNames(foo), c.fields);
    EXPECT_NE(model.FindClass("TAfter"), nullptr);
    ASSERT_EQ(model.Routines->Count(), 1);
    EXPECT_NE(model.Routines->FindRoutine("Global"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PascalUnfinished,
    testing::Values(EditCase{"KeywordOnly", "  A: Integer;\n  procedure", {}, {"A"}},
                    EditCase{"ClassOnly", "  class", {}, {}},
                    EditCase{"PropertyOnly", "  property", {}, {}},
                    EditCase{"HeadingWithoutSemicolon", "  procedure Foo(A: Integer)", {"Foo"}, {}},
                    EditCase{"DirectiveWithoutSemicolon", "  procedure Foo; virtual", {"Foo"}, {}},
                    EditCase{"FieldWithoutSemicolon", "  A: Integer", {}, {"A"}},
                    EditCase{"FieldNameOnly", "  A", {}, {}},
                    EditCase{"PropertyWithoutSemicolon", "  property P: Integer read FP", {}, {"P"}},
                    EditCase{"MessageWithoutSemicolon", "  procedure W(var M); message WM_X", {"W"}, {}},
                    EditCase{"SectionAfterName", "  A\n  private\n  B: Integer;", {}, {"B"}}),
    [](const testing::TestParamInfo<EditCase>& i) { return std::string(i.param.name); });

TEST(PascalParser, UnterminatedBodyStopsAtImplementation) {
    TClasslist model;
    Parse(model, "interface type TFoo = class A: Integer;\nimplementation\nprocedure TFoo.X; begin B := 1; end;\n"
                 "type TImpl = class end;");
    TClassDescription* foo = model.FindClass("TFoo");
    ASSERT_NE(foo, nullptr);
    EXPECT_EQ(FieldNames(foo), (Names{"A"}));
    EXPECT_EQ(model.FindClass("TImpl"), nullptr);
}

TEST(PascalParser, TokenAfterANameIsReadForWhatItIs) {
    TClasslist model;
    const Names includes = Parse(model, "uses A, B {$I uses.inc};\nX\nprocedure P;\nY TFoo = class end;");
    EXPECT_EQ(includes, (Names{"uses.inc"}));
    EXPECT_NE(model.Routines->FindRoutine("P"), nullptr);
    EXPECT_NE(model.FindClass("TFoo"), nullptr);
}

TEST(PascalParser, BrokenInputEndsCleanly) {
    const std::vector<std::string> texts = {
        "",
        "type TFoo = class",
        "type TFoo = class(",
        "type TFoo = class(TBar",
        "type TFoo = interface [",
        "type TFoo = class procedure X(",
        "type TFoo = class property P[",
        "type TFoo = class A: record",
        "type TFoo = class function F:",
        "begin begin begin end end end end end end",
        "end end end. type TFoo = class end;",
        "{$I ",
        "(* open",
        "'open",
        std::string("\0type TFoo = class end;", 23),
        "\x01\x02\xff\xfe}}}]]])))",
    };
    for (const std::string& t : texts) {
        TClasslist model;
        Parse(model, t);
        Parse(model, t, ParseOptions{.Implementation = true, .Positions = true});
    }
    TClasslist model;
    Parse(model, "type TFoo = class");
    EXPECT_NE(model.FindClass("TFoo"), nullptr);
    // A property cut off by the end of the text still gets its range.
    const std::string cut = "type TBar = class property P: Integer read";
    Parse(model, cut);
    TFieldDescription* p = model.FindClass("TBar")->Fields->FindField("P");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->StartPos, static_cast<int32_t>(cut.find("property")));
    EXPECT_EQ(p->EndPos, static_cast<int32_t>(cut.size()));
}

// Depth is counted, not recursed: deep groups end like shallow ones.
TEST(PascalParser, DeepNestingIsCounted) {
    const int n = 100000;
    const std::string open(n, '('), close(n, ')'), brackets(n, '['), closers(n, ']');
    std::string records;
    for (int i = 0; i < n; ++i) records += "record ";
    struct Deep {
        std::string text;
        const char* member;
    };
    const std::vector<Deep> cases = {
        {"type TFoo = class procedure X" + open + "; end;", "X"},
        {"type TFoo = class A: " + open + close + "; B: Integer; end;", "B"},
        {"type TFoo = class property P" + brackets + closers + ": Integer; Q: Integer; end;", "Q"},
        {"type TFoo = class A: " + records + "; end;", "A"},
        {"type TFoo = class(" + open, ""},
    };
    for (const Deep& d : cases) {
        TClasslist model;
        Parse(model, d.text, ParseOptions{.Implementation = true, .Positions = true});
        TClassDescription* c = model.FindClass("TFoo");
        ASSERT_NE(c, nullptr);
        if (*d.member) {
            EXPECT_TRUE(c->Fields->FindField(d.member) || c->Methods->FindMethod(d.member)) << d.member;
        }
    }
    TClasslist model;
    Parse(model, "function F" + open + close + ": Integer;\nprocedure G;");
    EXPECT_NE(model.Routines->FindRoutine("F"), nullptr);
    EXPECT_NE(model.Routines->FindRoutine("G"), nullptr);
}

TEST(PascalParser, StreamWithoutNul) {
    TClasslist model;
    auto stream = StreamOf("type TFoo = class A: Integer; end;", false);
    TPascalFileParser p("/src/x.pas", stream.get(), &model);
    p.Run();
    ASSERT_NE(model.FindClass("TFoo"), nullptr);
    EXPECT_EQ(FieldNames(model.FindClass("TFoo")), (Names{"A"}));
    TPascalFileParser none("/src/y.pas", nullptr, &model);
    none.Run();
}

// The same unit written with each line end gives the same model.
TEST(PascalParser, LineEndFixtures) {
    for (const char* name : {"source/pasparse_lf.pas", "source/pasparse_crlf.pas", "source/pasparse_cr.pas"}) {
        SCOPED_TRACE(name);
        const std::string text = mirvane::test::ReadFileBytes(mirvane::test::FixturePath(name));
        ASSERT_FALSE(text.empty());
        TClasslist model;
        Parse(model, text, ParseOptions{.Positions = true});
        TClassDescription* shape = model.FindClass("TShape");
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->StartLine, 9);
        EXPECT_EQ(shape->Fields->FindField("FWidth")->StartLine, 14);
        EXPECT_EQ(shape->Methods->FindMethod("Area")->StartLine, 18);
        EXPECT_EQ(shape->Methods->FindMethod("Area")->EndLine, 18);
        EXPECT_EQ(shape->Fields->FindField("Width")->StartLine, 20);
        EXPECT_EQ(shape->Fields->FindField("Width")->EndLine, 21);
        EXPECT_EQ(shape->Fields->FindField("FHeight")->StartLine, 13);
        EXPECT_EQ(shape->PositionInfo->Sections[vsPublic].StartLine, 16);
        TClassDescription* circle = model.FindClass("TCircle");
        ASSERT_NE(circle, nullptr);
        EXPECT_EQ(circle->StartLine, 24);
        EXPECT_EQ(circle->Methods->FindMethod("Area")->StartLine, 27);
        EXPECT_EQ(model.Routines->FindRoutine("MakeShape")->StartLine, 32);
        EXPECT_EQ(model.Routines->Count(), 1);
    }
}

// Going back restores index, last visited token and line together: the
// line counter then agrees with the text wherever the cursor goes next.
TEST(PascalParserCursor, RestoreKeepsLinesRight) {
    const std::string text = "a {$IFDEF\nX}\nb\nc";
    auto stream = StreamOf(text);
    TClasslist model;
    TPascalFileParser p("/x.pas", stream.get(), &model);
    TPascalTokenizer* t = p.Tokenizer();
    t->Next();  // onto the directive, which spans a line break
    ASSERT_EQ(t->CurrentKind(), pasCompilerDirective);
    const TPascalCursor saved = p.SaveCursor();
    t->Next();
    t->Next();
    ASSERT_EQ(t->CurrentText(), "c");
    EXPECT_EQ(t->GetLine(), 4);
    p.RestoreCursor(saved);
    EXPECT_EQ(t->Index, saved.Index);
    EXPECT_EQ(t->LastVisited, saved.LastVisited);
    EXPECT_EQ(t->GetLine(), saved.Line);
    t->Next();
    EXPECT_EQ(t->CurrentText(), "b");
    EXPECT_EQ(t->GetLine(), t->LineOfToken(t->Index));
    t->Next();
    EXPECT_EQ(t->GetLine(), 4);
}

TEST(PascalParserScanning, BalancedGroupsAndText) {
    auto stream = StreamOf("( a {c}  (b)\r\n  c ) x [ y ; ] ; z record q end w");
    TClasslist model;
    TPascalFileParser p("/x.pas", stream.get(), &model);
    std::string text;
    EXPECT_TRUE(p.ReadBalanced(PascalSymbol("("), text, true));
    EXPECT_EQ(text, " a (b) c ");
    EXPECT_EQ(p.Tokenizer()->CurrentText(), ")");
    std::string none;
    EXPECT_FALSE(p.ReadBalanced(PascalSymbol(";"), none, true));
    p.Tokenizer()->Next();
    EXPECT_EQ(p.SkipToOneOf(TKindSet{PascalSymbol(";")}), PascalSymbol(";"));
    EXPECT_EQ(p.Tokenizer()->CurrentStart(), 30);  // the ";" behind the group
    p.Tokenizer()->Next();
    std::string until;
    p.ReadUntil(tkEnd, until);
    EXPECT_EQ(until, "z record q end w");
    EXPECT_EQ(p.SkipToOneOf(TKindSet{PascalSymbol(";")}), 145);
}

// A heading's parameters come out as the text collected from its list
// says, whether the separators are taken from the tokens (a plain list) or
// the text is scanned for them (a list with literals, directives or
// operators of two characters).
TEST(PascalParserScanning, HeadingParametersAsTheirCollectedTextSays) {
    struct Case {
        std::string Params;
        bool Plain;
    };
    std::string many;
    for (int i = 0; i < 300; ++i) many += (i ? "; " : "") + std::string("A") + std::to_string(i) + ": T";
    const std::vector<Case> cases = {
        {"A, B: Integer; const S: string", true},
        {"A, B: Integer; const S: string = 'x;y'; T: Char", false},
        {"A: Integer; var C: array[0..1, 2..3] of Byte; D: Integer = 1", true},
        {"A: Integer = (1 + 2, 3); B: Char", true},
        {"out X {c: d}; Y (* e; f *): Word // g; h\n ; Z: T", true},
        {"A: T {$IFDEF X}; B: U{$ENDIF}", false},
        {"A: Integer = -1; B: Real = 1.5; P: ^Byte; Q: TArr = (.0.); R: Integer", true},
        {"A: array[0..1 of X; B: Y", true},
        {"A: T = [1, 2; 3]; B: U", true},
        {"A := 1; B: T", false},
        {"A: T = B <= C; D: E", false},
        {"A: T = #13#$0A; B, C, : U", true},
        {"a{c}b: Integer;; ; c", true},
        {"", true},
        {"   ", true},
        {"const A; B", true},
        {"Q: (R); S: T", true},
        {"A: T = B(C, D; E); F: G", true},
        {"A: T = 'unclosed; B: U\\n", false},
        {"A\r\n, B\r: Integer;\r\n\r\n C: Word", true},
        {many, true},
    };
    const auto unescape = [](std::string s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == 'r')) {
                out += s[i + 1] == 'n' ? '\n' : '\r';
                ++i;
            } else {
                out += s[i];
            }
        }
        return out;
    };
    for (const Case& c : cases) {
        const std::string params = unescape(c.Params);
        SCOPED_TRACE(params);
        // The text the list collects and what its scan makes of it.
        auto stream = StreamOf("(" + params + ")");
        TClasslist scratch;
        TPascalFileParser reader("/x.pas", stream.get(), &scratch);
        std::string text;
        TPascalFileParser::TTopLevelMarks marks;
        ASSERT_TRUE(reader.ReadBalanced(PascalSymbol("("), text, true, &marks));
        EXPECT_EQ(marks.Plain, c.Plain);
        TParameterList expected(lgPascal);
        expected.ParseText(text);
        // A heading with that list, at the file level and in a class.
        TClasslist model;
        Parse(model, "procedure P(" + params + ");\ntype TFoo = class\n  procedure M(" + params + ");\nend;\n");
        ASSERT_NE(model.Routines->FindRoutine("P"), nullptr);
        ASSERT_NE(model.FindClass("TFoo"), nullptr);
        ASSERT_NE(model.FindClass("TFoo")->Methods->FindMethod("M"), nullptr);
        for (const TParameterList* got : {model.Routines->FindRoutine("P")->Parameters.get(),
                                          model.FindClass("TFoo")->Methods->FindMethod("M")->Parameters.get()}) {
            ASSERT_EQ(got->Count(), expected.Count());
            for (int i = 0; i < got->Count(); ++i) {
                const TParameter* a = got->Items(i);
                const TParameter* b = expected.Items(i);
                EXPECT_EQ(a->Name, b->Name) << i;
                EXPECT_EQ(a->Modifier.str(), b->Modifier.str()) << i;
                EXPECT_EQ(a->ParamType, b->ParamType) << i;
                EXPECT_EQ(a->DefaultValue.str(), b->DefaultValue.str()) << i;
            }
        }
    }
}

}  // namespace

namespace {

// Every line a construct records agrees with the line of its offset in the
// text, however the statements before it are written: the file level steps
// over them in its own loop.
void ExpectLinesOfOffsets(const std::string& text, const TClasslist& model) {
    TPascalTokenizer t;
    t.SetText(text.c_str(), static_cast<int32_t>(text.size()));
    for (int i = 0; i < model.Count(); ++i) {
        const TClassDescription* c = model.Items(i);
        SCOPED_TRACE(c->Name);
        EXPECT_EQ(c->StartLine, t.LineOfPosition(c->StartPos));
        EXPECT_EQ(c->EndLine, t.LineOfPosition(c->EndPos));
        for (int m = 0; m < c->Methods->Count(); ++m) {
            EXPECT_EQ(c->Methods->Items(m)->StartLine, t.LineOfPosition(c->Methods->Items(m)->StartPos));
            EXPECT_EQ(c->Methods->Items(m)->EndLine, t.LineOfPosition(c->Methods->Items(m)->EndPos));
        }
    }
    for (int r = 0; r < model.Routines->Count(); ++r) {
        const TProcDescription* p = model.Routines->Items(r);
        SCOPED_TRACE(p->Name);
        EXPECT_EQ(p->StartLine, t.LineOfPosition(p->StartPos));
        EXPECT_EQ(p->EndLine, t.LineOfPosition(p->EndPos));
    }
}

std::string WithLineEnds(std::string text, const std::string& eol) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += eol;
        else out += c;
    }
    return out;
}

}  // namespace

TEST(PascalParser, LinesStayRightOverStatementsCommentsAndDirectives) {
    const std::string unit =
        "unit U; { a\n brace } interface\n"
        "(* a paren\n\ncomment *) function F(A: Integer): Integer; // line\n"
        "{$IFDEF X\n spanning }\n procedure P;\n"
        "type TA = class procedure M; end;\n"
        "implementation\n"
        "var x: Integer = 1; s: string = 'it''s';\n"
        "procedure Q; begin x := x + 1; { c\n } if x = 2 then (* d\n *) x := 3; // e\n end;\n"
        "type TB = class(TA) (* in\n body *) function N: Integer; virtual; end;\n"
        "  TC = class end; y = (1, 2);\n"
        "end.\n";
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(eol[0] == '\r' ? (eol[1] ? "CR LF" : "CR") : "LF");
        const std::string text = WithLineEnds(unit, eol);
        TClasslist model;
        Parse(model, text, ParseOptions{.Implementation = true, .Positions = true});
        ASSERT_NE(model.FindClass("TB"), nullptr);
        ASSERT_NE(model.FindClass("TC"), nullptr);
        EXPECT_EQ(model.FindClass("TB")->StartLine, 16);
        EXPECT_EQ(model.FindClass("TB")->Methods->FindMethod("N")->StartLine, 17);
        EXPECT_EQ(model.Routines->Count(), 2);
        EXPECT_EQ(model.Routines->FindRoutine("P")->StartLine, 8);
        ExpectLinesOfOffsets(text, model);
    }
}

// A heading of endless ancestors and a body of endless overloads: all are
// taken (one entry per ancestor name) in time linear in the text.
TEST(PascalParser, ManyAncestorsAndOverloadsAreAllTaken) {
    constexpr int kMany = 20000;
    std::string text = "unit U; interface type TMany = class(";
    for (int i = 0; i < kMany; ++i) text += (i ? ", I" : "I") + std::to_string(i);
    text += ", i0, I1)\n";
    for (int i = 0; i < kMany; ++i) text += "  procedure Put(A: T" + std::to_string(i) + "); overload;\n";
    text += "  procedure Put(B: t7); overload;\n  procedure After;\nend;\nimplementation\nend.\n";
    TClasslist model;
    Parse(model, text);
    TClassDescription* c = model.FindClass("TMany");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->Ancestors->Count(), kMany);
    EXPECT_EQ(c->Ancestors->Items(kMany - 1)->Name, "I" + std::to_string(kMany - 1));
    // "B: t7" is "A: T7" again (Pascal types fold their case).
    ASSERT_EQ(c->Methods->Count(), kMany + 1);
    std::vector<TMethodDescription*> before;
    for (int i = 0; i < c->Methods->Count(); ++i) before.push_back(c->Methods->Items(i));
    EXPECT_EQ(before[1]->Parameters->Items(0)->ParamType, "T0");
    EXPECT_NE(before[8]->Directives & mdOverload, 0);
    model.MarkFile("/src/Unit1.pas", 0);
    Parse(model, text);
    model.DeleteMarked(0, "/src/Unit1.pas");
    ASSERT_EQ(c->Methods->Count(), kMany + 1);
    for (int i = 0; i < c->Methods->Count(); ++i) ASSERT_EQ(c->Methods->Items(i), before[static_cast<size_t>(i)]) << i;
}
