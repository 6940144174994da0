/*
 * Checks that a class member or routine in the parsed model can be traced to the line or offset of
 * its code in C++ and Pascal source. A test first parses declarations into Model, then hands a
 * description from it to a locator together with a stream or file holding the implementations.
 * Most of the cases turn on telling overloads apart when the two texts differ in blanks, parameter
 * names or line ends. Lines count from 1 and offsets from 0; a failed search answers false or -1.
 */
#include "core/source/Locators.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/MethodDescriptionList.h"
#include "core/source/CPPParser.h"
#include "core/source/PascalParser.h"
#include "support/TempDir.h"
#include "vcl/Classes.h"

namespace {

// Ends in a slash, so that a relative file name can be appended as it is.
const std::string kExamples = std::string(MIRVANE_FIXTURES) + "/../../examples/";

std::unique_ptr<TMemoryStream> StreamOf(const std::string& Text) {
    auto stream = std::make_unique<TMemoryStream>();
    if (!Text.empty()) stream->WriteBuffer(Text.data(), static_cast<int32_t>(Text.size()));
    // Writing leaves the position at the end, so the stream is rewound to be handed over at its
    // start.
    stream->SetPosition(0);
    return stream;
}

class LocatorsTest : public ::testing::Test {
protected:
    // Repeated calls add to the same Model, so classes from several headers can be looked up side
    // by side.
    void ParseCpp(const std::string& Name, const std::string& Text) { ParseCPPText(&Model, Name, Text, true, nullptr); }

    // Returns the Nth method of that name, counted from 0, or null when the class or the method
    // isn't there. The order is that of the list, which need not be the order of declaration.
    TMethodDescription* Method(const std::string& Class, const std::string& Name, int Nth = 0) {
        TClassDescription* c = Model.FindClass(Class);
        if (!c) return nullptr;
        for (int i = 0; i < c->Methods->Count(); ++i)
            if (c->Methods->Items(i)->Name == Name && Nth-- == 0) return c->Methods->Items(i);
        return nullptr;
    }

    // Each method of the class is found on the line given for the first
    // word of the table that its full parameter text holds.
    void ExpectMethodLines(TClassDescription* Class, TMemoryStream* Source,
                           const std::vector<std::pair<std::string, int32_t>>& LineByWord) {
        for (int i = 0; i < Class->Methods->Count(); ++i) {
            TMethodDescription* m = Class->Methods->Items(i);
            const std::string text = m->Parameters->GetText(true);
            SCOPED_TRACE(text);
            // Stays -1 when no word fits, so an overload missing from the table fails the
            // comparison instead of passing unnoticed.
            int32_t expected = -1;
            // The first fitting word wins, so the order of the table matters. An empty word is
            // found in any text and has to come last, as the entry for whatever is left.
            for (const auto& [word, line] : LineByWord)
                if (text.find(word) != std::string::npos) {
                    expected = line;
                    break;
                }
            int32_t line = 0;
            EXPECT_TRUE(FindImplementationLine(Source, false, Class, line, m));
            EXPECT_EQ(line, expected);
        }
    }

    TClasslist Model;
    mirvane::test::TempDir Dir;
};

TEST_F(LocatorsTest, ExampleImplementationsInFilesWithEveryLineEnd) {
    ParseCpp(kExamples + "Shapes/Shapes.h", mirvane::test::ReadFileBytes(kExamples + "Shapes/Shapes.h"));
    ParseCpp(kExamples + "Commands.h", mirvane::test::ReadFileBytes(kExamples + "Commands.h"));
    struct Case {
        const char* file;
        const char* className;
        const char* method;
        int line;
    };
    // The line numbers belong to the example sources and have to be updated whenever lines are
    // added or removed above these methods.
    const std::vector<Case> cases = {
        {"Shapes/Shapes.cpp", "TShape", "MoveBy", 17},
        {"Shapes/Shapes.cpp", "TPolygonShape", "AddVertex", 82},
        {"Shapes/Shapes.cpp", "TRectShape", "Offset", 39},
        {"Commands.cpp", "TCommandStack", "Undo", 66},
        {"Commands.cpp", "TAddShapeCommand", "Caption", 37},
    };
    for (const char* end : {"\r\n", "\n", "\r"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.className) + "::" + c.method);
            std::string text = mirvane::test::ReadFileBytes(kExamples + c.file);
            std::string converted;
            for (size_t i = 0; i < text.size(); ++i) {
                // CRs are dropped and each LF is replaced by the style under test. Keeping the CRs
                // would turn CR LF into CR CR LF and shift the line numbers. Since only the breaks
                // change, the same numbers hold for all three styles.
                if (text[i] == '\r') continue;
                if (text[i] == '\n') converted += end;
                else converted += text[i];
            }
            const std::string file = Dir.write("impl.cpp", converted);
            TMethodDescription* m = Method(c.className, c.method);
            ASSERT_NE(m, nullptr);
            int32_t line = 0;
            EXPECT_TRUE(FindImplementationLineInFile(file, Model.FindClass(c.className), m, line));
            EXPECT_EQ(line, c.line);
        }
    }
}

TEST_F(LocatorsTest, OverloadedNamesAreMatchedByParameterTypes) {
    ParseCpp("foo.h", "class TFoo {\npublic:\n  void Bar(int a);\n  void Bar(char* s);\n  void Baz(int a);\n};\n");
    ASSERT_EQ(Model.FindClass("TFoo")->Methods->Count(), 3);
    // The sources stand in the opposite order to the declarations and use other parameter names,
    // so neither order nor names can lead to the right line by chance. Baz even differs in its
    // type, long against int.
    auto stream = StreamOf(
        "void TFoo::Bar(char* p) {}\n"
        "void TFoo::Bar(int x) {}\n"
        "void TFoo::Baz(long x) {}\n");
    TClassDescription* foo = Model.FindClass("TFoo");
    TMethodDescription* barInt = Method("TFoo", "Bar", 0);
    TMethodDescription* barChar = Method("TFoo", "Bar", 1);
    ASSERT_NE(barChar, nullptr);
    // The list may not keep the order of declaration, so the int overload is recognised by its
    // parameter name "a" and the two are swapped if needed.
    if (barInt->Parameters->Items(0)->Name != "a") std::swap(barInt, barChar);
    int32_t line = 0;
    EXPECT_TRUE(FindImplementationLine(stream.get(), false, foo, line, barInt));
    EXPECT_EQ(line, 2);
    EXPECT_TRUE(FindImplementationLine(stream.get(), false, foo, line, barChar));
    EXPECT_EQ(line, 1);
    // A unique name matches whatever parameter list follows it.
    EXPECT_TRUE(FindImplementationLine(stream.get(), false, foo, line, Method("TFoo", "Baz")));
    EXPECT_EQ(line, 3);
    int32_t offset = 0;
    EXPECT_TRUE(FindImplementationPosition(stream.get(), false, foo, offset, Method("TFoo", "Baz")));
    // The first line takes 27 characters with its break and the second 25, so the third starts at
    // 52.
    EXPECT_EQ(offset, 52);
    // The searches must hand the stream back at its start, since the same one is searched again
    // and again.
    EXPECT_EQ(stream->Position(), 0);
}

// The header and the source may space a type apart: the overload is still
// told by its types.
TEST_F(LocatorsTest, OverloadsMatchWhateverTheBlanksInTheirTypes) {
    ParseCpp("foo.h",
             "class TFoo {\npublic:\n  void Put(const char *s);\n  void Put(TFoo &other);\n  void Put(void);\n};\n"
             "int Put(char *s);\nint Put(int n);\n");
    TClassDescription* foo = Model.FindClass("TFoo");
    ASSERT_NE(foo, nullptr);
    ASSERT_EQ(foo->Methods->Count(), 3);
    auto stream = StreamOf(
        "void TFoo::Put()\n{\n}\n"
        "void TFoo::Put(TFoo& other)\n{\n}\n"
        "void TFoo::Put(const char* s)\n{\n}\n"
        "int Put(int n) { return n; }\n"
        "int Put(char* s) { return 0; }\n");
    // The words are looked up in the header's parameter text. Only the overload without parameters
    // has neither "char" nor "TFoo" in it and falls through to the empty word.
    ExpectMethodLines(foo, stream.get(), {{"char", 7}, {"TFoo", 4}, {"", 1}});
    TRoutineList& routines = *Model.Routines;
    ASSERT_EQ(routines.Count(), 2);
    for (int i = 0; i < routines.Count(); ++i) {
        const bool isInt = routines.Items(i)->Parameters->Items(0)->ParamType == "int";
        int32_t line = 0;
        // A null class makes the locator look for a free function.
        EXPECT_TRUE(FindImplementationLine(stream.get(), false, nullptr, line, routines.Items(i)));
        EXPECT_EQ(line, isInt ? 10 : 11);
    }
}

// Array and function pointer parameters carry their names in their types;
// the header and the source may name them apart.
TEST_F(LocatorsTest, OverloadsMatchWhateverTheNamesInArrayAndCallbackTypes) {
    ParseCpp("grid.h",
             "class TGrid {\npublic:\n  void Fill(int cells[9]);\n  void Fill(void (*each)(int));\n"
             "  void Fill(char *text);\n};\n");
    TClassDescription* grid = Model.FindClass("TGrid");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Methods->Count(), 3);
    // The header says cells and each, the source c and callback. These names sit inside the types,
    // so comparing the types as plain text would find no match for either overload.
    auto stream = StreamOf(
        "void TGrid::Fill(char* s)\n{\n}\n"
        "void TGrid::Fill(void (*callback)(int))\n{\n}\n"
        "void TGrid::Fill(int c[9])\n{\n}\n");
    ExpectMethodLines(grid, stream.get(), {{"char", 1}, {"each", 4}, {"cells", 7}});
}

TEST_F(LocatorsTest, NestedClassesAndGlobalFunctions) {
    ParseCpp("n.h", "class TOuter {\n  class TInner {\n    void Run();\n  };\n};\nint Count(int n);\nint Count(char c);\n");
    TClassDescription* outer = Model.FindClass("TOuter");
    ASSERT_NE(outer, nullptr);
    ASSERT_TRUE(outer->HasNestedClasses());
    // The inner class is reached through its outer class, and its method has to be found under the
    // full TOuter::TInner:: prefix.
    TClassDescription* inner = outer->GetNestedClasses()->FindClass("TInner");
    ASSERT_NE(inner, nullptr);
    auto stream = StreamOf("int Count(char c) { return 1; }\nvoid TOuter::TInner::Run()\n{\n}\nint Count(int n) {}\n");
    int32_t line = 0;
    EXPECT_TRUE(FindImplementationLine(stream.get(), false, inner, line, inner->Methods->Items(0)));
    EXPECT_EQ(line, 2);
    TRoutineList& routines = *Model.Routines;
    ASSERT_EQ(routines.Count(), 2);
    for (int i = 0; i < routines.Count(); ++i) {
        const bool isInt = routines.Items(i)->Parameters->Items(0)->ParamType == "int";
        EXPECT_TRUE(FindImplementationLine(stream.get(), false, nullptr, line, routines.Items(i)));
        EXPECT_EQ(line, isInt ? 5 : 1);
    }
    // A C++ member that is no routine and has no class finds nothing.
    EXPECT_FALSE(FindImplementationLine(stream.get(), false, nullptr, line, inner->Methods->Items(0)));
    // The line is reset to -1, so a result left over from an earlier search can't be mistaken for
    // a find.
    EXPECT_EQ(line, -1);
}

TEST_F(LocatorsTest, PascalMethodsRoutinesAndTokens) {
    const std::string file = kExamples + "Palette.pas";
    const std::string text = mirvane::test::ReadFileBytes(file);
    ParsePascalText(&Model, file, text, true, false, nullptr);
    TClassDescription* palette = Model.FindClass("TPalette");
    ASSERT_NE(palette, nullptr);
    int32_t line = 0;
    EXPECT_TRUE(FindImplementationLineInFile(file, palette, Method("TPalette", "IndexOf"), line));
    EXPECT_EQ(line, 110);
    TProcDescription* blend = Model.Routines->FindRoutine("BlendColors");
    ASSERT_NE(blend, nullptr);
    // Declared on line 63, implemented on line 71.
    EXPECT_TRUE(FindImplementationLineInFile(file, nullptr, blend, line));
    EXPECT_EQ(line, 71);

    auto stream = StreamOf(text);
    // One keyword is asked for in lower case and the next in upper case, as Pascal ignores letter
    // case.
    EXPECT_EQ(FindPascalTokenLine(stream.get(), "implementation"), 66);
    EXPECT_EQ(FindPascalTokenLine(stream.get(), "INTERFACE"), 6);
    EXPECT_EQ(FindPascalTokenLine(stream.get(), "nothing"), -1);
    const int32_t insert = FindPascalGlobalInsertPosition(stream.get());
    // New global code has to go in ahead of the initialization section, so the offset must point
    // at the first of that word's 14 letters.
    EXPECT_EQ(text.compare(static_cast<size_t>(insert), 14, "initialization"), 0);
    auto empty = StreamOf("");
    EXPECT_EQ(FindPascalGlobalInsertPosition(empty.get()), -1);
    EXPECT_EQ(FindPascalTokenLine(empty.get(), "unit"), -1);
}

TEST_F(LocatorsTest, StoredPositionsAndFileLists) {
    ParseCpp("foo.h", "class TFoo {\n  int FCount;\n  void Bar();\n};\n");
    TClassDescription* foo = Model.FindClass("TFoo");
    TMethodDescription* bar = Method("TFoo", "Bar");
    ASSERT_NE(bar, nullptr);
    int32_t line = 0;
    // The file name is empty, so the answer can only come from the line stored when the header was
    // parsed.
    EXPECT_TRUE(FindClassDeclarationLine("", foo, line));
    EXPECT_EQ(line, foo->StartLine);
    EXPECT_TRUE(FindFieldDeclarationLine("", foo, foo->Fields->Items(0), line));
    EXPECT_EQ(line, 2);
    // The position is set by hand so that the stored values can be recognised in the answers
    // below.
    bar->StartLine = 3;
    bar->StartPos = 30;

    const std::string first = Dir.write("a.cpp", "// nothing here\n");
    const std::string second = Dir.write("b.cpp", "\n\nvoid TFoo::Bar()\n{\n}\n");
    TStringList others;
    others.Add(Dir.file("missing.cpp"));
    others.Add(second);
    std::string name = first;
    EXPECT_TRUE(FindImplementationInFiles(name, &others, true, line, bar, foo));
    EXPECT_EQ(line, 3);
    EXPECT_EQ(name, first);
    // With false the named file is searched first, then the list in order. The missing file is
    // passed over rather than ending the search, and name changes to the file where the code was
    // found.
    EXPECT_TRUE(FindImplementationInFiles(name, &others, false, line, bar, foo));
    EXPECT_EQ(line, 3);
    EXPECT_EQ(name, second);
    name = first;
    TStringList none;
    // When the search fails, name must still hold what the caller passed in.
    EXPECT_FALSE(FindImplementationInFiles(name, &none, false, line, bar, foo));
    EXPECT_EQ(name, first);

    int32_t offset = 0;
    // With stored positions the stream isn't needed and may be null; the answer is StartPos, 30.
    EXPECT_TRUE(FindImplementationPosition(nullptr, true, foo, offset, bar));
    EXPECT_EQ(offset, 30);
    // A file that doesn't exist gives false here, not an exception.
    EXPECT_FALSE(FindImplementationLineInFile(Dir.file("missing.cpp"), foo, bar, line));
}

}  // namespace
