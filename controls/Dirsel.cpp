/*
 * Builds the folder picker and runs it modally. The drive box drives the tree, and the tree's
 * change event copies its folder into the edit, so the edit holds the answer even while it is
 * hidden. Execute may be called repeatedly on one form, with or without the edit.
 */
#include "controls/Dirsel.h"

TDirectoryDLG::TDirectoryDLG(TComponent* AOwner) : TForm(AOwner) {
    SetName("DirectoryDLG");
    SetCaption("Choose a directory");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(266);
    SetClientHeight(287);

    MessageL = new TLabel(this);
    MessageL->SetName("MessageL");
    MessageL->SetParent(this);
    MessageL->SetAutoSize(false);
    MessageL->SetWordWrap(true);
    MessageL->SetBounds(8, 8, 249, 33);
    MessageL->SetCaption("");

    DirEdit = new TEdit(this);
    DirEdit->SetName("DirEdit");
    DirEdit->SetParent(this);
    DirEdit->SetBounds(8, 45, 249, DirEdit->Height());
    DirEdit->SetText("");

    DirectoryListBox = new TDirectoryListBox(this);
    DirectoryListBox->SetName("DirectoryListBox");
    DirectoryListBox->SetParent(this);
    DirectoryListBox->SetBounds(8, 72, 249, 145);
    DirectoryListBox->SetItemHeight(16);
    // Connected before the drive box is linked, so a folder change that comes from a new drive
    // reaches the edit too.
    DirectoryListBox->OnChange = [this](TObject* Sender) { DirectoryListBoxChange(Sender); };

    DriveComboBox1 = new TDriveComboBox(this);
    DriveComboBox1->SetName("DriveComboBox1");
    DriveComboBox1->SetParent(this);
    DriveComboBox1->SetBounds(8, 224, 249, DriveComboBox1->Height());
    DriveComboBox1->SetDirList(DirectoryListBox);

    OkBTN = new TButton(this);
    OkBTN->SetName("OkBTN");
    OkBTN->SetParent(this);
    OkBTN->SetBounds(72, 253, 89, 25);
    OkBTN->SetCaption("&Ok");
    OkBTN->SetDefault(true);
    OkBTN->SetModalResult(mrOk);

    CancelBTN = new TButton(this);
    CancelBTN->SetName("CancelBTN");
    CancelBTN->SetParent(this);
    CancelBTN->SetBounds(168, 253, 89, 25);
    CancelBTN->SetCaption("&Cancel");
    CancelBTN->SetCancel(true);
    CancelBTN->SetModalResult(mrCancel);

    SetActiveControl(DirectoryListBox);
}

// Overwrites whatever was typed in the edit as soon as the tree moves to another folder.
void TDirectoryDLG::DirectoryListBoxChange(TObject*) { DirEdit->SetText(DirectoryListBox->Directory()); }

bool TDirectoryDLG::Execute(const std::string& Message, bool ShowEdit) {
    MessageL->SetCaption(Message);
    if (!ShowEdit && DirEdit->Visible()) {
        // The tree takes the edit's room.
        DirEdit->SetVisible(false);
        // Top and height change by the same amount, so the bottom edge stays at 217. With an edit
        // 21 high, the tree goes from top 72, height 145 to top 51, height 166.
        int grow = DirEdit->Height();
        DirectoryListBox->SetBounds(DirectoryListBox->Left(), DirectoryListBox->Top() - grow,
                                    DirectoryListBox->Width(), DirectoryListBox->Height() + grow);
    } else if (ShowEdit && !DirEdit->Visible()) {
        // Undoes the earlier growth. The visibility tests make each change happen once, so
        // repeated calls with the same ShowEdit don't move the tree further.
        int grow = DirEdit->Height();
        DirEdit->SetVisible(true);
        DirectoryListBox->SetBounds(DirectoryListBox->Left(), DirectoryListBox->Top() + grow,
                                    DirectoryListBox->Width(), DirectoryListBox->Height() - grow);
    }
    // Drops text typed in an earlier run and starts again from the tree's folder.
    DirEdit->SetText(DirectoryListBox->Directory());
    // On cancel, Directory keeps its value from before the call.
    if (ShowModal() != mrOk) return false;
    Directory = DirEdit->Text();
    return true;
}
