/*
 * Lets the user pick a class, member or routine from a tree over a class model and returns the
 * object behind the chosen node. Nodes carry raw pointers into the model, so every model they can
 * reach is held from before the tree is filled until after it is cleared. Only the roots are added
 * at first; a deeper level is filled when its parent is expanded. The mode bits decide which
 * levels appear and whether a class may be chosen. FFilling mutes selection events while nodes are
 * being added.
 */
#include "controls/ItemChooseDLG.h"

#include <algorithm>

#include "controls/ImageStrips.h"
#include "controls/TreeViewExt.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"
#include "core/model/ModelNames.h"
#include "vcl/Graphics.h"
#include "win/Resources.h"

using namespace mirvane::chooser;

// Each model is acquired once however often it is met, so ReleaseAll gives back exactly what was
// taken.
void TModelHolds::Add(TClasslist* Model) {
    if (Model == nullptr || std::find(FHeld.begin(), FHeld.end(), Model) != FHeld.end()) return;
    Model->Hold.Acquire();
    FHeld.push_back(Model);
}

// A shared list shows items that belong to other models, so a hold on the list alone would not
// cover them. Each class leads to its root list and each routine to its list's model. Items drawn
// from two root lists give three holds: the shared list's own and one per root.
void TModelHolds::AddModelsOf(TClasslist* List) {
    Add(List);
    if (List == nullptr || !List->Shared) return;
    for (int i = 0; i < List->Count(); ++i) {
        TClassDescription* c = List->Items(i);
        if (c->OwnerList != nullptr) Add(c->OwnerList->RootList);
    }
    if (List->Routines == nullptr) return;
    for (int i = 0; i < List->Routines->Count(); ++i) {
        TRoutineList* own = List->Routines->Items(i)->RoutineList;
        if (own != nullptr) Add(own->ClassList);
    }
}

void TModelHolds::ReleaseAll() {
    // Taken out first: a release may run deferred work that comes back here.
    std::vector<TClasslist*> held;
    held.swap(FHeld);
    // Goes backwards, so the list that was added first is released after the owners of its items.
    for (auto it = held.rbegin(); it != held.rend(); ++it) (*it)->Hold.Release();
}

TItemChooseDLG::TItemChooseDLG(TComponent* AOwner) : TForm(AOwner) {
    SetName("ItemChooseDLG");
    SetCaption("Select Item");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(371);
    SetClientHeight(313);

    ImageList = new TImageList(this, 16, 16);
    ImageList->SetName("ImageList");
    mirvane::LoadImageStrip(ImageList, "MIRVANE_RESID_CLASSVIEW");

    SelectMessageL = new TLabel(this);
    SelectMessageL->SetName("SelectMessageL");
    SelectMessageL->SetParent(this);
    SelectMessageL->SetAutoSize(false);
    SelectMessageL->SetWordWrap(true);
    SelectMessageL->SetBounds(8, 4, 353, 31);
    SelectMessageL->SetCaption("");

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetBounds(8, 40, 273, 265);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetCaption("");

    TreeView = new TTreeViewExt(this);
    TreeView->SetName("TreeView");
    TreeView->SetParent(Panel1);
    TreeView->SetAlign(alClient);
    TreeView->SetReadOnly(true);
    // Keeps the selected node visible when the focus moves to a button.
    TreeView->SetHideSelection(false);
    TreeView->SetIndent(19);
    TreeView->SetImages(ImageList);
    TreeView->SetSelectionTrack(true);
    TreeView->OnExpanding = [this](TObject* s, TTreeNode* n, bool& allow) { TreeViewExpanding(s, n, allow); };
    TreeView->OnChange = [this](TObject* s, TTreeNode* n) { TreeViewChange(s, n); };
    TreeView->OnDblClick = [this](TObject* s) { TreeViewDblClick(s); };

    OkBTN = new TButton(this);
    OkBTN->SetName("OkBTN");
    OkBTN->SetParent(this);
    OkBTN->SetBounds(288, 40, 75, 25);
    OkBTN->SetCaption("&Ok");
    OkBTN->SetDefault(true);
    OkBTN->SetModalResult(mrOk);
    OkBTN->SetEnabled(false);

    CancelBTN = new TButton(this);
    CancelBTN->SetName("CancelBTN");
    CancelBTN->SetParent(this);
    CancelBTN->SetBounds(288, 72, 75, 25);
    CancelBTN->SetCaption("&Cancel");
    CancelBTN->SetCancel(true);
    CancelBTN->SetModalResult(mrCancel);

    SetActiveControl(TreeView);
}

TItemChooseDLG::~TItemChooseDLG() {
    // No node points into a model once it may free what it kept.
    TreeView->Items()->Clear();
    FHolds.ReleaseAll();
}

TObject* TItemChooseDLG::Execute(const std::string& Message, TClasslist* AClassList, int AMode) {
    // The nodes of the last run point into models held for it; the new run
    // holds its own before the tree points anywhere.
    {
        // New holds are taken before the old ones are given up, so a model used by both runs is
        // never without one. After the swap, fresh carries the old run's holds, and by then the
        // tree is empty.
        TModelHolds fresh;
        fresh.AddModelsOf(AClassList);
        TreeView->Items()->Clear();
        FHolds.Swap(fresh);
    }
    SelectMessageL->SetCaption(Message);
    ClassList = AClassList;
    Mode = AMode;
    FillRoots();
    // Tree and holds outlive the call until the next Execute or the destructor, so the returned
    // object stays covered while the dialog exists.
    if (ShowModal() != mrOk) return nullptr;
    TTreeNode* node = TreeView->Selected();
    return node != nullptr ? static_cast<TObject*>(node->Data()) : nullptr;
}

// Object becomes a TObject pointer before the tree stores it untyped. Readers must cast back to
// TObject first and only then to the real class.
TTreeNode* TItemChooseDLG::AddNode(TTreeNode* Parent, const std::string& Caption, TObject* Object, int Image) {
    TTreeNode* n = Parent != nullptr ? TreeView->Items()->AddChildObject(Parent, Caption, Object)
                                     : TreeView->Items()->AddObject(nullptr, Caption, Object);
    n->SetImageIndex(Image);
    n->SetSelectedIndex(Image);
    return n;
}

namespace {
// Runs a fill with the tree in an update bracket and its events muted.
template <typename F>
void Filling(TTreeView* Tree, bool& Flag, F&& Fill) {
    // The old value is restored, not simply false, because fills nest: expanding a root inside
    // FillRoots runs a second fill, and the outer one must stay muted afterwards.
    const bool was = Flag;
    Flag = true;
    Tree->Items()->BeginUpdate();
    try {
        Fill();
    } catch (...) {
        // An exception must still close the bracket and restore the flag, or the tree would stay
        // frozen and deaf to selections.
        Tree->Items()->EndUpdate();
        Flag = was;
        throw;
    }
    Tree->Items()->EndUpdate();
    Flag = was;
}
}  // namespace

void TItemChooseDLG::FillRoots() {
    Filling(TreeView, FFilling, [this] {
        TreeView->Items()->Clear();
        const bool both = (Mode & cmClasses) && (Mode & cmRoutines);
        if (Mode & cmClasses) {
            TTreeNode* root = AddNode(nullptr, mirvane::LoadStr(SClasses), ClassList, 0);
            // Gives the node its expand button while it is still empty, so that it can be opened
            // and TreeViewExpanding gets to fill it.
            root->SetHasChildren(ClassList != nullptr && ClassList->Count() > 0);
            // A lone root opens at once, which fills its first level; with two roots both stay
            // closed.
            if (!both) root->Expand(false);
        }
        if (Mode & cmRoutines) {
            TRoutineList* routines = ClassList != nullptr ? ClassList->Routines.get() : nullptr;
            TTreeNode* root = AddNode(nullptr, mirvane::LoadStr(SRoutines), routines, GetRoutinesImageIndex());
            root->SetHasChildren(routines != nullptr && routines->Count() > 0);
            if (!both) root->Expand(false);
        }
    });
    // Selection events were muted during the fill, so the button is reset by hand.
    OkBTN->SetEnabled(false);
}

void TItemChooseDLG::AddClasses(TTreeNode* Node, TClasslist* List) {
    for (int i = 0; i < List->Count(); ++i) {
        TClassDescription* c = List->Items(i);
        TTreeNode* n = AddNode(Node, c->Name, c, GetClassImageIndex(c));
        // Only members the mode shows count. With cmFields alone, a class that has methods but no
        // fields gets no expand button.
        const bool fields = (Mode & cmFields) && c->Fields != nullptr && c->Fields->Count() > 0;
        const bool methods = (Mode & cmMethods) && c->Methods != nullptr && c->Methods->Count() > 0;
        n->SetHasChildren(fields || methods);
    }
}

void TItemChooseDLG::AddMembers(TTreeNode* Node, TClassDescription* Class) {
    if ((Mode & cmFields) && Class->Fields != nullptr)
        for (int i = 0; i < Class->Fields->Count(); ++i) {
            TFieldDescription* f = Class->Fields->Items(i);
            AddNode(Node, f->Name, f, GetFieldImageIndex(f));
        }
    if ((Mode & cmMethods) && Class->Methods != nullptr)
        for (int i = 0; i < Class->Methods->Count(); ++i) {
            TMethodDescription* m = Class->Methods->Items(i);
            AddNode(Node, m->Name, m, GetMethodImageIndex(m));
        }
}

void TItemChooseDLG::AddRoutines(TTreeNode* Node, TRoutineList* Routines) {
    for (int i = 0; i < Routines->Count(); ++i) {
        TProcDescription* r = Routines->Items(i);
        AddNode(Node, r->Name, r, GetMethodImageIndex(r));
    }
}

void TItemChooseDLG::TreeViewExpanding(TObject*, TTreeNode* Node, bool&) {
    // A node that already has children was filled earlier, and filling it again would double them.
    // Data is null when the list behind a root is missing.
    if (Node->Count() > 0 || Node->Data() == nullptr) return;
    auto* object = static_cast<TObject*>(Node->Data());
    Filling(TreeView, FFilling, [&] {
        if (auto* list = dynamic_cast<TClasslist*>(object))
            AddClasses(Node, list);
        else if (auto* routines = dynamic_cast<TRoutineList*>(object))
            AddRoutines(Node, routines);
        else if (auto* c = dynamic_cast<TClassDescription*>(object))
            AddMembers(Node, c);
    });
}

// The root nodes carry lists, which match none of these types and so can't be chosen; a null
// object can't either.
bool TItemChooseDLG::Choosable(TObject* Object) const {
    if (dynamic_cast<TClassDescription*>(Object) != nullptr) return (Mode & cmChooseClasses) != 0;
    // Methods and routines, fields and properties.
    return dynamic_cast<TMethodDescription*>(Object) != nullptr || dynamic_cast<TFieldDescription*>(Object) != nullptr;
}

// The one place that enables OK, and the double click relies on its result.
void TItemChooseDLG::UpdateOk() {
    TTreeNode* node = TreeView->Selected();
    OkBTN->SetEnabled(node != nullptr && Choosable(static_cast<TObject*>(node->Data())));
}

void TItemChooseDLG::TreeViewChange(TObject*, TTreeNode*) {
    if (FFilling) return;
    UpdateOk();
}

void TItemChooseDLG::TreeViewDblClick(TObject*) {
    if (FFilling) return;
    TTreeNode* node = TreeView->Selected();
    // A double click on a node with children is left to open or close it, so a choosable class
    // with visible members is accepted through the OK button instead.
    if (node != nullptr && !node->HasChildren() && OkBTN->Enabled()) SetModalResult(mrOk);
}
