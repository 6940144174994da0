// formshot's pictures of the browse history window, the class export
// dialog, the filter toolbar (floating and docked) and the method viewer:
// their designed sizes, and the docked toolbar's separator line across the
// whole 25 pixels of the dock panel at the toolbar's right edge (196).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/TempDir.h"
#include "win/Gdi.h"
#include "win/Window.h"

namespace {

mirvane::Surface Shot(const std::string& Name, const mirvane::test::TempDir& Dir) {
    const std::string png = Dir.file(Name + ".png");
    const std::string command = std::string(MIRVANE_TEST_BIN) + "/formshot " + Name + " '" + png + "'";
    mirvane::Surface s;
    EXPECT_EQ(std::system(command.c_str()), 0) << Name;
    EXPECT_TRUE(mirvane::LoadPng(png, s)) << Name;
    return s;
}

TEST(FormshotBrowseForms, EachWindowHasItsDesignedSize) {
    mirvane::test::TempDir dir;
    const int dialogFrame = GetSystemMetrics(SM_CXFIXEDFRAME);
    const int caption = GetSystemMetrics(SM_CYCAPTION), smallCaption = GetSystemMetrics(SM_CYSMCAPTION);
    struct Case {
        const char* Name;
        int Width, Height;
    } cases[] = {
        {"mirvol.browsehistory", 239, 248},
        {"mirvol.methodviewer", 402, 223},
        {"mirvol.exportclasses", 345 + 2 * dialogFrame, 273 + 2 * dialogFrame + caption},
        {"mirvol.filtertoolbar", 193 + 2 * dialogFrame, 25 + 2 * dialogFrame + smallCaption},
    };
    for (const Case& c : cases) {
        mirvane::Surface s = Shot(c.Name, dir);
        EXPECT_EQ(s.Width, c.Width) << c.Name;
        EXPECT_EQ(s.Height, c.Height) << c.Name;
    }
}

TEST(FormshotBrowseForms, TheDockedToolbarFillsThePanelUpToItsSeparator) {
    mirvane::test::TempDir dir;
    mirvane::Surface s = Shot("mirvol.filtertoolbar.docked", dir);
    ASSERT_GT(s.Width, 200);
    const int left = GetSystemMetrics(SM_CXFRAME),
              top = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYSMCAPTION);
    const uint32_t shadow = 0x808080u, highlight = 0xFFFFFFu;
    for (int y = top; y < top + 25; ++y) {
        EXPECT_EQ(s.At(left + 194, y), shadow) << y;
        EXPECT_EQ(s.At(left + 195, y), highlight) << y;
    }
    // Below the panel's 25 pixels the class tree begins (its frame, then
    // its white inside).
    EXPECT_EQ(s.At(left + 194, top + 30), 0xFFFFFFu);
}

}  // namespace
