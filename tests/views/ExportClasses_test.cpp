// The class export dialog: OK waits for a target, the clipboard answers
// "*CLIPBOARD*", an existing file is asked about twice and No keeps the
// old name, the option bits and the boxes that depend on others.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "support/Gui.h"
#include "support/TempDir.h"
#include "views/ExportClasses.h"
#include "win/WinHelp.h"

namespace {

using namespace mirvane::exportdlg;
using mirvane::test::Answers;
using mirvane::test::SeenDialog;

class ExportDLGTest : public ::testing::Test {
protected:
    void SetUp() override { dlg = mirvane::Make<TExportDLG>(Application); }
    void TearDown() override {
        dlg->Free();
        mirvane::ClearFileDialogAnswers();
        mirvane::ClearModalAnswers();
    }
    void PickFile(const std::string& Name) {
        mirvane::AddFileDialogAnswer("Export Classes to file",
                                     [Name](TOpenDialog*) { return std::vector<std::string>{Name}; });
    }
    TExportDLG* dlg = nullptr;
    mirvane::test::TempDir dir;
};

TEST_F(ExportDLGTest, OkWaitsForAFileOrTheClipboard) {
    TClasslist model;
    TClassDescription* foo = model.AddClass("TFoo", lgPascal);
    const std::string target = dir.file("out.pas");
    std::vector<bool> okStates;
    Answers answers;
    answers.Form("Export Classes", [&](TCustomForm*) {
        okStates.push_back(dlg->OkBTN->Enabled());
        mirvane::test::Click(dlg->ExportToClipBoardRB);
        okStates.push_back(dlg->OkBTN->Enabled());
        EXPECT_FALSE(dlg->chooseFileBTN->Enabled());
        mirvane::test::Click(dlg->ExportFileRB);
        okStates.push_back(dlg->OkBTN->Enabled());
        EXPECT_TRUE(dlg->chooseFileBTN->Enabled());
        PickFile(target);
        mirvane::test::Click(dlg->chooseFileBTN);
        okStates.push_back(dlg->OkBTN->Enabled());
        mirvane::test::Click(dlg->OkBTN);
    });
    ASSERT_TRUE(dlg->Execute(foo));
    EXPECT_EQ(okStates, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(dlg->TargetFileName(), target);
    EXPECT_EQ(dlg->ClassNameL->Caption(), "TFoo");
    // The clipboard whatever the edit box holds.
    dlg->ExportToClipBoardRB->SetChecked(true);
    EXPECT_EQ(dlg->TargetFileName(), "*CLIPBOARD*");
}

TEST_F(ExportDLGTest, CancelAnswersFalseAndF1OpensTheHelpTopic) {
    mirvane::ClearWinHelpCalls();
    Answers answers;
    answers.Form("Export Classes", [](TCustomForm* Form) {
        mirvane::test::Key(VK_F1);
        Form->SetModalResult(mrCancel);
    });
    EXPECT_FALSE(dlg->Execute(nullptr));
    std::vector<mirvane::WinHelpCall> calls = mirvane::WinHelpCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Data, 821u);
}

TEST_F(ExportDLGTest, AnExistingFileIsAskedAboutTwiceAndNoKeepsTheOldName) {
    const std::string first = dir.file("first.pas");
    const std::string existing = dir.write("existing.pas", "unit existing;\r\n");
    PickFile(first);
    dlg->chooseFileBTNClick();
    ASSERT_EQ(dlg->FilenameEdit->Text(), first);

    SeenDialog prompt, warning;
    {
        Answers answers;
        answers.Message(mbYes, &prompt).Message(mbNo, &warning);
        PickFile(existing);
        dlg->chooseFileBTNClick();
    }
    EXPECT_NE(prompt.Message.find("already exists"), std::string::npos) << prompt.Message;
    EXPECT_EQ(warning.DlgType, mtWarning);
    EXPECT_EQ(warning.Message, "You have choosen the file \"" + existing +
                                   "\", which already exists.\r\nExporting to an existing file DESTROYS it's "
                                   "content PERMANENTLY.\r\n\r\nDo you really want to export to this file?");
    EXPECT_EQ(warning.Buttons, (std::vector<std::string>{"&Yes", "&No"}));
    EXPECT_EQ(dlg->FilenameEdit->Text(), first);

    {
        Answers answers;
        answers.Message(mbYes).Message(mbYes);
        PickFile(existing);
        dlg->chooseFileBTNClick();
    }
    EXPECT_EQ(dlg->FilenameEdit->Text(), existing);
    // Cancelling the save dialog keeps the name too.
    mirvane::AddFileDialogAnswer("", [](TOpenDialog*) { return std::vector<std::string>{}; });
    dlg->chooseFileBTNClick();
    EXPECT_EQ(dlg->FilenameEdit->Text(), existing);
}

TEST_F(ExportDLGTest, WithoutAClassItExportsAllAndTheDerivedBoxIsOff) {
    TClasslist model;
    TClassDescription* foo = model.AddClass("TFoo", lgCpp);
    Answers answers;
    answers.Form("Export Classes", mrCancel).Form("Export Classes", mrCancel);
    dlg->DerivedClassesCHB->SetChecked(false);
    dlg->Execute(nullptr);
    EXPECT_EQ(dlg->ClassNameL->Caption(), "All Classes");
    EXPECT_FALSE(dlg->DerivedClassesCHB->Enabled());
    EXPECT_TRUE(dlg->DerivedClassesCHB->Checked());
    dlg->DerivedClassesCHB->SetChecked(false);
    dlg->Execute(foo);
    EXPECT_TRUE(dlg->DerivedClassesCHB->Enabled());
    EXPECT_TRUE(dlg->DerivedClasses());
}

TEST_F(ExportDLGTest, EachBoxGivesItsBitAndTheDesignGives95) {
    EXPECT_EQ(dlg->Options(), 95);
    struct Case {
        TCheckBox* Box;
        uint8_t Bit;
    } cases[] = {
        {dlg->DeclarationsCHB, eoDeclarations},   {dlg->ImplementationsCHB, eoImplementations},
        {dlg->HierarchyTreeCHB, eoHierarchyTree}, {dlg->OpenFileCHB, eoOpenFile},
        {dlg->ExportAsUnitCHB, eoExportAsUnit},   {dlg->AbstractMethodsCHB, eoAbstractMethods},
        {dlg->DrawTreeCHB, eoDrawTree},
    };
    for (const Case& c : cases) {
        c.Box->SetChecked(!c.Box->Checked());
        EXPECT_EQ(dlg->Options(), 95 ^ c.Bit) << c.Box->Name();
        c.Box->SetChecked(!c.Box->Checked());
    }
}

TEST_F(ExportDLGTest, AbstractMethodsFollowDeclarationsAndTreeLinesTheHierarchyTree) {
    EXPECT_TRUE(dlg->AbstractMethodsCHB->Enabled());
    EXPECT_TRUE(dlg->DrawTreeCHB->Enabled());
    dlg->DeclarationsCHB->SetChecked(false);
    EXPECT_FALSE(dlg->AbstractMethodsCHB->Enabled());
    EXPECT_TRUE(dlg->DrawTreeCHB->Enabled());
    dlg->HierarchyTreeCHB->SetChecked(false);
    EXPECT_FALSE(dlg->DrawTreeCHB->Enabled());
    dlg->DeclarationsCHB->SetChecked(true);
    EXPECT_TRUE(dlg->AbstractMethodsCHB->Enabled());
}

}  // namespace
