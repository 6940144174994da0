// formshot's pictures of the browse history window, the class export
// dialog, the filter toolbar (floating and docked), the method viewer and
// the class hierarchy window: their designed sizes, and the docked
// toolbar's separator line across the whole 25 pixels of the dock panel at
// the toolbar's right edge (196). The gallery's history window and file
// chooser, built in-process, show the images of their rows' kinds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "generate/code/SelectFile.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "tools/formshot/FormGallery.h"
#include "views/browseHistoryview.h"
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
        // The window's size, frame included, as for its siblings.
        {"mirvol.classhierarchy", 561, 349},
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

// Built in-process: each history row shows the image of its symbol's kind
// (class 1, protected method 6, private field 4, published property 8,
// public routine 5), as the history records it from the model.
TEST(FormshotBrowseForms, TheHistoryRowsShowTheImagesOfTheirSymbols) {
    mirvane::test::TestRegistry registry;
    const mirvane::gallery::GalleryEntry* entry = mirvane::gallery::FindForm("mirvol.browsehistory");
    ASSERT_NE(entry, nullptr);
    auto* form = dynamic_cast<TBrowseHistoryViewDLG*>(entry->Build(Application));
    ASSERT_NE(form, nullptr);
    form->Show();
    Application->ProcessMessages();
    std::vector<std::pair<std::string, int>> rows;
    for (int i = 0; i < form->SymbolListView->Items()->Count(); ++i) {
        TListItem* item = form->SymbolListView->Items()->Item(i);
        rows.emplace_back(item->Caption(), item->ImageIndex());
    }
    form->Free();
    const std::vector<std::pair<std::string, int>> expected{
        {"TShape", 1}, {"TShape.Paint", 6}, {"TShape.FColor", 4}, {"TCircle", 1}, {"TCircle.Radius", 8}, {"DrawGrid", 5}};
    EXPECT_EQ(rows, expected);
}

// The implementation file chooser lists its files with their file images
// (6: a C++ source or header), as Execute fills it.
TEST(FormshotBrowseForms, TheFileChooserShowsFileImages) {
    mirvane::test::TestRegistry registry;
    const mirvane::gallery::GalleryEntry* entry = mirvane::gallery::FindForm("code.selectfile");
    ASSERT_NE(entry, nullptr);
    auto* form = dynamic_cast<TSelectFileDLG*>(entry->Build(Application));
    ASSERT_NE(form, nullptr);
    std::vector<std::pair<std::string, int>> rows;
    for (int i = 0; i < form->FilesLV->Items()->Count(); ++i) {
        TListItem* item = form->FilesLV->Items()->Item(i);
        rows.emplace_back(item->Caption(), item->ImageIndex());
    }
    const int images = form->FilesImageList->Count();
    form->Free();
    EXPECT_EQ(images, 12);
    const std::vector<std::pair<std::string, int>> expected{{"Bar.h", 6}, {"Bar.cpp", 6}};
    EXPECT_EQ(rows, expected);
}

}  // namespace
