#include "core/project/CodeTemplates.h"

#include <gtest/gtest.h>

namespace {

std::string Build(const TCodeTemplate& t, const std::vector<std::string>& values) {
    std::string result = "unchanged";
    BuildCode(t, values, result);
    return result;
}

TCodeTemplate Custom(const std::string& text, std::vector<std::string> names) {
    TCodeTemplate t;
    t.Text = text;
    t.Count = static_cast<int32_t>(names.size());
    for (size_t i = 0; i < names.size(); ++i) t.Names[i] = names[i];
    return t;
}

TEST(CodeTemplates, TablesHoldTheirRecords) {
    ASSERT_EQ(TCODEBUILD_PASCAL_TEMPLATES.size(), 12u);
    ASSERT_EQ(TCODEBUILD_CPP_TEMPLATES.size(), 14u);
    EXPECT_EQ(TCODEBUILD_PASCAL_TEMPLATES[3].Count, 8);
    EXPECT_EQ(TCODEBUILD_PASCAL_TEMPLATES[3].Names[7], "CLASSNAME");
    EXPECT_EQ(TCODEBUILD_CPP_TEMPLATES[9].Count, 0);
    EXPECT_EQ(TCODEBUILD_CPP_TEMPLATES[7].Names[7], "VIRTUAL");
    EXPECT_EQ(TCODEBUILD_CPP_TEMPLATES[13].Description, "Template used to build a method call.");
    EXPECT_EQ(TCODEBUILD_PASCAL_TEMPLATES[1].Description,
              "Template used to build a single parmeters in method parameter lists.");
}

TEST(CodeTemplates, SamplesOfEveryTemplateFillEveryPlaceholder) {
    auto check = [](const TCodeTemplate& t) {
        std::vector<std::string> samples(t.Samples.begin(), t.Samples.begin() + t.Count);
        std::string out = Build(t, samples);
        for (int i = 0; i < t.Count; ++i) EXPECT_EQ(out.find(t.Names[static_cast<size_t>(i)] + "%"), std::string::npos) << t.Name;
        EXPECT_EQ(out.find('$'), std::string::npos) << t.Name;
    };
    for (const TCodeTemplate& t : TCODEBUILD_PASCAL_TEMPLATES) check(t);
    for (const TCodeTemplate& t : TCODEBUILD_CPP_TEMPLATES) check(t);
}

TEST(CodeTemplates, BuiltInTemplates) {
    struct Case {
        const TCodeTemplate& t;
        std::vector<std::string> values;
        const char* want;
    };
    const auto& P = TCODEBUILD_PASCAL_TEMPLATES;
    const auto& C = TCODEBUILD_CPP_TEMPLATES;
    const Case cases[] = {
        {P[1], {"var", "Params", ":", "TCreateParams", ""}, "var Params: TCreateParams"},
        {P[1], {"", "Params", ":", "TCreateParams", ""}, "Params: TCreateParams"},
        {P[4], {"procedure", "Paint", "", "", "", "", "TShape"}, "        procedure Paint;"},
        {P[5], {"function", "Execute", "(", "msg: string", ")", "string", "virtual", "TInputDialog"},
         "        function Execute(msg: string): string; virtual"},
        {P[3], {"InputString", "", "", "", ":", "string", "read FInputString", "TInputDialog"},
         "        property InputString: string read FInputString;"},
        {P[6], {"procedure", "TInputDialog", "CreateParams", "(", "var Params: TCreateParams", ")", "DoIt;"},
         "procedure TInputDialog.CreateParams(var Params: TCreateParams);\r\nbegin\r\nDoIt;\r\nend;\r\n"},
        {P[10], {"", "", "", ""}, "    inherited;"},
        {P[9], {"FText"}, "    if (FText <> Value) then begin\r\n        FText := Value;\r\n    end;"},
        {C[6], {"GetMember", "int index", "int", "__fastcall", "const", "TList", "virtual"},
         "    virtual int __fastcall GetMember(int index) const;"},
        {C[6], {"Run", "", "void", "__fastcall", "", "TList", ""}, "    void __fastcall Run();"},
        {C[8], {"Run", "", "", "", "", "TList", "x();"}, "TList::Run()\r\n{\r\n    x();\r\n}\r\n"},
        {C[9], {}, "    BEGIN_MESSAGE_MAP"},
        {C[12], {"TList.Count", ""}, "//MV_Desc_Begin(TList.Count)\r\n/**/\r\n//MV_Desc_End"},
    };
    for (const Case& c : cases) EXPECT_EQ(Build(c.t, c.values), c.want) << c.t.Name;
}

TEST(CodeTemplates, PlaceholderRules) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
        std::vector<std::string> values;
        const char* want;
    };
    const Case cases[] = {
        // "%" on both sides keeps the blanks around an empty value.
        {"a %N% b", {"N"}, {""}, "a  b"},
        {"a $N% b", {"N"}, {""}, "a b"},
        {"a %N$ b", {"N"}, {""}, "a b"},
        {"a $N$ b", {"N"}, {""}, "ab"},
        {"a $N$ b", {"N"}, {"x"}, "a x b"},
        // Only one blank is dropped.
        {"a  $N%", {"N"}, {""}, "a "},
        // Any case, every occurrence.
        {"%name% and %Name% and $NAME$", {"NAME"}, {"v"}, "v and v and v"},
        // A value holding its own form leaves that form; the others go on.
        {"%N% $N%", {"N"}, {"<%n%>"}, "%N% <%n%>"},
        // Values go in verbatim.
        {"[%N%]", {"N"}, {"a\r\nb"}, "[a\r\nb]"},
        // Names beyond Count stay.
        {"%A% %B%", {"A"}, {"1"}, "1 %B%"},
        // A value that completes a placeholder with the text after it.
        {"x %%TYPE%", {"TYPE"}, {"TYPE%%TYPE"}, "x %TYPE%%TYPE"},
        {"%A%%B%", {"A", "B"}, {"%B", ""}, "B%"},
        // Too few values count as empty.
        {"a $N%", {"N"}, {}, "a"},
    };
    for (const Case& c : cases) {
        TCodeTemplate t = Custom(c.text, c.names);
        EXPECT_EQ(Build(t, c.values), c.want) << c.text;
    }
}

TEST(CodeTemplates, TemplateCopyIsUnchanged) {
    TCodeTemplate t = TCODEBUILD_CPP_TEMPLATES[1];
    std::string before = t.Text;
    Build(t, {"n", "int", "C"});
    EXPECT_EQ(t.Text, before);
}

TEST(CodeTemplates, StringListValues) {
    TStringList values;
    values.Add("FCount");
    std::string out;
    BuildCode(TCODEBUILD_CPP_TEMPLATES[3], &values, out);
    EXPECT_EQ(out, "return FCount;");
}

}  // namespace
