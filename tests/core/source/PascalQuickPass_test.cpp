// The file parser reads the statements it passes without a look as text,
// not as tokens. Whatever the text, the outcome must be the one of the parse
// that reads every token: the same classes, members, routines, positions,
// lines, includes and stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/ClassList.h"
#include "core/model/MethodDescriptionList.h"
#include "core/source/PascalParser.h"
#include "core/source/PascalTokenizer.h"
#include "fuzz/PascalParseRecord.h"

namespace {

using mirvane::testing::PascalParseRecord;
using mirvane::testing::TPascalParseOptions;

std::string WithLineEnds(const std::string& text, const std::string& lineEnd) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += lineEnd;
        else
            out += c;
    }
    return out;
}

// Both parses, with and without the implementation part and positions.
void ExpectSameOutcome(const std::string& text) {
    for (int options = 0; options < 4; ++options) {
        TPascalParseOptions quick;
        quick.Implementation = (options & 1) != 0;
        quick.Positions = (options & 2) != 0;
        TPascalParseOptions full = quick;
        full.Quick = false;
        EXPECT_EQ(PascalParseRecord(text, quick), PascalParseRecord(text, full))
            << "implementation " << quick.Implementation << ", positions " << quick.Positions;
    }
}

struct Case {
    const char* Name;
    std::string Text;
    const char* Class;  // registered with the implementation part read, at Line
    int32_t Line;
};

const std::string kHead = "unit U;\ninterface\nprocedure A;\nimplementation\n";

const std::vector<Case> kCases = {
    {"nested begin and end", kHead +
         "procedure A;\nbegin\n  if X = Y then begin\n    case K of 1: begin end; end;\n  end;\nend;\n"
         "type TLate = class(TObject) procedure P; end;\nend.\n",
     "TLate", 11},
    {"case with records", kHead +
         "type R = packed record case Integer of 0: (a: Integer); 1: (b: record c: Byte end); end;\n"
         "procedure A; var r: R; begin case r.a of 0: r.a := 1 end end;\ntype TAfter = class end;\n",
     "TAfter", 7},
    {"asm blocks", kHead +
         "procedure A; assembler;\nasm\n  mov eax, $FF { = class }\n@@l: cmp eax, 1E3\n  // end;\nend;\n"
         "type TAsm = class end;\n",
     "TAsm", 11},
    {"strings with quotes", kHead +
         "procedure A;\nbegin\n  s := 'it''s {not a comment} (* nor this';\n  t := 'X = class' + #13#10 + ''''\nend;\n"
         "type TStr = class end;\n",
     "TStr", 10},
    {"directives in bodies", kHead +
         "procedure A;\nbegin\n{$IFDEF X}\n  a := 1;\n{$ELSE}\n{$I body.inc}\n{$ENDIF}\nend;\n"
         "type TDir = class end;\n",
     "TDir", 13},
    {"reserved words before =", kHead + "procedure A;\nbegin\n  if a then = {$I kept.inc}\nend = {$I too.inc};\n"
         "type TKept = class end;\n",
     "TKept", 9},
    {"a directive right behind Name =", kHead + "const X = {$I gone.inc} 1;\ntype TBehind = class end;\n", "TBehind", 6},
    {"nested routines", kHead +
         "procedure A;\n  procedure Inner(x: Integer);\n  var y: Integer;\n  begin y := x end;\n"
         "  function F: Integer; begin F := 0 end;\nbegin Inner(F) end;\ntype TNest = class end;\n",
     "TNest", 11},
    {"end. and what follows", kHead + "begin\nend.\ntype TAfterEnd = class end;\n", "TAfterEnd", 7},
    {"procedural types and packed classes", kHead +
         "type TProc = procedure(a: Integer);\n  TFunc = function: Integer of object;\n"
         "  TPacked = packed class(TObject) end;\n",
     "TPacked", 7},
    {"two-character symbols", kHead +
         "procedure A;\nbegin\n  if (a<=b) or (c>=d) or (e<>f) then x:=y; z := (.1.) ; w := a..b;\n"
         "  v := $FF = class end; u := 1Ex = class end;\nend;\n",
     "Ex", 8},
    {"many comments between a name and =", kHead + "type TFar" + std::string(100, ' ') + [] {
         std::string s;
         for (int i = 0; i < 80; ++i) s += " {c}\n";
         return s;
     }() + "= class end;\n",
     "TFar", 5},
    {"(*) does not close", kHead + "procedure A;\nbegin (*) X = class end; *) end;\ntype TParen = class end;\n",
     "TParen", 7},
    {"line comments", kHead + "procedure A;\nbegin // X = class\n  a := 1; // {\nend;\ntype TLine // why\n (* and *) = class end;\n",
     "TLine", 9},
};

TEST(PascalQuickPass, AgreesWithTheFullParse) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
            const std::string text = WithLineEnds(c.Text, lineEnd);
            ExpectSameOutcome(text);
            TClasslist model;
            TPascalFileParser p("/src/Unit1.pas", text.c_str(), static_cast<int32_t>(text.size()), &model);
            p.Run();
            TClassDescription* found = model.FindClass(c.Class);
            ASSERT_NE(found, nullptr) << c.Class;
            EXPECT_EQ(found->StartLine, c.Line) << c.Class;
        }
    }
}

TEST(PascalQuickPass, UnterminatedAtTheEnd) {
    for (const std::string& tail : {std::string("{ never closed = class"), std::string("(* never = class"),
                                    std::string("// X = class"), std::string("'open X = class"),
                                    std::string("{$IFDEF never"), std::string("X ="), std::string("X = packed")}) {
        SCOPED_TRACE(tail);
        ExpectSameOutcome(kHead + "procedure A;\nbegin\n  a := b = c;\n" + tail);
        ExpectSameOutcome("procedure A;\nbegin\n" + tail);
    }
}

// An include file: no implementation part, so every routine is read,
// nested ones too, and the bodies between them are passed as text.
TEST(PascalQuickPass, RoutinesOfAnIncludeFile) {
    const std::string text =
        "procedure One(a: Integer);\nvar b: Integer;\n  procedure Two;\n  begin end;\nbegin\n"
        "  if a = b then Two;\n  case a of 1: ; end;\nend;\n\nfunction Three: Boolean;\nbegin Three := 1 = 1 end;\n"
        "procedure TFoo.Method;\nbegin end;\n";
    ExpectSameOutcome(text);
    TClasslist model;
    TPascalFileParser p("/src/inc.inc", text.c_str(), static_cast<int32_t>(text.size()), &model);
    p.Run();
    ASSERT_EQ(model.Routines->Count(), 3);
    EXPECT_EQ(model.Routines->FindRoutine("Two")->StartLine, 3);
    EXPECT_EQ(model.Routines->FindRoutine("Three")->StartLine, 10);
}

// Without the implementation part, nothing behind it is tokenized.
TEST(PascalQuickPass, StopsReadingAtTheImplementationPart) {
    struct Parser : TPascalFileParser {
        using TPascalFileParser::TPascalFileParser;
        const TPascalTokenizer* Read() const { return FTokenizer; }
    };
    std::string text = kHead;
    for (int i = 0; i < 1000; ++i) text += "procedure P" + std::to_string(i) + "; begin end;\n";
    TClasslist model;
    Parser p("/src/Unit1.pas", text.c_str(), static_cast<int32_t>(text.size()), &model);
    p.ParseImplementation = false;
    p.Run();
    EXPECT_TRUE(p.Stop);
    EXPECT_EQ(model.Routines->Count(), 1);
    ASSERT_TRUE(p.Read()->Partial());
    EXPECT_LT(p.Read()->TokenStart(p.Read()->LastIndex()), static_cast<int32_t>(kHead.size() + 200));
    EXPECT_EQ(p.Tokenizer()->TokenStart(p.Tokenizer()->LastIndex()), static_cast<int32_t>(text.size()));
}

// Read on demand, stretch by stretch, the tokens are those of the whole
// text read at once.
TEST(PascalQuickPass, LazyTokensEqualEagerTokens) {
    const std::string text = "unit U; {c} (* d *) // e\r\nbegin 'x''y' #13 $FF 1E3 a:=b; {$I f} end." +
                             std::string(500, ' ') + "x";
    TPascalTokenizer eager;
    eager.SetText(text.c_str(), static_cast<int32_t>(text.size()));
    TPascalTokenizer lazy;
    lazy.Lazy = true;
    lazy.SetText(text.c_str(), static_cast<int32_t>(text.size()));
    EXPECT_TRUE(lazy.Partial());
    lazy.Finish();
    EXPECT_FALSE(lazy.Partial());
    ASSERT_EQ(lazy.Starts->Count(), eager.Starts->Count());
    for (int32_t i = 0; i < eager.Starts->Count(); ++i) {
        EXPECT_EQ(lazy.TokenStart(i), eager.TokenStart(i)) << i;
        EXPECT_EQ(lazy.TokenKind(i), eager.TokenKind(i)) << i;
    }
}

// The passed statements become one comment token up to the stop; the
// tokens from there are those of the whole text.
TEST(PascalQuickPass, PassedTextIsOneToken) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "a := b; ";
    text += "c = 1; d = class end;";
    TPascalTokenizer t;
    t.Lazy = true;
    t.SetText(text.c_str(), static_cast<int32_t>(text.size()));
    ASSERT_TRUE(t.Partial());
    const int32_t before = t.LastIndex();
    t.PassStatements(TKindSet{PascalKeyword("implementation")},
                     TKindSet{PascalKeyword("class"), PascalKeyword("interface")});
    ASSERT_GT(t.LastIndex(), before + 1);
    EXPECT_EQ(t.TokenKind(before), pasBraceComment);
    EXPECT_EQ(t.TokenStart(before + 1), static_cast<int32_t>(text.find("d =")));
    EXPECT_EQ(t.TokenText(before + 1), "d");
}

// The pass counts the line breaks of what it passes as it reads it; the
// count must be the one the text gives, with every kind of line end (an LF
// CR is two, unless an LF follows), in comments of each form and up to
// each kind of stop, and the lines behind the pass those of the full parse.
TEST(PascalQuickPass, PassedTokenHoldsTheLineBreaksOfItsText) {
    const std::vector<std::string> bodies = {
        "a := b;\n{ c\n d }\n(* e\n f *)\n// g\n'h'\n#13\n$0D\nx\n=\n class end;",
        "a := 1;\n  {$IFDEF X}\n b\n{$ENDIF}\n",
        "z\n= 2;\n w { \n } = class end;",
        "a := 1; // no break at the end",
        "y = 1;\n",
        "b := c\n\n\n;\n implementation",
        "x = {$I a\n b\n} 1;\n y := 2;\n",
    };
    // Behind the first stretch of tokens, which the tokenizer reads itself.
    std::string lead;
    for (int i = 0; i < 8; ++i) lead += "q := r;\n";
    for (const char* lineEnd : {"\n", "\r\n", "\r", "\n\r", "\n\r\n", "\r\r\n"}) {
        for (const std::string& body : bodies) {
            const std::string text = WithLineEnds(lead + body, lineEnd);
            SCOPED_TRACE(testing::PrintToString(text));
            TPascalTokenizer t;
            t.Lazy = true;
            t.SetText(text.c_str(), static_cast<int32_t>(text.size()));
            const int32_t before = t.LastIndex();
            t.PassStatements(TKindSet{PascalKeyword("implementation")},
                             TKindSet{PascalKeyword("class"), PascalKeyword("interface")});
            ASSERT_EQ(t.TokenKind(before), pasBraceComment);
            EXPECT_EQ(t.TokenLineBreaks(before), t.LineBreaks(t.TokenStart(before), t.TokenStart(before + 1)));
            ExpectSameOutcome(WithLineEnds(kHead + "procedure A;\nbegin\n", lineEnd) + text +
                              WithLineEnds("\nend;\ntype TAfter = class end;\nprocedure B;\nend.\n", lineEnd));
        }
    }
}

// Lines in which the pass only counts breaks are passed in wide steps. What
// may stop it must be found at every place a step can put it, and the lines
// read again behind the step must leave the pass as token by token: a name
// on the line before its "=", a stop word in any case, and look-alikes
// that stop nothing.
// Each with the processor's wide steps (where it has them) and with the
// sixteen-byte steps alone.
class PascalPlainLines : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { mirvane::source::UseWidePlainSteps(GetParam()); }
    void TearDown() override { mirvane::source::UseWidePlainSteps(true); }
};
INSTANTIATE_TEST_SUITE_P(Steps, PascalPlainLines, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Wide" : "Narrow"; });

TEST_P(PascalPlainLines, PassedWholeStopWhereTokensWould) {
    struct Snippet {
        const char* Text;
        const char* StopsAt;  // nullptr: at the "implementation" behind
    };
    const std::vector<Snippet> snippets = {
        {"TFoo = class end;", "TFoo"},
        {"TFoo =  Packed class end;", "TFoo"},
        {"TFoo = {c} class end;", "TFoo"},
        {"TFoo =(* c *)class end;", "TFoo"},
        {"TFoo = // c\n  Class end;", "TFoo"},
        {"X = 1; Y = nil; TFoo=class end;", "TFoo"},
        {"TFoo = DispInterface end;", "TFoo"},
        {"TFoo\n  = class end;", "TFoo"},
        {"TFoo\n\n\n   = class end;", "TFoo"},
        {"TFoo {c} = class end;", "TFoo"},
        {"TFoo\n  { c }\n  = class end;", "TFoo"},
        {"TFoo\n  = { c } class end;", "TFoo"},
        {"TFoo\n  =(* c *)class end;", "TFoo"},
        {"TFoo\n  = // c\n class end;", "TFoo"},
        {"TFoo\n  (* c *)\n  = class end;", "TFoo"},
        {"TFoo\n  // c\n  = class end;", "TFoo"},
        {"{ c\n TFoo = class end; }", nullptr},
        {"(* c\n TFoo = class end; *)", nullptr},
        {"s := 'x';\n  = class end;", nullptr},
        {"s := '|(*.x3d)|' + t;", nullptr},
        {"s := ' = ' + t; { c }", nullptr},
        {"x := 1;\n  { c }\n  TFoo = class end;", "TFoo"},
        {"x := 1; (* c\n TFoo = class *) y := 2;", nullptr},
        {"TBar =\n\n   class end;", "TBar"},
        {"a := b; {$IFDEF X}", "{$"},
        {"x := y; ImPlementation", "ImPlementation"},
        {"s := 'TFoo = class'; ", nullptr},
        {"if a <= b then c := d; e >= class;", nullptr},
        {"x <>= class; y : = class; z := class;", nullptr},
        {"(* TFoo = class *) // TFoo = class", nullptr},
        {"ximplementation := implementations;", nullptr},
        {"a[1] = class", nullptr},
    };
    std::string plain;
    for (int i = 0; i < 6; ++i) plain += std::string(static_cast<size_t>(3 + 7 * i), ' ') + "a := b + c(d);\n";
    // Lines of sixteen bytes put their breaks in one lane of a step, more
    // than its count holds (255).
    std::string many = plain;
    for (int i = 0; i < 600; ++i) many += "    a := b + c;\n";
    const std::string tail = "\n  q := r * (s - t) / u; w := v;\n  p := q;\nimplementation\n";
    // As the file parser passes the bodies of an implementation part.
    const TKindSet stops{PascalKeyword("implementation")};
    const TKindSet declarations{PascalKeyword("class"), PascalKeyword("interface"), PascalKeyword("dispinterface"),
                                PascalKeyword("packed"), PascalKeyword("implementation")};
    for (const char* lineEnd : {"\n", "\r\n", "\r", "\n\r"}) {
        for (const Snippet& snippet : snippets) {
            for (size_t shift = 0; shift < 35; ++shift) {
                const std::string& lead = shift == 34 ? many : plain;
                const std::string body = WithLineEnds(lead + std::string(shift, ' ') + snippet.Text + tail, lineEnd);
                const std::string text = WithLineEnds("x;\n", lineEnd) + body;
                SCOPED_TRACE(testing::PrintToString(text));
                TPascalTokenizer t;
                t.Lazy = true;
                t.SetText(text.c_str(), static_cast<int32_t>(text.size()));
                const int32_t before = t.LastIndex();
                t.PassStatements(stops, declarations);
                ASSERT_EQ(t.TokenKind(before), pasBraceComment);
                const size_t at = snippet.StopsAt ? text.find(snippet.StopsAt) : text.rfind("implementation");
                EXPECT_EQ(t.TokenStart(before + 1), static_cast<int32_t>(at));
                EXPECT_EQ(t.TokenLineBreaks(before), t.LineBreaks(t.TokenStart(before), t.TokenStart(before + 1)));
                if (shift % 5 == 0) ExpectSameOutcome(WithLineEnds(kHead + "procedure A;\nbegin\n", lineEnd) + body);
            }
        }
    }
}

// Between the interface's routines the pass stops at each routine word.
TEST_P(PascalPlainLines, StopAtEachInterfaceStopWord) {
    const TKindSet stops{PascalKeyword("implementation"), PascalKeyword("function"), PascalKeyword("procedure")};
    for (const char* word : {"function", "PROCEDURE", "Implementation"}) {
        for (size_t shift = 0; shift < 20; ++shift) {
            std::string text = "x;\n";
            for (int i = 0; i < 4; ++i) text += "  a: Integer; b: array [0..3] of Byte;\n";
            text += std::string(shift, ' ') + "xfunction; procedures; " + word + " P;\n" + std::string(40, ' ') + "\n";
            SCOPED_TRACE(text);
            TPascalTokenizer t;
            t.Lazy = true;
            t.SetText(text.c_str(), static_cast<int32_t>(text.size()));
            const int32_t before = t.LastIndex();
            t.PassStatements(stops, TKindSet{PascalKeyword("class")});
            EXPECT_EQ(t.TokenStart(before + 1), static_cast<int32_t>(text.find("; " + std::string(word)) + 2));
            EXPECT_EQ(t.TokenLineBreaks(before), t.LineBreaks(t.TokenStart(before), t.TokenStart(before + 1)));
        }
    }
}

// A heading's parameter list is read in one loop over the kinds, its
// tokens joined a piece at a time. Wherever the provisional end cuts it,
// the parameters are those of the parse that reads every token, and what
// they hold is the list's text with its comments left out and each run of
// blanks and line breaks one blank.
TEST(PascalQuickPass, HeadingParametersAcrossTheProvisionalEnd) {
    const std::string heading =
        "procedure P(const A, B: Integer; var C {why}: array of\n  string; D: TRec = (x: 1; y: (2));\n"
        "  E: Byte {$IFDEF X} = 1 {$ENDIF}; F(*c*)G: T);\n";
    for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
        for (int filler = 0; filler < 80; ++filler) {
            const std::string text =
                WithLineEnds("unit U;\ninterface\n" + std::string(static_cast<size_t>(filler), ';') + heading +
                                 "implementation\nend.\n",
                             lineEnd);
            SCOPED_TRACE(testing::PrintToString(text));
            ExpectSameOutcome(text);
            TClasslist model;
            TPascalFileParser p("/src/Unit1.pas", text.c_str(), static_cast<int32_t>(text.size()), &model);
            p.Run();
            const TProcDescription* r = model.Routines->FindRoutine("P");
            ASSERT_NE(r, nullptr);
            const TParameterList& list = *r->Parameters;
            ASSERT_EQ(list.Count(), 6);
            const std::vector<std::vector<std::string>> expected = {
                {"A", "const", "Integer", ""},          {"B", "const", "Integer", ""},
                {"C", "var", "array of string", ""},    {"D", "", "TRec", "(x: 1; y: (2))"},
                {"E", "", "Byte {$IFDEF X}", "1 {$ENDIF}"}, {"FG", "", "T", ""},
            };
            for (size_t i = 0; i < expected.size(); ++i) {
                const TParameter* q = list.Items(static_cast<int>(i));
                EXPECT_EQ(q->Name, expected[i][0]) << i;
                EXPECT_EQ(std::string(q->Modifier), expected[i][1]) << i;
                EXPECT_EQ(q->ParamType, expected[i][2]) << i;
                EXPECT_EQ(std::string(q->DefaultValue), expected[i][3]) << i;
            }
        }
    }
}

}  // namespace
