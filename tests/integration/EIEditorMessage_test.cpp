// The editor streams' error message as the add-in shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/source/EditorStreams.h"
#include "idehost/IdeHost.h"
#include "support/Gui.h"
#include "support/HostFixture.h"

namespace {

using mirvane::test::HostFixture;

TEST(EIEditorMessage, AFailedInsertAtTheCursorShowsTheModalErrorMessage) {
    HostFixture f;
    const std::string file = f.File("Commands.cpp");
    ASSERT_TRUE(f.Host().OpenFile(file));
    const std::string text = f.Host().BufferText(file);
    mirvane::test::SeenDialog seen;
    {
        mirvane::test::Answers answers;
        answers.Message(mbOK, &seen);
        // The current file cannot be found: the insert fails.
        auto previous = SetEditWindowCaptionHook([](std::string&) -> bool { throw Exception("no window"); });
        InsertTextAtCursor("x");
        SetEditWindowCaptionHook(previous);
    }
    EXPECT_EQ(seen.Message, "Could not insert string into file!");
    EXPECT_EQ(seen.DlgType, mtError);
    EXPECT_EQ(seen.Buttons.size(), 1u);
    EXPECT_EQ(f.Host().BufferText(file), text);
}

}  // namespace
