#include "generate/code/SelectFile.h"

#include "controls/ImageStrips.h"
#include "core/model/ModelNames.h"

namespace {
constexpr const char* OtherFilesFilter =
    "C++ Source Files (*.cpp;*.c)|*.cpp;*.c|C++ Header Files (*.hpp;*.h)|*.hpp;*.h|"
    "Pascal Source Files (*.pas;*.inc;*.int)|*.pas;*.inc;*.int|All Files (*.*)|*.*";

TButton* NewButton(TForm* Form, const char* Name, const char* Caption, int Left, int Top) {
    auto* b = new TButton(Form);
    b->SetName(Name);
    b->SetParent(Form);
    b->SetBounds(Left, Top, 89, 25);
    b->SetCaption(Caption);
    return b;
}
}  // namespace

TSelectFileDLG::TSelectFileDLG(TComponent* AOwner) : TForm(AOwner) {
    SetName("SelectFileDLG");
    SetCaption("Select File");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(393);
    SetClientHeight(233);

    MsgL = new TLabel(this);
    MsgL->SetName("MsgL");
    MsgL->SetParent(this);
    MsgL->SetAutoSize(false);
    MsgL->SetWordWrap(true);
    MsgL->SetBounds(8, 8, 377, 30);
    MsgL->SetCaption("");

    FilesImageList = new TImageList(this, 16, 16);
    FilesImageList->SetName("FilesImageList");

    FilesLV = new TListView(this);
    FilesLV->SetName("FilesLV");
    FilesLV->SetParent(this);
    FilesLV->SetBounds(8, 42, 377, 150);
    FilesLV->SetViewStyle(vsReport);
    FilesLV->SetReadOnly(true);
    FilesLV->SetColumnClick(false);
    FilesLV->SetRowSelect(true);
    FilesLV->SetHideSelection(false);
    FilesLV->SetSmallImages(FilesImageList);
    TListColumn* name = FilesLV->Columns()->Add();
    name->SetCaption("Name");
    name->SetWidth(120);
    TListColumn* path = FilesLV->Columns()->Add();
    path->SetCaption("Path");
    path->SetWidth(245);
    FilesLV->OnChange = [this](TObject* s, TListItem* i, TItemChange c) { FilesLVChange(s, i, c); };
    FilesLV->OnDblClick = [this](TObject* s) { FilesLVDblClick(s); };

    OtherFileBTN = NewButton(this, "OtherFileBTN", "&Other...", 8, 200);
    OtherFileBTN->OnClick = [this](TObject* s) { OtherFileBTNClick(s); };
    OkBTN = NewButton(this, "OkBTN", "&Ok", 200, 200);
    OkBTN->SetDefault(true);
    OkBTN->SetEnabled(false);
    OkBTN->OnClick = [this](TObject* s) { OkBTNClick(s); };
    CancelBTN = NewButton(this, "CancelBTN", "&Cancel", 296, 200);
    CancelBTN->SetCancel(true);
    CancelBTN->OnClick = [this](TObject* s) { CancelBTNClick(s); };

    OpenDialog = new TOpenDialog(this);
    OpenDialog->SetName("OpenDialog");
    OpenDialog->SetOptions(TOpenOptions{ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofNoReadOnlyReturn});

    OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TSelectFileDLG::FormCreate(TObject*) { mirvane::LoadImageStrip(FilesImageList, "MIRVANE_RESID_FILEVIEW"); }

void TSelectFileDLG::FilesLVChange(TObject*, TListItem*, TItemChange) {
    OkBTN->SetEnabled(FilesLV->Selected() != nullptr);
}

void TSelectFileDLG::OkBTNClick(TObject*) {
    if (FilesLV->Selected() != nullptr) SetModalResult(mrOk);
}

void TSelectFileDLG::FilesLVDblClick(TObject* Sender) { OkBTNClick(Sender); }

void TSelectFileDLG::CancelBTNClick(TObject*) { SetModalResult(mrCancel); }

void TSelectFileDLG::OtherFileBTNClick(TObject*) {
    OpenDialog->SetFilter(OtherFilesFilter);
    if (!OpenDialog->Execute()) return;
    const std::string file = OpenDialog->FileName();
    if (FFiles != nullptr) FFiles->Add(file);
    AddItem(file);
}

void TSelectFileDLG::AddItem(const std::string& FileName) {
    TListItem* item = FilesLV->Items()->Add();
    item->SetCaption(ExtractFileName(FileName));
    item->SubItems()->Add(ExtractFilePath(FileName));
    item->SetImageIndex(GetFileKindImageIndex(FileName));
}

void TSelectFileDLG::Prepare(const std::string& Message, TStrings* Files) {
    FFiles = Files;
    MsgL->SetCaption(Message);
    FilesLV->Items()->Clear();
    if (Files != nullptr)
        for (int i = 0; i < Files->Count(); ++i) AddItem(Files->Strings(i));
    OkBTN->SetEnabled(FilesLV->Selected() != nullptr);
}

int TSelectFileDLG::Execute(const std::string& Message, TStrings* Files) {
    Prepare(Message, Files);
    const bool ok = ShowModal() == mrOk;
    TListItem* chosen = FilesLV->Selected();
    FFiles = nullptr;
    if (!ok || chosen == nullptr) return -1;
    return chosen->Index();
}
