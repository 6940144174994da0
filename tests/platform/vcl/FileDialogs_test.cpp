/*
 * Runs the open and save dialogs without a user. A test first queues an answer with
 * AddFileDialogAnswer, and Execute then calls it in place of the user's choice and checks the
 * names it returns. Message boxes that come up on the way take their answers from a second queue,
 * filled by AddModalAnswer. When a dialog finds no answer it throws EModalNotAnswered.
 * ResetApplication empties the file answers and the log, so nothing is carried into the next test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "vcl/Dialogs.h"
#include "vcl/FileDialogs.h"

namespace {

class FileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = root.str();
        root.write("exists.cpp", "x");
        dialog = new TOpenDialog(Application);
        dialog->SetInitialDir(dir);
    }
    void TearDown() override {
        delete dialog;
        mirvane::ResetApplication();
    }
    // Makes an answer that picks fixed names. The list is captured by value, because the answer
    // runs after this call has returned; an empty list stands for Cancel.
    static mirvane::FileDialogAnswer Pick(std::vector<std::string> names) {
        return [names](TOpenDialog*) { return names; };
    }
    mirvane::test::TempDir root;
    std::string dir;
    TOpenDialog* dialog = nullptr;
};

TEST_F(FileDialogsTest, AnswerPicksAFileBelowTheInitialFolder) {
    dialog->SetFilter("C++ files (*.cpp)|*.cpp|All files|*.*");
    // This answer runs inside Execute and gets the dialog itself, so it can look at the settings
    // and change the filter as a user would.
    mirvane::AddFileDialogAnswer("Open", [&](TOpenDialog* d) {
        EXPECT_EQ(d->InitialDir(), dir);
        EXPECT_EQ(d->FilterPairs().size(), 2u);
        EXPECT_EQ(d->FilterPairs()[1].second, "*.*");
        // The filter index counts from 1, so 2 means the second pair, which FilterPairs holds at
        // position 1.
        d->SetFilterIndex(2);
        return std::vector<std::string>{"exists.cpp"};
    });
    EXPECT_TRUE(dialog->Execute());
    // A bare name is taken as a file in the initial folder.
    EXPECT_EQ(dialog->FileName(), dir + "/exists.cpp");
    EXPECT_EQ(dialog->Files()->Count(), 1);
    EXPECT_EQ(dialog->FilterIndex(), 2);
    EXPECT_EQ(mirvane::FileDialogLog(), (std::vector<std::string>{"Open"}));
}

TEST_F(FileDialogsTest, ResetApplicationDropsLeftOverAnswersAndTheLog) {
    mirvane::AddFileDialogAnswer("", Pick({}));
    EXPECT_FALSE(dialog->Execute());
    mirvane::AddFileDialogAnswer("Open", Pick({"exists.cpp"}));
    ASSERT_EQ(mirvane::PendingFileDialogAnswers(), 1);
    ASSERT_EQ(mirvane::FileDialogLog().size(), 1u);

    mirvane::ResetApplication();
    EXPECT_EQ(mirvane::PendingFileDialogAnswers(), 0);
    EXPECT_TRUE(mirvane::FileDialogLog().empty());
    // The dialog survives the reset, so it can run again here, and TearDown can still delete it.
    // With the queue empty it throws.
    EXPECT_THROW(dialog->Execute(), EModalNotAnswered);
}

TEST_F(FileDialogsTest, CancelKeepsTheFileNameAndUnansweredFailsLoudly) {
    dialog->SetFileName("before");
    mirvane::AddFileDialogAnswer("", Pick({}));
    EXPECT_FALSE(dialog->Execute());
    EXPECT_EQ(dialog->FileName(), "before");
    dialog->SetTitle("Add external files");
    try {
        dialog->Execute();
        FAIL() << "no error";
    } catch (EModalNotAnswered& e) {
        // The message names the title of the dialog, which tells the reader of a failed test which
        // answer was not queued.
        EXPECT_NE(e.Message().find("Add external files"), std::string::npos);
    }
}

TEST_F(FileDialogsTest, FileMustExistKeepsTheDialogOpenAfterItsMessage) {
    dialog->SetOptions(TOpenOptions{ofFileMustExist});
    std::string shown;
    // The first pick fails the check, its message box is answered with OK, and the same Execute
    // then asks for another file. That takes three answers from two queues, used in the order
    // file, message, file.
    mirvane::AddFileDialogAnswer("Open", Pick({"missing.cpp"}));
    mirvane::AddModalAnswer("Open", [&](TCustomForm* f) {
        shown = mirvane::AsMessageForm(f)->Message();
        f->SetModalResult(mrOk);
    });
    mirvane::AddFileDialogAnswer("Open", Pick({"exists.cpp"}));
    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(shown, dir + "/missing.cpp\nFile not found.\nPlease verify the correct file name was given.");
    EXPECT_EQ(dialog->FileName(), dir + "/exists.cpp");
}

TEST_F(FileDialogsTest, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
    TSaveDialog save(Application);
    save.SetInitialDir(dir);
    save.SetDefaultExt("cpp");
    save.SetOptions(TOpenOptions{ofOverwritePrompt});
    // The default extension turns exists into exists.cpp, which is on disk, so the question comes
    // up. Answering No leads back to the dialog and to the next pick, new.
    mirvane::AddFileDialogAnswer("Save As", Pick({"exists"}));
    mirvane::AddModalAnswer("Save As", [](TCustomForm* f) {
        EXPECT_NE(mirvane::AsMessageForm(f)->Message().find("already exists"), std::string::npos);
        f->SetModalResult(mrNo);
    });
    mirvane::AddFileDialogAnswer("Save As", Pick({"new"}));
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName(), dir + "/new.cpp");
    // The one queued reply was used up by the first name; new.cpp does not exist and brought no
    // question.
    EXPECT_EQ(mirvane::PendingModalAnswers(), 0);
    // A name with its own extension keeps it.
    mirvane::AddFileDialogAnswer("Save As", Pick({"other.h"}));
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName(), dir + "/other.h");
}

TEST_F(FileDialogsTest, MultiSelectGivesEveryFileAndOtherwiseOneIsTheLimit) {
    root.write("b.cpp", "y");
    mirvane::AddFileDialogAnswer("", Pick({"exists.cpp", "b.cpp"}));
    // Two names are too many without ofAllowMultiSelect, and the dialog reports it with an
    // exception instead of dropping one.
    EXPECT_THROW(dialog->Execute(), EInvalidOperation);
    dialog->SetOptions(TOpenOptions{ofAllowMultiSelect});
    // One name is relative and the other a full path. The first gets the initial folder in front,
    // the second is kept, and FileName gives the first of the two.
    mirvane::AddFileDialogAnswer("", Pick({"exists.cpp", dir + "/b.cpp"}));
    EXPECT_TRUE(dialog->Execute());
    ASSERT_EQ(dialog->Files()->Count(), 2);
    EXPECT_EQ(dialog->Files()->Get(1), dir + "/b.cpp");
    EXPECT_EQ(dialog->FileName(), dir + "/exists.cpp");
}

TEST_F(FileDialogsTest, DrivePathsResolveBelowTheDriveRoot) {
    // Held in an optional so that the variable can be put back before the checks, while it is
    // still in place during Execute.
    std::optional<mirvane::test::ScopedEnv> drives(std::in_place, "MIRVANE_DRIVE_ROOT", dir);
    std::filesystem::create_directories(root.path() / "c" / "Projects");
    root.write("c/Projects/main.cpp", "z");
    dialog->SetInitialDir("C:\\Projects");
    dialog->SetOptions(TOpenOptions{ofFileMustExist});
    // The file on disk is main.cpp, so the check that it exists has to ignore the case. The result
    // keeps the spelling that was picked.
    mirvane::AddFileDialogAnswer("", Pick({"MAIN.CPP"}));
    bool ok = dialog->Execute();
    drives.reset();
    EXPECT_TRUE(ok);
    EXPECT_EQ(dialog->FileName(), "C:\\Projects\\MAIN.CPP");
}

}  // namespace
