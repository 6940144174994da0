/*
 * Runs the folder list and the drive box against real folders in a temporary directory. SetUp
 * points MIRVANE_DRIVE_ROOT at that directory before any control is made, so its subfolders c and
 * e act as drives, and a path such as c:\Mirvane leads to a folder below it. The tests then change
 * folders in code, by double-clicks or by the keyboard, and look at the rows, the path and the
 * change events. In the last test the two controls are linked and follow each other.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Gui.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "vcl/FileCtrl.h"

using namespace mirvane::test;

namespace {

// Drives c: and e: below a fresh drive root.
class FileCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        drives.emplace("MIRVANE_DRIVE_ROOT", root.str());
        for (const char* d : {"c/Mirvane/Help", "c/Mirvane/Bin", "c/Temp", "e/Data"})
            std::filesystem::create_directories(root.path() / d);
        form = mirvane::Make<TForm>(Application);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 300, 300);
    }
    void TearDown() override {
        // The controls go first, while the drive letters still lead somewhere; the variable is put
        // back after that.
        mirvane::ResetApplication();
        drives.reset();
    }
    std::vector<std::string> ItemsOf(TDirectoryListBox* list) {
        std::vector<std::string> out;
        for (int i = 0; i < list->Items()->Count(); ++i) out.push_back(list->Items()->Get(i));
        return out;
    }
    // Declared before the variable's guard, since the guard takes its path from it and has to be
    // destroyed first.
    mirvane::test::TempDir root;
    std::optional<mirvane::test::ScopedEnv> drives;
    TForm* form = nullptr;
};

TEST_F(FileCtrlTest, DrivesAreTheOneLetterFoldersAndTheHostRoot) {
    // A folder name longer than one letter is no drive, so this one must stay out of the list
    // below.
    std::filesystem::create_directories(root.path() / "notadrive");
    EXPECT_EQ(mirvane::AvailableDrives(), (std::vector<char>{'c', 'e', '/'}));
    auto* drives = new TDriveComboBox(form);
    drives->SetParent(form);
    std::vector<std::string> captions;
    for (int i = 0; i < drives->Items()->Count(); ++i) captions.push_back(drives->Items()->Get(i));
    EXPECT_EQ(captions, (std::vector<std::string>{"c:", "e:", "/"}));
}

TEST_F(FileCtrlTest, DirectoryListShowsTheParentsThenTheSubFolders) {
    auto* list = new TDirectoryListBox(form);
    list->SetParent(form);
    list->SetBounds(10, 10, 200, 200);
    std::vector<std::string> changes;
    list->OnChange = [&](TObject*) { changes.push_back(list->Directory()); };
    list->SetDirectory("C:\\MIRVANE");  // shown as the folder is named on disk
    EXPECT_EQ(list->Directory(), "c:\\Mirvane");
    // The rows begin with the path from the drive down to the open folder, and its subfolders
    // follow in alphabetical order, though Help was created before Bin. The open folder is the
    // selected row, here 1.
    EXPECT_EQ(ItemsOf(list), (std::vector<std::string>{"c:\\", "Mirvane", "Bin", "Help"}));
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(list->GetItemPath(3), "c:\\Mirvane\\Help");
    EXPECT_EQ(changes.size(), 1u);
    // The dots are resolved and the case is ignored before the comparison with the current folder.
    list->SetDirectory("c:\\mirvane\\..\\Mirvane\\.");  // the same folder: no change
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_THROW(list->SetDirectory("c:\\NoSuchFolder"), EInOutError);
    // A folder that does not exist raises the error before anything changes, so the old one stays
    // open.
    EXPECT_EQ(list->Directory(), "c:\\Mirvane");

    // A double-click opens a sub-folder, or a parent.
    form->Show();
    Application->ProcessMessages();
    // Rows are 16 pixels high, so 3 * 16 + 8 = 56 is the middle of row 3, Help.
    DoubleClick(list, 60, 3 * 16 + 8);
    EXPECT_EQ(list->Directory(), "c:\\Mirvane\\Help");
    EXPECT_EQ(ItemsOf(list), (std::vector<std::string>{"c:\\", "Mirvane", "Help"}));
    DoubleClick(list, 60, 0 * 16 + 8);
    EXPECT_EQ(list->Directory(), "c:\\");
    // Help and Bin are gone from the rows, and Temp appears, because the list now shows what lies
    // directly below the drive.
    EXPECT_EQ(ItemsOf(list), (std::vector<std::string>{"c:\\", "Mirvane", "Temp"}));
    EXPECT_EQ(changes.back(), "c:\\");
}

TEST_F(FileCtrlTest, DirectoryListTakesHostPaths) {
    auto* list = new TDirectoryListBox(form);
    list->SetParent(form);
    std::filesystem::create_directories(root.path() / "host" / "inner");
    std::string host = (root.path() / "host").string();
    list->SetDirectory(host);
    EXPECT_EQ(list->Drive(), '/');
    EXPECT_EQ(list->Directory(), host);
    std::vector<std::string> items = ItemsOf(list);
    // How many parent rows there are depends on where the temporary directory lies, so the test
    // pins down the first and the last row and leaves the number open.
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items.front(), "/");
    EXPECT_EQ(items.back(), "inner");
    EXPECT_EQ(list->GetItemPath(static_cast<int>(items.size()) - 1), host + "/inner");
}

TEST_F(FileCtrlTest, DriveBoxChoiceOpensTheDriveInItsList) {
    auto* list = new TDirectoryListBox(form);
    list->SetParent(form);
    list->SetBounds(10, 10, 200, 150);
    auto* drives = new TDriveComboBox(form);
    drives->SetParent(form);
    drives->SetBounds(10, 170, 200, 21);
    list->SetDirectory("c:\\Temp");
    // Linking the two makes the drive box take over the drive of the list, which is c from the
    // folder set before.
    drives->SetDirList(list);
    EXPECT_EQ(drives->Drive(), 'c');
    int changes = 0;
    drives->OnChange = [&](TObject*) { ++changes; };
    form->Show();
    Application->ProcessMessages();
    drives->SetFocus();
    // The drives stand in the order c, e, /, so one step down from c chooses e. The list follows
    // to the root of that drive.
    Key(VK_DOWN);  // the user picks e:
    EXPECT_EQ(drives->Drive(), 'e');
    EXPECT_EQ(list->Directory(), "e:\\");
    EXPECT_EQ(ItemsOf(list), (std::vector<std::string>{"e:\\", "Data"}));
    EXPECT_EQ(changes, 1);
    // A folder set in the list moves the drive box along.
    list->SetDirectory("C:\\Mirvane\\Bin");
    EXPECT_EQ(drives->Drive(), 'c');
    EXPECT_EQ(drives->Text(), "c:");
}

}  // namespace
