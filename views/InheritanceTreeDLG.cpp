/*
 * Shows a class in a tree with its known ancestors above it and its direct descendants below it,
 * and can pass the selected node on to the browser window that asked. A request stores the name
 * and the view, then builds the tree while both models are locked for reading; model broadcasts
 * empty the tree or build it again. The nodes carry plain class pointers, so they must not outlive
 * the classes in the models. Three flags keep events from feeding back: Updating silences the
 * tree's handlers, FBuilding stops nested builds, and FLinking stops a build caused by the form's
 * own link.
 */
#include "views/InheritanceTreeDLG.h"

#include <set>

#include "controls/HelpCalls.h"
#include "controls/ImageStrips.h"
#include "controls/TreeTools.h"
#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/ModelNames.h"
#include "core/project/MVSettings.h"
#include "views/ClassViewSync.h"
#include "views/InfoDLG.h"
#include "vcl/Graphics.h"

using mirvane::info::TModelsTryLock;

namespace {

// Null when there is no manager service, so callers test the result before using it.
TClasslist* Model(bool IsProject) {
    TManagerServices* services = ManagerServices();
    return services ? services->GetClassList(IsProject) : nullptr;
}

// The class of that name in the project model, else in the external one.
TClassDescription* FindInModels(const std::string& Name) {
    for (bool isProject : {true, false})
        if (TClasslist* list = Model(isProject))
            if (TClassDescription* found = list->FindClass(Name)) return found;
    return nullptr;
}

// Sets a flag for a scope and puts back what it was, on every path.
class TFlagScope {
public:
    TFlagScope(bool& AFlag, bool Value) : FFlag(AFlag), FOld(AFlag) { FFlag = Value; }
    ~TFlagScope() { FFlag = FOld; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    // A reference, so the flag must outlive the scope; the destructor writes through it.
    bool& FFlag;
    bool FOld;
};

}  // namespace

// The controls are created with the form as owner, which frees them; the event handlers are
// attached last, after the saved options are in.
TInheritanceTreeDLG::TInheritanceTreeDLG(TComponent* AOwner) : TCustomDisplayForm(AOwner) {
    SetName("InheritanceTreeDLG");
    SetCaption("Local Inheritance");
    SetBorderStyle(bsSizeToolWin);
    SetBorderIcons(TBorderIcons{biSystemMenu});
    SetWidth(290);
    SetHeight(180);
    // Lets the form's KeyDown see F1 and Esc while the tree has the focus.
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
    Panel1->SetBevelOuter(bvNone);
    struct Box {
        TCheckBox** Field;
        const char* Name;
        const char* Caption;
        int Left;
        int Width;
    } boxes[] = {
        {&LinkCHB, "LinkCHB", "&Link class view", 4, 96},
        {&AutoUpdateCHB, "AutoUpdateCHB", "&Autoupdate", 104, 80},
        {&KeepOnTopCHB, "KeepOnTopCHB", "Keep on top", 188, 90},
    };
    // The table holds the addresses of the member pointers, so this loop both creates each box and
    // stores it in its field.
    for (const Box& b : boxes) {
        *b.Field = new TCheckBox(this);
        (*b.Field)->SetName(b.Name);
        (*b.Field)->SetParent(Panel1);
        (*b.Field)->SetBounds(b.Left, 5, b.Width, 15);
        (*b.Field)->SetCaption(b.Caption);
    }

    PopupMenu = new TPopupMenu(this);
    PopupMenu->SetName("PopupMenu");
    LinkPM = new TMenuItem(this);
    LinkPM->SetName("LinkPM");
    LinkPM->SetCaption("&Link!");
    GotoDeclarationPM = new TMenuItem(this);
    GotoDeclarationPM->SetName("GotoDeclarationPM");
    GotoDeclarationPM->SetCaption("&Goto Declaration");
    PopupMenu->Items()->Add(LinkPM);
    PopupMenu->Items()->Add(GotoDeclarationPM);

    HTree = new TTreeViewExt(this);
    HTree->SetName("HTree");
    HTree->SetParent(this);
    HTree->SetAlign(alClient);
    HTree->SetReadOnly(true);
    // Keeps the selected class marked while another window has the focus.
    HTree->SetHideSelection(false);
    HTree->SetIndent(19);
    HTree->SetImages(ClassImageList);
    HTree->SetSelectionTrack(false);
    HTree->SetPopupMenu(PopupMenu);
    SetActiveControl(HTree);

    // The options come in while Updating is still set: their clicks link
    // nothing.
    if (Settings) {
        // A saved size of zero or less counts as no saved state and centres the window. Otherwise
        // poDesigned is needed for the stored bounds to be used as they are.
        if (Settings->InheritanceStatesaved && Settings->InheritanceWidth > 0 && Settings->InheritanceHeight > 0) {
            SetPosition(poDesigned);
            SetBounds(Settings->InheritanceLeft, Settings->InheritanceTop, Settings->InheritanceWidth,
                      Settings->InheritanceHeight);
        } else {
            SetPosition(poScreenCenter);
        }
        LinkCHB->SetChecked(Settings->InheritanceLinkClassView);
        AutoUpdateCHB->SetChecked(Settings->InheritanceAutoUpdate);
        KeepOnTopCHB->SetChecked(Settings->InheritanceKeepOnTop);
    } else {
        SetPosition(poScreenCenter);
        AutoUpdateCHB->SetChecked(true);
        KeepOnTopCHB->SetChecked(true);
    }
    // Called directly because KeepOnTopCHB has no click handler yet when its state is loaded.
    ApplyKeepOnTop();

    // Ticking the box links the current node at once. Right after a build that does nothing, as
    // the selected node is still FSelectedClass.
    LinkCHB->OnClick = [this](TObject*) {
        if (!Updating && LinkCHB->Checked()) LinkToClassView();
    };
    KeepOnTopCHB->OnClick = [this](TObject*) { ApplyKeepOnTop(); };
    HTree->OnChange = [this](TObject*, TTreeNode*) {
        if (!Updating && LinkCHB->Checked()) LinkToClassView();
    };
    HTree->OnKeyDown = [this](TObject*, WORD& Key, TShiftState) {
        if (Key != VK_RETURN) return;
        Key = 0;
        GotoDeclaration();
    };
    PopupMenu->OnPopup = [this](TObject*) {
        bool enabled = !Updating && SelectedNodeClass() != nullptr;
        LinkPM->SetEnabled(enabled);
        GotoDeclarationPM->SetEnabled(enabled);
    };
    // Links on request even when the link box is not ticked.
    LinkPM->OnClick = [this](TObject*) {
        if (!Updating) LinkToClassView();
    };
    GotoDeclarationPM->OnClick = [this](TObject*) { GotoDeclaration(); };
}

TInheritanceTreeDLG::~TInheritanceTreeDLG() = default;

// Drops the old window's notification before taking the new one, so FView is null or a window that
// reports its end to Notification. A null AView just lets go of the old one.
void TInheritanceTreeDLG::SetView(TCustomDisplayForm* AView) {
    if (AView == FView) return;
    if (FView) FView->RemoveFreeNotification(this);
    FView = AView;
    if (FView) FView->FreeNotification(this);
}

void TInheritanceTreeDLG::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomDisplayForm::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FView) FView = nullptr;
}

void TInheritanceTreeDLG::ApplyKeepOnTop() { SetFormStyle(KeepOnTopCHB->Checked() ? fsStayOnTop : fsNormal); }

// The name and view are stored before BuildTree, which may decline to build; a later rebuild can
// then still use them. Activate matters for a window that is already visible.
void TInheritanceTreeDLG::ShowClass(const std::string& AClassName, TCustomDisplayForm* AView, bool Activate) {
    AskedClassName = AClassName;
    SetView(AView);
    if (!Visible())
        Show();
    else if (Activate && !IsActiveWindow())
        ActivateDisplayForm(this);
    BuildTree();
}

void TInheritanceTreeDLG::BuildTree() {
    if (FBuilding || FLinking) return;
    // With "&Autoupdate" off a shown class stays; only the name is kept.
    if (FSelectedClass && !AutoUpdateCHB->Checked()) return;
    Build(AskedClassName);
}

// Used after model changes, so unlike BuildTree it also runs with automatic update off, but then
// stays with the class on show. Example: TA is shown and TB was asked for meanwhile; a change
// rebuilds TA with the box off and TB with it on.
void TInheritanceTreeDLG::RebuildTree() {
    if (FBuilding || FLinking) return;
    Build(!AutoUpdateCHB->Checked() && !FShownName.empty() ? FShownName : AskedClassName);
}

// Filling the tree and selecting a node can fire OnChange, so Updating is set around it. It ends
// as false rather than at its former value, which also ends the set state the constructor leaves.
void TInheritanceTreeDLG::Build(const std::string& Name) {
    TFlagScope building(FBuilding, true);
    Updating = true;
    try {
        BuildNodes(Name);
    } catch (...) {
        Updating = false;
        throw;
    }
    Updating = false;
}

void TInheritanceTreeDLG::BuildNodes(const std::string& Name) {
    // Held to the end of the method, since the lookups and the node building read classes from
    // both models. On failure the old tree and FSelectedClass stay as they were.
    TModelsTryLock lock({Model(true), Model(false)});
    // A parse run holds a model: its completion broadcasts and builds then.
    if (!lock) return;
    TClassDescription* cls = FindInModels(Name);
    TTreeNode* classNode = nullptr;
    {
        TTreeUpdateScope scope(HTree);
        HTree->Items()->Clear();
        // Cleared with the nodes and set again after a full build, so an unknown name leaves an
        // empty tree and null here. BuildTree then accepts the next request even with automatic
        // update off.
        FSelectedClass = nullptr;
        if (!cls) return;
        classNode = AddAncestors(cls);
        for (bool isProject : {true, false})
            if (TClasslist* list = Model(isProject)) AddDescendants(classNode, cls, list);
        // Expands recursively from the topmost ancestor, which opens the path to the class and its
        // descendants.
        if (TTreeNode* first = HTree->Items()->GetFirstNode()) first->Expand(true);
        HTree->SetSelected(classNode);
    }
    FSelectedClass = cls;
    FShownName = cls->Name;
    classNode->MakeVisible();
}

// The node keeps the class pointer itself as its data, which SelectedNodeClass reads back. A null
// Parent makes a root node.
TTreeNode* TInheritanceTreeDLG::AddClassNode(TTreeNode* Parent, TClassDescription* Class) {
    TTreeNode* node = Parent ? HTree->Items()->AddChildObject(Parent, Class->Name, static_cast<TObject*>(Class))
                             : HTree->Items()->AddObject(nullptr, Class->Name, static_cast<TObject*>(Class));
    int image = GetClassImageIndex(Class);
    node->SetImageIndex(image);
    node->SetSelectedIndex(image);
    return node;
}

// Returns the node of Class itself, the parent for its descendants. For TC from TB from TA the
// chain is TC, TB, TA; adding it in reverse makes TA the root, then TB, then TC. An ancestor found
// in neither model ends the chain, so the root is the topmost known class.
TTreeNode* TInheritanceTreeDLG::AddAncestors(TClassDescription* Class) {
    // Walked upwards without recursion; a name met before (in any case)
    // ends the chain, so classes that name each other stop.
    std::vector<TClassDescription*> chain{Class};
    std::set<std::string> seen{UpperCase(Class->Name)};
    for (TClassDescription* current = Class;;) {
        std::string name = current->GetAncestorName();
        if (name.empty()) break;
        TClassDescription* ancestor = FindInModels(name);
        if (!ancestor || !seen.insert(UpperCase(ancestor->Name)).second) break;
        chain.push_back(ancestor);
        current = ancestor;
    }
    TTreeNode* node = nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) node = AddClassNode(node, *it);
    return node;
}

// Adds one level, matching ancestor names without regard to case. It runs once per model, so
// project descendants come before external ones.
void TInheritanceTreeDLG::AddDescendants(TTreeNode* ClassNode, TClassDescription* Class, TCommonClassList* List) {
    for (int i = 0; i < List->Count(); ++i) {
        TClassDescription* candidate = List->Items(i);
        // A class naming itself is no descendant of its own.
        if (candidate != Class && SameText(candidate->GetAncestorName(), Class->Name))
            AddClassNode(ClassNode, candidate);
    }
}

// Updating is set so that losing the selection does not link. AskedClassName and FShownName stay,
// so a later broadcast can build the tree again.
void TInheritanceTreeDLG::ClearTree() {
    TFlagScope updating(Updating, true);
    HTree->Items()->Clear();
    FSelectedClass = nullptr;
}

void TInheritanceTreeDLG::ClassListCleared(TClasslist*) { ClearTree(); }
void TInheritanceTreeDLG::ClassesRemoved(TClasslist*, std::string) { ClearTree(); }
void TInheritanceTreeDLG::ClassListChanged(TClasslist*, std::string) { RebuildTree(); }
void TInheritanceTreeDLG::ClassesModified(TClasslist*, std::string) { RebuildTree(); }

TClassDescription* TInheritanceTreeDLG::SelectedNodeClass() const {
    return NodeDataAs<TClassDescription>(HTree->Selected());
}

// FSelectedClass is the last class linked or built, so selecting it again does nothing. It is
// updated even when FView is null or no representation window.
void TInheritanceTreeDLG::LinkToClassView() {
    TClassDescription* cls = SelectedNodeClass();
    if (!cls || cls == FSelectedClass) return;
    FSelectedClass = cls;
    auto* view = dynamic_cast<TCustomRepresentationDisplayForm*>(FView);
    if (!view) return;
    // The browser's selection change comes back here asking for this class;
    // the tree the click came from stays as it is.
    std::weak_ptr<bool> alive = AliveToken();
    // BuildTree and RebuildTree return at once while this is set. It is reset by hand after
    // checking the token, because SelectObject may destroy this form and a TFlagScope would then
    // write to freed memory.
    FLinking = true;
    view->SelectObject(cls);
    if (!alive.expired()) FLinking = false;
}

void TInheritanceTreeDLG::GotoDeclaration() {
    if (Updating) return;
    TClassDescription* cls = SelectedNodeClass();
    if (TManagerServices* services = ManagerServices(); cls && services) services->GotoSymbol(false, cls);
}

void TInheritanceTreeDLG::SaveOptions() {
    if (!Settings) return;
    Settings->InheritanceStatesaved = true;
    Settings->InheritanceLinkClassView = LinkCHB->Checked();
    Settings->InheritanceAutoUpdate = AutoUpdateCHB->Checked();
    Settings->InheritanceKeepOnTop = KeepOnTopCHB->Checked();
    Settings->InheritanceLeft = Left();
    Settings->InheritanceTop = Top();
    Settings->InheritanceWidth = Width();
    Settings->InheritanceHeight = Height();
}

void TInheritanceTreeDLG::KeyDown(WORD& Key, TShiftState Shift) {
    if (Key == VK_F1) {
        Key = 0;
        ShowHelpContext(mirvane::inheritance::kHelpContext);
        return;
    }
    if (Key == VK_ESCAPE) {
        Key = 0;
        Close();
        return;
    }
    TCustomDisplayForm::KeyDown(Key, Shift);
}

// Updating is set first and stays set: ClearTree restores the value it found, so the handlers
// remain silent while the form goes away. caFree destroys the form instead of hiding it, so the
// options are saved before that.
void TInheritanceTreeDLG::DoClose(TCloseAction& Action) {
    Updating = true;
    ClearTree();
    SaveOptions();
    Action = caFree;
    TCustomDisplayForm::DoClose(Action);
}
