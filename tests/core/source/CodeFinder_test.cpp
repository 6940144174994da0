/*
 * Checks that the C++ and Pascal finders locate the body of a named method, function or routine in
 * source text, and that the Pascal one also finds where global code can be inserted. The tests
 * load example sources or short literals into an Over holder, search by name, and compare the
 * answer with a known one. Answers come as a 1-based line, a character offset or a token index,
 * and -1 stands for not found in all three. Offsets are checked against LineOffset, which counts
 * lines without using the finders.
 */
#include "core/source/CodeFinder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/MethodDescription.h"
#include "support/TempDir.h"

namespace {

// The std::string wrapper makes the + a string concatenation. The examples directory is reached by
// going two levels up from the fixtures directory.
const std::string kExamples = std::string(MIRVANE_FIXTURES) + "/../../examples/";

std::string Example(const std::string& Name) {
    // An empty result is reported with the file's name but does not stop the test, so the finder
    // checks that follow then fail on the empty text as well.
    std::string text = mirvane::test::ReadFileBytes(kExamples + Name);
    EXPECT_FALSE(text.empty()) << Name;
    return text;
}

// The text with every line end made CR LF, LF or CR.
std::string WithLineEnds(const std::string& Text, const std::string& End) {
    std::string out;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\r' || Text[i] == '\n') {
            // CR LF is one line end, so its LF is skipped here. Without this "a\r\nb" would come
            // out with two line ends and every later line number would shift.
            if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
            out += End;
        } else {
            out += Text[i];
        }
    }
    return out;
}

// The example tests run once for each of these, so line numbers must stay the same while offsets
// change with the length of the line end.
const std::vector<std::string> kLineEnds = {"\r\n", "\n", "\r"};

// The caller owns the list. Where a test passes Params(...).get() directly, the temporary lives
// until the end of that full expression, which covers the search call.
std::unique_ptr<TParameterList> Params(const std::string& Text) {
    auto list = std::make_unique<TParameterList>(1);
    list->ParseText(Text);
    return list;
}

template <class Finder>
struct Over {
    // The finder gets the characters of the member Text, not of the argument, so a temporary
    // string may be passed in. Text is declared before F and is therefore built first and
    // destroyed last.
    explicit Over(const std::string& AText) : Text(AText) { F.SetText(Text.c_str(), static_cast<int32_t>(Text.size())); }
    std::string Text;
    Finder F;
};

// The offset of the first character of 1-based line Line.
int32_t LineOffset(const std::string& Text, int Line) {
    int line = 1;
    for (size_t i = 0; i < Text.size() && line < Line; ++i) {
        if (Text[i] == '\n' || (Text[i] == '\r' && (i + 1 >= Text.size() || Text[i + 1] != '\n'))) ++line;
        if (line == Line) return static_cast<int32_t>(i + 1);
    }
    return Line == 1 ? 0 : -1;
}

TEST(CppCodeFinder, FindsTheExampleImplementations) {
    struct Case {
        const char* file;
        const char* className;  // empty: a global function
        const char* name;
        int line;
    };
    // Rows with -1 name something the file does not define in that scope, such as an Offset that
    // exists for TPolygonShape but not for TEllipseShape.
    const std::vector<Case> cases = {
        {"Shapes/Shapes.cpp", "TShape", "TShape", 9},
        {"Shapes/Shapes.cpp", "TShape", "~TShape", 13},
        {"Shapes/Shapes.cpp", "TShape", "MoveBy", 17},
        {"Shapes/Shapes.cpp", "TShape", "Contains", 22},
        {"Shapes/Shapes.cpp", "TRectShape", "Draw", 33},
        {"Shapes/Shapes.cpp", "TEllipseShape", "Draw", 50},
        {"Shapes/Shapes.cpp", "TPolygonShape", "Bounds", 70},
        {"Shapes/Shapes.cpp", "TPolygonShape", "Offset", 90},
        {"Shapes/Shapes.cpp", "TEllipseShape", "Offset", -1},
        {"Shapes/Shapes.cpp", "", "HitTest", 98},
        {"Shapes/Shapes.cpp", "", "Offset", -1},  // only calls and members of that name
        {"Commands.cpp", "TCommand", "Caption", 9},
        {"Commands.cpp", "TAddShapeCommand", "Caption", 37},
        {"Commands.cpp", "TAddShapeCommand", "~TAddShapeCommand", 19},
        {"Commands.cpp", "TAddShapeCommand", "Undo", 31},
        {"Commands.cpp", "TCommandStack", "Execute", 56},
        {"Commands.cpp", "TCommandStack", "TCommandStack", 42},
        {"Commands.cpp", "TCommandStack", "~TCommandStack", 46},
        {"Commands.cpp", "TMoveCommand", "Execute", -1},
    };
    for (const std::string& end : kLineEnds) {
        for (const Case& c : cases) {
            // The trace ends in the line end's length and first character code: "213" for CR LF,
            // "110" for LF and "113" for CR.
            SCOPED_TRACE(std::string(c.file) + " " + c.className + "::" + c.name + " ends " +
                         std::to_string(end.size()) + std::to_string(end[0]));
            // A new finder for each row keeps the cursor left by one search from influencing the
            // next.
            Over<TCppCodeFinder> o(WithLineEnds(Example(c.file), end));
            const bool method = *c.className != 0;
            const int line = method ? o.F.FindMethodImplementationLine(c.className, c.name, nullptr)
                                    : o.F.FindFunctionImplementationLine(c.name, nullptr);
            EXPECT_EQ(line, c.line);
            const int32_t pos = method ? o.F.FindMethodImplementationPosition(c.className, c.name, nullptr)
                                       : o.F.FindFunctionImplementationPosition(c.name, nullptr);
            // The position is the start of the line that holds the definition, not of the name
            // within it. It is computed from the converted text, since the offset depends on the
            // line end in use.
            EXPECT_EQ(pos, c.line == -1 ? -1 : LineOffset(o.Text, c.line));
        }
    }
}

TEST(CppCodeFinder, ParametersDecideBetweenOverloads) {
    Over<TCppCodeFinder> o(
        "// overloads\n"
        "int TFoo::Bar(char* p) { return 0; }\n"
        "int TFoo::Bar(int a, char* b)\n"
        "{\n"
        "}\n"
        "void f(int a);\n"
        "void f(char c) const {\n"
        "void g() {}\n"
        "void h(int /*count*/ n, long) { }\n"
        "int k(int a) {}");
    EXPECT_EQ(o.F.FindMethodImplementationLine("TFoo", "Bar", Params("int x, char* y").get()), 3);
    EXPECT_EQ(o.F.FindMethodImplementationLine("TFoo", "Bar", Params("char* s").get()), 2);
    EXPECT_EQ(o.F.FindMethodImplementationLine("TFoo", "Bar", Params("int").get()), -1);
    // Without a parameter list the first definition of that name is taken.
    EXPECT_EQ(o.F.FindMethodImplementationLine("TFoo", "Bar", nullptr), 2);
    EXPECT_EQ(o.F.FindMethodImplementationLine("tfoo", "Bar", nullptr), -1);  // C++ is exact
    EXPECT_EQ(o.F.FindFunctionImplementationLine("f", Params("int").get()), -1);  // a prototype only
    EXPECT_EQ(o.F.FindFunctionImplementationLine("f", Params("char").get()), 7);
    EXPECT_EQ(o.F.FindFunctionImplementationLine("f", nullptr), 7);
    EXPECT_EQ(o.F.FindFunctionImplementationLine("g", Params("").get()), 8);
    // The comment inside the list and the missing name of the second parameter make no difference
    // to the types.
    EXPECT_EQ(o.F.FindFunctionImplementationLine("h", Params("int, long").get()), 9);
    EXPECT_EQ(o.F.FindFunctionImplementationLine("k", nullptr), 10);  // "{}" at the end of the text
    EXPECT_EQ(o.F.FindFunctionImplementationLine("Bar", nullptr), -1);  // members are no functions
}

// A declaration and its definition may space their types apart, and name
// the parameters inside array and function pointer types apart.
TEST(CppCodeFinder, TypesMatchWhateverTheirBlanksAndParameterNames) {
    struct Case {
        const char* wanted;      // as the declaration spells the list
        const char* definition;  // as the definition spells it
        bool match;
    };
    // Blanks beside *, & and punctuation are free, but a blank between two words separates them,
    // so "unsigned int" differs from "unsignedint". Default values are dropped, and "void" equals
    // an empty list. In array and function pointer types the name is ignored while sizes, element
    // types and inner parameters still count: "int values[10]" matches "int v[10]" but not "int
    // v[11]".
    const std::vector<Case> cases = {
        {"char *p", "char* p", true},
        {"char* p", "char *p", true},
        {"char * p", "char*p", true},
        {"const char *s = 0", "const char* s", true},
        {"int *const p", "int* const p", true},
        {"TList &l", "TList& l", true},
        {"const TList & l, int n", "const TList& l,int n", true},
        {"std::vector<int> &v", "std::vector< int >& v", true},
        {"std::map<int, char*> m", "std::map<int,char *> m", true},
        {"unsigned int n", "unsigned  int n", true},
        {"unsigned int n", "unsigned\t int n", true},
        {"char **argv", "char* *argv", true},
        {"void", "", true},
        {"", "void", true},
        {"void", "void", true},
        {"unsigned int n", "unsignedint n", false},
        {"char *p", "char p", false},
        {"char *p", "char& p", false},
        {"int n", "long n", false},
        {"char *p", "char* p, int n", false},
        {"void *p", "", false},
        {"int", "Int", false},  // C++ types keep their case
        // Array and function pointer types hold their parameter's name.
        {"int values[10]", "int v[10]", true},
        {"char *argv[]", "char* args[]", true},
        {"int a[2][3]", "int b[2][3]", true},
        {"std::string names[2]", "std::string n[2]", true},
        {"int[10]", "int a[10]", true},
        {"unsigned int[3]", "unsigned int x[3]", true},
        {"void (*cb)(int)", "void (*f)(int)", true},
        {"void (*cb)(int, long)", "void (* f)(int,long)", true},
        {"int (&arr)[3]", "int (&a)[3]", true},
        {"void (*const cb)()", "void (* const f)()", true},
        {"void (TFoo::*m)()", "void (TFoo::*p)()", true},
        {"void (*)(int)", "void (*f)(int)", true},
        {"int values[10]", "int v[11]", false},
        {"int values[10]", "long v[10]", false},
        {"void (*cb)(int)", "void (*f)(long)", false},
        {"void (*cb)(int)", "void (&f)(int)", false},
        {"Foo<int[3]> a", "Foo<long[3]> a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.wanted) + " / " + c.definition);
        Over<TCppCodeFinder> o("// overloads\nint TFoo::Bar(" + std::string(c.definition) + ") { return 0; }\n" +
                               "int Baz(" + c.definition + ")\n{\n}\n");
        const auto wanted = Params(c.wanted);
        // The text has a single Bar, so a mismatch leaves no other overload to fall back on and
        // must give -1.
        EXPECT_EQ(o.F.FindMethodImplementationLine("TFoo", "Bar", wanted.get()), c.match ? 2 : -1);
        EXPECT_EQ(o.F.FindFunctionImplementationLine("Baz", wanted.get()), c.match ? 3 : -1);
    }
}

// ParametersMatch only looks and leaves the cursor on the name, while a successful
// SkipParametersMatch moves it to the token that closes the list.
TEST(CppCodeFinder, ParameterChecksKeepOrLeaveTheCursor) {
    Over<TCppCodeFinder> o("f(int a) g() h;");
    TCPPTokenizer& t = *o.F.Tokenizer;
    t.SetIndex(0);
    EXPECT_TRUE(o.F.ParametersMatch(Params("int").get()));
    EXPECT_EQ(t.Index, 0);
    EXPECT_FALSE(o.F.ParametersMatch(Params("long").get()));
    // This succeeds only if the failed check before it also left the cursor on "f".
    EXPECT_TRUE(o.F.SkipParametersMatch(Params("int").get()));
    EXPECT_EQ(t.TokenText(t.Index), ")");
    // Blanks are tokens too, so the next name is two tokens past the closing one.
    t.SetIndex(t.Index + 2);  // "g"
    EXPECT_TRUE(o.F.SkipParametersMatch(nullptr));
    // An empty pair of parentheses is a single token, so the cursor stops on "()" rather than on
    // ")".
    EXPECT_EQ(t.TokenText(t.Index), "()");
    t.SetIndex(t.Index + 2);  // "h"
    // Skipping needs a list to skip, so it fails on "h" even when no types are wanted.
    // ParametersMatch with null asks for nothing and accepts.
    EXPECT_FALSE(o.F.SkipParametersMatch(nullptr));
    EXPECT_TRUE(o.F.ParametersMatch(nullptr));
}

TEST(CppCodeFinder, EdgeCasesGiveNotFound) {
    Over<TCppCodeFinder> first("Bar() {}\nvoid TFoo::TFoo() {}\n");
    EXPECT_EQ(first.F.FindFunctionImplementation("Bar", nullptr), -1);  // the very first token
    // The constructor in the text must not be taken for the destructor, whose name differs only by
    // the tilde.
    EXPECT_EQ(first.F.FindMethodImplementationLine("TFoo", "~TFoo", nullptr), -1);
    EXPECT_EQ(first.F.FindMethodImplementationLine("", "TFoo", nullptr), -1);
    EXPECT_EQ(first.F.FindFunctionImplementationLine("", nullptr), -1);

    // A name past the pattern limit never matches a truncated part.
    const std::string longName(300, 'x');
    Over<TCppCodeFinder> longer("void T::" + longName + "() {}\nvoid " + longName + "() {}\n");
    EXPECT_EQ(longer.F.FindMethodImplementationLine("T", longName, nullptr), -1);
    EXPECT_EQ(longer.F.FindFunctionImplementationLine(longName, nullptr), -1);
    // The first 255 characters are a different name, so a comparison that stopped at that length
    // would wrongly accept the 300-character one.
    EXPECT_EQ(longer.F.FindFunctionImplementationLine(longName.substr(0, 255), nullptr), -1);

    Over<TCppCodeFinder> empty("");
    EXPECT_EQ(empty.F.FindFunctionImplementationLine("f", nullptr), -1);
}

// Quadratic work on these would not finish within the test's time.
TEST(CppCodeFinder, HostileTextsStayLinear) {
    // Rescanning to the end from each of the 200000 nested calls would visit about 20 billion
    // opening parentheses.
    std::string nested, flat;
    for (int i = 0; i < 200000; ++i) nested += "f(";
    for (int i = 0; i < 200000; ++i) flat += "f() ";
    std::string closed = nested + std::string(200000, ')') + " {}";
    for (const std::string* text : {&nested, &flat, &closed}) {
        // The leading "x " keeps the first f from being the very first token, which is never
        // reported as a function.
        Over<TCppCodeFinder> o("x " + *text);
        const int line = o.F.FindFunctionImplementationLine("f", Params("int").get());
        EXPECT_EQ(line, -1);
        EXPECT_EQ(o.F.FindMethodImplementationLine("T", "f", Params("int").get()), -1);
    }
    Over<TCppCodeFinder> o("x " + closed);
    // Only the outermost f has its closing parenthesis followed by a body, so matching it means
    // pairing all 200000 levels.
    EXPECT_EQ(o.F.FindFunctionImplementationLine("f", nullptr), 1);
}

// Pascal names match in any case, as "tpalette" and "ADD" show, and the searches take no parameter
// list. Create is found only under TPalette: neither the other class nor the global search may
// return it.
TEST(PascalCodeFinder, FindsTheExampleImplementations) {
    struct Case {
        const char* className;  // empty: a global routine
        const char* name;
        int line;
    };
    const std::vector<Case> cases = {
        {"TPalette", "Create", 85},         {"TPalette", "Destroy", 92},
        {"tpalette", "ADD", 99},            {"TPalette", "Clear", 117},
        {"TStoredPalette", "LoadFromFile", 183}, {"TStoredPalette", "WMPaletteChanged", 178},
        {"TStoredPalette", "Create", -1},   {"", "BlendColors", 71},
        {"", "RegisterPalette", 79},        {"", "Create", -1},
    };
    for (const std::string& end : kLineEnds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.className) + "." + c.name);
            Over<TPascalCodeFinder> o(WithLineEnds(Example("Palette.pas"), end));
            const bool method = *c.className != 0;
            EXPECT_EQ(method ? o.F.FindMethodImplementationLine(c.className, c.name)
                             : o.F.FindRoutineImplementationLine(c.name),
                      c.line);
            EXPECT_EQ(method ? o.F.FindMethodImplementationPosition(c.className, c.name)
                             : o.F.FindRoutineImplementationPosition(c.name),
                      c.line == -1 ? -1 : LineOffset(o.Text, c.line));
        }
        // The insert point does not depend on a row of the table, so it is checked once for each
        // line end.
        Over<TPascalCodeFinder> o(WithLineEnds(Example("Palette.pas"), end));
        EXPECT_EQ(o.F.FindGlobalInsertPosition(true), LineOffset(o.Text, 216));
        EXPECT_EQ(o.F.FindGlobalInsertPosition(false), LineOffset(o.Text, 219));
    }
}

TEST(PascalCodeFinder, HeadingsAndLineStarts) {
    const std::string text =
        "unit u;\n"                        // 1
        "interface\n"                      // 2
        "procedure Go;\n"                  // 3
        "implementation\n"                 // 4
        "  procedure TFoo.Bar;\n"          // 5
        "begin TFoo.Bar; end;\n"           // 6
        "// heading\n"                     // 7
        "  procedure TFoo.Baz(A: Integer);\n"  // 8
        "procedure TFoo.Baz(A, B: Integer);\n"  // 9
        "procedure Go;\n"                  // 10
        "end.\n";                          // 11
    Over<TPascalCodeFinder> o(text);
    EXPECT_EQ(o.F.FindMethodImplementationPosition("tfoo", "bar"), LineOffset(text, 5));
    // After a line comment line the heading's line starts behind it.
    EXPECT_EQ(o.F.FindMethodImplementationPosition("TFoo", "Baz"), LineOffset(text, 8));
    EXPECT_EQ(o.F.FindMethodImplementationLine("TFoo", "Baz"), 8);  // the first overload wins
    EXPECT_EQ(o.F.FindRoutineImplementationLine("Go"), 10);
    // Started at -1, the token search covers the whole text and stops at the interface heading. It
    // returns a token index, so the expected offset is converted to one.
    EXPECT_EQ(o.F.FindRoutineImplementation("Go", -1), o.F.Tokenizer->IndexOfPosition(LineOffset(text, 3)));
    EXPECT_EQ(o.F.FindMethodImplementationLine("", "Bar"), -1);
    EXPECT_EQ(o.F.FindRoutineImplementationLine(""), -1);

    // Without an implementation part the first heading counts.
    Over<TPascalCodeFinder> program("program p;\nprocedure Go;\nbegin end;\nbegin Go; end.\n");
    EXPECT_EQ(program.F.FindRoutineImplementationLine("Go"), 2);
    Over<TPascalCodeFinder> first("Go;\n");
    // A bare name with no "procedure" before it is no heading, and as the first token it has
    // nothing in front to look at.
    EXPECT_EQ(first.F.FindRoutineImplementation("Go", -1), -1);
}

// With the flag set the last "initialization" wins, and the final "end." is the fallback; with it
// clear "end." is used at once. Blanks may stand between "end" and the dot, but "end;" does not
// count, and neither does a keyword inside a comment.
TEST(PascalCodeFinder, GlobalInsertPoint) {
    struct Case {
        const char* text;
        bool useInitialization;
        int line;  // -1: none
    };
    const std::vector<Case> cases = {
        {"unit u;\ninitialization\nx;\ninitialization\nend.\n", true, 4},
        {"unit u;\ninitialization\nend.\n", false, 3},
        {"unit u;\nbegin end;\nend . \n", true, 3},
        {"unit u;\nend;\n", true, -1},
        {"unit u;\n// set up\ninitialization\nend.\n", true, 2},  // the comment's line is taken in
        {"unit u;\n{ initialization }\nend.\n", true, 3},
        {"", true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Over<TPascalCodeFinder> o(c.text);
        EXPECT_EQ(o.F.FindGlobalInsertPosition(c.useInitialization), c.line == -1 ? -1 : LineOffset(c.text, c.line));
    }
    std::string many = "unit u;\n";
    for (int i = 0; i < 100000; ++i) many += "end end.";
    Over<TPascalCodeFinder> o(many);
    EXPECT_EQ(o.F.FindGlobalInsertPosition(true), LineOffset(many, 2));
}

}  // namespace
