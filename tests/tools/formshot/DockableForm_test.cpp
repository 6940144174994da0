// formshot's picture of a floating dockable display form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/TempDir.h"
#include "win/Gdi.h"
#include "win/Window.h"

namespace {

TEST(FormshotDockable, ShowsTheDockButtonOneSmallCaptionButtonLeftOfClose) {
    mirvane::test::TempDir dir;
    const std::string png = dir.file("dock.png");
    const std::string command = std::string(MIRVANE_TEST_BIN) + "/formshot mirvol.dockable '" + png + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    mirvane::Surface s;
    ASSERT_TRUE(mirvane::LoadPng(png, s));
    ASSERT_EQ(s.Width, 260);
    const int f = GetSystemMetrics(SM_CXFRAME), w = GetSystemMetrics(SM_CXSMSIZE), h = GetSystemMetrics(SM_CYSMSIZE);
    const int left = s.Width - f - 2 * w, top = f + 2, right = left + w - 2, bottom = f + h - 2;
    // A raised push button: light on its top edge, dark at its bottom.
    const uint32_t caption = s.At(left - 3, top + 3);
    EXPECT_NE(s.At(left + 3, top), caption);
    EXPECT_EQ(s.At(left + 3, bottom - 1), 0x000000u);
    // The glyph in the window-text colour, at the inner rectangle's left.
    EXPECT_EQ(s.At(left + 2, top + 5), 0x000000u);
    // The close button lies one small button further right.
    EXPECT_NE(s.At(right + w / 2 + 1, top + 3), caption);
}

}  // namespace
