// formshot's picture of the class browser over its sample model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/TempDir.h"
#include "win/Gdi.h"

namespace {

TEST(FormshotClassBrowser, PicturesTheFloatingBrowserWithAClassExpandedAndAMemberSelected) {
    mirvane::test::TempDir dir;
    const std::string png = dir.file("browser.png");
    const std::string command = std::string(MIRVANE_TEST_BIN) + "/formshot mirvol.classbrowser '" + png + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    mirvane::Surface s;
    ASSERT_TRUE(mirvane::LoadPng(png, s));
    EXPECT_EQ(s.Width, 240);
    EXPECT_EQ(s.Height, 388);
    // The selected member's label is drawn in the selection colour even
    // though the tree has no focus in a picture.
    const uint32_t c = GetSysColor(COLOR_HIGHLIGHT);
    const uint32_t swapped = ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
    int selected = 0;
    for (int y = 0; y < s.Height; ++y)
        for (int x = 0; x < s.Width; ++x)
            if ((s.At(x, y) & 0xFFFFFFu) == c || (s.At(x, y) & 0xFFFFFFu) == swapped) ++selected;
    EXPECT_GT(selected, 200);
}

}  // namespace
