// The editor streams on the simulated IDE's own buffers and undoable
// writer, whose copy stops at the end of the text when asked to go past it.
#include <gtest/gtest.h>

#include <string>

#include "core/source/EditorStreams.h"
#include "idehost/IdeHost.h"
#include "support/HostFixture.h"

namespace {

using mirvane::test::HostFixture;

TEST(EditorStreamsHost, AStaleOffsetInsertsNothingAndAddsNoUndoStep) {
    HostFixture f;
    const std::string file = f.File("MainForm.cpp");
    ASSERT_TRUE(f.Host().OpenFile(file));
    const std::string text = f.Host().BufferText(file);
    const int steps = f.Host().Buffer(file)->UndoCount();
    const int32_t end = static_cast<int32_t>(text.size());
    for (int32_t offset : {end + 1, end + 1000}) {
        SCOPED_TRACE(offset);
        InsertTextAt(file, "/* stale */", offset);
        EXPECT_EQ(f.Host().BufferText(file), text);
    }
    EXPECT_EQ(f.Host().Buffer(file)->UndoCount(), steps);
    // At the very end is still inside the text.
    InsertTextAt(file, "// end", end);
    EXPECT_EQ(f.Host().BufferText(file), text + "// end");
    EXPECT_EQ(f.Host().Buffer(file)->UndoCount(), steps + 1);
}

TEST(EditorStreamsHost, LineNumbersOfLfAndCrLfBuffersAlike) {
    HostFixture f;
    // MainForm.cpp ends its lines in LF, Commands.cpp in CR LF.
    for (const char* name : {"MainForm.cpp", "Commands.cpp"}) {
        SCOPED_TRACE(name);
        const std::string file = f.File(name);
        ASSERT_TRUE(f.Host().OpenFile(file));
        const std::string text = f.Host().BufferText(file);
        size_t third = 0;
        for (int breaks = 0; breaks < 2; ++breaks) third = text.find('\n', third) + 1;
        ASSERT_GT(third, 0u);
        EXPECT_EQ(GetLineOfOffset(file, 0), 1);
        EXPECT_EQ(GetLineOfOffset(file, static_cast<int32_t>(third)), 3);
        EXPECT_EQ(GetOffsetOfLine(file, 3), static_cast<int32_t>(third));
    }
}

}  // namespace
