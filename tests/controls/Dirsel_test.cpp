#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/Gui.h"
#include "support/TempDir.h"
#include "controls/Dirsel.h"
#include "vcl/Forms.h"

using mirvane::test::Answers;
using mirvane::test::TempDir;

namespace {

class DirselTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "alpha" / "beta");
        dlg = mirvane::Make<TDirectoryDLG>(Application);
        dlg->DirectoryListBox->SetDirectory(dir.str());
    }
    void TearDown() override { mirvane::ResetApplication(); }
    TempDir dir;
    TDirectoryDLG* dlg = nullptr;
};

TEST_F(DirselTest, LaysOutItsControlsAndStartsOnTheTree) {
    EXPECT_EQ(dlg->Caption(), "Choose a directory");
    EXPECT_EQ(dlg->ClientWidth(), 266);
    EXPECT_EQ(dlg->ClientHeight(), 287);
    EXPECT_EQ(dlg->ActiveControl(), dlg->DirectoryListBox);
    EXPECT_EQ(dlg->DriveComboBox1->DirList(), dlg->DirectoryListBox);
    EXPECT_EQ(dlg->DirectoryListBox->BoundsRect(), TRect(8, 72, 257, 217));
    EXPECT_EQ(dlg->OkBTN->Caption(), "&Ok");
    EXPECT_EQ(dlg->CancelBTN->Caption(), "&Cancel");
}

TEST_F(DirselTest, OkWithoutTheEditGivesTheTreesFolderAndTheTreeGrowsUpward) {
    Answers answers;
    std::string messageShown;
    TRect tree;
    answers.Form("Choose a directory", [&](TCustomForm*) {
        messageShown = dlg->MessageL->Caption();
        tree = dlg->DirectoryListBox->BoundsRect();
        dlg->DirectoryListBox->SetDirectory((dir.path() / "alpha").string());
        mirvane::test::Click(dlg->OkBTN);
    });
    ASSERT_TRUE(dlg->Execute("Pick one.", false));
    EXPECT_EQ(messageShown, "Pick one.");
    EXPECT_FALSE(dlg->DirEdit->Visible());
    int h = dlg->DirEdit->Height();
    EXPECT_EQ(tree, TRect(8, 72 - h, 257, 217));
    EXPECT_EQ(dlg->Directory, (dir.path() / "alpha").string());
}

TEST_F(DirselTest, ATypedPathWinsOverTheTree) {
    Answers answers;
    std::string editAtStart;
    answers.Form("Choose a directory", [&](TCustomForm*) {
        editAtStart = dlg->DirEdit->Text();
        dlg->DirEdit->SetFocus();
        dlg->DirEdit->SetText("");
        mirvane::test::Type("C:\\Somewhere\\New");
        mirvane::test::Key(VK_RETURN);
    });
    ASSERT_TRUE(dlg->Execute("Where?", true));
    EXPECT_EQ(editAtStart, dlg->DirectoryListBox->Directory());
    EXPECT_EQ(dlg->Directory, "C:\\Somewhere\\New");
}

TEST_F(DirselTest, EveryChangeOfTheTreeCopiesItsFolderIntoTheEdit) {
    Answers answers;
    std::string seen;
    answers.Form("Choose a directory", [&](TCustomForm*) {
        dlg->DirectoryListBox->SetDirectory((dir.path() / "alpha" / "beta").string());
        seen = dlg->DirEdit->Text();
        mirvane::test::Key(VK_ESCAPE);
    });
    EXPECT_FALSE(dlg->Execute("Where?", true));
    EXPECT_EQ(seen, (dir.path() / "alpha" / "beta").string());
    EXPECT_TRUE(dlg->Directory.empty());
}

}  // namespace
