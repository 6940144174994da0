// formshot's pictures of the info popup and the inheritance window.
#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "support/ToolRun.h"
#include "win/Gdi.h"
#include "win/Window.h"

namespace {

TEST(InfoFormshotTest, ThePopupAndTheInheritanceWindowDrawAtTheirSizes) {
    mirvane::test::TestRegistry registry;
    mirvane::test::TempDir dir;
    // The popup is a tool window: a dialog frame and a small caption round
    // its 406 x 167 client area.
    const int frame = GetSystemMetrics(SM_CXFIXEDFRAME), smallCaption = GetSystemMetrics(SM_CYSMCAPTION);
    struct Case {
        const char* Name;
        int Width;
        int Height;
    } cases[] = {
        {"mirvol.info", 406 + 2 * frame, 167 + 2 * frame + smallCaption},
        {"mirvol.inheritance", 290, 180},
    };
    for (const Case& c : cases) {
        const std::string png = dir.file(std::string(c.Name) + ".png");
        mirvane::test::ToolRun r = mirvane::test::RunTool("formshot", {c.Name, png}, dir.str());
        ASSERT_EQ(r.Exit, 0) << c.Name << ": " << r.Err;
        mirvane::Surface s;
        ASSERT_TRUE(mirvane::LoadPng(png, s)) << c.Name;
        EXPECT_EQ(s.Width, c.Width) << c.Name;
        EXPECT_EQ(s.Height, c.Height) << c.Name;
    }
}

// The popup on a class shows the class image beside the name lines and the
// rows of its properties in the white list below them.
TEST(InfoFormshotTest, ThePopupShowsTheClassImageAndItsRows) {
    mirvane::test::TestRegistry registry;
    mirvane::test::TempDir dir;
    const std::string png = dir.file("info.png");
    mirvane::test::ToolRun r = mirvane::test::RunTool("formshot", {"mirvol.info", png}, dir.str());
    ASSERT_EQ(r.Exit, 0) << r.Err;
    mirvane::Surface s;
    ASSERT_TRUE(mirvane::LoadPng(png, s));
    ASSERT_GT(s.Height, 60);
    // The class image's yellow, in the top band where the glyph sits.
    const uint32_t classYellow = 0xFFD800u;
    int yellow = 0, white = 0;
    for (int y = 0; y < s.Height; ++y)
        for (int x = 0; x < s.Width; ++x) {
            const uint32_t p = s.At(x, y) & 0xFFFFFFu;
            if (y < 60 && p == classYellow) ++yellow;
            if (y >= 60 && p == 0xFFFFFFu) ++white;
        }
    EXPECT_GE(yellow, 40);
    // The list fills most of the lower part.
    EXPECT_GT(white, s.Width * (s.Height - 60) / 2);
}

}  // namespace
