// The script's dump verb writes a window's controls in the dump format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "idehost/HostForms.h"
#include "idehost/HostScript.h"
#include "support/HostFixture.h"
#include "support/HostScriptRun.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/ControlDump.h"
#include "vcl/SysUtils.h"

namespace mirvane::test {
namespace {

TEST(HostScriptDump, WritesTheEditWindowsControls) {
    HostFixture f;
    std::string error;
    const std::string out = f.Dir().file("e.txt");
    // The script opens a file first, so the editor has one on view and the dump gets its closing
    // line.
    ASSERT_TRUE(RunHostScript(f, "project Sketchpad.bpr\nopen Palette.pas\ndump editor " + out + "\n", error)) << error;
    TEditWindow* window = f.Host().EditWindow(0);
    const std::string text = ReadFileBytes(out);
    // The editor's dump ends in the file on view with its cursor and top.
    EXPECT_EQ(text, mirvane::DumpControls(window) + "view \"" + f.File("Palette.pas") + "\" cursor 1,1 top 1\n");
    // With start position 0, rfind matches only at the beginning, so this tests that the dump
    // starts with the window itself.
    EXPECT_EQ(text.rfind("TEditWindow ", 0), 0u) << text;
    // The line break and the blanks pin each control's depth: two blanks for the window's
    // children, four for the edit control inside the tab control.
    for (const char* part : {"\n  TTabControl TabControl \"\" visible ", "\n    TEditControl EditControl \"\" visible ",
                             "\n  TMessageView MessageView \"\" visible ", "\n  TStatusBar StatusBar \"\" visible "})
        EXPECT_NE(text.find(part), std::string::npos) << part << " missing from\n" << text;
}

TEST(HostScriptDump, TheEditorsDumpFollowsTheCursorAndTopLine) {
    HostFixture f;
    std::string error;
    const std::string out = f.Dir().file("e.txt");
    // The cursor verb takes the line first and then the column, in the same order as the dump
    // prints them.
    ASSERT_TRUE(RunHostScript(f, "project Sketchpad.bpr\nopen Shapes\\Shapes.h\ncursor 60 7\ndump editor " + out + "\n", error))
        << error;
    const std::string text = ReadFileBytes(out);
    auto buffer = f.Host().Buffer(f.Host().FileOnView());
    ASSERT_NE(buffer, nullptr);
    // Without a scrolled view the top would be 1, and a dump that printed a fixed 1 would pass
    // unnoticed.
    ASSERT_GT(buffer->Top().Line, 1) << "line 60 is below the first page";
    // The top line is read from the buffer, not written as a number, because it depends on how
    // many lines the window shows.
    const std::string line = "view \"" + f.Host().FileOnView() + "\" cursor 60,7 top " +
                             std::to_string(buffer->Top().Line) + "\n";
    // Guards the subtraction below: sizes are unsigned, so a shorter text would wrap round and
    // make substr throw.
    ASSERT_GE(text.size(), line.size());
    EXPECT_EQ(text.substr(text.size() - line.size()), line);
    // A dump of another window has no such line.
    ASSERT_TRUE(RunHostScript(f, "dump main " + out + "\n", error)) << error;
    // The second dump replaces the content of the same file, so the editor's line from the first
    // cannot linger.
    EXPECT_EQ(ReadFileBytes(out).find("\nview "), std::string::npos);
}

// With "ids" each node carries its serial: a node kept keeps it, a node
// made anew (at the address of a freed one, as likely as not) gets another.
TEST(HostScriptDump, NodeIdsTellKeptNodesFromNewOnes) {
    HostFixture f;
    auto* form = new TForm(Application);
    form->SetName("Nodes");
    form->SetBounds(0, 0, 300, 200);
    auto* tree = new TTreeView(form);
    tree->SetName("Tree");
    tree->SetParent(form);
    tree->SetBounds(0, 0, 200, 200);
    // One root with two children: "Kept" stays through both dumps, while "Gone" is deleted and
    // added again between them.
    TTreeNode* root = tree->Items()->Add(nullptr, "Root");
    tree->Items()->AddChild(root, "Kept");
    TTreeNode* gone = tree->Items()->AddChild(root, "Gone");
    form->Show();
    const std::string first = f.Dir().file("first.txt"), second = f.Dir().file("second.txt");
    std::string error;
    ASSERT_TRUE(RunHostScript(f, "dump Nodes \"" + first + "\" ids\n", error)) << error;
    const std::string rootId = std::to_string(root->Serial()), keptId = std::to_string(root->GetFirstChild()->Serial());
    // Stored as text now, because the node is deleted before the serial is compared.
    const std::string goneId = std::to_string(gone->Serial());
    // Searching for three lines as one string checks order and depth as well: the root is indented
    // by four blanks, its children by six, and only the root carries the word "children".
    EXPECT_NE(ReadFileBytes(first).find("    node \"Root\" image 0/0 children id " + rootId + "\n      node \"Kept\" image "
                                        "0/0 id " + keptId + "\n      node \"Gone\" image 0/0 id " + goneId + "\n"),
              std::string::npos)
        << ReadFileBytes(first);
    // From here on the pointer is dangling; only goneId may still be used.
    gone->Delete();
    // Caption and place equal those of the deleted node, so the serial is the only thing that
    // tells the two apart.
    TTreeNode* fresh = tree->Items()->AddChild(root, "Gone");
    ASSERT_TRUE(RunHostScript(f, "dump Nodes \"" + second + "\" ids\n", error)) << error;
    EXPECT_NE(fresh->Serial(), std::stoull(goneId));
    // The searched text begins with the serial of "Kept" from the first dump, so it proves both
    // that this node kept its number and that the new one has its own.
    EXPECT_NE(ReadFileBytes(second).find("id " + keptId + "\n      node \"Gone\" image 0/0 id " +
                                         std::to_string(fresh->Serial()) + "\n"),
              std::string::npos)
        << ReadFileBytes(second);
    // Without the word the lines are as before.
    ASSERT_TRUE(RunHostScript(f, "dump Nodes \"" + second + "\"\n", error)) << error;
    // Without the word, the file equals what DumpControls gives for the form directly.
    EXPECT_EQ(ReadFileBytes(second), DumpControls(form));
    EXPECT_EQ(ReadFileBytes(second).find(" id "), std::string::npos);
    std::vector<idehost::ScriptCommand> commands;
    // The wrong word is refused while parsing, so no host is involved.
    EXPECT_FALSE(idehost::ParseScript("dump Nodes x.txt idz\n", commands, error));
    EXPECT_EQ(error, "1: dump takes \"ids\" after the file, not \"idz\"");
    form->Free();
}

TEST(HostScriptDump, AnUnknownWindowOrAnUnwritableFileStopsTheScript) {
    HostFixture f;
    std::string error;
    EXPECT_FALSE(RunHostScript(f, "dump nowhere " + f.Dir().file("x.txt") + "\n", error));
    EXPECT_EQ(error, "1: no window nowhere");
    // The folders in this path do not exist, so the file cannot be created there.
    const std::string bad = f.Dir().file("missing/folder/x.txt");
    EXPECT_FALSE(RunHostScript(f, "dump main " + bad + "\n", error));
    EXPECT_EQ(error, "1: cannot write " + bad);
    EXPECT_FALSE(RunHostScript(f, "dump main\n", error));
    // The window alone is one argument; the file is required and only the word after it is
    // optional.
    EXPECT_EQ(error, "1: dump takes 2 to 3 arguments, not 1");
}

}  // namespace
}  // namespace mirvane::test
