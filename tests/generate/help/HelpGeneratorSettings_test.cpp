#include "generate/help/HelpGeneratorSettings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "generate/help/RTFConfigReader.h"
#include "support/FailingDisk.h"
#include "support/Gui.h"
#include "support/HostFixture.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"
#include "win/Gdi.h"
#include "vcl/IniFiles.h"
#include "win/WinHelp.h"

namespace {

using mirvane::test::Answers;
using mirvane::test::HostFixture;
using mirvane::test::Key;
using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;

TEST(IniKeyOfName, LeadingUnderscoreOrEveryUnderscore) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Applies_To", "Applies To"},   {"Unit_", "Unit"},          {"_Header", "Header"},
        {"_Two_Words", "Two_Words"},    {"CREATE_CONTENTFILE", "CREATE CONTENTFILE"},
        {"ShowClassAncestor", "ShowClassAncestor"}, {"__x", "_x"},  {"", ""},
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(IniKeyOfName(name), key) << name;
}

// ---------------------------------------------------------------------------
// The section grid

class IniSectionGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = mirvane::Make<TForm>(Application);
        form->SetBounds(20, 20, 400, 300);
        grid = new TIniSectionGrid(form);
        grid->SetParent(form);
        grid->SetBounds(0, 0, 380, 260);
        form->Show();
        grid->SetFocus();
        file = dir.file("s.ini");
    }
    void TearDown() override { mirvane::ResetApplication(); }

    std::vector<std::string> Column(int c) {
        std::vector<std::string> out;
        for (int r = 1; r < grid->RowCount(); ++r) out.push_back(grid->Cells(c, r));
        return out;
    }

    TempDir dir;
    std::string file;
    TForm* form = nullptr;
    TIniSectionGrid* grid = nullptr;
};

TEST_F(IniSectionGridTest, CounterModeNumbersTheKeysWhateverWasDeleted) {
    dir.write("s.ini", "[F]\r\nFont0=a\r\nFont1=b\r\nFont2=c\r\nFont3=d\r\nCount=4\r\n");
    grid->SetCounterVariable("Font");
    grid->SetCounterMode(true);
    TIniFile ini(file);
    grid->LoadSection(&ini, "F");
    EXPECT_EQ(Column(0), (std::vector<std::string>{"Font0", "Font1", "Font2", "Font3"}));
    EXPECT_EQ(grid->FixedCols(), 1);
    grid->SetRow(2);
    Key(VK_DELETE);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"Font0", "Font1", "Font2"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"a", "c", "d"}));
    grid->SaveSection(&ini, "F", false);
    ini.UpdateFile();  // the changes reach the file at the flush
    EXPECT_EQ(ReadFileBytes(file), "[F]\r\nFont0=a\r\nFont1=c\r\nFont2=d\r\nCount=3\r\n");
}

TEST_F(IniSectionGridTest, CursorDownAddsARowOnlyUnderAFilledOne) {
    grid->SetRow(1);
    grid->SetCol(0);
    Key(VK_DOWN);
    EXPECT_EQ(grid->RowCount(), 2);  // an empty last row adds none
    Key(VK_F2);
    mirvane::test::Type("k");
    Key(VK_DOWN);  // while editing: the grid's key
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Cells(0, 1), "k");
    // Counter mode: only a value counts, and the new row is numbered.
    grid->SetCounterVariable("Color");
    grid->SetCounterMode(true);
    grid->SetCells(1, 2, "");
    Key(VK_ESCAPE);
    Key(VK_DOWN);
    EXPECT_EQ(grid->RowCount(), 3);
    grid->SetCells(1, 2, "v");
    Key(VK_DOWN);
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->Cells(0, 3), "Color2");
}

TEST_F(IniSectionGridTest, DeletingTheOnlyRowClearsItAndCtrlDeleteWorksWhileEditing) {
    grid->SetCells(0, 1, "a");
    grid->SetCells(1, 1, "b");
    Key(VK_DOWN);
    grid->SetCells(0, 2, "c");
    grid->SetRow(1);
    grid->SetCol(1);
    Key(VK_F2);
    ASSERT_TRUE(grid->EditorMode());
    Key(VK_DELETE);  // plain Delete edits the text
    EXPECT_EQ(grid->RowCount(), 3);
    Key(VK_DELETE, {ssCtrl});
    EXPECT_EQ(Column(0), std::vector<std::string>{"c"});
    Key(VK_DELETE);
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(Column(0), std::vector<std::string>{""});
}

TEST_F(IniSectionGridTest, QuotedValuesEndInABlank) {
    dir.write("s.ini", "[R]\r\n; rules\r\nA='x '\r\nB=y\r\nGone=z\r\n\r\n[Next]\r\nK=1\r\n");
    TIniFile ini(file);
    grid->LoadSection(&ini, "R");
    EXPECT_EQ(Column(0), (std::vector<std::string>{"A", "B", "Gone"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"x ", "y", "z"}));
    grid->SetCells(0, 3, "  ");  // a row without a key is left out
    grid->SetRowCount(5);
    grid->SetCells(0, 4, "New");
    grid->SaveSection(&ini, "R", true);
    ini.UpdateFile();
    EXPECT_EQ(ReadFileBytes(file), "[R]\r\n; rules\r\nA='x '\r\nB='y '\r\nNew=''\r\n\r\n[Next]\r\nK=1\r\n");
}

TEST_F(IniSectionGridTest, ADamagedCountAsksForNoMoreRowsThanKeys) {
    dir.write("s.ini", "[F]\r\nCount=2000000000\r\nFont0=a\r\n");
    grid->SetCounterVariable("Font");
    grid->SetCounterMode(true);
    TIniFile ini(file);
    grid->LoadSection(&ini, "F");
    EXPECT_EQ(Column(1), (std::vector<std::string>{"a", ""}));
    grid->LoadSection(&ini, "Missing");
    EXPECT_EQ(Column(1), std::vector<std::string>{""});
}

// ---------------------------------------------------------------------------
// The dialog over the default file in the simulated IDE

class HelpSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = host.Dir().file("help.cfg");
        WriteDefaultHelpGeneratorFile(file);
        original = ReadFileBytes(file);
        mirvane::ClearWinHelpCalls();
    }
    void TearDown() override { mirvane::ClearWinHelpCalls(); }

    std::string Caption() const { return "Help Generator Configuration [" + file + "]"; }

    // Runs the dialog; Action acts on it, then OK is pressed (unless the
    // action closed it).
    bool Run(std::function<void(THelpGeneratorSettingsDLG*)> Action) {
        auto* dlg = mirvane::Make<THelpGeneratorSettingsDLG>(Application);
        Answers answers;
        answers.Form(Caption(), [&](TCustomForm*) {
            if (Action) Action(dlg);
            if (dlg->ModalResult() == mrNone) mirvane::test::Click(dlg->OkBTN);
        });
        const bool ok = dlg->Execute(file);
        delete dlg;
        return ok;
    }

    HostFixture host;
    std::string file, original;
};

TEST_F(HelpSettingsTest, OkWithoutChangesLeavesTheFileByteForByte) {
    EXPECT_TRUE(Run(nullptr));
    EXPECT_EQ(ReadFileBytes(file), original);
    EXPECT_TRUE(Run(nullptr));
    EXPECT_EQ(ReadFileBytes(file), original);
    EXPECT_EQ(ReadFileBytes(file + ".tmp~"), "");
}

TEST_F(HelpSettingsTest, EveryPageLoadsItsKeys) {
    bool checked = false;
    EXPECT_TRUE(Run([&checked](THelpGeneratorSettingsDLG* d) {
        checked = true;
        auto edit = [d](const char* name) { return static_cast<TEdit*>(d->FindComponent(name))->GetText(); };
        auto check = [d](const char* name) { return static_cast<TCheckBox*>(d->FindComponent(name))->Checked(); };
        EXPECT_EQ(edit("_Header"), "{\\rtf1\\ansi \\deff0\\deflang1031 ");
        EXPECT_EQ(edit("Applies_To"), "Applies To");
        EXPECT_EQ(edit("MemberListWindowName"), "member");
        EXPECT_EQ(edit("_PAGE_TITLE"), "\\pard\\plain\\sa60\\keepn\\b\\f2\\fs26\\cf2 ");
        EXPECT_EQ(edit("TARGETFILE"), "auto.hlp");
        EXPECT_TRUE(check("CREATE_CONTENTFILE"));
        EXPECT_FALSE(check("ShowFields"));
        EXPECT_TRUE(check("ShowMethods"));
        EXPECT_EQ(d->FontIniSectionGrid->DataRows(), 5);
        EXPECT_EQ(d->ColorIniSectionGrid->Cells(1, 2), "\\red0\\green0\\blue255;");
        EXPECT_EQ(d->DescriptionIniSectionGrid->Cells(0, 14), "ARG");
        EXPECT_EQ(d->Caption(), "Help Generator Configuration [" + d->FileName + "]");
    }));
    EXPECT_TRUE(checked) << "the dialog never came up under its caption";
}

// The copy a save builds has a name of its own: a user's file that looks
// like one is left alone, and nothing is left behind.
TEST_F(HelpSettingsTest, ASaveTouchesNoFileButItsOwn) {
    file = host.Dir().file("cfg/help.cfg");
    std::filesystem::create_directories(host.Dir().file("cfg"));
    WriteDefaultHelpGeneratorFile(file);
    host.Dir().write("cfg/help.cfg.tmp~", "a file of the user's");
    host.Dir().write("cfg/help.cfg.XXXXXX", "another");
    const auto before = mirvane::test::FolderFiles(host.Dir().file("cfg"));
    EXPECT_TRUE(Run([](THelpGeneratorSettingsDLG* d) { d->FontIniSectionGrid->SetCells(1, 1, "fswiss Changed"); }));
    auto after = mirvane::test::FolderFiles(host.Dir().file("cfg"));
    EXPECT_NE(after.at("help.cfg"), before.at("help.cfg"));
    EXPECT_NE(after.at("help.cfg").find("Font0=fswiss Changed"), std::string::npos);
    after.erase("help.cfg");
    auto rest = before;
    rest.erase("help.cfg");
    EXPECT_EQ(after, rest);
}

TEST_F(HelpSettingsTest, DeletingTheMiddleFontRowRenumbers) {
    EXPECT_TRUE(Run([](THelpGeneratorSettingsDLG* d) {
        d->ShowPage(9);
        d->FontIniSectionGrid->SetFocus();
        d->FontIniSectionGrid->SetRow(3);
        Key(VK_DELETE);
    }));
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("RTFFonts", "Count", ""), "4");
    const std::vector<std::string> fonts{"fswiss Arial", "froman Symbol", "froman Courier New",
                                         "froman Times New Roman"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ini.ReadString("RTFFonts", "Font" + std::to_string(i), "-"), fonts[i]);
    EXPECT_FALSE(ini.ValueExists("RTFFonts", "Font4"));
    // The reader takes the new table.
    THelpGeneratorConfig config;
    ReadHelpGeneratorConfig(file, config);
    EXPECT_NE(config.Prolog.find("{\\f3\\froman Times New Roman;}{\\f4\\fswiss Arial;}}"), std::string::npos);
}

TEST_F(HelpSettingsTest, EmptySubstitutionSavesAsTwoQuotesAndQuotesNeverNest) {
    EXPECT_TRUE(Run([](THelpGeneratorSettingsDLG* d) {
        d->DescriptionIniSectionGrid->SetCells(1, 3, "");  // BOLD
        static_cast<TEdit*>(d->FindComponent("TEXT"))->SetText("\\pard x");
    }));
    EXPECT_NE(ReadFileBytes(file).find("\r\nBOLD=''\r\n"), std::string::npos);
    EXPECT_TRUE(Run(nullptr));
    EXPECT_TRUE(Run(nullptr));
    const std::string text = ReadFileBytes(file);
    EXPECT_NE(text.find("\r\nBOLD=''\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nTEXT='\\pard x '\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nPAGE_TITLE='\\pard\\plain\\sa60\\keepn\\b\\f2\\fs26\\cf2 '\r\n"), std::string::npos);
}

TEST_F(HelpSettingsTest, AMissingKeyKeepsTheEditAndIsWrittenOnOk) {
    TIniFile(file).DeleteKey("Content File", "TARGETFILE");
    EXPECT_TRUE(Run([](THelpGeneratorSettingsDLG* d) {
        EXPECT_EQ(static_cast<TEdit*>(d->FindComponent("TARGETFILE"))->GetText(), "");
        static_cast<TEdit*>(d->FindComponent("TARGETFILE"))->SetText("my.hlp");
    }));
    EXPECT_EQ(TIniFile(file).ReadString("Content File", "TARGETFILE", ""), "my.hlp");
}

TEST_F(HelpSettingsTest, AFailedSaveIsReportedAndTheDialogStays) {
    unsigned renames = 0;
    {
        // A sound save: how many renames it takes.
        mirvane::test::FailingDisk counting;
        std::string error;
        auto* d = mirvane::Make<THelpGeneratorSettingsDLG>(Application);
        d->LoadPages(file);
        ASSERT_TRUE(d->SavePages(file, error));
        renames = counting.Renames();
        ASSERT_EQ(ReadFileBytes(file), original);
        delete d;
    }
    ASSERT_GT(renames, 1u);
    struct Case {
        mirvane::test::DiskFault Fault;
        unsigned Nth;
    };
    for (const Case c : {Case{mirvane::test::DiskFault::NoSpace, 1}, Case{mirvane::test::DiskFault::RenameFails, renames}}) {
        mirvane::test::SeenDialog seen;
        bool stayed = false;
        EXPECT_FALSE(Run([&](THelpGeneratorSettingsDLG* d) {
            d->FontIniSectionGrid->SetCells(1, 1, "fswiss Changed");
            {
                mirvane::test::FailingDisk disk(c.Fault, c.Nth);
                Answers message;
                message.Message(mbOK, &seen);
                mirvane::test::Click(d->OkBTN);
                EXPECT_TRUE(disk.Struck());
            }
            stayed = d->ModalResult() == mrNone;
            mirvane::test::Click(d->CancelBTN);
        }));
        EXPECT_TRUE(stayed);
        EXPECT_EQ(seen.Message,
                  mirvane::SaveErrorMessage(file, c.Fault == mirvane::test::DiskFault::NoSpace ? ENOSPC : EIO));
        EXPECT_EQ(seen.DlgType, mtError);
        EXPECT_EQ(ReadFileBytes(file), original);
        EXPECT_EQ(ReadFileBytes(file + ".tmp~"), "");
    }
}

TEST_F(HelpSettingsTest, AFolderThatCannotBeWrittenIsReported) {
    // A folder that is gone fails for every user; a read-only one for all
    // but root, who writes anyway.
    std::vector<std::pair<std::string, int>> files{{host.Dir().file("gone/help.cfg"), ENOENT}};
    if (geteuid() != 0) {
        std::filesystem::create_directories(host.Dir().path() / "ro");
        WriteDefaultHelpGeneratorFile(host.Dir().file("ro/help.cfg"));
        std::filesystem::permissions(host.Dir().path() / "ro", std::filesystem::perms::owner_read |
                                                                  std::filesystem::perms::owner_exec);
        files.emplace_back(host.Dir().file("ro/help.cfg"), EACCES);
    }
    for (const auto& [f, reason] : files) {
        file = f;
        const std::string before = ReadFileBytes(f);
        mirvane::test::SeenDialog seen;
        bool stayed = false;
        EXPECT_FALSE(Run([&](THelpGeneratorSettingsDLG* d) {
            Answers message;
            message.Message(mbOK, &seen);
            mirvane::test::Click(d->OkBTN);
            stayed = d->ModalResult() == mrNone;
            mirvane::test::Click(d->CancelBTN);
        }));
        EXPECT_TRUE(stayed) << f;
        EXPECT_EQ(seen.Message, mirvane::SaveErrorMessage(f, reason));
        EXPECT_EQ(ReadFileBytes(f), before);
    }
    if (geteuid() != 0) std::filesystem::permissions(host.Dir().path() / "ro", std::filesystem::perms::owner_all);
}

TEST_F(HelpSettingsTest, CancelWritesNothing) {
    EXPECT_FALSE(Run([](THelpGeneratorSettingsDLG* d) {
        d->FontIniSectionGrid->SetCells(1, 1, "fswiss Changed");
        mirvane::test::Click(d->CancelBTN);
    }));
    EXPECT_EQ(ReadFileBytes(file), original);
}

TEST_F(HelpSettingsTest, F1ShowsTheTopicOfTheVisiblePage) {
    Run([](THelpGeneratorSettingsDLG* d) {
        d->ShowPage(9);
        mirvane::test::Click(d->OptionsTV);  // the focus inside the dialog
        Key(VK_F1);
        d->ShowPage(15);
        Key(VK_F1);
        d->OptionsTV->SetSelected(nullptr);
        d->OptionsTVChange(d->OptionsTV, nullptr);
        Key(VK_F1);
    });
    std::vector<ULONG_PTR> topics;
    for (const mirvane::WinHelpCall& call : mirvane::WinHelpCalls())
        if (call.Command == HELP_CONTEXT) topics.push_back(call.Data);
    EXPECT_EQ(topics, (std::vector<ULONG_PTR>{5006, 5012, 702}));
}

TEST_F(HelpSettingsTest, TheTreeHoldsTheSixteenPagesInOrder) {
    auto* d = mirvane::Make<THelpGeneratorSettingsDLG>(Application);
    std::vector<std::string> nodes;
    for (TTreeNode* n : d->Nodes) nodes.push_back(n->Text() + (n->Parent() ? "<" + n->Parent()->Text() : ""));
    EXPECT_EQ(nodes, (std::vector<std::string>{"General", "Members", "Fields<Members", "Methods<Members",
                                               "Properties<Members", "Multi Window Help", "Bitmaps", "Language",
                                               "RTF Text Styles", "Fonts<RTF Text Styles", "Colors<RTF Text Styles",
                                               "Page Headers<RTF Text Styles", "Page Details<RTF Text Styles",
                                               "Tables and Lists<RTF Text Styles",
                                               "Description Substitution<RTF Text Styles", "Content File"}));
    EXPECT_EQ(d->CurrentPage, d->Pages[0]);
    EXPECT_TRUE(d->Pages[0]->Visible());
    EXPECT_FALSE(d->Pages[1]->Visible());
    d->ShowPage(7);
    EXPECT_EQ(d->CurrentPage, d->Pages[7]);
    EXPECT_FALSE(d->Pages[0]->Visible());
    EXPECT_EQ(d->Caption(), "Help Generator Settings []");
    delete d;
}

}  // namespace

namespace {

// formshot draws each page of the editor over the default file.
TEST(HelpSettingsPictures, FormshotWritesEveryPage) {
    TempDir dir;
    std::vector<mirvane::Surface> pictures;
    for (int p = 0; p < THelpGeneratorSettingsDLG::kPageCount; ++p) {
        const std::string name = "help.settings." + std::to_string(p);
        const auto r = mirvane::test::RunTool("formshot", {name, dir.file(name + ".png")}, dir.str());
        ASSERT_EQ(r.Exit, 0) << name << ": " << r.Err;
        mirvane::Surface s;
        ASSERT_TRUE(mirvane::LoadPng(dir.file(name + ".png"), s)) << name;
        EXPECT_GT(s.Width, 760) << name;
        for (const mirvane::Surface& other : pictures) EXPECT_FALSE(other == s) << name << " shows an earlier page";
        pictures.push_back(std::move(s));
    }
    const auto first = mirvane::test::RunTool("formshot", {"help.settings", dir.file("first.png")}, dir.str());
    ASSERT_EQ(first.Exit, 0) << first.Err;
    mirvane::Surface s;
    ASSERT_TRUE(mirvane::LoadPng(dir.file("first.png"), s));
    EXPECT_TRUE(s == pictures[0]);
}

}  // namespace
