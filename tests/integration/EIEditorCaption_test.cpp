// The editor streams' current file with the add-in's caption hook: the
// first edit window's caption names the file on view, also a unit's header
// while the IDE names the unit's source.
#include <gtest/gtest.h>

#include <string>

#include "core/source/EditorStreams.h"
#include "idehost/HostForms.h"
#include "idehost/IdeHost.h"
#include "integration/EIManager.h"
#include "support/HostFixture.h"

namespace {

using mirvane::test::HostFixture;

TEST(EIEditorCaption, TheCurrentFileFollowsTheFirstEditWindowsCaption) {
    HostFixture f;
    const std::string cpp = f.Dir().write("Unit1.cpp", "");
    const std::string header = f.Dir().write("Unit1.h", "");
    ASSERT_TRUE(f.Host().OpenFile(header));
    ASSERT_GE(f.Host().EditWindowCount(), 1);
    EXPECT_EQ(GetCurrentEditorFile(), cpp) << "no integration yet: the IDE names the unit's source";
    TIDEManager* m = GetIDEManager("test");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetCurrentEditorFile(), header);
    f.Host().EditWindow(0)->SetCaption("Unit1.cpp");
    EXPECT_EQ(GetCurrentEditorFile(), cpp);
}

}  // namespace
