// The small file chooser of the member dialogs: a message, the files that
// may take an implementation, and "&Other..." for any other file.
#pragma once

#include <string>

#include "vcl/ComCtrls.h"
#include "vcl/FileDialogs.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"

class TSelectFileDLG : public TForm {
public:
    explicit TSelectFileDLG(TComponent* AOwner);

    // Shows Files (not owned; "&Other..." appends to it) and answers the
    // index of the chosen one, or -1.
    int Execute(const std::string& Message, TStrings* Files);
    // The message and the files as Execute shows them, without showing.
    void Prepare(const std::string& Message, TStrings* Files);

    TLabel* MsgL = nullptr;
    TListView* FilesLV = nullptr;
    TButton* OkBTN = nullptr;
    TButton* CancelBTN = nullptr;
    TButton* OtherFileBTN = nullptr;
    TImageList* FilesImageList = nullptr;
    TOpenDialog* OpenDialog = nullptr;

    void FormCreate(TObject* Sender);
    void FilesLVChange(TObject* Sender, TListItem* Item, TItemChange Change);
    void OkBTNClick(TObject* Sender);
    void FilesLVDblClick(TObject* Sender);
    void CancelBTNClick(TObject* Sender);
    void OtherFileBTNClick(TObject* Sender);

private:
    void AddItem(const std::string& FileName);
    TStrings* FFiles = nullptr;  // not owned
};
