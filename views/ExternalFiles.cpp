#include "views/ExternalFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "controls/HelpCalls.h"
#include "controls/ImageStrips.h"
#include "core/model/ModelNames.h"
#include "core/model/SourceUtils.h"
#include "views/DialogControls.h"
#include "vcl/Dialogs.h"
#include "vcl/Graphics.h"
#include "win/Paths.h"
#include "win/Resources.h"

using mirvane::dialogs::Place;
using namespace mirvane::externalfiles;

bool mirvane::externalfiles::FileModifiedTime(const std::string& FileName, int64_t& Seconds) {
    struct stat st {};
    if (FileName.empty() || stat(mirvane::HostPath(FileName).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    Seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    return true;
}

TDateTime mirvane::externalfiles::UnixTimeToLocal(int64_t Seconds) {
    time_t t = static_cast<time_t>(Seconds);
    struct tm local {};
    if (localtime_r(&t, &local) == nullptr) return 0;
    // Whole days from the civil date, then the time of day: no date is out
    // of range here, 1970 and before included.
    int64_t y = local.tm_year + 1900, m = local.tm_mon + 1, d = local.tm_mday;
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    int64_t days = era * 146097 + doe - 719468;  // since 1970-01-01
    return static_cast<double>(days + 25569) +
           (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}

TExternalFilesDLG::TExternalFilesDLG(TComponent* AOwner) : TForm(AOwner) {
    SetName("ExternalFilesDLG");
    SetCaption("External Files");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(531);
    SetClientHeight(293);
    SetKeyPreview(true);

    ImageList = new TImageList(this);
    ImageList->SetName("ImageList");
    mirvane::LoadImageStrip(ImageList, "MIRVANE_RESID_FILEVIEW");

    ExternalListView = Place<TListView>(this, "ExternalListView", 8, 8, 434, 277);
    ExternalListView->SetViewStyle(vsReport);
    ExternalListView->SetReadOnly(true);
    ExternalListView->SetMultiSelect(true);
    ExternalListView->SetHideSelection(false);
    ExternalListView->SetSmallImages(ImageList);
    for (auto [caption, width] : {std::pair{"Filename", 110}, std::pair{"Path", 220}, std::pair{"Modified", 100}}) {
        TListColumn* c = ExternalListView->Columns()->Add();
        c->SetCaption(caption);
        c->SetWidth(width);
    }
    ExternalListView->OnColumnClick = [this](TObject*, TListColumn* Column) { SortByColumn(Column->Index()); };
    ExternalListView->OnKeyDown = [this](TObject*, WORD& Key, TShiftState Shift) {
        if (Key == 'A' && Shift.Contains(ssCtrl)) {
            Key = 0;
            for (int i = 0; i < ExternalListView->Items()->Count(); ++i)
                ExternalListView->Items()->Item(i)->SetSelected(true);
        }
    };

    OkBTN = Place<TButton>(this, "OkBTN", "&Update", 450, 8, 75, 25);
    OkBTN->SetDefault(true);
    OkBTN->SetModalResult(mrOk);
    CancelBTN = Place<TButton>(this, "CancelBTN", "&Cancel", 450, 38, 75, 25);
    CancelBTN->SetCancel(true);
    CancelBTN->SetModalResult(mrCancel);
    AddBTN = Place<TButton>(this, "AddBTN", "&Add...", 450, 80, 75, 25);
    AddBTN->OnClick = [this](TObject*) { AddBTNClick(); };
    RemoveBTN = Place<TButton>(this, "RemoveBTN", "&Remove", 450, 110, 75, 25);
    RemoveBTN->OnClick = [this](TObject*) { RemoveBTNClick(); };

    OpenDialog = new TOpenDialog(this);
    OpenDialog->SetName("OpenDialog");
    OpenDialog->SetTitle("Choose files to add to the list");
    OpenDialog->SetOptions(TOpenOptions{ofAllowMultiSelect, ofPathMustExist, ofFileMustExist});
    OpenDialog->SetFilter(mirvane::LoadStr(SSourceFilter));
    SetActiveControl(ExternalListView);
}

TExternalFilesDLG::~TExternalFilesDLG() {
    // The rows point into FRows: they go first.
    if (ExternalListView) ExternalListView->Items()->Clear();
}

std::string TExternalFilesDLG::FullNameOf(TListItem* Item) const {
    RowData* d = Item ? DataOf(Item) : nullptr;
    return d ? d->FullName : std::string();
}

void TExternalFilesDLG::FillView() {
    TListItems* items = ExternalListView->Items();
    {
        mirvane::dialogs::UpdateBracket<TListItems> update(items);
        items->Clear();
        FRows.clear();
        if (Files)
            for (int i = 0; i < Files->Count(); ++i) {
                auto row = std::make_unique<RowData>();
                row->FullName = Files->Strings(i);
                row->Exists = FileModifiedTime(row->FullName, row->Time);
                if (!row->Exists) row->Time = 0;
                TListItem* item = items->Add();
                item->SetCaption(ExtractFileName(row->FullName));
                item->SetImageIndex(GetFileKindImageIndex(row->FullName));
                item->SubItems()->Add(ExtractFilePath(row->FullName));
                item->SubItems()->Add(row->Exists ? DateTimeToStr(UnixTimeToLocal(row->Time))
                                                  : mirvane::LoadStr(SNotFound));
                item->SetData(row.get());
                FRows.push_back(std::move(row));
            }
    }
    UpdateCaption();
}

void TExternalFilesDLG::UpdateCaption() {
    SetCaption(Format(mirvane::LoadStr(SCaption).c_str(), ExternalListView->Items()->Count()));
}

void TExternalFilesDLG::Prepare(TStrings* AFiles) {
    Files = AFiles;
    FillView();
}

bool TExternalFilesDLG::Execute(TStrings* AFiles) {
    Prepare(AFiles);
    return ShowModal() == mrOk;
}

namespace {

// A listed name is the one the parse opens: the same file under another
// spelling is listed, another file whose name differs in case alone is not.
bool Listed(TStrings* Files, const std::string& Name) {
    for (int i = 0; i < Files->Count(); ++i)
        if (mirvane::SameFile(Files->Strings(i), Name)) return true;
    return false;
}

// The entry of exactly this text: the list's own search ignores case.
int IndexOfName(TStrings* Files, const std::string& Name) {
    for (int i = 0; i < Files->Count(); ++i)
        if (Files->Strings(i) == Name) return i;
    return -1;
}

}  // namespace

void TExternalFilesDLG::AddBTNClick() {
    if (!Files || !OpenDialog->Execute() || OpenDialog->Files()->Count() == 0) return;
    bool skipped = false;
    for (int i = 0; i < OpenDialog->Files()->Count(); ++i) {
        std::string name = OpenDialog->Files()->Strings(i);
        if (Listed(Files, name)) skipped = true;
        else Files->Add(name);
    }
    if (skipped) MessageDlg(mirvane::LoadStr(SAlreadyListed), mtInformation, TMsgDlgButtons{mbOK}, 0);
    FillView();
}

void TExternalFilesDLG::RemoveBTNClick() {
    TListItems* items = ExternalListView->Items();
    {
        mirvane::dialogs::UpdateBracket<TListItems> update(items);
        for (int i = items->Count() - 1; i >= 0; --i) {
            TListItem* item = items->Item(i);
            if (!item->Selected()) continue;
            // By the name the row came from: the folder text shown and the
            // caption need not give it back.
            int at = Files ? IndexOfName(Files, FullNameOf(item)) : -1;
            if (at >= 0) Files->Delete(at);
            items->Delete(i);
        }
    }
    UpdateCaption();
}

void TExternalFilesDLG::SortByColumn(int Column) {
    ExternalListView->CustomSort(
        [Column](TListItem* A, TListItem* B, intptr_t) {
            int byCaption = AnsiCompareStr(A->Caption(), B->Caption());
            if (Column == 1) {
                int c = AnsiCompareStr(A->SubItems()->Get(0), B->SubItems()->Get(0));
                return c != 0 ? c : byCaption;
            }
            if (Column == 2) {
                int64_t a = DataOf(A)->Time, b = DataOf(B)->Time;
                if (a != b) return a < b ? -1 : 1;
            }
            return byCaption;
        },
        0);
}

void TExternalFilesDLG::KeyDown(WORD& Key, TShiftState Shift) {
    if (mirvane::dialogs::HelpKey(Key, kHelpContext)) return;
    TForm::KeyDown(Key, Shift);
}

bool ExecuteExternalFilesDialog(TStrings* Files) {
    auto owned = mirvane::dialogs::CreateOwnedForm<TExternalFilesDLG>();
    TExternalFilesDLG* dlg = owned.get();
    return dlg->Execute(Files);
}
