/*
 * Lists the methods of one class, with inherited ones on request, and jumps to the declaration or
 * implementation of the selected one. The class is kept by name and looked up again at each fill,
 * while rows hold plain pointers to method objects that the model may free. FillMethods therefore
 * reads only under a lock, and the broadcast handlers clear or refill rows before such pointers go
 * stale. A fill or jump that finds the model busy is noted and made up for on a later broadcast.
 * The selection is carried across refills by object first and by row texts second.
 */
#include "views/TMethodViewerDLG.h"

#include "controls/HelpCalls.h"
#include "controls/ImageStrips.h"
#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"
#include "core/model/ModelNames.h"
#include "core/project/MVSettings.h"
#include "vcl/SysUtils.h"
#include "views/MenuItems.h"
#include "win/Resources.h"

using namespace mirvane::methodviewer;

// Builds the controls only; the list stays empty until ShowClass or ShowClassMethods names a
// class.
TMethodViewerDLG::TMethodViewerDLG(TComponent* AOwner) : TCustomDisplayForm(AOwner) {
    // The form stays unnamed: several viewers may be open at once.
    SetCaption("Methods: [Classname]");
    SetBorderStyle(bsSizeToolWin);
    SetBorderIcons(TBorderIcons{biSystemMenu});
    SetBounds(Left(), Top(), 402, 223);
    SetPosition(poScreenCenter);
    SetKeyPreview(true);

    ClassImageList = new TImageList(this);
    ClassImageList->SetName("ClassImageList");
    mirvane::LoadImageStrip(ClassImageList, "MIRVANE_RESID_CLASSVIEW");

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetAlign(alTop);
    Panel1->SetHeight(25);
    Panel1->SetCaption("");
    InheritedCHB = new TCheckBox(this);
    InheritedCHB->SetName("InheritedCHB");
    InheritedCHB->SetParent(Panel1);
    InheritedCHB->SetBounds(8, 4, 160, 17);
    InheritedCHB->SetCaption("&Inherited Methods (F2)");
    InheritedCHB->OnClick = [this](TObject*) {
        // ShowClass resets the check box in code. Without this test that could start a fill before
        // the window is set up.
        if (FSettingUp) return;
        ShowInherited = InheritedCHB->Checked();
        FillMethods();
    };
    OnTopCHB = new TCheckBox(this);
    OnTopCHB->SetName("OnTopCHB");
    OnTopCHB->SetParent(Panel1);
    OnTopCHB->SetBounds(184, 4, 110, 17);
    OnTopCHB->SetCaption("&Keep on top");
    OnTopCHB->OnClick = [this](TObject*) { SetOnTop(OnTopCHB->Checked()); };

    JumpPM = new TPopupMenu(this);
    JumpPM->SetName("JumpPM");
    GotoDeclarationPM = mirvane::views::AddMenuItem(JumpPM, "GotoDeclarationPM", "Go to &Declaration");
    GotoImplementationPM = mirvane::views::AddMenuItem(JumpPM, "GotoImplementationPM", "Go to &Implementation");
    GotoImplementationPM->SetDefault(true);
    GotoDeclarationPM->OnClick = [this](TObject*) { GotoSelected(false); };
    GotoImplementationPM->OnClick = [this](TObject*) { GotoSelected(true); };
    // Both commands need a row with a method behind it, so they are greyed when nothing is
    // selected.
    JumpPM->OnPopup = [this](TObject*) {
        bool method = MethodOf(MethodsListView->Selected()) != nullptr;
        GotoDeclarationPM->SetEnabled(method);
        GotoImplementationPM->SetEnabled(method);
    };

    MethodsListView = new TListView(this);
    MethodsListView->SetName("MethodsListView");
    MethodsListView->SetParent(this);
    MethodsListView->SetAlign(alClient);
    MethodsListView->SetViewStyle(vsReport);
    MethodsListView->SetReadOnly(true);
    MethodsListView->SetHideSelection(false);
    MethodsListView->SetSmallImages(ClassImageList);
    MethodsListView->SetPopupMenu(JumpPM);
    // The first column is the item's caption and the other three are its sub-items 0 to 2. AddRow
    // fills them and SortByColumn reads them in this order.
    for (auto [caption, width] : {std::pair{"Methodname", 150}, std::pair{"Type", 65}, std::pair{"Result", 75},
                                  std::pair{"Inherited from", 80}}) {
        TListColumn* column = MethodsListView->Columns()->Add();
        column->SetCaption(caption);
        column->SetWidth(width);
    }
    MethodsListView->OnDblClick = [this](TObject*) { GotoSelected(true); };
    MethodsListView->OnColumnClick = [this](TObject*, TListColumn* Column) { SortByColumn(Column->Index()); };
    MethodsListView->OnKeyDown = [this](TObject*, WORD& Key, TShiftState Shift) {
        if (Key != VK_RETURN) return;
        Key = 0;
        // Enter goes to the implementation, as a double click does; Ctrl+Enter goes to the
        // declaration.
        GotoSelected(!Shift.Contains(ssCtrl));
    };
    SetActiveControl(MethodsListView);
}

TMethodViewerDLG::~TMethodViewerDLG() = default;

// Looks the name up beneath the classes in FOwners, which it leaves as they are; ShowClassMethods
// sets them first for a nested class. Inherited methods start switched off on each call.
void TMethodViewerDLG::ShowClass(const std::string& AClassName, TClasslist* AClassList) {
    ClassName = AClassName;
    ClassList = AClassList;
    ClassFile.clear();
    ShowInherited = false;
    FSettingUp = true;
    InheritedCHB->SetChecked(false);
    FSettingUp = false;
    bool onTop = !Settings || Settings->MethodViewerOnTop;
    OnTopCHB->SetChecked(onTop);
    SetOnTop(onTop);
    // Shown before the fill so that the list can take the focus below.
    Show();
    FillMethods();
    TListItems* items = MethodsListView->Items();
    // Starts on the first row. If the model was busy or the class was not found, the list is empty
    // and nothing is selected.
    if (items->Count() > 0) {
        MethodsListView->SetSelected(items->Item(0));
        MethodsListView->SetItemFocused(items->Item(0));
        if (MethodsListView->CanFocus()) MethodsListView->SetFocus();
    }
}

// Notes the enclosing classes so that a nested class can be found again by name. A null class
// clears them and shows nothing.
void TMethodViewerDLG::ShowClassMethods(TClassDescription* Class, TClasslist* AClassList) {
    FOwners.clear();
    if (!Class) return;
    // Walks outwards but inserts at the front, giving outermost first: for TInner in TMid in
    // TOuter the result is TOuter, TMid.
    for (TCommonClassList* list = Class->OwnerList; list && list->OwnerClass; list = list->OwnerClass->OwnerList)
        FOwners.insert(FOwners.begin(), list->OwnerClass->Name);
    ShowClass(Class->Name, AClassList);
}

// Compares the name alone, ignoring case, so nested classes of the same name in different owners
// all match. The overload below also compares the list and the owners.
bool TMethodViewerDLG::ShowsClass(const std::string& AClassName) const { return SameText(AClassName, ClassName); }

bool TMethodViewerDLG::ShowsClass(TClassDescription* Class, TClasslist* AClassList) const {
    if (!Class || AClassList != ClassList || CompareIdent(Class->Language, Class->Name, ClassName) != 0) return false;
    std::vector<std::string> owners;
    for (TCommonClassList* list = Class->OwnerList; list && list->OwnerClass; list = list->OwnerClass->OwnerList)
        owners.insert(owners.begin(), list->OwnerClass->Name);
    // Unequal depth already means another class, and the test keeps the index into FOwners in
    // range below.
    if (owners.size() != FOwners.size()) return false;
    for (size_t i = 0; i < owners.size(); ++i)
        if (CompareIdent(Class->Language, owners[i], FOwners[i]) != 0) return false;
    return true;
}

// Goes down from the top list one name at a time. With TOuter as owner and TInner as class, the
// first pass finds TOuter and takes its nested list, and the second finds TInner there. With no
// owners there is a single pass.
TClassDescription* TMethodViewerDLG::FindShownClass() const {
    if (!ClassList) return nullptr;
    TCommonClassList* list = ClassList;
    TClassDescription* found = nullptr;
    for (size_t i = 0; i <= FOwners.size(); ++i) {
        const std::string& name = i < FOwners.size() ? FOwners[i] : ClassName;
        found = list ? list->FindClass(name) : nullptr;
        // An enclosing class that is missing or no longer valid ends the search, so a nested class
        // is not shown once its owner is gone.
        if (!found || found->Valid == 0) return nullptr;
        list = found->HasNestedClasses() ? found->GetNestedClasses() : nullptr;
    }
    return found;
}

void TMethodViewerDLG::ClearRows() {
    TListItems* items = MethodsListView->Items();
    items->BeginUpdate();
    items->Clear();
    items->EndUpdate();
    // The waiting jump holds a method pointer too, so it is given up together with the rows.
    FPendingJump = nullptr;
    // The rows' objects may be freed from now on: the selection is found
    // again by its texts only.
    FSelectedRow.Method = nullptr;
}

void TMethodViewerDLG::AddRow(TMethodDescription* Method, const std::string& InheritedFrom) {
    TListItem* item = MethodsListView->Items()->Add();
    item->SetCaption(Method->Name);
    // The row does not own the method. The pointer may be followed only until the model frees it,
    // so rows must be cleared or refilled before that.
    item->SetData(Method);
    std::string kind;
    MethodKindToStr(Method->Kind, kind);
    item->SubItems()->Add(kind);
    item->SubItems()->Add(Method->ResultType);
    item->SubItems()->Add(InheritedFrom);
    item->SetImageIndex(GetMethodImageIndex(Method));
}

namespace {
// The visible texts stand in for a method whose object is gone. Overloads with equal name, kind
// and result give equal texts, so this match is weaker than one by pointer.
std::vector<std::string> RowTexts(TListItem* Item) {
    std::vector<std::string> texts{Item->Caption()};
    for (int i = 0; i < Item->SubItems()->Count(); ++i) texts.push_back(Item->SubItems()->Get(i));
    return texts;
}
}  // namespace

void TMethodViewerDLG::RememberSelection() {
    TListItems* items = MethodsListView->Items();
    // An empty list keeps the earlier selection. This lets ClassesRemoved remember, clear and
    // refill without the refill wiping what was remembered.
    if (items->Count() == 0) return;
    FSelectedRow = SelectionOf(MethodsListView->Selected());
}

// No item gives a row that is not set, which RestoreSelection takes as nothing to restore.
TMethodViewerDLG::TSelectedRow TMethodViewerDLG::SelectionOf(TListItem* Item) const {
    if (!Item) return {};
    return {true, MethodOf(Item), RowTexts(Item)};
}

void TMethodViewerDLG::RestoreSelection() {
    if (!FSelectedRow.Set) return;
    TListItems* items = MethodsListView->Items();
    // The class is gone for now: its row is found again by its texts when
    // it comes back.
    if (items->Count() == 0) return;
    // The pointer is tried over all rows before any text, so the right one of several overloads is
    // found while its object remains. It is only compared, not followed.
    TListItem* found = nullptr;
    for (int i = 0; i < items->Count() && !found; ++i)
        if (FSelectedRow.Method && MethodOf(items->Item(i)) == FSelectedRow.Method) found = items->Item(i);
    for (int i = 0; i < items->Count() && !found; ++i)
        if (RowTexts(items->Item(i)) == FSelectedRow.Texts) found = items->Item(i);
    // The row's method was taken by the sweep: nothing is selected, and
    // the object it named is not kept.
    FSelectedRow = SelectionOf(found);
    if (!found) return;
    MethodsListView->SetSelected(found);
    MethodsListView->SetItemFocused(found);
}

// Rebuilds all rows from the model and keeps the selection and the sort column. It is the one
// place that adds rows.
void TMethodViewerDLG::FillMethods() {
    if (!ClassList) return;
    // Outside a broadcast a run may be filling the model: it is read when
    // the run's completion broadcasts.
    TModelTryLock lock(ClassList);
    if (!lock) {
        // The old rows stay for now. The flag makes the next change or modification broadcast
        // refill the list whatever file it names.
        FFillPending = true;
        return;
    }
    FFillPending = false;
    RememberSelection();
    TListItems* items = MethodsListView->Items();
    items->BeginUpdate();
    // EndUpdate has to run on a failure as well, or the list would stay frozen; the exception is
    // passed on afterwards.
    try {
        items->Clear();
        TClassDescription* cls = FindShownClass();
        if (!cls) {
            // ClassFile keeps its last value here, so a later change to that file triggers another
            // look for the class.
            SetCaption(Format(mirvane::LoadStr(SClassNotExisting).c_str(), ClassName));
        } else {
            ClassFile = cls->FileName();
            // Stale objects go with the sweep that follows a removal.
            for (int i = 0; i < cls->Methods->Count(); ++i)
                if (cls->Methods->Items(i)->Valid != 0) AddRow(cls->Methods->Items(i), "");
            SetCaption(Format(mirvane::LoadStr(SMethodsOfClass).c_str(), ClassName));
            if (ShowInherited) {
                std::vector<TClassDescription*> ancestors;
                // Inherited rows carry the ancestor's name in the last column. Private methods of
                // ancestors are left out, while the class's own are listed.
                ClassList->GetAncestors(cls, ancestors);
                for (TClassDescription* ancestor : ancestors) {
                    if (ancestor->Valid == 0) continue;
                    for (int i = 0; i < ancestor->Methods->Count(); ++i) {
                        TMethodDescription* method = ancestor->Methods->Items(i);
                        if (method->Valid != 0 && method->Visibility != vsPrivate) AddRow(method, ancestor->Name);
                    }
                }
            }
        }
        // A negative column leaves the model's order. Sorting comes before restoring, so if
        // several rows have equal texts the first in displayed order is selected.
        if (FSortColumn >= 0) SortByColumn(FSortColumn);
        RestoreSelection();
    } catch (...) {
        items->EndUpdate();
        throw;
    }
    items->EndUpdate();
}

TMethodDescription* TMethodViewerDLG::MethodOf(TListItem* Item) const {
    // Gives null for no item, so callers can pass the list's selection untested. The cast holds
    // because AddRow stores nothing but methods.
    return Item ? static_cast<TMethodDescription*>(Item->Data()) : nullptr;
}

void TMethodViewerDLG::GotoSelected(bool Implementation) {
    TMethodDescription* method = MethodOf(MethodsListView->Selected());
    TManagerServices* services = ManagerServices();
    if (!method || !services || !ClassList) return;
    {
        // Only tests whether the model is free: the lock ends with this block and is not held
        // during the jump.
        TModelTryLock lock(ClassList);
        if (!lock) {
            // Just the latest request is kept. ClassListChanged carries it out if the method still
            // has a row by then.
            FPendingJump = method;
            FPendingImplementation = Implementation;
            return;
        }
    }
    // The jump may show a message and pump the queue: no sweep meanwhile.
    TModelHoldGuard hold(ClassList->Hold);
    services->GotoSymbol(Implementation, method);
}

void TMethodViewerDLG::SortByColumn(int Column) {
    // Remembered so that FillMethods can sort new rows the same way. A second click on a column
    // sorts it the same way again, not in reverse.
    FSortColumn = Column;
    MethodsListView->CustomSort(
        [Column](TListItem* A, TListItem* B, intptr_t) {
            if (Column <= 0) return AnsiCompareStr(A->Caption(), B->Caption());
            auto text = [Column](TListItem* Item) {
                // Column 2, the result, is sub-item 1. A row without that sub-item counts as empty
                // text instead of being read out of range.
                return Column - 1 < Item->SubItems()->Count() ? Item->SubItems()->Get(Column - 1) : std::string();
            };
            return AnsiCompareStr(text(A), text(B));
        },
        0);
}

void TMethodViewerDLG::ClassListCleared(TClasslist* AClassList) {
    // The rows go at once, because their methods may be freed; a later change broadcast fills the
    // list again.
    if (AClassList == ClassList) ClearRows();
}

// Refills if the change can concern the rows, then makes up for a waiting jump. The order matters,
// as the jump looks for its method among the new rows.
void TMethodViewerDLG::ClassListChanged(TClasslist* AClassList, std::string FileName) {
    if (AClassList != ClassList) return;
    // Inherited rows may come from any file.
    if (FFillPending || ShowInherited || FileName.empty() || SameText(FileName, ClassFile)) FillMethods();
    if (!FPendingJump) return;
    TMethodDescription* pending = FPendingJump;
    // Reset before the jump, since GotoSelected may find the model busy again and store a new
    // request.
    FPendingJump = nullptr;
    // The pointer is compared with the current rows and not followed. If no row has it, the jump
    // is dropped.
    for (int i = 0; i < MethodsListView->Items()->Count(); ++i)
        if (MethodOf(MethodsListView->Items()->Item(i)) == pending) {
            MethodsListView->SetSelected(MethodsListView->Items()->Item(i));
            GotoSelected(FPendingImplementation);
            return;
        }
}

// Tells whether the coming sweep affects the list. An empty list or a class not found also gives
// true, as there is nothing to preserve and a refill may show something new.
bool TMethodViewerDLG::SweepTakesRows() {
    TListItems* items = MethodsListView->Items();
    if (items->Count() == 0 || !FindShownClass()) return true;
    for (int i = 0; i < items->Count(); ++i) {
        TMethodDescription* method = MethodOf(items->Item(i));
        // One invalid row is enough. The flags can still be read here because the objects are
        // freed only after the broadcast.
        if (!method || method->Valid == 0) return true;
    }
    return false;
}

void TMethodViewerDLG::ClassesRemoved(TClasslist* AClassList, std::string /*FileName*/) {
    if (AClassList != ClassList) return;
    // The sweep after this broadcast frees what it marked, in any file (an
    // ancestor's too). Rows that all stay are left as they are, selection
    // and order included; otherwise the rows go first and the refill lists
    // only what stays, so the viewer keeps showing its class whatever file
    // went.
    if (!SweepTakesRows()) return;
    // Has to come before ClearRows, which empties the list and drops the method pointer, leaving
    // the texts to find the row by.
    RememberSelection();
    ClearRows();
    // If the model is busy the list stays empty and the fill is left pending; no row with a freed
    // method remains either way.
    FillMethods();
}

void TMethodViewerDLG::ClassesModified(TClasslist* AClassList, std::string FileName) {
    if (AClassList != ClassList) return;
    // Uses the same test as ClassListChanged, but a waiting jump is left for that handler.
    if (FFillPending || ShowInherited || FileName.empty() || SameText(FileName, ClassFile)) FillMethods();
}

void TMethodViewerDLG::ShowHelp() { ShowHelpContext(kHelpContext); }

// Stores the choice for the next viewer and applies it to this window. ShowClass calls it with the
// stored value, which changes nothing in Settings.
void TMethodViewerDLG::SetOnTop(bool Value) {
    if (Settings) Settings->MethodViewerOnTop = Value;
    SetFormStyle(Value ? fsStayOnTop : fsNormal);
}

void TMethodViewerDLG::KeyDown(WORD& Key, TShiftState Shift) {
    if (Key == VK_F1) {
        Key = 0;
        ShowHelp();
        return;
    }
    if (Key == VK_F2) {
        Key = 0;
        // Changing the check runs the box's click handler, which updates ShowInherited and
        // refills, so the key and the mouse take one path.
        InheritedCHB->SetChecked(!InheritedCHB->Checked());
        return;
    }
    TCustomDisplayForm::KeyDown(Key, Shift);
}

void TMethodViewerDLG::DoClose(TCloseAction& Action) {
    TCustomDisplayForm::DoClose(Action);
    // A closed viewer is destroyed, not hidden, so each opening starts with a new form.
    Action = caFree;
}
