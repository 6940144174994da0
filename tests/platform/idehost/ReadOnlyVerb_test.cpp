// The script's "readonly": a buffer in the IDE's read-only mode takes no
// typing, no undo, and gives an add-in no writer.
#include <gtest/gtest.h>

#include "idehost/HostScript.h"
#include "support/HostFixture.h"
#include "support/HostScriptRun.h"

namespace mirvane::test {
namespace {

TEST(HostScriptReadOnly, ABufferInReadOnlyModeTakesNoTypingAndGivesNoWriter) {
    HostFixture f;
    const std::string file = f.File("Palette.pas");
    std::string error;
    ASSERT_TRUE(RunHostScript(f, "open Palette.pas\ncursor 1 1\ntype x\n", error)) << error;
    const std::string typed = f.Host().BufferText(file);
    ASSERT_EQ(typed.substr(0, 5), "xunit");
    // No file is named, so the command acts on the one left on view by the previous run. The
    // ignored keys are not script errors, and the run still returns true.
    ASSERT_TRUE(RunHostScript(f, "readonly\ntype y\nkey Del\nkey Backspace\nkey Ctrl+Z\n", error)) << error;
    EXPECT_EQ(f.Host().BufferText(file), typed);
    EXPECT_FALSE(f.Host().Undo(file));
    mirvane::InterfacePtr<TIModuleInterface> module(f.Host().ToolServices()->GetModuleInterface(file));
    ASSERT_TRUE(module);
    mirvane::InterfacePtr<TIEditorInterface> editor(module->GetEditorInterface());
    ASSERT_TRUE(editor);
    mirvane::InterfacePtr<TIEditWriter> writer(editor->CreateUndoableWriter());
    // Module and editor are still handed out in read-only mode; the refusal is a null writer.
    EXPECT_FALSE(writer);
    // Another open file is not touched.
    ASSERT_TRUE(RunHostScript(f, "open Commands.cpp\ncursor 1 1\ntype z\n", error)) << error;
    EXPECT_EQ(f.Host().BufferText(f.File("Commands.cpp")).substr(0, 1), "z");
}

TEST(HostScriptReadOnly, AFileThatIsNotOpenStopsTheScript) {
    HostFixture f;
    std::string error;
    EXPECT_FALSE(RunHostScript(f, "readonly Commands.h\n", error));
    // The leading number is the script line that failed, counted from 1.
    EXPECT_EQ(error, "1: no open file Commands.h");
    EXPECT_FALSE(RunHostScript(f, "readonly\n", error));
    // Without an argument the command needs a file on view, and a new host has none.
    EXPECT_EQ(error, "1: no open file on view");
}

}  // namespace
}  // namespace mirvane::test
