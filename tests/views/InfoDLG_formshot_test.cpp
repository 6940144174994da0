// formshot's pictures of the info popup and the inheritance window.
#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "support/ToolRun.h"
#include "win/Gdi.h"

namespace {

TEST(InfoFormshotTest, ThePopupAndTheInheritanceWindowDrawAtTheirSizes) {
    mirvane::test::TestRegistry registry;
    mirvane::test::TempDir dir;
    struct Case {
        const char* Name;
        int ClientWidth;  // the popup's client area; 0: the outer width
        int Width;
        int Height;
    } cases[] = {
        {"mirvol.info", 406, 0, 0},
        {"mirvol.inheritance", 0, 290, 180},
    };
    for (const Case& c : cases) {
        const std::string png = dir.file(std::string(c.Name) + ".png");
        mirvane::test::ToolRun r = mirvane::test::RunTool("formshot", {c.Name, png}, dir.str());
        ASSERT_EQ(r.Exit, 0) << c.Name << ": " << r.Err;
        mirvane::Surface s;
        ASSERT_TRUE(mirvane::LoadPng(png, s)) << c.Name;
        if (c.ClientWidth) {
            const int frame = (s.Width - c.ClientWidth) / 2;
            EXPECT_GE(frame, 1) << c.Name;
            EXPECT_LE(frame, 6) << c.Name;
            EXPECT_EQ(s.Width, c.ClientWidth + 2 * frame) << c.Name;
        } else {
            EXPECT_EQ(s.Width, c.Width) << c.Name;
            EXPECT_EQ(s.Height, c.Height) << c.Name;
        }
    }
}

}  // namespace
