// The class hierarchy with its skeleton export, the browse history, the
// method viewer and the context bar, driven through the idehost program as a
// user's script drives them, on the example project with a small unit of
// TFooBase and TFoo (TFoo::Bar) added.
#include <gtest/gtest.h>

#include <string>

#include "hostchecks/DumpText.h"
#include "support/HostCheck.h"

namespace {

using mirvane::test::HostCheck;
using mirvane::test::HostGolden;
using mirvane::test::ReadFileBytes;
using mirvane::test::LinesWith;
using mirvane::test::SameAsGolden;
using mirvane::test::Has;
using mirvane::test::IniSection;

const char* const kStart = "form \"About Mirvane\" result OK\n";
const char* const kOpen = "project Sketchpad.bpr\nwait\n";

// The fixture unit joins the project as the IDE keeps it: its lines in the
// project source.
void AddFooUnits(HostCheck& Check) {
    for (const char* f : {"Foo.h", "Foo.cpp", "FooBase.h", "FooBase.cpp"})
        Check.CopyFixture(std::string("hostchecks/windows/") + f, f);
    std::string source = Check.Read("Sketchpad.cpp");
    const std::string anchor = "USEUNIT(\"Palette.pas\");\n";
    const size_t at = source.find(anchor);
    ASSERT_NE(at, std::string::npos);
    source.insert(at + anchor.size(), "USEUNIT(\"FooBase.cpp\");\nUSEUNIT(\"Foo.cpp\");\n");
    Check.Write("Sketchpad.cpp", source);
}



class HostWindows : public ::testing::Test {
protected:
    void SetUp() override { AddFooUnits(check); }
    HostCheck check;
};

TEST_F(HostWindows, TheSkeletonExportWritesItsGoldenToAFileAndTheSameTextToTheClipboard) {
    const std::string script = std::string(kStart) +
                               "form \"Export Classes\" click chooseFileBTN click OkBTN\n"
                               "answerfile \"Export Classes to file\" shape.pas\n"
                               "form \"Export Classes\" radio ExportToClipBoardRB click OkBTN\n" +
                               kOpen +
                               "menu MVClassHierarchyMenuItem\nwait\n"
                               "popup ClassHierarchyDLG \"HTree:/Class Hierarchy/TShape\" menu.txt Export1\nwait\n"
                               "dump editor exported.txt\n"
                               "popup ClassHierarchyDLG \"HTree:/Class Hierarchy/TShape\" menu.txt Export1\nwait\n"
                               "clipboard clip.txt\n";
    ASSERT_EQ(check.Run(script), 0) << check.Output();
    const std::string golden = HostGolden("windows/skeleton_TShape.pas");
    EXPECT_TRUE(SameAsGolden(check.Read("shape.pas"), "windows/skeleton_TShape.pas"));
    // The clipboard's unit is named for its target.
    std::string clip = ReadFileBytes(check.OutFile("clip.txt"));
    const std::string unit = "unit *CLIPBOARD*;";
    ASSERT_EQ(clip.rfind(unit, 0), 0u) << clip.substr(0, 40);
    EXPECT_EQ("unit shape;" + clip.substr(unit.size()), golden);
    // "Open File" put the exported file on view.
    const std::string editor = ReadFileBytes(check.OutFile("exported.txt"));
    EXPECT_NE(editor.find("shape.pas\" cursor"), std::string::npos) << editor.substr(editor.rfind("view "));
}

TEST_F(HostWindows, TheHierarchyListsClassesInNameOrderWithUnknownAncestorsUnderTheRoot) {
    const std::string script = std::string(kStart) + kOpen +
                               "menu MVClassHierarchyMenuItem\nwait\n"
                               "dump ClassHierarchyDLG all.txt\n"
                               "picture ClassHierarchyDLG hier.png\n"
                               "click ClassHierarchyDLG \"HTree:/Class Hierarchy/TFooBase/TFoo\"\n"
                               "dump ClassHierarchyDLG foo.txt\n"
                               "closeproject\nwait\n"
                               "dump ClassHierarchyDLG closed.txt\n"
                               "popup ClassHierarchyDLG \"HTree:/Class Hierarchy\" menu.txt Properties1\nwait\n"
                               "dump screen props.txt\n" +
                               kOpen +
                               "click ClassHierarchyDLG dockbutton\nwait\n"
                               "dump editor docked.txt\n";
    ASSERT_EQ(check.Run(script), 0) << check.Output();
    EXPECT_TRUE(SameAsGolden(ReadFileBytes(check.OutFile("all.txt")), "windows/hierarchy.txt"));
    EXPECT_TRUE(SameAsGolden(ReadFileBytes(check.OutFile("hier.png")), "windows/hierarchy.png"));
    EXPECT_EQ(LinesWith(ReadFileBytes(check.OutFile("all.txt")), "status "),
              "status \"Classes: 16; Fields and Methods: 152\"\n");
    EXPECT_EQ(LinesWith(ReadFileBytes(check.OutFile("foo.txt")), "status "),
              "status \"Classname: TFoo; Ancestor: TFooBase; Fields: 1; Methods: 2\"\n");
    // Docked in the edit window, the same tree.
    EXPECT_NE(ReadFileBytes(check.OutFile("docked.txt")).find("TClassHierarchyDLG ClassHierarchyDLG"),
              std::string::npos);
    // A closed project leaves the root alone, and its properties open cleanly.
    const std::string closed = ReadFileBytes(check.OutFile("closed.txt"));
    EXPECT_NE(closed.find("node \"Class Hierarchy\""), std::string::npos) << closed;
    EXPECT_EQ(closed.find("TShape"), std::string::npos) << closed;
}

TEST_F(HostWindows, TheBrowseHistoryRecordsAQuickFindGoesThereWithoutRecordingAgainAndIsSaved) {
    const std::string script = std::string(kStart) + kOpen +
                               "open Foo.cpp\ncursor 9 12\n"
                               "menu MVQuickFindCodeMenuItem\nwait\n"
                               "menu MVBrowseHistoryMenuItem\nwait\n"
                               "dump BrowseHistoryViewDLG before.txt\n"
                               "cursor 1 1\n"
                               "dblclick BrowseHistoryViewDLG SymbolListView:/TFoo.Bar\nwait\n"
                               "dump editor editor.txt\n"
                               "dump BrowseHistoryViewDLG after.txt\n"
                               "closeproject\nwait\n";
    ASSERT_EQ(check.Run(script), 0) << check.Output();
    const std::string before = ReadFileBytes(check.OutFile("before.txt"));
    EXPECT_EQ(LinesWith(before, "row "), "row \"TFoo.Bar\"\n") << before;
    EXPECT_EQ(ReadFileBytes(check.OutFile("after.txt")), before);
    const std::string editor = ReadFileBytes(check.OutFile("editor.txt"));
    EXPECT_NE(editor.find("Foo.cpp\" cursor 9,1"), std::string::npos) << editor.substr(editor.rfind("view "));
    const std::string settings = check.Read("Sketchpad.mvsettings");
    EXPECT_NE(settings.find("[Browse History]\r\nCount=1\r\nbh0=TFoo.Bar,3,1,5\r\n"), std::string::npos) << settings;
}

TEST_F(HostWindows, AStoredHistoryImageOutOfRangeOpensAndDrawsNoImage) {
    // Two entries, one with an image no list holds: the row is there, the
    // picture equals that of the entry without an image.
    check.Write("Sketchpad.mvsettings",
                "[Browse History]\r\nCount=2\r\nbh0=TFoo.Bar,3,1,9999\r\nbh1=TFoo.Count,2,1,-1\r\n");
    const std::string script = std::string(kStart) + kOpen +
                               "menu MVBrowseHistoryMenuItem\nwait\n"
                               "dump BrowseHistoryViewDLG rows.txt\n"
                               "picture BrowseHistoryViewDLG rows.png\n";
    ASSERT_EQ(check.Run(script), 0) << check.Output();
    EXPECT_EQ(LinesWith(ReadFileBytes(check.OutFile("rows.txt")), "row "), "row \"TFoo.Bar\"\nrow \"TFoo.Count\"\n");
    EXPECT_TRUE(SameAsGolden(ReadFileBytes(check.OutFile("rows.png")), "windows/history_noimage.png"));
}

TEST_F(HostWindows, TheMethodViewerListsInheritedMethodsAndFollowsTheSourcesOfItsClass) {
    const std::string script = std::string(kStart) + kOpen +
                               "menu MVClassHierarchyMenuItem\nwait\n"
                               "popup ClassHierarchyDLG \"HTree:/Class Hierarchy/TFooBase/TFoo\" menu.txt "
                               "DetachMethodWindow1\nwait\n"
                               "dump \"Methods of Class TFoo\" own.txt\n"
                               "keyto \"Methods of Class TFoo\" F2\nwait\n"
                               "dump \"Methods of Class TFoo\" inherited.txt\n"
                               "click \"Methods of Class TFoo\" MethodsListView:/Bar\n"
                               "keyto \"Methods of Class TFoo\" Ctrl+Return\nwait\n"
                               "dump editor declaration.txt\n"
                               // The ancestor's method goes in its own file.
                               "open FooBase.h\ncursor 11 5\ntype // \nsave\nwait\n"
                               "dump \"Methods of Class TFoo\" removed.txt\n"
                               // And the class itself.
                               "open Foo.h\ncursor 7 1\ntype //\nsave\nwait\n"
                               "dump \"Class not existing TFoo\" gone.txt\n";
    ASSERT_EQ(check.Run(script), 0) << check.Output();
    EXPECT_EQ(LinesWith(ReadFileBytes(check.OutFile("own.txt")), "row "),
              "row \"Bar\" | \"function\" | \"void\" | \"\"\n"
              "row \"TFoo\" | \"constructor\" | \"\" | \"\"\n");
    EXPECT_TRUE(SameAsGolden(ReadFileBytes(check.OutFile("inherited.txt")), "windows/methodviewer.txt"));
    const std::string declaration = ReadFileBytes(check.OutFile("declaration.txt"));
    EXPECT_NE(declaration.find("Foo.h\" cursor 11,1"), std::string::npos) << declaration.substr(declaration.rfind("view "));
    EXPECT_EQ(LinesWith(ReadFileBytes(check.OutFile("removed.txt")), "row "),
              "row \"Bar\" | \"function\" | \"void\" | \"\"\n"
              "row \"TFoo\" | \"constructor\" | \"\" | \"\"\n"
              "row \"Shared\" | \"function\" | \"void\" | \"TFooBase\"\n"
              "row \"Size\" | \"function\" | \"int\" | \"TFooBase\"\n");
    const std::string gone = ReadFileBytes(check.OutFile("gone.txt"));
    EXPECT_EQ(LinesWith(gone, "row "), "") << gone;
    EXPECT_NE(gone.find("\"Class not existing TFoo\""), std::string::npos) << gone;
}

TEST_F(HostWindows, TheContextBarFollowsTheEditorAndJumpsToTheMethod) {
    // Fixed mode: the bar follows every tick, however busy the machine is.
    check.Write("Sketchpad.mvsettings", "[General]\r\nSynchronizeContextBarModeIdle=0\r\n");
    const std::string script = std::string(kStart) + kOpen +
                               "open Foo.cpp\ncursor 11 5\n"
                               "menu MVContextBarMenuItem\nwait 1100\n"
                               "dump \"Mirvane - Context Bar\" method.txt\n"
                               "picture \"Mirvane - Context Bar\" bar.png\n"
                               "open Palette.pas\ncursor 74 3\nwait 2300\n"
                               "dump \"Mirvane - Context Bar\" routine.txt\n"
                               "open Foo.cpp\ncursor 11 5\nwait 2300\n"
                               "cursor 1 1\n"
                               "click \"Mirvane - Context Bar\" MethodsCOB\n"
                               "keyto \"Mirvane - Context Bar\" Escape\n"
                               "keyto \"Mirvane - Context Bar\" Return\nwait\n"
                               "dump editor implementation.txt\n"
                               "keyto \"Mirvane - Context Bar\" Ctrl+Return\nwait\n"
                               "dump editor declaration.txt\n"
                               "click \"Mirvane - Context Bar\" dockbutton\nwait\n"
                               "dump editor docked.txt\n"
                               // A re-parse takes the shown method away; the bar paints after it.
                               "open Foo.h\ncursor 11 5\ntype // \nsave\nwait\n"
                               "picture editor reparsed.png\n"
                               "dump editor reparsed.txt\n";
    ASSERT_EQ(check.Run(script), 0) << check.Output();
    EXPECT_EQ(LinesWith(ReadFileBytes(check.OutFile("method.txt")), "TImageListComboBox "),
              "TImageListComboBox ClassesCOB \"TFoo\" visible 4,18,213,22\n"
              "TImageListComboBox MethodsCOB \"Bar\" visible 221,18,213,22\n");
    EXPECT_TRUE(SameAsGolden(ReadFileBytes(check.OutFile("bar.png")), "windows/contextbar.png"));
    EXPECT_EQ(LinesWith(ReadFileBytes(check.OutFile("routine.txt")), "TImageListComboBox "),
              "TImageListComboBox ClassesCOB \"[Routines]\" visible 4,18,213,22\n"
              "TImageListComboBox MethodsCOB \"BlendColors\" visible 221,18,213,22\n");
    const std::string impl = ReadFileBytes(check.OutFile("implementation.txt"));
    EXPECT_NE(impl.find("Foo.cpp\" cursor 9,1"), std::string::npos) << impl.substr(impl.rfind("view "));
    const std::string decl = ReadFileBytes(check.OutFile("declaration.txt"));
    EXPECT_NE(decl.find("Foo.h\" cursor 11,1"), std::string::npos) << decl.substr(decl.rfind("view "));
    EXPECT_NE(ReadFileBytes(check.OutFile("docked.txt")).find("TContextBarDLG ContextBarDLG"), std::string::npos);
    const std::string reparsed = ReadFileBytes(check.OutFile("reparsed.txt"));
    EXPECT_TRUE(Has(reparsed, "TContextBarDLG ContextBarDLG")) << reparsed;
    EXPECT_FALSE(Has(reparsed, "TImageListComboBox MethodsCOB \"Bar\"")) << reparsed;
}

}  // namespace
