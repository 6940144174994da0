#include "views/browseHistoryview.h"

#include "controls/HelpCalls.h"
#include "controls/ImageStrips.h"
#include "core/model/ClassList.h"
#include "core/model/CodeObject.h"
#include "core/project/BrowseHistory.h"
#include "core/project/MVSettings.h"
#include "views/ManagerServices.h"
#include "views/MenuItems.h"

namespace {

enum : int { cmdNone = 0, cmdDeclaration = 1, cmdImplementation = 2, cmdFind = 3 };

}  // namespace

TBrowseHistoryViewDLG::TBrowseHistoryViewDLG(TComponent* AOwner) : TCustomDisplayForm(AOwner) {
    SetName("BrowseHistoryViewDLG");
    SetCaption("Browse History");
    SetBorderStyle(bsSizeToolWin);
    SetKeyPreview(true);
    SetBounds(Left(), Top(), 239, 248);

    IconImageList = new TImageList(this);
    IconImageList->SetName("IconImageList");
    mirvane::LoadImageStrip(IconImageList, "MIRVANE_RESID_CLASSVIEW");
    StateImageList = new TImageList(this);
    StateImageList->SetName("StateImageList");
    mirvane::LoadImageStrip(StateImageList, "MIRVANE_RESID_CHECKMARK");

    SymbolPM = new TPopupMenu(this);
    SymbolPM->SetName("SymbolPM");
    GotoDeclarationPM = mirvane::views::AddMenuItem(SymbolPM, "GotoDeclarationPM", "Go to &Declaration");
    GotoImplementationPM = mirvane::views::AddMenuItem(SymbolPM, "GotoImplementationPM", "Go to &Implementation");
    mirvane::views::AddMenuItem(SymbolPM, nullptr, "-");
    FindInClassViewPM = mirvane::views::AddMenuItem(SymbolPM, "FindInClassViewPM", "&Find in Class View");
    mirvane::views::AddMenuItem(SymbolPM, nullptr, "-");
    DeleteItemPM = mirvane::views::AddMenuItem(SymbolPM, "DeleteItemPM", "D&elete Item");
    ClearListPM = mirvane::views::AddMenuItem(SymbolPM, "ClearListPM", "&Clear List");
    GotoDeclarationPM->OnClick = [this](TObject*) { GotoSelected(false); };
    GotoImplementationPM->OnClick = [this](TObject*) { GotoSelected(true); };
    FindInClassViewPM->OnClick = [this](TObject*) { FindInClassView(); };
    DeleteItemPM->OnClick = [this](TObject*) { DeleteSelected(); };
    ClearListPM->OnClick = [this](TObject*) { ClearList(); };
    SymbolPM->OnPopup = [this](TObject*) { UpdateMenu(); };

    SymbolListView = new TListView(this);
    SymbolListView->SetName("SymbolListView");
    SymbolListView->SetParent(this);
    SymbolListView->SetAlign(alClient);
    SymbolListView->SetViewStyle(vsReport);
    SymbolListView->SetReadOnly(true);
    SymbolListView->SetColumnClick(false);
    SymbolListView->SetSmallImages(IconImageList);
    SymbolListView->SetPopupMenu(SymbolPM);
    TListColumn* column = SymbolListView->Columns()->Add();
    column->SetCaption("Name");
    column->SetWidth(200);
    SymbolListView->OnDblClick = [this](TObject*) { GotoSelected(true); };

    FHooked = History();
    if (FHooked) FHooked->OnChange = [this] { RefreshList(); };
}

TBrowseHistoryViewDLG::~TBrowseHistoryViewDLG() = default;

void TBrowseHistoryViewDLG::BeforeDestruction() {
    // A history made since is not this window's to touch.
    if (FHooked && FHooked == History()) FHooked->OnChange = nullptr;
    FHooked = nullptr;
    TCustomDisplayForm::BeforeDestruction();
}

TBrowseHistoryItemList* TBrowseHistoryViewDLG::History() {
    TCurrentProjectSettings* project = Settings ? Settings->ProjectSettings.get() : nullptr;
    return project ? project->BrowseHistory.get() : nullptr;
}

TWindowPlacementSettings* TBrowseHistoryViewDLG::GetPlacementSettings() {
    TCurrentProjectSettings* project = Settings ? Settings->ProjectSettings.get() : nullptr;
    return project && project->Placements ? project->Placements->Find("BrowseHistory") : nullptr;
}

void TBrowseHistoryViewDLG::RefreshList() {
    TListItems* items = SymbolListView->Items();
    items->BeginUpdate();
    try {
        items->Clear();
        FRows.clear();
        TBrowseHistoryItemList* history = History();
        int images = IconImageList->Count();
        for (int i = 0; history && i < history->Count(); ++i) {
            TBrowseHistoryItem* entry = history->Items(i);
            TListItem* item = items->Add();
            item->SetCaption(entry->ClassName.empty() ? entry->Name : entry->ClassName + "." + entry->Name);
            item->SetData(entry);
            // The index comes from the settings file as written.
            item->SetImageIndex(entry->ImageIndex >= 0 && entry->ImageIndex < images ? entry->ImageIndex : -1);
            FRows.push_back({entry, entry->GetText()});
            item->MakeVisible(false);
        }
    } catch (...) {
        items->EndUpdate();
        throw;
    }
    items->EndUpdate();
}

TBrowseHistoryItem* TBrowseHistoryViewDLG::Checked(TBrowseHistoryItem* Entry, const std::string& Text) const {
    TBrowseHistoryItemList* history = History();
    if (!Entry || !history) return nullptr;
    // Identity alone could meet a new entry at a freed one's address.
    for (int i = 0; i < history->Count(); ++i)
        if (history->Items(i) == Entry) return Entry->GetText() == Text ? Entry : nullptr;
    return nullptr;
}

TBrowseHistoryItem* TBrowseHistoryViewDLG::EntryOf(TListItem* Item) const {
    if (!Item) return nullptr;
    int index = Item->Index();
    if (index < 0 || index >= static_cast<int>(FRows.size())) return nullptr;
    const Row& row = FRows[static_cast<size_t>(index)];
    return Checked(row.Entry, row.Text);
}

TBrowseHistoryItem* TBrowseHistoryViewDLG::SelectedEntry() const { return EntryOf(SymbolListView->Selected()); }

bool TBrowseHistoryViewDLG::Run(TBrowseHistoryItem* Entry, int Command) {
    TManagerServices* services = ManagerServices();
    if (!services || !Entry) return true;
    TClasslist* model = services->GetClassList(Entry->IsProject != 0);
    if (!model) return true;
    TObject* object = nullptr;
    {
        TModelTryLock lock(model);
        if (!lock) return false;
        object = Entry->FindModelObject();
    }
    if (!object) return true;
    TCustomRepresentationDisplayForm* classView = nullptr;
    if (Command == cmdFind) {
        std::vector<TCustomRepresentationDisplayForm*> views = OpenClassViews();
        if (views.empty()) return true;
        classView = views.back();
    }
    // The jump may show a message and so pump the queue: nothing that
    // frees model objects runs meanwhile.
    TModelHoldGuard hold(model->Hold);
    if (Command == cmdFind) {
        if (auto* rep = dynamic_cast<TRepObject*>(object)) classView->SelectObject(rep);
    } else {
        services->GotoSource(Command == cmdImplementation, object);
    }
    return true;
}

void TBrowseHistoryViewDLG::RunPending() {
    if (FPending.Command == cmdNone) return;
    Pending pending = FPending;
    FPending = Pending();
    TBrowseHistoryItem* entry = Checked(pending.Entry, pending.Text);
    if (entry && !Run(entry, pending.Command)) FPending = pending;
}

void TBrowseHistoryViewDLG::GotoSelected(bool Implementation) {
    TListItem* item = SymbolListView->Selected();
    TBrowseHistoryItem* entry = EntryOf(item);
    if (!entry) return;
    int command = Implementation ? cmdImplementation : cmdDeclaration;
    if (!Run(entry, command)) FPending = {entry, FRows[static_cast<size_t>(item->Index())].Text, command};
}

void TBrowseHistoryViewDLG::FindInClassView() {
    TListItem* item = SymbolListView->Selected();
    TBrowseHistoryItem* entry = EntryOf(item);
    if (!entry) return;
    if (!Run(entry, cmdFind)) FPending = {entry, FRows[static_cast<size_t>(item->Index())].Text, cmdFind};
}

void TBrowseHistoryViewDLG::DeleteSelected() {
    TBrowseHistoryItem* entry = SelectedEntry();
    TBrowseHistoryItemList* history = History();
    if (entry && history) {
        for (int i = 0; i < history->Count(); ++i)
            if (history->Items(i) == entry) {
                history->Delete(i);
                break;
            }
    }
    RefreshList();
}

void TBrowseHistoryViewDLG::ClearList() {
    if (!SymbolListView->Selected()) return;
    if (TBrowseHistoryItemList* history = History()) history->Clear();
    RefreshList();
}

void TBrowseHistoryViewDLG::UpdateMenu() {
    TListItem* item = SymbolListView->Selected();
    TBrowseHistoryItem* entry = EntryOf(item);
    bool classView = !OpenClassViews().empty();
    for (TMenuItem* m : {GotoDeclarationPM, GotoImplementationPM, FindInClassViewPM, DeleteItemPM, ClearListPM}) {
        m->SetEnabled(false);
        m->SetDefault(false);
    }
    if (!item) return;
    DeleteItemPM->SetEnabled(true);
    ClearListPM->SetEnabled(true);
    if (!entry) return;
    bool code = entry->Kind == TBrowseHistoryItem::bhMethod || entry->Kind == TBrowseHistoryItem::bhRoutine;
    GotoDeclarationPM->SetEnabled(true);
    GotoImplementationPM->SetEnabled(code);
    (code ? GotoImplementationPM : GotoDeclarationPM)->SetDefault(true);
    FindInClassViewPM->SetEnabled(classView);
}

void TBrowseHistoryViewDLG::ClassListCleared(TClasslist*) { RefreshList(); }

void TBrowseHistoryViewDLG::ClassListChanged(TClasslist*, std::string) {
    RefreshList();
    RunPending();
}

void TBrowseHistoryViewDLG::FilesListChanged(TFilesList*, std::string) { RefreshList(); }

void TBrowseHistoryViewDLG::ClassesModified(TClasslist*, std::string) {
    RefreshList();
    RunPending();
}

void TBrowseHistoryViewDLG::ShowHelp() { ShowHelpContext(mirvane::history::kHelpContext); }

void TBrowseHistoryViewDLG::KeyDown(WORD& Key, TShiftState Shift) {
    if (Key == VK_F1) {
        Key = 0;
        ShowHelp();
        return;
    }
    TCustomDisplayForm::KeyDown(Key, Shift);
}

void TBrowseHistoryViewDLG::DoShow() {
    RefreshList();
    TCustomDisplayForm::DoShow();
}

void TBrowseHistoryViewDLG::DoClose(TCloseAction& Action) {
    TCustomDisplayForm::DoClose(Action);
    Action = caFree;
}
