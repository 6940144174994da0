// The options dialog over the settings object: each control against its
// change bit, what an untouched OK leaves, the title-bar colour, the
// templates, a failed save; and the colour combo box.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/project/MVSettings.h"
#include "support/FailingDisk.h"
#include "support/Gui.h"
#include "support/TestRegistry.h"
#include "vcl/FileDialogs.h"
#include "vcl/Forms.h"
#include "views/CodeTemplateChange2.h"
#include "views/ColorChoose.h"
#include "views/Options.h"
#include "win/Registry.h"
#include "win/WinHelp.h"

namespace {

using namespace mirvane::options;
using mirvane::test::Answers;
using mirvane::test::SeenDialog;

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<TMVSettings>("C:\\Builder\\bin\\bcb.exe");
        Settings = settings.get();
    }
    void TearDown() override {
        mirvane::ResetApplication();
        Settings = nullptr;
    }
    // Runs the dialog; Steps change it, then OK is clicked.
    bool Run(std::function<void(TOptionsDLG*)> Steps, uint32_t& Changes, bool Ok = true) {
        answers.Form("Mirvane Options", [Steps, Ok](TCustomForm* Form) {
            auto* d = static_cast<TOptionsDLG*>(Form);
            Steps(d);
            (Ok ? d->OkBTN : d->CancelBTN)->Click();
        });
        return ExecuteOptionsDialog(Changes);
    }
    std::string Hive() { return mirvane::test::ReadFileBytes(registry.HiveFile(HKEY_CURRENT_USER)); }

    mirvane::test::TestRegistry registry;
    std::unique_ptr<TMVSettings> settings;
    Answers answers;
};

TEST_F(OptionsTest, AnUntouchedOkAnswersFalseAndLeavesTheRegistryAsItWas) {
    settings->SaveSettings();
    std::string before = Hive();
    ASSERT_FALSE(before.empty());
    uint32_t changes = 99;
    EXPECT_FALSE(Run([](TOptionsDLG*) {}, changes));
    EXPECT_EQ(changes, 0u);
    EXPECT_EQ(Hive(), before);
}

TEST_F(OptionsTest, EachControlSetsItsOwnChangeBit) {
    struct Case {
        const char* What;
        std::function<void(TOptionsDLG*)> Change;
        uint32_t Bits;
    } cases[] = {
        {"warnings", [](TOptionsDLG* d) { d->optionShowWarningsCHB->SetChecked(true); }, ocShowWarnings},
        {"on top", [](TOptionsDLG* d) { d->KeepOnTopCHB->SetChecked(false); }, ocOnTop},
        {"method args", [](TOptionsDLG* d) { d->ShowMethodArgsCHB->SetChecked(false); }, ocShowMethodArgs},
        {"field types", [](TOptionsDLG* d) { d->ShowFieldTypesCHB->SetChecked(false); }, ocShowFieldTypes},
        {"priority", [](TOptionsDLG* d) { d->PriorityCOB->SetItemIndex(0); }, ocParsePriority},
        {"implementation", [](TOptionsDLG* d) { d->ParseImplementationCHB->SetChecked(true); }, ocParseImplementation},
        {"integration", [](TOptionsDLG* d) { d->EnableEditorIntegrationCHB->SetChecked(false); }, ocEditorIntegration},
        {"title bar", [](TOptionsDLG* d) { d->EditorIntegrationContextBarTitlebarCHB->SetChecked(false); }, ocTitlebar},
        {"colour", [](TOptionsDLG* d) { d->TitleBarCCB->SelectColor(clRed); }, ocTitlebar},
        {"jump offset", [](TOptionsDLG* d) { d->EditorJumpOffSetE->SetText("7"); }, ocEditorJumpOffset},
        {"history", [](TOptionsDLG* d) { d->BrowseHistoryItemCountUD->SetPosition(50); }, ocBrowseHistoryCount},
        {"hot key", [](TOptionsDLG* d) { d->FindHotKey->SetHotKey(0x4000 | 'Q'); }, ocHotKeys},
        {"alphabetic", [](TOptionsDLG* d) { d->AlphabeticCodeGenCHB->SetChecked(true); }, ocCodeGeneration},
        {"pascal comment", [](TOptionsDLG* d) { d->PascalCommentBraceRB->SetChecked(true); }, ocCodeGeneration},
        {"c++ comment", [](TOptionsDLG* d) { d->CPPCommentAnsiRB->SetChecked(true); }, ocCodeGeneration},
        {"class file", [](TOptionsDLG* d) { d->ClassInfoFileEdit->SetText("C:\\Other.cinfo"); },
         ocExternals | ocClassInfoFile},
        {"use externals", [](TOptionsDLG* d) { d->UseExternalsCHB->SetChecked(false); }, ocExternals},
        {"save externals", [](TOptionsDLG* d) { d->AutoSaveExtCHB->SetChecked(false); }, ocExternals},
        {"internal domains", [](TOptionsDLG* d) { d->UseInternalDomainsCHB->SetChecked(false); }, ocDomainsInternal},
        {"external domains", [](TOptionsDLG* d) { d->UseExternalDomainsCHB->SetChecked(false); }, ocDomainsExternal},
        {"domains before", [](TOptionsDLG* d) { d->DomainsBeforeRB->SetChecked(true); }, ocDomainsBefore},
        {"project routines", [](TOptionsDLG* d) { d->useRoutinesProjectCHB->SetChecked(false); }, ocGlobalsProject},
        {"external routines", [](TOptionsDLG* d) { d->useRoutinesExternalsCHB->SetChecked(true); }, ocGlobalsExternal},
        // Stored at once, reported by no bit.
        {"welcome", [](TOptionsDLG* d) { d->ShowWelcomeCHB->SetChecked(false); }, 0},
        {"word at cursor", [](TOptionsDLG* d) { d->UseFindWordAtCursorCHB->SetChecked(false); }, 0},
        {"goto tree", [](TOptionsDLG* d) { d->JumpToTreeRB->SetChecked(true); }, 0},
        {"export both", [](TOptionsDLG* d) { d->HelpExportBothRB->SetChecked(true); }, 0},
        {"check help", [](TOptionsDLG* d) { d->HelpExportCheckHelpProjectCHB->SetChecked(false); }, 0},
        {"tool tips", [](TOptionsDLG* d) { d->SysShowTreeToolTipsCHB->SetChecked(!d->SysShowTreeToolTipsCHB->Checked()); },
         0},
    };
    for (const Case& c : cases) {
        settings = std::make_unique<TMVSettings>("C:\\Builder\\bin\\bcb.exe");
        Settings = settings.get();
        uint32_t changes = 0;
        bool result = Run(c.Change, changes);
        EXPECT_EQ(changes, c.Bits) << c.What;
        EXPECT_EQ(result, c.Bits != 0) << c.What;
    }
}

TEST_F(OptionsTest, TheChangedValuesReachTheSettings) {
    uint32_t changes = 0;
    ASSERT_TRUE(Run([](TOptionsDLG* d) {
        d->PriorityCOB->SetItemIndex(0);
        d->EditorJumpOffSetE->SetText("99");  // beyond the range: held to it
        d->TitleBarCCB->SelectColor(clTeal);
        d->JumpToTreeRB->SetChecked(true);
        d->PascalCommentAnsiRB->SetChecked(true);
        d->HelpExportExternalRB->SetChecked(true);
    }, changes));
    EXPECT_EQ(settings->ParsePriority, 1);
    EXPECT_EQ(settings->EditorJumpOffSet, 20);
    EXPECT_EQ(settings->DockedTitlebarColorName, "clTeal");
    EXPECT_FALSE(settings->FindGotoSource);
    EXPECT_EQ(settings->PascalMarkerCommentType, 1);
    EXPECT_EQ(settings->HelpGeneratorDoExport, 1);
}

TEST_F(OptionsTest, ValuesOutsideTheChoicesComeBackAsTheDefaults) {
    settings->ParsePriority = 7;
    settings->HelpGeneratorDoExport = 5;
    uint32_t changes = 0;
    int shownPriority = 0;
    EXPECT_TRUE(Run([&](TOptionsDLG* d) { shownPriority = d->PriorityCOB->ItemIndex(); }, changes));
    EXPECT_EQ(shownPriority, -1);
    EXPECT_EQ(changes, ocParsePriority);
    EXPECT_EQ(settings->ParsePriority, 3);
    EXPECT_EQ(settings->HelpGeneratorDoExport, 0);
}

TEST_F(OptionsTest, AColourTheListLacksSurvivesAnUntouchedOk) {
    settings->DockedTitlebarColorName = "$00123456";
    uint32_t changes = 0;
    std::string shown;
    EXPECT_FALSE(Run([&](TOptionsDLG* d) { shown = d->TitleBarCCB->Items()->Get(d->TitleBarCCB->ItemIndex()); },
                     changes));
    EXPECT_EQ(shown, "Inactive Caption");
    EXPECT_EQ(settings->DockedTitlebarColorName, "$00123456");
    // Choosing the shown colour explicitly is a change.
    EXPECT_TRUE(Run([](TOptionsDLG* d) { d->TitleBarCCB->SelectColor(clRed); }, changes));
    EXPECT_EQ(settings->DockedTitlebarColorName, "clRed");
}

TEST_F(OptionsTest, ATemplateEditedAndEditedBackSetsNoBitAndItsLineBreaksStay) {
    const std::string original = settings->CppCodeTemplates[1].Text;
    const std::string edited = "int $Name$;\r\n// mixed\nbreaks\r";
    const std::string caption = "Code Generation Template: " + settings->CppCodeTemplates[1].Name;
    auto first = [&](TCustomForm* Form) {
        auto* t = dynamic_cast<TCodeTemplateChange2DLG*>(Form);
        ASSERT_NE(t, nullptr) << Form->Caption();
        EXPECT_EQ(t->Caption(), "Code Generation Template: " + settings->CppCodeTemplates[1].Name);
        t->CodeGenMemo->SetText(edited);
        t->OkBTN->Click();
    };
    auto second = [&](TCustomForm* Form) {
        auto* t = static_cast<TCodeTemplateChange2DLG*>(Form);
        EXPECT_EQ(t->CodeGenMemo->Text(), edited);
        t->CodeGenMemo->SetText(original);
        t->OkBTN->Click();
    };
    uint32_t changes = 0;
    std::string afterEdit;
    EXPECT_FALSE(Run([&](TOptionsDLG* d) {
        d->OptionsTV->SetSelected(d->OptionsTV->Items()->Item(4));
        d->CPPCodeTemplateLV->SetSelected(d->CPPCodeTemplateLV->Items()->Item(1));
        answers.Form(caption, first).Form(caption, second);
        d->CPPCodeTemplateChangeBTN->Click();
        afterEdit = d->CppTemplates[1].Text;
        d->CPPCodeTemplateChangeBTN->Click();
    }, changes));
    EXPECT_EQ(afterEdit, edited);
    EXPECT_EQ(changes, 0u);
    EXPECT_EQ(settings->CppCodeTemplates[1].Text, original);
}

TEST_F(OptionsTest, AnEditedTemplateIsStoredWithTheCodeGenerationBit) {
    uint32_t changes = 0;
    EXPECT_TRUE(Run([&](TOptionsDLG* d) {
        d->PascalCodeTemplateLV->SetSelected(d->PascalCodeTemplateLV->Items()->Item(2));
        answers.Form("Code Generation Template: " + settings->PascalCodeTemplates[2].Name, [](TCustomForm* Form) {
            auto* t = static_cast<TCodeTemplateChange2DLG*>(Form);
            t->CodeGenMemo->SetText("{ $Name$ }\r\n");
            t->OkBTN->Click();
        });
        d->PascalCodeTemplateLV->OnDblClick(d->PascalCodeTemplateLV);
    }, changes));
    EXPECT_EQ(changes, ocCodeGeneration);
    EXPECT_EQ(settings->PascalCodeTemplates[2].Text, "{ $Name$ }\r\n");
}

TEST_F(OptionsTest, TheTemplateDialogShowsParametersSamplesAndALiveExample) {
    TCodeTemplateChange2DLG* t = mirvane::Make<TCodeTemplateChange2DLG>(Application);
    TCodeTemplate tpl;
    tpl.Name = "Field";
    tpl.Count = 2;
    tpl.Names[0] = "Name";
    tpl.Names[1] = "Type";
    tpl.Samples[0] = "FCount";
    tpl.Samples[1] = "int";
    tpl.Text = "%Type% %Name%;";
    t->Prepare(tpl);
    EXPECT_EQ(t->ParametersL->Caption(), "Name, Type");
    EXPECT_EQ(t->ExampleAssignmentMemo->Text(), "Name=FCount, Type=int");
    EXPECT_EQ(t->ExampleMemo->Text(), "int FCount;");
    t->CodeGenMemo->SetText("$Type$ *%Name%;");
    EXPECT_EQ(t->ExampleMemo->Text(), "int *FCount;");
    t->Free();
}

TEST_F(OptionsTest, AFailedSaveIsReportedAndTheChangesStillApply) {
    registry.DenyWrites(HKEY_CURRENT_USER);
    uint32_t changes = 0;
    SeenDialog seen;
    answers.Form("Mirvane Options", [&](TCustomForm* Form) {
        auto* d = static_cast<TOptionsDLG*>(Form);
        d->KeepOnTopCHB->SetChecked(false);
        answers.Message(mbOK, &seen);
        d->OkBTN->Click();
    });
    const std::string before = Hive();
    EXPECT_TRUE(ExecuteOptionsDialog(changes));
    EXPECT_EQ(changes, ocOnTop);
    // One error box that names the file and the reason.
    EXPECT_EQ(seen.DlgType, mtError);
    EXPECT_EQ(seen.Caption, "Error");
    EXPECT_EQ(seen.Message,
              "Cannot write registry file " + registry.HiveFile(HKEY_CURRENT_USER) + ": Permission denied");
    EXPECT_FALSE(settings->OnTop);
    EXPECT_EQ(Hive(), before);
    registry.DenyWrites(HKEY_CURRENT_USER, false);
}

// On a full disk the save leaves the registry file byte for byte and the
// box names the file and the reason; the changes apply all the same.
TEST_F(OptionsTest, ASaveOnAFullDiskKeepsTheRegistryFileAndSaysWhy) {
    settings->SaveSettings();
    const std::string before = Hive();
    uint32_t changes = 0;
    SeenDialog seen;
    answers.Form("Mirvane Options", [&](TCustomForm* Form) {
        auto* d = static_cast<TOptionsDLG*>(Form);
        d->ClassHierarchyHotKey->SetHotKey(0x4000 | 'J');
        answers.Message(mbOK, &seen);
        d->OkBTN->Click();
    });
    {
        mirvane::test::FailingDisk disk(mirvane::test::DiskFault::NoSpace, 1);
        EXPECT_TRUE(ExecuteOptionsDialog(changes));
    }
    EXPECT_EQ(changes, ocHotKeys);
    EXPECT_EQ(seen.DlgType, mtError);
    EXPECT_EQ(seen.Message,
              "Cannot write registry file " + registry.HiveFile(HKEY_CURRENT_USER) + ": No space left on device");
    EXPECT_EQ(Hive(), before);
    EXPECT_EQ(settings->HKClassHierarchy, 0x4000 | 'J');
}

TEST_F(OptionsTest, CancelChangesNothing) {
    uint32_t changes = 0;
    EXPECT_FALSE(Run([](TOptionsDLG* d) {
        d->optionShowWarningsCHB->SetChecked(true);
        d->ShowWelcomeCHB->SetChecked(false);
    }, changes, false));
    EXPECT_FALSE(settings->ShowWarnings);
    EXPECT_TRUE(settings->ShowAbout);
}

TEST_F(OptionsTest, ChoosingAClassInformationFileFillsTheEdit) {
    mirvane::test::TempDir dir;
    std::string file = dir.write("Shared.cinfo", "x");
    mirvane::AddFileDialogAnswer("Select class information file", [&](TOpenDialog* o) {
        EXPECT_EQ(o->Filter(), "Class Information Files (*.cInfo)|*.cInfo|All Files (*.*)|*.*");
        return std::vector<std::string>{file};
    });
    uint32_t changes = 0;
    EXPECT_TRUE(Run([](TOptionsDLG* d) { d->ChangeClassFileBTN->Click(); }, changes));
    EXPECT_EQ(changes, ocExternals | ocClassInfoFile);
    EXPECT_EQ(settings->ClassInfoFile, file);
}

TEST_F(OptionsTest, PagesFollowTheTreeAndF1OpensTheirTopic) {
    TOptionsDLG* d = mirvane::Make<TOptionsDLG>(Application);
    std::vector<unsigned> topics;
    bool menuShown = false, generalHidden = false;
    answers.Form("Mirvane Options", [&](TCustomForm*) {
        EXPECT_EQ(d->CurrentPage, d->OptionsPanelGeneral);
        d->OptionsTV->SetFocus();
        mirvane::ClearWinHelpCalls();
        mirvane::test::Key(VK_F1);
        d->OptionsTV->SetSelected(d->OptionsTV->Items()->Item(8));
        menuShown = d->CurrentPage == d->OptionsPanelMenu && d->OptionsPanelMenu->Visible();
        generalHidden = !d->OptionsPanelGeneral->Visible();
        d->OptionsTV->SetFocus();
        mirvane::test::Key(VK_F1);
        for (const mirvane::WinHelpCall& call : mirvane::WinHelpCalls()) topics.push_back(static_cast<unsigned>(call.Data));
        mirvane::test::Click(d->CancelBTN);
    });
    EXPECT_FALSE(d->Execute());
    EXPECT_EQ(topics, (std::vector<unsigned>{506, 507}));
    EXPECT_TRUE(menuShown);
    EXPECT_TRUE(generalHidden);
    // Closed: the tree no longer switches pages.
    d->OptionsTV->SetSelected(d->OptionsTV->Items()->Item(0));
    EXPECT_EQ(d->CurrentPage, d->OptionsPanelMenu);
    d->Free();
}

TEST(ColorComboBox, NamesHeightAndSelection) {
    EXPECT_EQ(TCustomColorComboBox::DisplayName("clInactiveCaption"), "Inactive Caption");
    EXPECT_EQ(TCustomColorComboBox::DisplayName("clBtnFace"), "Btn Face");
    EXPECT_EQ(TCustomColorComboBox::DisplayName("clRed"), "Red");
    EXPECT_EQ(TCustomColorComboBox::DisplayName("cl3DDkShadow"), "3 D Dk Shadow");
    int ppi = Screen->PixelsPerInch();
    Screen->SetPixelsPerInch(120);
    EXPECT_EQ(TCustomColorComboBox::ScaledItemHeight(), 20);
    Screen->SetPixelsPerInch(ppi);
    TForm* form = mirvane::Make<TForm>(Application);
    auto* combo = new TColorComboBox(form);
    combo->SetParent(form);
    combo->FillColors();
    ASSERT_GT(combo->Items()->Count(), 20);
    EXPECT_EQ(combo->Items()->Get(0), "Black");
    int red = combo->SelectColor(clRed);
    ASSERT_GE(red, 0);
    EXPECT_EQ(combo->ItemIndex(), red);
    EXPECT_EQ(combo->ColorOf(red), clRed);
    EXPECT_EQ(combo->SelectColor(static_cast<TColor>(0x00123456)), -1);
    EXPECT_EQ(combo->ItemIndex(), red);
    mirvane::ResetApplication();
}

TEST(ColorComboBox, TheFieldShowsTheSwatchFramedInBlackBesideTheName) {
    TForm* form = mirvane::Make<TForm>(Application);
    form->SetBounds(20, 20, 240, 80);
    auto* combo = new TColorComboBox(form);
    combo->SetParent(form);
    combo->SetBounds(8, 8, 200, 22);
    combo->FillColors();
    combo->SelectColor(clLime);
    form->Show();
    Application->ProcessMessages();
    // The field's item starts 3 pixels in; its swatch spans to x = height + 10,
    // one pixel inside, framed.
    int h = combo->ItemHeight();
    int mid = 3 + h / 2;
    EXPECT_EQ(mirvane::test::PixelAt(combo, 3 + 1, mid), ColorToRGB(clBlack)) << "the frame";
    EXPECT_EQ(mirvane::test::PixelAt(combo, 3 + 6, mid), ColorToRGB(clLime)) << "the swatch";
    // Between swatch and text the item's own background, as far right.
    EXPECT_EQ(mirvane::test::PixelAt(combo, h + 10 + 2, mid), mirvane::test::PixelAt(combo, 150, mid));
    EXPECT_NE(mirvane::test::PixelAt(combo, h + 10 + 2, mid), ColorToRGB(clLime));
    mirvane::ResetApplication();
}

}  // namespace
