#include "generate/code/CodeInsertObject.h"

#include <gtest/gtest.h>

#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/MethodDescription.h"
#include "core/project/MVSettings.h"
#include "core/source/CPPTokenizer.h"
#include "core/source/PascalTokenizer.h"
#include "generate/code/SourceMarkers.h"

using namespace mirvane::codegen;

namespace {

// What a description reader takes from one comment block: the inner texts
// of its comments, in order. Anything that is no comment, or a comment that
// reads as the end marker, fails the block.
std::string ReadBack(uint8_t Language, const std::string& Inside, bool& Ok) {
    const std::string block = Language == 0 ? "{" + Inside + "}" : "/*" + Inside + "*/";
    auto t = Language == 0 ? TPascalTokenizer::Create() : TCPPTokenizer::Create();
    t->SetText(block.c_str(), static_cast<int32_t>(block.size()));
    std::string text;
    Ok = true;
    for (int32_t i = 0; i < t->LastIndex(); ++i) {
        const std::string token = t->TokenText(i);
        const int32_t kind = t->TokenKind(i);
        std::string inner;
        if (Language == 0 && kind == pasBraceComment)
            inner = token.substr(1, token.size() - 2);
        else if ((Language == 0 && kind == pasParenComment) || (Language == 1 && kind == cppBlockComment))
            inner = token.substr(2, token.size() - 4);
        else
            Ok = false;
        std::string argument;
        if (RecognizeMarker(inner, argument, false) == mkDescEnd) Ok = false;
        text += inner;
    }
    return text;
}

TEST(DescriptionText, ClosersAreSplitSoTheTextReadsBackAsTyped) {
    EXPECT_EQ(EscapeDescriptionText(0, "}"), "}(*}*){");
    EXPECT_EQ(EscapeDescriptionText(1, "*/"), "**//*/");
    EXPECT_EQ(EscapeDescriptionText(0, "Plain text\r\nline two"), "Plain text\r\nline two");
    const char* texts[] = {"",         "plain",          "a}b",          "}",           "}}",         "$100 fee",
                           "a}$b",     "MV_Desc_End",    " mv_desc_end ", "x}MV_Desc_End", "{nested}",  "a*/b",
                           "*/",       "**/",            "a*",           "/x",           "*/MV_Desc_End",
                           "(* x *)",  "//line\r\nnext", "end */ and } both"};
    for (uint8_t language : {uint8_t{0}, uint8_t{1}}) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(language ? "C++ " : "Pascal ") + text);
            bool ok = false;
            EXPECT_EQ(ReadBack(language, EscapeDescriptionText(language, text), ok), text);
            EXPECT_TRUE(ok);
        }
    }
}

struct AfterCase {
    uint8_t Language;
    const char* Text;
    const char* EndAt;  // the recorded end is the first occurrence of this
    const char* Expected;  // the text up to the place
    bool Member;
};

TEST(SourceText, AfterIsJustPastTheEndTokenAndItsLineComment) {
    const AfterCase cases[] = {
        {0, "    A: Integer;\r\n    C: Integer;", ";", "    A: Integer;", true},
        {0, "    A: Integer; // the A\r\n    C: Integer;", ";", "    A: Integer; // the A", true},
        {0, "    A: Integer; { the A }\r\n", ";", "    A: Integer; { the A }", true},
        {0, "    A: Integer; { runs\r\n on }\r\n", ";", "    A: Integer;", true},
        {0, "      public\r\n  end;", "\r\n", "      public", false},
        {0, "property X: T read F; default;\r\n  end;", ";", "property X: T read F; default;", true},
        {0, "procedure Run; reintroduce; overload;\r\n", ";", "procedure Run; reintroduce; overload;", true},
        {0, "procedure Run;\r\n    Default: Integer;", ";", "procedure Run;", true},
        {1, "    void Run() {}\r\n};", "{}", "    void Run() {}", true},
        {1, "    BEGIN_MESSAGE_MAP\r\n", "BEGIN", "    BEGIN_MESSAGE_MAP", false},
        {1, "public:\r\n", ":", "public:", false},
        {1, "    int a; /* count */ // more\r\n", ";", "    int a; /* count */ // more", true},
    };
    for (const AfterCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TSourceText source(c.Language, c.Text);
        const int32_t end = static_cast<int32_t>(std::string(c.Text).find(c.EndAt));
        const int32_t place = c.Member ? source.AfterMember(end) : source.After(end);
        EXPECT_EQ(std::string(c.Text).substr(0, static_cast<size_t>(place)), c.Expected);
    }
    TSourceText empty(1, "");
    EXPECT_EQ(empty.After(-1), -1);
    EXPECT_EQ(empty.After(0), 0);
}

TEST(SourceText, LineStartNeedsNoLimitOnTheLineLength) {
    const std::string longLine(3000, 'x');
    TSourceText source(1, "a\r\n" + longLine + " int b;");
    EXPECT_EQ(source.LineStart(3 + 3001), 3);
    EXPECT_EQ(source.LineStart(1), 0);
    EXPECT_EQ(TSourceText(0, "x\ny").LineStart(2), 2);
    EXPECT_EQ(TSourceText(0, "x\ry").LineStart(2), 2);
}

TEST(LineBreaks, TheFileKeepsItsOwnBreak) {
    EXPECT_EQ(LineBreakOf("a\r\nb\nc"), "\r\n");
    EXPECT_EQ(LineBreakOf("a\nb\r\nc"), "\n");
    EXPECT_EQ(LineBreakOf("a\rb"), "\r");
    EXPECT_EQ(LineBreakOf("no break"), "\r\n");
    EXPECT_EQ(LineBreakOf(""), "\r\n");
    EXPECT_EQ(ConvertLineBreaks("a\r\nb\nc\rd\r\n", "\n"), "a\nb\nc\nd\n");
    EXPECT_EQ(ConvertLineBreaks("a\nb\r\n\r\n", "\r\n"), "a\r\nb\r\n\r\n");
    EXPECT_EQ(ConvertLineBreaks("\n\r", "\r"), "\r\r");
}

TEST(InsertObjectLists, DeclarationsSortByPlaceThenVisibilityThenKindThenQueue) {
    TClasslist model;
    TClassDescription* cls = model.AddClass("TFoo", 0);
    TFieldDescription pub(cls, 0), priv(cls, 0);
    pub.Visibility = vsPublic;
    priv.Visibility = vsPrivate;
    TMethodDescription protMethod(cls, 0), privMethod(cls, 0);
    protMethod.Visibility = vsProtected;
    privMethod.Visibility = vsPrivate;

    TCodeInsertObjectList list;
    auto add = [&list](std::unique_ptr<TCodeInsertObject> o, int32_t pos) {
        o->InsertPos = pos;
        return list.Add(std::move(o));
    };
    TCodeInsertObject* publicField = add(std::make_unique<TFieldInsertObject>(&pub), 40);
    TCodeInsertObject* protectedMethod = add(std::make_unique<TMethodDeclInsertObject>(&protMethod), 40);
    TCodeInsertObject* privateMethod = add(std::make_unique<TMethodDeclInsertObject>(&privMethod), 40);
    TCodeInsertObject* privateField = add(std::make_unique<TFieldInsertObject>(&priv), 40);
    TCodeInsertObject* early = add(std::make_unique<TFieldInsertObject>(&pub), 10);
    TCodeInsertObject* second = add(std::make_unique<TFieldInsertObject>(&pub), 10);
    TCodeInsertObject* header = add(std::make_unique<TVisibilityInsertObject>(9, 0, 40), 40);
    list.Sort();
    const std::vector<TCodeInsertObject*> expected{early,           second,         privateField, privateMethod,
                                                   protectedMethod, publicField,    header};
    ASSERT_EQ(list.Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Items(i), expected[static_cast<size_t>(i)]) << i;
    EXPECT_THROW(list.Items(list.Count()), EListError);
    EXPECT_THROW(list.Insert(list.Count() + 1, std::make_unique<TFieldInsertObject>(&pub)), EListError);
}

TEST(InsertObjectLists, ImplementationsSortByExactFileThenPlaceThenQueue) {
    TClasslist model;
    TClassDescription* cls = model.AddClass("TFoo", 1);
    TMethodDescription m(cls, 1);
    TImplementationInsertObjectList list;
    auto add = [&](const char* File, int32_t Pos) {
        auto o = std::make_unique<TMethodImplInsertObject>(&m, File, "");
        o->InsertPos = Pos;
        return list.Add(std::move(o));
    };
    auto* lowerLate = add("src/foo.cpp", 90);
    auto* upper = add("src/Foo.cpp", 50);
    auto* backslashEnd = add("src\\foo.cpp", NoInsertPlace);
    auto* lowerEarly = add("src/foo.cpp", 20);
    auto* lowerEarlySecond = add("src\\foo.cpp", 20);
    list.Sort();
    const std::vector<TImplementationInsertObject*> expected{upper, lowerEarly, lowerEarlySecond, lowerLate,
                                                             backslashEnd};
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Items(i), expected[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(NormalizedFileKey("a\\b/c.cpp"), "a/b/c.cpp");
    EXPECT_NE(NormalizedFileKey("Foo.cpp"), NormalizedFileKey("foo.cpp"));
}

// The texts of the worked examples, byte for byte.
class InsertTexts : public ::testing::Test {
protected:
    TClasslist model;
    TClassDescription* pascalClass = model.AddClass("TFoo", 0);
    TClassDescription* cppClass = model.AddClass("TList", 1);

    std::unique_ptr<TMethodDescription> Method(TClassDescription* Owner, const char* Name, const char* Params,
                                                uint16_t Directives) {
        auto m = std::make_unique<TMethodDescription>(Owner, Owner->Language);
        m->Name = Name;
        m->OwnerClass = Owner;
        m->Directives = Directives;
        m->Parameters = std::make_unique<TParameterList>(Owner->Language);
        if (*Params) m->Parameters->ParseText(Params);
        return m;
    }
};

TEST_F(InsertTexts, MethodDeclarationsAndImplementations) {
    auto foo = Method(pascalClass, "Foo", "var A: Integer", mdVirtual);
    EXPECT_EQ(TMethodDeclInsertObject(foo.get()).GetCode(), "        procedure Foo(var A: Integer); virtual;");
    auto bare = Method(pascalClass, "Foo", "", 0);
    EXPECT_EQ(TMethodDeclInsertObject(bare.get()).GetCode(), "        procedure Foo;");
    auto make = Method(pascalClass, "Make", "", mdClassMethod);
    make->Kind = mkFunction;
    make->ResultType = "TFoo";
    EXPECT_EQ(TMethodDeclInsertObject(make.get()).GetCode(), "        class function Make: TFoo;");
    EXPECT_EQ(TMethodImplInsertObject(make.get(), "", "  Result := nil;").GetCode(),
              "class function TFoo.Make: TFoo;\r\nbegin\r\n  Result := nil;\r\nend;\r\n");
    auto reset = Method(pascalClass, "Reset", "", mdClassMethod);
    EXPECT_EQ(TMethodDeclInsertObject(reset.get()).GetCode(), "        class procedure Reset;");
    EXPECT_EQ(TMethodImplInsertObject(reset.get(), "", "").GetCode(),
              "class procedure TFoo.Reset;\r\nbegin\r\n\r\nend;\r\n");
    auto handler = Method(pascalClass, "WMSize", "var Msg: TMessage", mdVirtual | mdAbstract | mdMessage);
    handler->MessageName = "WM_SIZE";
    EXPECT_EQ(TMethodDeclInsertObject(handler.get()).GetCode(),
              "        procedure WMSize(var Msg: TMessage); virtual; abstract; message WM_SIZE;");

    auto get = Method(cppClass, "GetMember", "int index", mdVirtual | mdFastcall | mdConst);
    get->Kind = mkFunction;
    get->ResultType = "int";
    EXPECT_EQ(TMethodDeclInsertObject(get.get()).GetCode(), "    virtual int __fastcall GetMember(int index) const;");
    get->Directives = mdFastcall | mdConst;
    EXPECT_EQ(TMethodDeclInsertObject(get.get()).GetCode(), "    int __fastcall GetMember(int index) const;");
    auto count = Method(cppClass, "Count", "", mdImplicitInline | mdConst);
    count->Kind = mkFunction;
    count->ResultType = "int";
    EXPECT_EQ(TMethodDeclInlineImplicitInsertObject(count.get(), "return FCount;").GetCode(),
              "    int Count() const\r\n    {\r\n        return FCount;\r\n    }");
    auto withDefault = Method(cppClass, "Seek", "int to = 0", 0);
    withDefault->ResultType = "void";
    EXPECT_EQ(TMethodDeclInsertObject(withDefault.get()).GetCode(), "    void Seek(int to = 0);");
    EXPECT_EQ(TMethodImplInsertObject(withDefault.get(), "", "").GetCode(), "void TList::Seek(int to)\r\n{\r\n    \r\n}\r\n");
}

// Each directive the dialogs combine, where the compilers take it.
TEST_F(InsertTexts, DirectivesStandWhereTheCompilersTakeThem) {
    struct PascalCase {
        uint16_t Directives;
        const char* Declared;
    } pascal[] = {
        {mdVirtual | mdAbstract, "        procedure Draw2; virtual; abstract;"},
        {mdDynamic | mdAbstract, "        procedure Draw2; dynamic; abstract;"},
        {mdOverride | mdAbstract, "        procedure Draw2; override; abstract;"},
        {mdAbstract, "        procedure Draw2; virtual; abstract;"},
        {mdClassMethod | mdVirtual | mdAbstract, "        class procedure Draw2; virtual; abstract;"},
    };
    for (const PascalCase& c : pascal) {
        auto m = Method(pascalClass, "Draw2", "", c.Directives);
        EXPECT_EQ(TMethodDeclInsertObject(m.get()).GetCode(), c.Declared);
    }

    struct CppCase {
        const char* Result;
        uint16_t Directives;
        const char* Declared;
        const char* Implemented;
    } cpp[] = {
        {"int *", mdInline | mdFastcall, "    inline int * __fastcall Ptr();", "inline int * __fastcall TList::Ptr()"},
        {"int &", mdInline | mdVirtual, "    virtual inline int & Ptr();", "inline int & TList::Ptr()"},
        {"", mdInline | mdFastcall, "    inline __fastcall Ptr();", "inline __fastcall TList::Ptr()"},
        {"int", mdAbstract | mdConst, "    virtual int Ptr() const = 0;", nullptr},
    };
    for (const CppCase& c : cpp) {
        auto m = Method(cppClass, "Ptr", "", c.Directives);
        m->ResultType = c.Result;
        EXPECT_EQ(TMethodDeclInsertObject(m.get()).GetCode(), c.Declared);
        if (c.Implemented) {
            EXPECT_EQ(TMethodImplInsertObject(m.get(), "", "").GetCode(),
                      std::string(c.Implemented) + "\r\n{\r\n    \r\n}\r\n");
        }
    }

    // A template of the user's that puts the directives first keeps them
    // there.
    TMVSettings settings{std::string()};
    Settings = &settings;
    settings.CppCodeTemplates[6].Text = "    %DIRECTIVES$ %RESULTTYPE$ %NAME%(%PARAMS%);";
    settings.CppCodeTemplates[8].Text = "%DIRECTIVES$ %RESULTTYPE$ %CLASSNAME%::%NAME%(%PARAMS%) {}";
    auto ptr = Method(cppClass, "Ptr", "", mdInline | mdFastcall);
    ptr->ResultType = "int *";
    EXPECT_EQ(TMethodDeclInsertObject(ptr.get()).GetCode(), "    inline __fastcall int * Ptr();");
    EXPECT_EQ(TMethodImplInsertObject(ptr.get(), "", "").GetCode(), "inline __fastcall int * TList::Ptr() {}");
    Settings = nullptr;
}

TEST_F(InsertTexts, PropertiesAndFields) {
    TFieldDescription count(cppClass, 1);
    count.Name = "Count";
    count.FieldType = "int";
    count.OwnerClass = cppClass;
    count.IsProperty = 1;
    count.PropertyInfo = std::make_unique<TPropertyDescription>();
    EXPECT_EQ(TPropertyInsertObject(&count).GetCode(), "    __property int Count;");
    count.PropertyInfo->Read = "FCount";
    EXPECT_EQ(TPropertyInsertObject(&count).GetCode(), "    __property int Count  = { read = FCount };");
    count.PropertyInfo->Params = "int i";
    count.PropertyInfo->Write = "SetCount";
    EXPECT_EQ(TPropertyInsertObject(&count).GetCode(),
              "    __property int Count[int i]  = { read = FCount, write = SetCount };");

    TFieldDescription items(pascalClass, 0);
    items.Name = "Items";
    items.OwnerClass = pascalClass;
    items.IsProperty = 1;
    items.PropertyInfo = std::make_unique<TPropertyDescription>();
    EXPECT_EQ(TPropertyInsertObject(&items).GetCode(), "        property Items;");
    items.FieldType = "string";
    items.PropertyInfo->Params = "Index: Integer";
    items.PropertyInfo->Read = "GetItem";
    items.PropertyInfo->Default = "0";
    EXPECT_EQ(TPropertyInsertObject(&items).GetCode(),
              "        property Items[Index: Integer]: string read GetItem default 0;");
    // Pascal takes the index only in front of the access specifiers.
    items.PropertyInfo->Params.clear();
    items.PropertyInfo->Index = "1";
    items.PropertyInfo->Write = "SetItem";
    items.PropertyInfo->Stored = "False";
    EXPECT_EQ(TPropertyInsertObject(&items).GetCode(),
              "        property Items: string index 1 read GetItem write SetItem stored False default 0;");

    TFieldDescription field(pascalClass, 0);
    field.Name = "B";
    field.FieldType = "Integer";
    EXPECT_EQ(TFieldInsertObject(&field).GetCode(), "        B: Integer;");
    EXPECT_EQ(TVisibilityInsertObject(vsPublic, 0, 0).GetCode(), "      public");
    EXPECT_EQ(TVisibilityInsertObject(vsPublished, 1, 0).GetCode(), "__published:");
    EXPECT_EQ(TVisibilityInsertObject(9, 1, 0).GetCode(), "");
}

TEST_F(InsertTexts, MessageMapEntryOrWholeMap) {
    cppClass->Ancestors->Add(vsPublic, "TCustomControl");
    auto handler = Method(cppClass, "WMGetMinMaxInfo", "TWMMinMaxInfo& Message", mdMessage);
    handler->MessageName = "WM_GETMINMAXINFO";
    TMessageMapInsertObject entry(handler.get());
    EXPECT_EQ(entry.GetCode(),
              "    BEGIN_MESSAGE_MAP\r\n        VCL_MESSAGE_HANDLER(WM_GETMINMAXINFO, TWMMinMaxInfo, WMGetMinMaxInfo)"
              "\r\n    END_MESSAGE_MAP(TCustomControl)");
    TMessageMapInsertObject existing(handler.get());
    existing.NewMap = false;
    EXPECT_EQ(existing.GetCode(), "        VCL_MESSAGE_HANDLER(WM_GETMINMAXINFO, TWMMinMaxInfo, WMGetMinMaxInfo)");
}

}  // namespace
