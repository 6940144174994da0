// The help generator configuration editor: option pages over the
// configuration file, chosen in a tree. Each page names its INI section;
// each edit field and check box on it is the key its component name gives
// (see IniKeyOfName), and the free-form sections are edited in
// TIniSectionGrid grids. Execute loads every page, OK saves them all at
// once.
#pragma once

#include <array>
#include <string>

#include "controls/OptionsPanel.h"
#include "generate/help/IniSectionGrid.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/IniFiles.h"
#include "vcl/StdCtrls.h"

// The INI key of a control: its name with a leading "_" turned into a
// blank, or else every "_" turned into a blank; trimmed ("Applies_To":
// "Applies To", "Unit_": "Unit").
std::string IniKeyOfName(const std::string& Name);

class THelpGeneratorSettingsDLG : public TForm {
public:
    static constexpr int kPageCount = 16;
    // Help topic when no page shows.
    static constexpr int kNoPageHelpContext = 702;

    explicit THelpGeneratorSettingsDLG(TComponent* AOwner);

    // Loads every page from the file, then shows the dialog modally; True
    // when it was closed with OK (and the file saved).
    bool Execute(const std::string& AFileName);

    // Loads (Save false) or saves every control of a page with the file's
    // section of the page.
    static void TransferPage(TOptionsPanel* Page, TIniFile* IniFile, bool Save);
    // Every page from the file.
    void LoadPages(const std::string& AFileName);
    // Every page into the file at once: written into a copy beside it,
    // under a name of its own, that replaces it by a rename. False (the
    // file as it was) when that fails; Error gets the message, with the
    // system's reason when the disk refused.
    bool SavePages(const std::string& AFileName, std::string& Error);
    // Shows the page of a tree node (0 .. 15).
    void ShowPage(int Index);

    TTreeView* OptionsTV = nullptr;
    TButton* OkBTN = nullptr;
    TButton* CancelBTN = nullptr;
    std::array<TOptionsPanel*, kPageCount> Pages{};
    std::array<TTreeNode*, kPageCount> Nodes{};
    TIniSectionGrid* DescriptionIniSectionGrid = nullptr;
    TIniSectionGrid* FontIniSectionGrid = nullptr;
    TIniSectionGrid* ColorIniSectionGrid = nullptr;

    std::string FileName;
    TOptionsPanel* CurrentPage = nullptr;

    void FormCreate();
    void OptionsTVChange(TObject* Sender, TTreeNode* Node);
    void OkBTNClick(TObject* Sender);
    void CancelBTNClick(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

private:
    void BuildPages();
    int HelpContextOfPage(const TOptionsPanel* Page) const;
};
