#include "controls/ImageStrips.h"

#include <gtest/gtest.h>

#include "controls/HelpCalls.h"
#include "win/Resources.h"

namespace {

HINSTANCE AddinModule() { return mirvane::ModuleFromAddress(reinterpret_cast<const void*>(&ShowHelpContext)); }

TEST(ImageStrips, TheModelStripsLoadWithOliveClear) {
    struct Case {
        const char* Name;
        int Count;
    };
    for (Case c : {Case{"MIRVANE_RESID_CLASSVIEW", 22}, Case{"MIRVANE_RESID_FILEVIEW", 12}}) {
        TCustomImageList list(nullptr, 16, 16);
        ASSERT_TRUE(mirvane::LoadImageStrip(&list, c.Name)) << c.Name;
        EXPECT_EQ(list.Count(), c.Count) << c.Name;
        // Every image is its own picture, and olive shows what lies below.
        std::vector<std::vector<COLORREF>> seen;
        for (int i = 0; i < list.Count(); ++i) {
            TBitmap b;
            b.SetWidth(16);
            b.SetHeight(16);
            b.Canvas()->Brush()->SetColor(clFuchsia);
            b.Canvas()->FillRect(TRect(0, 0, 16, 16));
            list.Draw(b.Canvas(), 0, 0, i);
            std::vector<COLORREF> px;
            int clear = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    COLORREF p = b.Canvas()->Pixels(x, y);
                    EXPECT_NE(p, ColorToRGB(clOlive)) << c.Name << " " << i;
                    clear += p == ColorToRGB(clFuchsia);
                    px.push_back(p);
                }
            EXPECT_GT(clear, 0) << c.Name << " image " << i << " has no transparent pixel";
            EXPECT_LT(clear, 256) << c.Name << " image " << i << " is empty";
            for (const auto& other : seen) EXPECT_NE(px, other) << c.Name << " image " << i;
            seen.push_back(px);
        }
    }
    TCustomImageList list(nullptr, 16, 16);
    EXPECT_FALSE(mirvane::LoadImageStrip(&list, "MIRVANE_RESID_NOSUCHSTRIP"));
    EXPECT_FALSE(mirvane::LoadImageStrip(nullptr, "MIRVANE_RESID_CLASSVIEW"));
}

TEST(ImageStrips, TheTabIconsAreThere) {
    for (const char* name : {"Z_MIRVANE_RESID_CLASSESICON", "Z_MIRVANE_RESID_FOLDERICON"}) {
        TIcon icon;
        icon.LoadFromResourceName(AddinModule(), name);
        EXPECT_EQ(icon.Width(), 16) << name;
        EXPECT_EQ(icon.Height(), 16) << name;
    }
}

}  // namespace
