// formshot's pictures of the class browser over its sample model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "tools/formshot/FormGallery.h"
#include "vcl/Buttons.h"
#include "views/ClassBrowserForm.h"
#include "win/Gdi.h"
#include "win/Window.h"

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

// With class filtering on, the filter button beside the filter box shows
// a glyph (a funnel and a drop-down arrow, drawn in black), not a blank
// face: the button opens the filter menu.
TEST(FormshotClassBrowser, TheFilterButtonShowsItsMenuGlyph) {
    mirvane::test::TestRegistry registry;
    const mirvane::gallery::GalleryEntry* entry = mirvane::gallery::FindForm("mirvol.classbrowser.filtering");
    ASSERT_NE(entry, nullptr);
    auto* browser = dynamic_cast<TClassBrowser*>(entry->Build(Application));
    ASSERT_NE(browser, nullptr);
    browser->Show();
    Application->ProcessMessages();
    HWND h = browser->Handle();
    mirvane::PaintWindowNow(h);
    ASSERT_TRUE(entry->BeforePicture);
    entry->BeforePicture(browser);
    const mirvane::Surface* s = mirvane::WindowSurface(h);
    ASSERT_NE(s, nullptr);
    TSpeedButton* button = browser->ClassFilterBTN;
    EXPECT_TRUE(browser->ClassFilterPanel->Visible());
    RECT window{};
    GetWindowRect(h, &window);
    const TPoint at = button->Parent()->ClientToScreen(TPoint(button->Left(), button->Top()));
    const int left = at.x - window.left, top = at.y - window.top;
    ASSERT_GT(button->Width(), 8);
    // Inside the button's raised frame.
    int black = 0;
    for (int y = top + 3; y < top + button->Height() - 3; ++y)
        for (int x = left + 3; x < left + button->Width() - 3; ++x) black += (s->At(x, y) & 0xFFFFFFu) == 0;
    browser->Free();
    EXPECT_GE(black, 30);
}

}  // namespace
