// The options dialog: the add-in's global settings on ten pages chosen from
// a tree. OK stores what differs and records which kinds of change were
// made, so the menu command applies just those to the running add-in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "controls/OptionsPanel.h"
#include "core/project/CodeTemplates.h"
#include "vcl/ComCtrls.h"
#include "vcl/FileDialogs.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TColorComboBox;

// The change set: what the menu command reacts to after an OK.
namespace mirvane::options {
enum : uint32_t {
    ocShowWarnings = 1u << 0,
    ocOnTop = 1u << 1,
    ocShowMethodArgs = 1u << 2,
    ocShowFieldTypes = 1u << 3,
    ocParsePriority = 1u << 4,
    ocCodeGeneration = 1u << 5,
    ocHotKeys = 1u << 6,
    ocExternals = 1u << 7,
    ocClassInfoFile = 1u << 8,
    ocDomainsInternal = 1u << 9,
    ocDomainsExternal = 1u << 10,
    ocDomainsBefore = 1u << 11,
    ocGlobalsProject = 1u << 12,
    ocGlobalsExternal = 1u << 13,
    ocEditorJumpOffset = 1u << 14,
    ocParseImplementation = 1u << 15,
    ocBrowseHistoryCount = 1u << 16,
    ocEditorIntegration = 1u << 17,
    ocTitlebar = 1u << 18,
};
enum : unsigned {
    SPageFirst = 65315,  // "General" .. "Help Export": 65315 .. 65324
    SPriorityLowest = 65325,
    SSelectClassInfoFile = 65430,
    SClassInfoFilter = 65431,
};
inline constexpr int kNoPageHelpContext = 501;
}  // namespace mirvane::options

class TOptionsDLG : public TForm {
public:
    explicit TOptionsDLG(TComponent* AOwner);
    void BeforeDestruction() override;

    // Loads the settings, shows the dialog; on OK stores what differs and
    // saves the settings. True when OK was chosen and Changes is not empty.
    // A failed save is reported here and still answers the changes.
    bool Execute();
    // Loading the settings into the controls (Execute's first step).
    void LoadSettings();
    // Storing after OK; answers the change set.
    uint32_t StoreSettings();

    void OptionsTVChange();
    void UseExternalsCHBClick();
    void ChangeClassFileBTNClick();
    void ShowPage(TOptionsPanel* Page);
    // The page shown now and its help context.
    int CurrentHelpContext() const;
    // The template display of one page: Cpp or Pascal.
    void RefreshTemplate(bool Cpp);
    void EditTemplate(bool Cpp);

    bool Showing = true;
    TOptionsPanel* CurrentPage = nullptr;
    int InitialPriorityIndex = -1;
    std::array<TCodeTemplate, 12> PascalTemplates;
    std::array<TCodeTemplate, 14> CppTemplates;
    uint32_t Changes = 0;
    // Why the last save failed; empty when it did not.
    std::string SaveError;

    TTreeView* OptionsTV;
    TButton* OkBTN;
    TButton* CancelBTN;
    TOpenDialog* OpenDialog;

    TOptionsPanel* OptionsPanelGeneral;
    TCheckBox* optionShowWarningsCHB;
    TCheckBox* ShowMethodArgsCHB;
    TCheckBox* ShowFieldTypesCHB;
    TCheckBox* KeepOnTopCHB;
    TCheckBox* ShowWelcomeCHB;
    TCheckBox* ParseImplementationCHB;
    TComboBox* PriorityCOB;
    TCheckBox* SysShowTreeToolTipsCHB;

    TOptionsPanel* OptionsPanelEditorIntegration;
    TCheckBox* EnableEditorIntegrationCHB;
    TCheckBox* EditorIntegrationClassViewTitlebarCHB;
    TCheckBox* EditorIntegrationContextBarTitlebarCHB;
    TCheckBox* EditorIntegrationClassHierarchyTitlebarCHB;
    TColorComboBox* TitleBarCCB;

    TOptionsPanel* OptionsPanelBrowsing;
    TCheckBox* UseFindWordAtCursorCHB;
    TRadioButton* JumpTOSourceRB;
    TRadioButton* JumpToTreeRB;
    TEdit* EditorJumpOffSetE;
    TUpDown* EditorJumpOffSetUD;
    TEdit* BrowseHistoryItemCountE;
    TUpDown* BrowseHistoryItemCountUD;

    TOptionsPanel* OptionsPanelCodeGeneration;
    TCheckBox* AlphabeticCodeGenCHB;
    TRadioButton* PascalCommentSlashRB;
    TRadioButton* PascalCommentAnsiRB;
    TRadioButton* PascalCommentBraceRB;
    TRadioButton* CPPCommentSlashRB;
    TRadioButton* CPPCommentAnsiRB;

    TOptionsPanel* OptionsPanelCPPCodeTemplates;
    TListView* CPPCodeTemplateLV;
    TMemo* CPPCodeTemplateMemo;
    TLabel* CPPCodeTemplateDescriptionL;
    TButton* CPPCodeTemplateChangeBTN;

    TOptionsPanel* OptionsPanelPascalCodeTemplates;
    TListView* PascalCodeTemplateLV;
    TMemo* PascalCodeTemplateMemo;
    TLabel* PascalCodeTemplateDescriptionL;
    TButton* PascalCodeTemplateChangeBTN;

    TOptionsPanel* OptionsPanelDomainRoutines;
    TCheckBox* UseInternalDomainsCHB;
    TCheckBox* UseExternalDomainsCHB;
    TRadioButton* DomainsBeforeRB;
    TRadioButton* DomainsAfterRB;
    TCheckBox* useRoutinesProjectCHB;
    TCheckBox* useRoutinesExternalsCHB;

    TOptionsPanel* OptionsPanelExternals;
    TCheckBox* UseExternalsCHB;
    TCheckBox* AutoSaveExtCHB;
    TEdit* ClassInfoFileEdit;
    TButton* ChangeClassFileBTN;

    TOptionsPanel* OptionsPanelMenu;
    THotKey* ActivateHotKey;
    THotKey* ClassHierarchyHotKey;
    THotKey* ContextBarHotKey;
    THotKey* FindHotKey;
    THotKey* QuickFindCodeHotKey;
    THotKey* QuickFindTreeHotKey;
    THotKey* CodeBackHotKey;
    THotKey* MethodHotKey;
    THotKey* FieldHotKey;
    THotKey* PropertyHotKey;

    TOptionsPanel* OptionsPanelHelpExport;
    TRadioButton* HelpExportProjectRB;
    TRadioButton* HelpExportExternalRB;
    TRadioButton* HelpExportBothRB;
    TCheckBox* HelpExportCheckHelpProjectCHB;

protected:
    void KeyDown(WORD& Key, TShiftState Shift) override;

private:
    void FormCreate();
    TOptionsPanel* AddPage(const char* Name, const std::string& Title, int HelpContext);
    static int UpDownValue(TUpDown* UpDown, TEdit* Edit);

    // The title-bar colour as loaded: its item, and whether the stored
    // colour was one of the list.
    int FInitialTitlebarIndex = -1;
    bool FTitlebarListed = true;
    // The pages with their help contexts.
    std::vector<std::pair<TOptionsPanel*, int>> FPages;
};

// Runs the options dialog; Changes gets its change set. True when the
// settings changed in a way the add-in must apply.
bool ExecuteOptionsDialog(uint32_t& Changes);
