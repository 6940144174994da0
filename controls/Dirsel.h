// The folder picker: a message, an optional editable path, a folder tree
// and a drive box. Shared with setup, so it uses nothing but the platform.
#pragma once

#include <string>

#include "vcl/FileCtrl.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TDirectoryDLG : public TForm {
public:
    explicit TDirectoryDLG(TComponent* AOwner);

    // Shows the picker modally; true on OK, with Directory set to the
    // path in the edit (typed or taken from the tree). The tree starts at
    // the process's current folder unless the caller set it before.
    bool Execute(const std::string& Message, bool ShowEdit);

    // The chosen folder after OK.
    std::string Directory;

    TLabel* MessageL = nullptr;
    TEdit* DirEdit = nullptr;
    TDirectoryListBox* DirectoryListBox = nullptr;
    TDriveComboBox* DriveComboBox1 = nullptr;
    TButton* OkBTN = nullptr;
    TButton* CancelBTN = nullptr;

    void DirectoryListBoxChange(TObject* Sender);
};
