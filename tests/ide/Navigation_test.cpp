// Navigation through the simulated IDE: files opened at a line with the
// jump offset, the position stack and the jumps back, declarations,
// implementations and description markers of the parsed example project.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/MethodDescriptionList.h"
#include "core/project/MVSettings.h"
#include "core/source/EditorStreams.h"
#include "core/source/ParserThread.h"
#include "ide/Navigation.h"
#include "integration/EIManager.h"
#include "idehost/IdeHost.h"
#include "support/HostFixture.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

namespace {

using mirvane::test::HostFixture;

struct Place {
    std::string File;
    int32_t Cursor;
    int32_t Top;
};

class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<TMVSettings>("C:\\Builder\\bin\\bcb.exe");
        Settings = settings.get();
        // The editor integration names the file on view (a unit's header
        // too) as the current file, as when the add-in runs.
        ASSERT_NE(GetIDEManager("test"), nullptr);
        // Every message dialog is answered and recorded.
        answer = mirvane::AddModalAnswer("", [this](TCustomForm* Form) {
            if (auto* m = mirvane::AsMessageForm(Form)) {
                messages.push_back(m->Message());
                types.push_back(m->DlgType());
            }
            Form->SetModalResult(mrOk);
        });
    }
    void TearDown() override {
        mirvane::ClearModalAnswers();
        delete FindIDEManager();
        Settings = nullptr;
    }

    Place Now() {
        auto buffer = f.Host().Buffer(f.Host().FileOnView());
        return {f.Host().FileOnView(), buffer ? buffer->Cursor().Line : -1, buffer ? buffer->Top().Line : -1};
    }
    void Parse(const std::string& Relative) { ParseFileInThread(&classes, f.File(Relative), nullptr, nullptr, nullptr); }

    HostFixture f;
    std::unique_ptr<TMVSettings> settings;
    TClasslist classes;
    int answer = 0;
    std::vector<std::string> messages;
    std::vector<TMsgDlgType> types;
};

TEST_F(NavigationTest, OpenFileAtLinePutsTheCursorOnTheLineAndTheJumpOffsetAboveIt) {
    struct Case {
        int32_t Offset, Line, Cursor, Top;
    } cases[] = {
        {5, 32, 32, 27}, {5, 3, 3, 1}, {0, 10, 10, 10}, {-4, 10, 10, 10}, {5, 0, 1, 1}, {5, -7, 1, 1},
    };
    for (const Case& c : cases) {
        Settings->EditorJumpOffSet = c.Offset;
        OpenFileAtLine(f.File("Shapes/Shapes.h"), c.Line);
        Place p = Now();
        EXPECT_EQ(p.File, f.File("Shapes/Shapes.h"));
        EXPECT_EQ(p.Cursor, c.Cursor) << c.Offset << " " << c.Line;
        EXPECT_EQ(p.Top, c.Top) << c.Offset << " " << c.Line;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(NavigationTest, ALinePastTheEndLandsOnTheLastLine) {
    const std::string file = f.Dir().write("Short.cpp", "one\r\ntwo\r\nthree\r\n");  // four lines
    OpenFileAtLine(file, 500);
    EXPECT_EQ(Now().Cursor, 4);
    EXPECT_EQ(Now().Top, 1);
}

TEST_F(NavigationTest, TwoOpensAndTwoJumpsWalkBackToWhereTheEditorWas) {
    ASSERT_TRUE(f.Host().OpenFile(f.File("Commands.cpp")));
    ASSERT_TRUE(f.Host().SetCursor(TEditPos{3, 12}));
    Place start = Now();
    OpenFileAtLine(f.File("Shapes/Shapes.h"), 32);
    Place first = Now();
    OpenFileAtLine(f.File("Shapes/Shapes.cpp"), 20);
    EXPECT_EQ(Now().File, f.File("Shapes/Shapes.cpp"));
    EXPECT_EQ(Settings->EditorPositions->Count(), 2);

    JumpBack();
    EXPECT_EQ(Now().File, first.File);
    EXPECT_EQ(Now().Cursor, first.Cursor);
    EXPECT_EQ(Now().Top, first.Top);
    JumpBack();
    EXPECT_EQ(Now().File, start.File);
    EXPECT_EQ(Now().Cursor, 12);
    EXPECT_EQ(Now().Top, start.Top);
    EXPECT_EQ(Settings->EditorPositions->Count(), 0);
    JumpBack();  // an empty stack does nothing
    EXPECT_EQ(Now().File, start.File);
    EXPECT_EQ(Now().Cursor, 12);
}

TEST_F(NavigationTest, The101stPushDropsTheOldest) {
    const std::string file = f.Dir().write("Long.cpp", std::string(200, '\n'));
    ASSERT_TRUE(f.Host().OpenFile(file));
    for (int line = 1; line <= 101; ++line) {
        ASSERT_TRUE(f.Host().SetCursor(TEditPos{1, line}));
        PushEditorPosition();
    }
    ASSERT_EQ(Settings->EditorPositions->Count(), 100);
    EXPECT_EQ(Settings->EditorPositions->Items(0)->CursorLine, 2);
    EXPECT_EQ(Settings->EditorPositions->Items(99)->CursorLine, 101);
}

TEST_F(NavigationTest, DeclarationsAndImplementationsOfTheParsedShapes) {
    Parse("Shapes/Shapes.cpp");
    TClassDescription* rect = classes.FindClass("TRectShape");
    ASSERT_NE(rect, nullptr);
    GotoSourceOf(true, rect, nullptr);
    EXPECT_EQ(Now().File, f.File("Shapes/Shapes.h"));
    EXPECT_EQ(Now().Cursor, rect->StartLine);

    // A method with a body elsewhere opens the body in the unit's source.
    TMethodDescription* draw = nullptr;
    for (int i = 0; i < rect->Methods->Count(); ++i)
        if (rect->Methods->Items(i)->Name == "Draw") draw = rect->Methods->Items(i);
    ASSERT_NE(draw, nullptr);
    TStringList including;
    GotoSourceOf(true, draw, &including);
    EXPECT_EQ(Now().File, f.File("Shapes/Shapes.h")) << "not in the class's file: nothing opens";
    including.Add(f.File("Shapes/Shapes.cpp"));
    GotoSourceOf(true, draw, &including);
    EXPECT_EQ(Now().File, f.File("Shapes/Shapes.cpp"));
    std::string line;
    ASSERT_TRUE(GetCursorLine(Now().Cursor, line));
    EXPECT_NE(line.find("TRectShape::Draw"), std::string::npos) << line;

    // An abstract method and an inline one open their declaration.
    TClassDescription* shape = classes.FindClass("TShape");
    ASSERT_NE(shape, nullptr);
    for (const std::pair<TClassDescription*, std::string>& m :
         {std::pair{shape, std::string("Bounds")}, std::pair{rect, std::string("Bounds")}}) {
        TMethodDescription* found = nullptr;
        for (int i = 0; i < m.first->Methods->Count(); ++i)
            if (m.first->Methods->Items(i)->Name == m.second) found = m.first->Methods->Items(i);
        ASSERT_NE(found, nullptr);
        GotoSourceOf(true, found, nullptr);
        EXPECT_EQ(Now().File, f.File("Shapes/Shapes.h"));
        EXPECT_EQ(Now().Cursor, found->StartLine);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(NavigationTest, ANotFoundDeclarationWarnsOnlyWithShowWarnings) {
    TClasslist list;
    Parse("Shapes/Shapes.cpp");
    TClassDescription* rect = classes.FindClass("TRectShape");
    ASSERT_NE(rect, nullptr);
    rect->StartLine = -1;
    GotoClassDeclaration(rect);
    EXPECT_TRUE(messages.empty());
    Settings->ShowWarnings = true;
    GotoClassDeclaration(rect);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Declaration of class \"TRectShape\" in unit \"" + rect->FileName() + "\" not found!");
    EXPECT_EQ(types[0], mtWarning);
}

TEST_F(NavigationTest, DescriptionMarkersAreFoundWithEitherLineEnd) {
    for (const std::string eol : {"\r\n", "\n"}) {
        TClasslist list;
        const std::string file = f.Dir().write("Desc.h", "// x" + eol + "class TFoo" + eol + "{" + eol + "};" + eol +
                                                             "/* MV_Desc_Begin(TFoo) */" + eol + "/* MV_Desc_End */" +
                                                             eol);
        ParseFileInThread(&list, file, nullptr, nullptr, nullptr);
        TClassDescription* foo = list.FindClass("TFoo");
        ASSERT_NE(foo, nullptr);
        EXPECT_EQ(GotoDescription(foo, false), 5);
        EXPECT_EQ(GotoDescription(foo, true), 5);
        EXPECT_EQ(Now().Cursor, 5);
        f.Host().CloseFile(file, false);
    }
    EXPECT_EQ(GotoDescription(nullptr, true), -1);
}

}  // namespace
