// The class export dialog: what the class hierarchy window exports as
// Pascal text (one class, with or without its derived classes, or every
// class), which parts, and whether to a file or to the clipboard. It only
// collects the choices.
#pragma once

#include <cstdint>
#include <string>

#include "vcl/FileDialogs.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TClassDescription;

namespace mirvane::exportdlg {
// Option bits of TExportDLG::Options.
enum : uint8_t {
    eoDeclarations = 1,
    eoImplementations = 2,
    eoHierarchyTree = 4,
    eoOpenFile = 8,
    eoExportAsUnit = 16,
    eoAbstractMethods = 32,
    eoDrawTree = 64,
};
inline constexpr const char* kClipboardTarget = "*CLIPBOARD*";
inline constexpr int kHelpContext = 821;
enum : unsigned { SAllClasses = 65413, SExistingFile = 65517 };
}  // namespace mirvane::exportdlg

class TExportDLG : public TForm {
public:
    explicit TExportDLG(TComponent* AOwner);
    ~TExportDLG() override;

    // Shows the dialog modally for a class (nil: every class); true when it
    // closed with OK.
    bool Execute(TClassDescription* Class);
    bool DerivedClasses() const { return DerivedClassesCHB->Checked(); }
    uint8_t Options() const;
    // The chosen file, or "*CLIPBOARD*" when the clipboard is the target.
    std::string TargetFileName() const;

    // "...": the save dialog, then the warning for an existing file.
    void chooseFileBTNClick();

    TLabel* Label1;
    TLabel* ClassNameL;
    TGroupBox* GroupBox2;
    TCheckBox* DerivedClassesCHB;
    TCheckBox* HierarchyTreeCHB;
    TCheckBox* DrawTreeCHB;
    TCheckBox* DeclarationsCHB;
    TCheckBox* AbstractMethodsCHB;
    TCheckBox* ImplementationsCHB;
    TCheckBox* ExportAsUnitCHB;
    TCheckBox* OpenFileCHB;
    TRadioButton* ExportFileRB;
    TEdit* FilenameEdit;
    TButton* chooseFileBTN;
    TRadioButton* ExportToClipBoardRB;
    TButton* OkBTN;
    TButton* CancelBTN;
    TSaveDialog* SaveDialog;

protected:
    void KeyDown(WORD& Key, TShiftState Shift) override;

private:
    void UpdateTarget();
    void UpdateDependents();
};
