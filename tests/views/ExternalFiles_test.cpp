// The external files dialog over a list of real and missing files: rows,
// sorting by each column, adding with the "already listed" message, and
// removing by the name each row came from.
#include <gtest/gtest.h>
#include <utime.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/Gui.h"
#include "support/TempDir.h"
#include "vcl/FileDialogs.h"
#include "vcl/Forms.h"
#include "views/ExternalFiles.h"

namespace {

using mirvane::test::Answers;
using mirvane::test::SeenDialog;

void SetTime(const std::string& Path, time_t Seconds) {
    struct utimbuf times {Seconds, Seconds};
    ASSERT_EQ(utime(Path.c_str(), &times), 0) << Path;
}

class ExternalFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // As the class browser builds it.
        files.SetSorted(true);
        files.SetDuplicates(dupAccept);
        late = dir.write("src/Late.cpp", "class TLate {};\n");
        early = dir.write("lib/Early.h", "class TEarly {};\n");
        zero = dir.write("lib/Zero.pas", "unit Zero;\n");
        twin = dir.write("src/Zero.pas", "unit Zero;\n");
        SetTime(late, 1700000000);
        SetTime(early, 1600000000);
        SetTime(zero, 0);
        SetTime(twin, 1600000000);
        missing = dir.file("gone/Missing.cpp");
        for (const std::string& f : {late, early, zero, missing}) files.Add(f);
        dlg = mirvane::Make<TExternalFilesDLG>(Application);
    }
    void TearDown() override { mirvane::ResetApplication(); }

    std::vector<std::string> Captions() {
        std::vector<std::string> c;
        for (int i = 0; i < dlg->ExternalListView->Items()->Count(); ++i)
            c.push_back(dlg->ExternalListView->Items()->Item(i)->Caption());
        return c;
    }
    TListItem* Row(const std::string& Caption, const std::string& Path = "") {
        for (int i = 0; i < dlg->ExternalListView->Items()->Count(); ++i) {
            TListItem* item = dlg->ExternalListView->Items()->Item(i);
            if (item->Caption() == Caption && (Path.empty() || item->SubItems()->Get(0) == Path)) return item;
        }
        return nullptr;
    }

    mirvane::test::TempDir dir;
    TStringList files;
    std::string late, early, zero, twin, missing;
    TExternalFilesDLG* dlg = nullptr;
    Answers answers;
};

TEST_F(ExternalFilesTest, RowsShowNameFolderAndTimeOrNotFound) {
    dlg->Prepare(&files);
    EXPECT_EQ(dlg->Caption(), "External Files: 4");
    TListItem* gone = Row("Missing.cpp");
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->SubItems()->Get(0), dir.file("gone/"));
    EXPECT_EQ(gone->SubItems()->Get(1), "*not found*");
    TListItem* l = Row("Late.cpp");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->SubItems()->Get(1), DateTimeToStr(mirvane::externalfiles::UnixTimeToLocal(1700000000)));
    // A time of 0 is a date like any other.
    TListItem* z = Row("Zero.pas");
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->SubItems()->Get(1), DateTimeToStr(mirvane::externalfiles::UnixTimeToLocal(0)));
    EXPECT_EQ(dlg->FullNameOf(l), late);
}

TEST_F(ExternalFilesTest, ColumnsSortByNameByFolderAndByTimeWithMissingFilesFirst) {
    files.Add(twin);
    dlg->Prepare(&files);
    struct Case {
        int Column;
        std::vector<std::string> Order;  // caption, then the folder's last letter for the twins
    } cases[] = {
        {0, {"Early.h", "Late.cpp", "Missing.cpp", "Zero.pas", "Zero.pas"}},
        {1, {"Missing.cpp", "Early.h", "Zero.pas", "Late.cpp", "Zero.pas"}},
        {2, {"Missing.cpp", "Zero.pas", "Early.h", "Zero.pas", "Late.cpp"}},
    };
    for (const Case& c : cases) {
        dlg->SortByColumn(c.Column);
        EXPECT_EQ(Captions(), c.Order) << "column " << c.Column;
    }
    // By time: the missing file (time 0 as well) and the file of time 0
    // sort by caption; the twins of one time by caption too.
    dlg->SortByColumn(1);
    EXPECT_EQ(dlg->FullNameOf(dlg->ExternalListView->Items()->Item(2)), zero);
    EXPECT_EQ(dlg->FullNameOf(dlg->ExternalListView->Items()->Item(4)), twin);
}

TEST_F(ExternalFilesTest, AddingTellsOnceAboutFilesAlreadyListed) {
    std::string added = dir.write("new/Added.cpp", "int x;\n");
    mirvane::AddFileDialogAnswer("Choose files to add to the list", [&](TOpenDialog* d) {
        EXPECT_TRUE(d->Options().Contains(ofAllowMultiSelect));
        return std::vector<std::string>{late, added, early};
    });
    SeenDialog seen;
    answers.Message(mbOK, &seen, "Information");
    dlg->Prepare(&files);
    dlg->AddBTNClick();
    EXPECT_EQ(seen.Message,
              "The selection contained files which are already part of the external files list.\r\n"
              "These files where ignored!");
    EXPECT_EQ(files.Count(), 5);
    EXPECT_GE(files.IndexOf(added), 0);
    EXPECT_EQ(dlg->Caption(), "External Files: 5");
    EXPECT_NE(Row("Added.cpp"), nullptr);
    // Nothing already listed: no message (an unanswered one would fail).
    std::string more = dir.write("new/More.cpp", "int y;\n");
    mirvane::AddFileDialogAnswer("", [&](TOpenDialog*) { return std::vector<std::string>{more}; });
    dlg->AddBTNClick();
    EXPECT_EQ(files.Count(), 6);
}

TEST_F(ExternalFilesTest, AFileIsListedOnceUnderAnySpellingAndTwoFilesAreTwo) {
    const std::string lower = dir.write("ext/foo.h", "class TLower {};\n");
    files.Add(lower);
    const std::string upper = dir.write("ext/Foo.h", "class TUpper {};\n");
    // lib/Early.h again, its folder and name spelled in other letter cases.
    const std::string spelled = dir.file("LIB/early.H");
    mirvane::AddFileDialogAnswer("", [&](TOpenDialog*) { return std::vector<std::string>{upper, spelled}; });
    SeenDialog seen;
    answers.Message(mbOK, &seen, "Information");
    dlg->Prepare(&files);
    dlg->AddBTNClick();
    EXPECT_EQ(seen.Message.rfind("The selection contained files which are already part", 0), 0u) << seen.Message;
    std::vector<std::string> listed;
    for (int i = 0; i < files.Count(); ++i) listed.push_back(files.Strings(i));
    EXPECT_EQ(std::count(listed.begin(), listed.end(), upper), 1) << "another file: another entry";
    EXPECT_EQ(std::count(listed.begin(), listed.end(), lower), 1);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), spelled), 0) << "the same file: no second entry";
    EXPECT_EQ(files.Count(), 6);
    ASSERT_NE(Row("Foo.h"), nullptr);
    EXPECT_NE(Row("foo.h"), nullptr);
    // Removing one of the two takes that one alone.
    Row("Foo.h")->SetSelected(true);
    dlg->RemoveBTNClick();
    listed.clear();
    for (int i = 0; i < files.Count(); ++i) listed.push_back(files.Strings(i));
    EXPECT_EQ(std::count(listed.begin(), listed.end(), upper), 0);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), lower), 1);
    EXPECT_NE(Row("foo.h"), nullptr);
}

TEST_F(ExternalFilesTest, RemovingTakesTheRowsFilesOutOfTheList) {
    dlg->Prepare(&files);
    Row("Missing.cpp")->SetSelected(true);
    Row("Late.cpp")->SetSelected(true);
    dlg->RemoveBTNClick();
    EXPECT_EQ(files.IndexOf(missing), -1);
    EXPECT_EQ(files.IndexOf(late), -1);
    EXPECT_EQ(files.Count(), 2);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Early.h", "Zero.pas"}));
    EXPECT_EQ(dlg->Caption(), "External Files: 2");
    dlg->RemoveBTNClick();  // nothing selected
    EXPECT_EQ(files.Count(), 2);
}

TEST_F(ExternalFilesTest, CtrlAInTheListSelectsEveryRow) {
    answers.Form("External Files: 4", [&](TCustomForm*) {
        dlg->ExternalListView->SetFocus();
        mirvane::test::Key('A', TShiftState{ssCtrl});
        EXPECT_EQ(dlg->ExternalListView->SelCount(), 4);
        dlg->RemoveBTN->Click();
        EXPECT_EQ(dlg->Caption(), "External Files: 0");
        dlg->CancelBTN->Click();
    });
    EXPECT_FALSE(dlg->Execute(&files));
    EXPECT_EQ(files.Count(), 0) << "the changes stay in the list; the caller ignores them";
}

TEST_F(ExternalFilesTest, UpdateAnswersTrueForAnUnchangedList) {
    answers.Form("External Files: 4", [](TCustomForm* f) {
        static_cast<TExternalFilesDLG*>(f)->OkBTN->Click();
    });
    EXPECT_TRUE(ExecuteExternalFilesDialog(&files));
    EXPECT_EQ(files.Count(), 4);
}

}  // namespace
