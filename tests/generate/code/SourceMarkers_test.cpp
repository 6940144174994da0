#include "generate/code/SourceMarkers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/project/MVSettings.h"
#include "core/source/CPPTokenizer.h"
#include "core/source/PascalTokenizer.h"
#include "support/TestRegistry.h"

namespace {

std::unique_ptr<TMemoryStream> StreamOf(const std::string& Text) {
    auto stream = std::make_unique<TMemoryStream>();
    if (!Text.empty()) stream->WriteBuffer(Text.data(), static_cast<int32_t>(Text.size()));
    stream->SetPosition(0);
    return stream;
}

TEST(SourceMarkers, BuildMarkerComposesTheCommentText) {
    struct Case {
        int kind, style;
        const char* argument;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {3, 0, "TFoo.Bar", "//Method_Marker(TFoo.Bar)"},
        {1, 1, "", "(*Marker(Insert_End)*)"},
        {1, 2, "ignored", "{Marker(Insert_End)}"},
        {5, 4, "ignored", "/*MV_Desc_End*/"},
        {2, 3, "TFoo", "//ClassMarker_Method(TFoo)"},
        {4, 1, "TFoo.Bar", "(*MV_Desc_Begin(TFoo.Bar)*)"},
        {6, 4, "desc.txt", "/*MV_Desc_Include(desc.txt)*/"},
        {1, 5, "", "//Marker(Insert_End)"},  // no such style
        {1, -1, "", "//Marker(Insert_End)"},
        {0, 0, "x", ""},
        {7, 0, "x", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildMarker(c.kind, c.style, c.argument), c.expected) << c.expected;
}

TEST(SourceMarkers, EveryBuiltMarkerIsRecognisedAgain) {
    for (int kind = 1; kind <= 6; ++kind)
        for (int style = 0; style < MarkerStyleCount; ++style) {
            SCOPED_TRACE(BuildMarker(kind, style, "TFoo.Bar"));
            std::string argument = "untouched";
            EXPECT_EQ(RecognizeMarker(BuildMarker(kind, style, "TFoo.Bar"), argument, true), kind);
            EXPECT_EQ(argument, kind == 1 || kind == 5 ? "" : "TFoo.Bar");
            // As a comment token of the language, in a text.
            const int language = style <= 2 ? 0 : 1;
            const std::string text = "x\r\n" + BuildMarker(kind, style, "TFoo.Bar") + "\r\ny\r\n";
            auto stream = StreamOf(text);
            const int line = FindMarker(language, stream.get(), kind, kind == 1 || kind == 5 ? "" : "tfoo.bar");
            EXPECT_EQ(line, style == 0 || style == 3 ? 3 : 2);
        }
}

TEST(SourceMarkers, RecognizeMarker) {
    struct Case {
        const char* text;
        bool strip;
        int kind;
        const char* argument;  // "untouched" for kind 0
    };
    const std::vector<Case> cases = {
        {"// MV_Desc_End \r\n", true, 5, ""},
        {"//MV_Desc_Ending", true, 0, "untouched"},
        {"//MV_Desc_Begin2", true, 4, "2"},
        {"Method_MarkerX", false, 3, "X"},
        {"{ ClassMarker_Method( TFoo ) }", true, 2, "TFoo"},
        {"ClassMarker_Method  TFoo  ", false, 2, "TFoo"},
        {"(* marker(insert_end) *)", true, 1, ""},
        {"(*Marker(Insert_End)*)", false, 0, "untouched"},
        {"/*Marker(Insert_End)*/ tail", true, 0, "untouched"},
        {"{MV_Desc_Include(a.txt)} }", true, 0, "untouched"},
        {"MV_DESC_INCLUDE(a.txt)", false, 6, "a.txt"},
        {"Method_Marker", false, 3, ""},
        {"   \r\n", true, 0, "untouched"},
        {"(*)", true, 0, "untouched"},
        {"", true, 0, "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string argument = "untouched";
        EXPECT_EQ(RecognizeMarker(c.text, argument, c.strip), c.kind);
        EXPECT_EQ(argument, c.argument);
    }
}

TEST(SourceMarkers, FindMarkerReportsTheLineBehindTheComment) {
    for (const std::string end : {"\r\n", "\n", "\r"}) {
        std::string cpp, pas;
        for (int i = 1; i < 10; ++i) {
            cpp += "int x" + std::to_string(i) + ";" + end;
            pas += "x" + std::to_string(i) + ";" + end;
        }
        cpp += "//Method_Marker(TFoo.Bar)" + end + "/* a\r\n b */ /*MV_Desc_End*/" + end;
        pas += "{Method_Marker(TFoo.Bar)}" + end + "(*Method_Marker(TFoo.Zeta)*)" + end;
        auto c = StreamOf(cpp);
        EXPECT_EQ(FindMarker(1, c.get(), 3, "tfoo.bar"), 11);
        EXPECT_EQ(FindMarker(7, c.get(), 3, ""), 11);  // other languages read C++
        EXPECT_EQ(FindMarker(1, c.get(), 5, ""), 12);
        EXPECT_EQ(FindMarker(1, c.get(), 3, "TFoo.Baz"), -1);
        auto p = StreamOf(pas);
        EXPECT_EQ(FindMarker(0, p.get(), 3, "TFOO.BAR"), 10);
        EXPECT_EQ(FindMarker(0, p.get(), 3, "TFoo.Zeta"), 11);
        // Markers in strings are no comments.
        auto s = StreamOf("s := '{Method_Marker(TFoo.Bar)}';\n");
        EXPECT_EQ(FindMarker(0, s.get(), 3, ""), -1);
    }
    auto empty = StreamOf("");
    EXPECT_EQ(FindMarker(1, empty.get(), 1, ""), -1);
    // A NUL the caller appended is not part of the text.
    auto terminated = StreamOf(std::string("//Marker(Insert_End)\n", 21) + '\0');
    EXPECT_EQ(FindMarker(1, terminated.get(), 1, ""), 2);
}

TEST(SourceMarkers, FinderVisitsEveryMarkerOnce) {
    const std::string text = "a /*Marker(Insert_End)*/ b //MV_Desc_End\n /* no */ {MV_Desc_Include(x)}\n";
    auto stream = StreamOf(text);
    TMarkerPositionFinder finder(&TCPPTokenizer::Create, stream.get());
    int kind = 0;
    std::string argument;
    EXPECT_EQ(finder.FindNext(kind, argument), 2);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(finder.Line, 1);
    EXPECT_EQ(finder.FindNext(kind, argument), 27);
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(finder.Line, 2);
    EXPECT_EQ(finder.FindNext(kind, argument), -1);  // braces are no C++ comment
    EXPECT_EQ(finder.FindNext(kind, argument), -1);
}

TEST(SourceMarkers, FindMethodInsertPos) {
    struct Case {
        const char* text;
        bool sorted;
        int32_t expected;  // offset, -1 none
        bool sortedHit;
    };
    const std::vector<Case> cases = {
        {"x;\n/*Marker(Insert_End)*/\n", false, 3, false},
        {"//ClassMarker_Method(TBar)\n//ClassMarker_Method(tfoo)\n", false, 27, false},
        {"//Marker(Insert_End)\n//ClassMarker_Method(TFoo)\n", false, 0, false},  // first in text wins
        {"//Method_Marker(TFoo.Zeta)\n//Marker(Insert_End)\n", false, 27, false},
        {"//Method_Marker(TFoo.Zeta)\n//Marker(Insert_End)\n", true, 0, true},
        {"//Method_Marker(TFoo.Alpha)\n", true, 0, true},  // equal counts
        {"//Method_Marker(TFoo.Aardvark)\n//Method_Marker(TFooAlpha)\n//Method_Marker(TBar.Zeta)\n", true, -1,
         false},
        {"int x;\n", true, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto stream = StreamOf(c.text);
        bool hit = !c.sortedHit;
        EXPECT_EQ(FindMethodInsertPos(1, stream.get(), "TFoo", "Alpha", c.sorted, hit), c.expected);
        EXPECT_EQ(hit, c.sortedHit);
    }
    auto pas = StreamOf("begin end;\n(*Marker(Insert_End)*)\nend.\n");
    bool hit = true;
    EXPECT_EQ(FindMethodInsertPos(0, pas.get(), "TFoo", "Alpha", true, hit), 11);
    EXPECT_FALSE(hit);
}

TEST(SourceMarkers, StyleFromTheSettingsFallsBackOutOfRange) {
    mirvane::test::TestRegistry registry;
    TMVSettings settings("/opt/ide/bin/bcb.exe");
    Settings = &settings;
    struct Case {
        int32_t pascal, cpp;
        int expectPascal, expectCpp;
    };
    for (const Case& c : std::vector<Case>{{0, 3, 0, 3}, {2, 4, 2, 4}, {1, 4, 1, 4}, {3, 2, 0, 3}, {-1, 99, 0, 3},
                                           {2147483647, -2147483647 - 1, 0, 3}}) {
        settings.PascalMarkerCommentType = c.pascal;
        settings.CPPCodeGenMarkerCommentType = c.cpp;
        EXPECT_EQ(MarkerCommentStyle(0), c.expectPascal) << c.pascal;
        EXPECT_EQ(MarkerCommentStyle(1), c.expectCpp) << c.cpp;
    }
    Settings = nullptr;
    EXPECT_EQ(MarkerCommentStyle(0), 0);
    EXPECT_EQ(MarkerCommentStyle(1), 3);
}

TEST(SourceMarkers, JoinContinuedLines) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"a \\\r\nb", "a b"},
        {"a \\   \r\nb", "a b"},
        {"a \\\nb", "a b"},
        {"a \\\rb", "a b"},
        {"x \\ y\r\nz", "x \\ y\r\nz"},
        {"one\r\ntwo\r\n", "one\r\ntwo\r\n"},
        {"one\ntwo\n", "one\ntwo\n"},
        {"path\\to\\file", "path\\to\\file"},
        {"end\\", "end"},  // a backslash that ends the text goes
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(JoinContinuedLines(c.text), c.expected) << c.text;
}

}  // namespace
