// The class library's folder controls: the directory list box and the
// drive combo box.
//
// Drives on this system are the one-letter folders below the platform's
// drive root (win/Paths.h): "c" is drive "c:", and folders are shown and
// given as drive paths ("c:\Mirvane"). The host's own file system is one
// more drive, "/", whose folders are host paths ("/home/user"), so that a
// folder like the process's current one can be shown too.
#pragma once

#include <string>
#include <vector>

#include "vcl/StdCtrls.h"

class TDriveComboBox;

class TDirectoryListBox : public TCustomListBox {
public:
    explicit TDirectoryListBox(TComponent* AOwner);
    ~TDirectoryListBox() override;

    // The folder shown: its parents from the drive's top down, then its
    // sub-folders. Starts at the process's current folder. Setting a folder
    // that does not exist raises EInOutError and keeps the old one.
    const std::string& Directory() const { return FDirectory; }
    void SetDirectory(const std::string& Value);
    // The drive letter ('/' for the host's file system); setting it opens
    // the drive's top folder.
    char Drive() const;
    void SetDrive(char Value);
    // The full path of the folder an item stands for.
    std::string GetItemPath(int Index) const;

    // The folder changed.
    TNotifyEvent OnChange;

protected:
    void DblClick() override;
    void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
    virtual void Change();

private:
    friend class TDriveComboBox;
    void BuildList();

    std::string FDirectory;
    TDriveComboBox* FDriveCombo = nullptr;  // the drive box bound to this list
    std::vector<std::string> FPaths;  // per item
    int FOpenCount = 0;               // items that are the folder and its parents
};

class TDriveComboBox : public TCustomComboBox {
public:
    explicit TDriveComboBox(TComponent* AOwner);
    ~TDriveComboBox() override;

    // The drive letter, lower case ('/' for the host's file system).
    char Drive() const { return FDrive; }
    void SetDrive(char Value);
    // The directory list box that follows the drive chosen here.
    TDirectoryListBox* DirList() const { return FDirList; }
    void SetDirList(TDirectoryListBox* Value);
    // Reads the drives again.
    void BuildList();

protected:
    // The user chose a drive: the bound list opens it, then OnChange.
    void Change() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TDirectoryListBox;
    char FDrive = 0;
    TDirectoryListBox* FDirList = nullptr;
    bool FChanging = false;
};

namespace mirvane {
// The drives that exist: the letters of the one-letter folders below the
// drive root, in order, then '/'.
std::vector<char> AvailableDrives();
// The text a drive shows in the drive box ("c:", "/").
std::string DriveCaption(char Drive);
}  // namespace mirvane
