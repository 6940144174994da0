// The external files dialog: edits the caller's list of full file names of
// the external model (files outside the project), with each file's folder
// and modification time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vcl/ComCtrls.h"
#include "vcl/FileDialogs.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TImageList;

namespace mirvane::externalfiles {
enum : unsigned {
    SNotFound = 65330,
    SCaption = 65416,
    SSourceFilter = 65432,
    SAlreadyListed = 65528,
};
inline constexpr int kHelpContext = 860;
// The modification time of a file as seconds since 1970 (UTC); false when
// it does not exist.
bool FileModifiedTime(const std::string& FileName, int64_t& Seconds);
// Those seconds as a local date and time.
TDateTime UnixTimeToLocal(int64_t Seconds);
}  // namespace mirvane::externalfiles

class TExternalFilesDLG : public TForm {
public:
    explicit TExternalFilesDLG(TComponent* AOwner);
    ~TExternalFilesDLG() override;

    // Files: sorted, duplicates accepted (names that differ in letter case
    // alone may be two files); edited in place, one entry per file. True
    // after "&Update", changed or not.
    bool Execute(TStrings* AFiles);
    // Keeps the list and fills the view (Execute's first step).
    void Prepare(TStrings* AFiles);

    void AddBTNClick();
    void RemoveBTNClick();
    void SortByColumn(int Column);
    // The full name a row stands for.
    std::string FullNameOf(TListItem* Item) const;

    TListView* ExternalListView;
    TButton* OkBTN;
    TButton* CancelBTN;
    TButton* AddBTN;
    TButton* RemoveBTN;
    TOpenDialog* OpenDialog;
    TImageList* ImageList;

    TStrings* Files = nullptr;  // the caller's

protected:
    void KeyDown(WORD& Key, TShiftState Shift) override;

private:
    // What a row shows, kept beside it: the name it came from and the
    // time it sorts by.
    struct RowData {
        std::string FullName;
        bool Exists = false;
        int64_t Time = 0;
    };
    void FillView();
    void UpdateCaption();
    static RowData* DataOf(TListItem* Item) { return static_cast<RowData*>(Item->Data()); }

    std::vector<std::unique_ptr<RowData>> FRows;
};

// Runs the dialog on Files and frees it; true after "&Update".
bool ExecuteExternalFilesDialog(TStrings* Files);
