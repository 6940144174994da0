#include "views/TClassHierarchyDLG.h"

#include <vector>

#include "controls/HelpCalls.h"
#include "controls/ImageStrips.h"
#include "controls/MVProgressDLG.h"
#include "controls/TreeTools.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/Hierarchy.h"
#include "core/model/MethodDescription.h"
#include "core/model/ModelNames.h"
#include "core/model/SourceUtils.h"
#include "core/project/CurrentProjectSettings.h"
#include "core/project/MVSettings.h"
#include "core/project/WindowPlacementSettings.h"
#include "core/source/EditorStreams.h"
#include "generate/code/AddField.h"
#include "generate/code/AddMethod.h"
#include "generate/code/AddProperty.h"
#include "generate/code/NewDialog.h"
#include "views/ClassViewSync.h"
#include "views/ManagerServices.h"
#include "views/ModelAccess.h"
#include "views/SkeletonExporter.h"
#include "vcl/Graphics.h"
#include "win/Resources.h"

using namespace mirvane::hierarchy;
using namespace mirvane::views;

namespace {

TClassExportDialog& ExportDialog() {
    static TClassExportDialog dialog;
    return dialog;
}

TCurrentProjectSettings* Project() { return Settings ? Settings->ProjectSettings.get() : nullptr; }

TClasslist* ModelList(bool IsProject) { return ManagerServices() ? ManagerServices()->GetClassList(IsProject) : nullptr; }

// Both models' locks for a reader outside a broadcast.
class TBothModels : public TModelsLock {
public:
    TBothModels() : TModelsLock({ModelList(true), ModelList(false)}) {}
};

// Holds both models across a dialog.
class TBothHolds : public TModelsHold {
public:
    TBothHolds() : TModelsHold({ModelList(true), ModelList(false)}) {}
};

void ResetSlotOf(TObject* Object, int Slot) {
    auto* rep = dynamic_cast<TRepObject*>(Object);
    if (rep && rep->HasRepresentations()) rep->Representations()->ResetSlot(Slot);
}

template <typename T>
T* Make(TComponent* Owner, TWinControl* Parent, const char* Name) {
    auto* c = new T(Owner);
    c->SetName(Name);
    c->SetParent(Parent);
    return c;
}

TListView* MakeList(TComponent* Owner, TWinControl* Parent, const char* Name, TImageList* Images,
                    std::initializer_list<std::pair<const char*, int>> Columns) {
    auto* list = Make<TListView>(Owner, Parent, Name);
    list->SetViewStyle(vsReport);
    list->SetReadOnly(true);
    list->SetHideSelection(false);
    list->SetSmallImages(Images);
    for (auto [caption, width] : Columns) {
        TListColumn* c = list->Columns()->Add();
        c->SetCaption(caption);
        c->SetWidth(width);
    }
    return list;
}

class TProgressDialogAdapter : public TSkeletonProgress {
public:
    explicit TProgressDialogAdapter(TMVProgressDLG* ADialog) : Dialog(ADialog) {}
    void Start(const std::string& Message, int Range) override { Dialog->Start(Message, 0, Range); }
    void Step(const std::string& ClassName) override { Dialog->Step(ClassName, -1); }
    TMVProgressDLG* Dialog;
};

}  // namespace

TClassExportDialog SetClassExportDialog(TClassExportDialog Dialog) {
    TClassExportDialog before = std::move(ExportDialog());
    ExportDialog() = std::move(Dialog);
    return before;
}

// ---------------------------------------------------------------------------
// Construction

TClassHierarchyDLG::TClassHierarchyDLG(TComponent* AOwner)
    : TDockableDisplayForm(AOwner), MergedView(std::make_unique<TClasslist>()) {
    MergedView->SetShared(true);
    SetName("ClassHierarchyDLG");
    SetCaption("Class Hierarchy");
    SetBorderStyle(bsSizeToolWin);
    // The window's size, frame and caption included, as its siblings'.
    SetBounds(Left(), Top(), 561, 349);
    SetKeyPreview(true);

    ClassesImageList = new TImageList(this);
    ClassesImageList->SetName("ClassesImageList");
    mirvane::LoadImageStrip(ClassesImageList, "MIRVANE_RESID_CLASSVIEW");

    ClassesPM = new TPopupMenu(this);
    ClassesPM->SetName("ClassesPM");
    DockFormPM = new TPopupMenu(this);
    DockFormPM->SetName("DockFormPM");
    SetPopupMenu(DockFormPM);
    DockMenu = std::make_unique<TDockFormMenu>(this, DockFormPM);

    StatusBar = Make<TStatusBar>(this, this, "StatusBar");
    StatusBar->SetAlign(alBottom);
    StatusBar->SetSimplePanel(true);
    StatusBar->SetSizeGrip(false);

    // The splitters first: the control aligned last takes the edge, so
    // each panel ends up before its splitter.
    Splitterbar = Make<TPanel>(this, this, "Splitterbar");
    Splitterbar->SetAlign(alLeft);
    Splitterbar->SetWidth(3);
    Splitterbar->SetCaption("");
    Splitterbar->SetBevelOuter(bvNone);
    Splitterbar->SetCursor(crHSplit);

    HTreePanel = Make<TPanel>(this, this, "HTreePanel");
    HTreePanel->SetAlign(alLeft);
    HTreePanel->SetWidth(185);
    HTreePanel->SetCaption("");
    HTreePanel->SetBevelOuter(bvNone);
    HTreePanel->OnResize = [this](TObject*) {
        if (!Updating && Project()) Project()->ClassHierarchyTreeWidth = HTreePanel->Width();
    };
    HTree = Make<TTreeViewExt>(this, HTreePanel, "HTree");
    HTree->SetAlign(alClient);
    HTree->SetReadOnly(true);
    HTree->SetHideSelection(false);
    HTree->SetIndent(19);
    HTree->SetImages(ClassesImageList);
    HTree->SetSelectionTrack(true);
    HTree->SetPopupMenu(ClassesPM);
    HTree->OnDeletion = [this](TObject*, TTreeNode* Node) { ClassViewNodeDeleted(Node, RepresentationSlot()); };

    DetailPanel = Make<TPanel>(this, this, "DetailPanel");
    DetailPanel->SetAlign(alClient);
    DetailPanel->SetCaption("");
    DetailPanel->SetBevelOuter(bvNone);

    Splitterbar2 = Make<TPanel>(this, DetailPanel, "Splitterbar2");
    Splitterbar2->SetAlign(alTop);
    Splitterbar2->SetHeight(3);
    Splitterbar2->SetCaption("");
    Splitterbar2->SetBevelOuter(bvNone);
    Splitterbar2->SetCursor(crVSplit);

    FieldListPanel = Make<TPanel>(this, DetailPanel, "FieldListPanel");
    FieldListPanel->SetAlign(alTop);
    FieldListPanel->SetHeight(121);
    FieldListPanel->SetCaption("");
    FieldListPanel->SetBevelOuter(bvNone);
    // Resizes while the window is built must not overwrite the stored
    // height that showing is about to apply.
    FieldListPanel->OnResize = [this](TObject*) {
        if (!Updating && Project()) Project()->ClassHierarchyListHeight = FieldListPanel->Height();
    };
    FieldListView = MakeList(this, FieldListPanel, "FieldListView", ClassesImageList,
                             {{"Field", 120}, {"Type", 110}, {"Visibility", 70}});
    FieldListView->SetAlign(alClient);
    FieldListView->SetPopupMenu(ClassesPM);

    MethodListView = MakeList(this, DetailPanel, "MethodListView", ClassesImageList,
                              {{"Method", 120}, {"Type", 70}, {"returns", 90}, {"Visibility", 60}});
    MethodListView->SetAlign(alClient);
    MethodListView->SetPopupMenu(ClassesPM);

    SplitControl = std::make_unique<TSplitControl>(this);

    // The popup of the tree and the lists.
    auto item = [this](TMenuItem* Parent, const char* Name, const char* Caption, std::function<void()> Click) {
        auto* i = new TMenuItem(this);
        i->SetName(Name);
        i->SetCaption(Caption);
        if (Click) i->OnClick = [Click](TObject*) { Click(); };
        Parent->Add(i);
        return i;
    };
    TMenuItem* root = ClassesPM->Items();
    auto services = [] { return ManagerServices(); };
    GotoDeclarationItem = item(root, "GotoDeclaration1", "Go to &Declaration", [this, services] {
        if (services()) services()->GotoSymbol(false, FocusedObject());
    });
    GotoImplementationItem = item(root, "GotoImplementation1", "Go to &Implementation", [this, services] {
        if (services()) services()->GotoSymbol(true, FocusedObject());
    });
    GotoDescriptionItem = item(root, "GotoDescription1", "Go to De&scription", [this] { GotoDescriptionClick(); });
    OpenFormItem = item(root, "OpenForm1", "&Open Form", [this] { OpenFormOfClass(SelectedClass()); });
    DetachMethodWindowItem = item(root, "DetachMethodWindow1", "Detach method &window...", [this] {
        auto* c = dynamic_cast<TClassDescription*>(FocusedObject());
        if (!Updating && c && DisplayFormHost()) DisplayFormHost()->ShowMethodViewer(c);
    });
    item(root, "N2", "-", nullptr);
    ExportItem = item(root, "Export1", "&Export...", [this] { ExportClick(); });
    item(root, "N3", "-", nullptr);
    FindItem = item(root, "Find1", "&Find...", [this] {
        if (DisplayFormHost()) DisplayFormHost()->ExecuteFindDialog(this, SelectedClass());
    });
    NewFieldItem = item(root, "NewField1", "New F&ield...", [this] { NewMember(0); });
    NewPropertyItem = item(root, "NewProperty1", "New P&roperty...", [this] { NewMember(1); });
    NewMethodItem = item(root, "NewMethod1", "New Metho&d...", [this] { NewMember(2); });
    NewDescriptionItem = item(root, "NewDescription1", "New Des&cription...", [this] {
        TObject* object = FocusedObject();
        TClassDescription* owner = GetOwnerClass(object);
        TClasslist* list = owner ? OwningList(owner) : ModelList(true);
        if (DisplayFormHost()) DisplayFormHost()->AddDescription(list, object);
    });
    item(root, "N4", "-", nullptr);
    NodeItem = item(root, "Node1", "&Node", nullptr);
    item(NodeItem, "Expand1", "&Expand", [this] {
        if (TTreeNode* n = HTree->Selected()) n->Expand(false);
    });
    item(NodeItem, "Collapse1", "&Collapse", [this] {
        if (TTreeNode* n = HTree->Selected()) n->Collapse(false);
    });
    item(NodeItem, "Expandall1", "Expand &all", [this] {
        HTree->Items()->BeginUpdate();
        HTree->FullExpand();
        HTree->Items()->EndUpdate();
    });
    item(NodeItem, "Collapseall1", "C&ollapse all", [this] {
        HTree->Items()->BeginUpdate();
        HTree->FullCollapse();
        HTree->Items()->EndUpdate();
    });
    PropertiesItem = item(root, "Properties1", "&Properties...", [this] { PropertiesClick(); });
    ClassesPM->OnPopup = [this](TObject*) { ClassesPMPopup(); };

    // Events.
    HTree->OnChange = [this](TObject*, TTreeNode*) { HTreeChange(); };
    HTree->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
        if (Button != mbRight || Updating) return;
        if (TTreeNode* n = HTree->GetNodeAt(X, Y)) HTree->SetSelected(n);
    };
    for (TWinControl* c : {static_cast<TWinControl*>(HTree), static_cast<TWinControl*>(FieldListView),
                           static_cast<TWinControl*>(MethodListView)})
        c->OnKeyDown = [this](TObject*, WORD& Key, TShiftState Shift) { ListKeyDown(Key, Shift); };
    for (TListView* list : {FieldListView, MethodListView}) {
        list->OnChange = [this](TObject*, TListItem*, TItemChange) {
            if (!Updating) UpdateInfoWindow();
        };
        list->OnColumnClick = [this, list](TObject*, TListColumn* Column) { SortList(list, Column->Index()); };
        list->OnDeletion = [this](TObject*, TListItem* Item) {
            auto* object = static_cast<TObject*>(Item->Data());
            auto* rep = dynamic_cast<TRepObject*>(object);
            if (!rep || !rep->HasRepresentations()) return;
            TRepresentation* rec = rep->Representations()->GetRepresentation(RepresentationSlot());
            if (rec && rec->Data == Item) rec->Reset();
        };
    }
    FieldListView->OnDblClick = [this](TObject*) {
        if (TListItem* i = FieldListView->Selected(); i && ManagerServices())
            ManagerServices()->GotoSymbol(false, static_cast<TObject*>(i->Data()));
    };
    MethodListView->OnDblClick = [this](TObject*) {
        if (TListItem* i = MethodListView->Selected(); i && ManagerServices())
            ManagerServices()->GotoSymbol(true, static_cast<TObject*>(i->Data()));
    };

    // The splitters.
    Splitterbar->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int, int) {
        if (Button != mbLeft) return;
        SplitControl->BeginSplit(Splitterbar, HTreePanel, -(HTreePanel->Width() - 30), DetailPanel->Width() - 30,
                                 false);
    };
    Splitterbar2->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int, int) {
        if (Button != mbLeft) return;
        SplitControl->BeginSplit(Splitterbar2, FieldListPanel, -(FieldListPanel->Height() - 30),
                                 MethodListView->Height() - 30, true);
    };
    SplitControl->AttachBar(Splitterbar, [this](int Place) { HTreePanel->SetWidth(Place); });
    SplitControl->AttachBar(Splitterbar2, [this](int Place) { FieldListPanel->SetHeight(Place); });

    OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
}

TClassHierarchyDLG::~TClassHierarchyDLG() = default;

void TClassHierarchyDLG::BeforeDestruction() {
    // The nodes go with the tree after the slot: they must not reach model
    // objects on the way.
    HTree->OnDeletion = nullptr;
    HTree->OnChange = nullptr;
    for (TListView* list : {FieldListView, MethodListView}) {
        list->OnDeletion = nullptr;
        list->OnChange = nullptr;
    }
    TDockableDisplayForm::BeforeDestruction();
}

// ---------------------------------------------------------------------------
// Display-form operations

TWindowPlacementSettings* TClassHierarchyDLG::GetPlacementSettings() {
    return Project() && Project()->Placements ? Project()->Placements->Find("ClassHierarchy") : nullptr;
}

void TClassHierarchyDLG::ClassListCleared(TClasslist*) { Clear(); }
void TClassHierarchyDLG::ClassListChanged(TClasslist*, std::string) { Rebuild(); }
void TClassHierarchyDLG::ClassesRemoved(TClasslist*, std::string) { Rebuild(); }
void TClassHierarchyDLG::ClassesModified(TClasslist*, std::string) { Rebuild(); }
void TClassHierarchyDLG::ShowHelp() { ShowHelpContext(kHelpContext); }
void TClassHierarchyDLG::DockButtonClick() { PostDisplayFormAction(this, TDisplayFormAction::Redock); }
bool TClassHierarchyDLG::CanDock() { return CanDockDisplayForm(); }

void TClassHierarchyDLG::PanelButtonClick(TEIPanel*, TTitleBarButtonID Button, bool&) {
    DockedPanelButtonClick(this, Button);
}

TWinControl* TClassHierarchyDLG::GetFocusControl() { return HTree; }

void TClassHierarchyDLG::PreparePanel(TEIPanel* Panel) {
    TDockableDisplayForm::PreparePanel(Panel);
    PrepareDockedPanel(this, Panel, mirvane::LoadStr(SPanelCaption),
                       Settings ? Settings->ShowDockedClassHierarchyTitlebar : true, DockFormPM);
}

void TClassHierarchyDLG::DockStateChanged(bool SettingsChanged) {
    TDockableDisplayForm::DockStateChanged(SettingsChanged);
    FollowDockedPanelSettings(this, SettingsChanged, Settings ? Settings->ShowDockedClassHierarchyTitlebar : true);
}

void TClassHierarchyDLG::DoShow() {
    TDockableDisplayForm::DoShow();
    if (TCurrentProjectSettings* p = Project()) {
        if (p->ClassHierarchyTreeWidth != -1) HTreePanel->SetWidth(p->ClassHierarchyTreeWidth);
        if (p->ClassHierarchyListHeight != -1) FieldListPanel->SetHeight(p->ClassHierarchyListHeight);
    }
    Rebuild();
}

void TClassHierarchyDLG::WndProc(TMessage& Message) {
    if (HandleDisplayFormAction(this, Message)) return;
    TDockableDisplayForm::WndProc(Message);
}

void TClassHierarchyDLG::KeyDown(WORD& Key, TShiftState Shift) {
    if (Key == VK_F1) {
        Key = 0;
        ShowHelp();
        return;
    }
    TDockableDisplayForm::KeyDown(Key, Shift);
}

// ---------------------------------------------------------------------------
// Building

void TClassHierarchyDLG::Rebuild() {
    TBothModels models;
    if (!models) return;
    MergedView->Clear();
    TClasslist* project = ModelList(true);
    TClasslist* external = ModelList(false);
    if (project && external) MergedView->Merge(project, external);
    TObject* selected = HTree->Selected() ? static_cast<TObject*>(HTree->Selected()->Data()) : nullptr;
    Updating = true;
    HTree->Items()->BeginUpdate();
    try {
        HTree->Items()->Clear();
        for (int i = 0; i < MergedView->Count(); ++i) ResetSlotOf(MergedView->Items(i), RepresentationSlot());
        // Built over every class, so a stale one takes its subtree along;
        // only then does the view let go of what is stale.
        BuildTree(MergedView.get(), selected);
        DropStaleClasses();
    } catch (...) {
        HTree->Items()->EndUpdate();
        Updating = false;
        throw;
    }
    HTree->Items()->EndUpdate();
    Updating = false;
    ShowStatus();
}

void TClassHierarchyDLG::DropStaleClasses() {
    // Heard before a sweep: what is no longer valid is about to be freed,
    // and the view must not keep it past that.
    std::vector<TClassDescription*> valid;
    valid.reserve(static_cast<size_t>(MergedView->Count()));
    for (int i = 0; i < MergedView->Count(); ++i)
        if (MergedView->Items(i)->Valid == 1) valid.push_back(MergedView->Items(i));
    if (static_cast<int>(valid.size()) == MergedView->Count()) return;
    // Routines as well: the next change rebuilds the view whole.
    MergedView->Clear();
    for (TClassDescription* c : valid) MergedView->AddShared(c);
}

void TClassHierarchyDLG::Clear() {
    Updating = true;
    CurrentClass = nullptr;
    SelectedAtBuild = nullptr;
    for (int i = 0; i < MergedView->Count(); ++i) ResetSlotOf(MergedView->Items(i), RepresentationSlot());
    HTree->Items()->BeginUpdate();
    HTree->Items()->Clear();
    HTree->Items()->EndUpdate();
    FillLists(nullptr);
    // The cleared model's classes are about to go: the view must not name
    // them any longer.
    MergedView->Clear();
    Updating = false;
    ShowStatus();
}

void TClassHierarchyDLG::BuildTree(TClasslist* List, TObject* Selected) {
    std::vector<TObject*> items;
    items.reserve(static_cast<size_t>(List->Count()));
    for (int i = 0; i < List->Count(); ++i) items.push_back(List->Items(i));
    TBaseHierarchy hierarchy;
    hierarchy.BuildHierarchy<TClassHierarchyNode>(items);
    hierarchy.SortChildren(nullptr);
    TTreeNode* root = HTree->Items()->AddObject(nullptr, mirvane::LoadStr(SRootCaption), nullptr);
    root->SetImageIndex(0);
    root->SetSelectedIndex(0);
    AddNodes(root, hierarchy.Root.get());
    root->Expand(false);
    TTreeNode* node = NodeOf(Selected);
    auto* cls = dynamic_cast<TClassDescription*>(Selected);
    if (node && cls) {
        ExpandParents(node, true);
        HTree->SetSelected(node);
        FillLists(cls);
        CurrentClass = cls;
    } else {
        FillLists(nullptr);
        CurrentClass = nullptr;
    }
    SelectedAtBuild = Selected;
}

void TClassHierarchyDLG::AddNodes(TTreeNode* TreeNode, TBaseHierarchyNode* HierarchyNode) {
    // Iterative: an inheritance chain may be deeper than the stack.
    std::vector<std::pair<TTreeNode*, TBaseHierarchyNode*>> work{{TreeNode, HierarchyNode}};
    const int slot = RepresentationSlot();
    while (!work.empty()) {
        auto [tree, hier] = work.back();
        work.pop_back();
        for (TBaseHierarchyNode* child : hier->Children) {
            auto* cls = dynamic_cast<TClassDescription*>(child->Data);
            // An invalid class drops out with everything below it.
            if (!cls || cls->Valid != 1) continue;
            TTreeNode* node = HTree->Items()->AddChildObject(tree, child->GetName(), cls);
            int image = GetClassImageIndex(cls);
            node->SetImageIndex(image);
            node->SetSelectedIndex(image);
            if (TRepresentation* rec = ViewRecord(cls, slot)) rec->Data = node;
            work.emplace_back(node, child);
        }
    }
}

TTreeNode* TClassHierarchyDLG::NodeOf(TObject* Object) {
    auto* cls = dynamic_cast<TClassDescription*>(Object);
    if (!cls || !cls->HasRepresentations() || RepresentationSlot() == 0) return nullptr;
    return ViewNode(cls, RepresentationSlot());
}

void TClassHierarchyDLG::ResetListItems(TListView* List) {
    for (int i = 0; i < List->Items()->Count(); ++i)
        ResetSlotOf(static_cast<TObject*>(List->Items()->Item(i)->Data()), RepresentationSlot());
}

void TClassHierarchyDLG::FillLists(TClassDescription* Class) {
    const int slot = RepresentationSlot();
    auto link = [slot](TRepObject* Object, TListItem* Item) {
        if (TRepresentation* rec = slot ? ViewRecord(Object, slot) : nullptr) rec->Data = Item;
    };
    FieldListView->Items()->BeginUpdate();
    MethodListView->Items()->BeginUpdate();
    try {
        ResetListItems(FieldListView);
        ResetListItems(MethodListView);
        FieldListView->Items()->Clear();
        MethodListView->Items()->Clear();
        if (Class) {
            // Members no longer valid are about to be freed by a sweep.
            for (int i = 0; i < Class->Fields->Count(); ++i) {
                TFieldDescription* f = Class->Fields->Items(i);
                if (f->Valid != 1) continue;
                TListItem* item = FieldListView->Items()->Add();
                item->SetCaption(f->Name);
                item->SetImageIndex(GetFieldImageIndex(f));
                item->SetData(f);
                std::string visibility;
                VisibilityToStr(f->Visibility, Class->Language, visibility);
                item->SubItems()->Add(f->FieldType);
                item->SubItems()->Add(visibility);
                link(f, item);
            }
            for (int i = 0; i < Class->Methods->Count(); ++i) {
                TMethodDescription* m = Class->Methods->Items(i);
                if (m->Valid != 1) continue;
                TListItem* item = MethodListView->Items()->Add();
                item->SetCaption(m->Name);
                item->SetImageIndex(GetMethodImageIndex(m));
                item->SetData(m);
                std::string kind;
                MethodKindToStr(m->Kind, kind);
                std::string visibility;
                VisibilityToStr(m->Visibility, Class->Language, visibility);
                item->SubItems()->Add(kind);
                item->SubItems()->Add(m->Kind == mkFunction ? m->ResultType : std::string());
                item->SubItems()->Add(visibility);
                link(m, item);
            }
        }
    } catch (...) {
        FieldListView->Items()->EndUpdate();
        MethodListView->Items()->EndUpdate();
        throw;
    }
    FieldListView->Items()->EndUpdate();
    MethodListView->Items()->EndUpdate();
}

// ---------------------------------------------------------------------------
// Selection, status and info

TClassDescription* TClassHierarchyDLG::SelectedClass() { return NodeDataAs<TClassDescription>(HTree->Selected()); }

void TClassHierarchyDLG::HTreeChange() {
    if (Updating) return;
    TBothModels models;
    CurrentClass = SelectedClass();
    // While a run writes the model the lists stay empty; its completion
    // rebuilds and fills them.
    FillLists(models ? CurrentClass : nullptr);
    ShowStatus();
    UpdateInfoWindow();
}

void TClassHierarchyDLG::ShowStatus() {
    if (CurrentClass) {
        StatusBar->SetSimpleText(Format(mirvane::LoadStr(SStatusClass).c_str(), CurrentClass->Name,
                                        CurrentClass->GetAncestorName(), CurrentClass->Fields->Count(),
                                        CurrentClass->Methods->Count()));
    } else {
        StatusBar->SetSimpleText(
            Format(mirvane::LoadStr(SStatusAll).c_str(), MergedView->Count(), MergedView->TotalCount()));
    }
}

TObject* TClassHierarchyDLG::FocusedObject() {
    if (HTree->Focused()) return HTree->Selected() ? static_cast<TObject*>(HTree->Selected()->Data()) : nullptr;
    if (FieldListView->Focused() && FieldListView->Selected())
        return static_cast<TObject*>(FieldListView->Selected()->Data());
    if (MethodListView->Focused() && MethodListView->Selected())
        return static_cast<TObject*>(MethodListView->Selected()->Data());
    return nullptr;
}

// The info window reads the merged view and no file list.
void TClassHierarchyDLG::UpdateInfoWindow() {
    TPoint p;
    GetCursorPos(&p);
    if (ManagerServices()) ManagerServices()->UpdateInfo(FocusedObject(), MergedView.get(), this, p, nullptr);
}

void TClassHierarchyDLG::PropertiesClick() {
    TPoint p;
    GetCursorPos(&p);
    if (ManagerServices()) ManagerServices()->ShowInfo(FocusedObject(), MergedView.get(), this, p, nullptr);
}

void TClassHierarchyDLG::ListKeyDown(WORD& Key, TShiftState Shift) {
    if (Key != VK_RETURN) return;
    Key = 0;
    if (Shift.Contains(ssAlt)) {
        PropertiesClick();
        return;
    }
    if (ManagerServices()) ManagerServices()->GotoSymbol(!Shift.Contains(ssShift), FocusedObject());
}

void TClassHierarchyDLG::SortList(TListView* List, int Column) {
    List->CustomSort(
        [Column](TListItem* A, TListItem* B, intptr_t) {
            auto text = [Column](TListItem* I) {
                if (Column <= 0) return I->Caption();
                return Column - 1 < I->SubItems()->Count() ? I->SubItems()->Get(Column - 1) : std::string();
            };
            return AnsiCompareStr(text(A), text(B));
        },
        0);
}

void TClassHierarchyDLG::SelectObject(TRepObject* ModelObject) {
    TClassDescription* cls = nullptr;
    TFieldDescription* field = dynamic_cast<TFieldDescription*>(ModelObject);
    TMethodDescription* method = nullptr;
    // A global routine has no class here: it selects nothing.
    if (dynamic_cast<TProcDescription*>(ModelObject)) return;
    if ((cls = dynamic_cast<TClassDescription*>(ModelObject))) {
    } else if (field) {
        cls = field->OwnerClass;
    } else if ((method = dynamic_cast<TMethodDescription*>(ModelObject))) {
        cls = method->GetOwner();
    }
    TTreeNode* node = NodeOf(cls);
    if (!node) return;
    if (HTree->Selected() != node) {
        HTree->Items()->BeginUpdate();
        ExpandParents(node, false);
        HTree->Items()->EndUpdate();
        HTree->SetSelected(node);
    }
    auto pick = [this](TListView* List, TRepObject* Object) {
        if (!Object || !Object->HasRepresentations()) return false;
        TRepresentation* rec = Object->Representations()->GetRepresentation(RepresentationSlot());
        auto* item = rec ? static_cast<TListItem*>(rec->Data) : nullptr;
        if (!item || List->Items()->IndexOf(item) < 0) return false;
        List->SetSelected(item);
        item->MakeVisible(false);
        return true;
    };
    if (!pick(FieldListView, field)) pick(MethodListView, method);
}

// ---------------------------------------------------------------------------
// Commands

TClasslist* TClassHierarchyDLG::OwningList(TClassDescription* Class) {
    TClasslist* list = ManagerServices() && Class ? ManagerServices()->GetClassListOf(Class) : nullptr;
    return list ? list : ModelList(true);
}

void TClassHierarchyDLG::ClassesPMPopup() {
    std::vector<TMenuItem*> all{GotoDeclarationItem, GotoImplementationItem, GotoDescriptionItem, OpenFormItem,
                                DetachMethodWindowItem, ExportItem, FindItem, NewFieldItem, NewPropertyItem,
                                NewMethodItem, NodeItem, PropertiesItem};
    if (Updating) {
        for (TMenuItem* i : all) i->SetEnabled(false);
        return;
    }
    for (TMenuItem* i : {PropertiesItem, NewFieldItem, NewMethodItem, NewPropertyItem, FindItem}) i->SetEnabled(true);
    TObject* object = FocusedObject();
    bool isClass = dynamic_cast<TClassDescription*>(object) != nullptr;
    bool isField = dynamic_cast<TFieldDescription*>(object) != nullptr;
    bool isMethod = dynamic_cast<TMethodDescription*>(object) != nullptr;
    GotoDeclarationItem->SetEnabled(isClass || isField || isMethod);
    GotoDeclarationItem->SetDefault(isClass || isField);
    GotoImplementationItem->SetEnabled(isMethod);
    GotoImplementationItem->SetDefault(isMethod);
    GotoDescriptionItem->SetEnabled(isClass || isField || isMethod);
    DetachMethodWindowItem->SetEnabled(isClass);
    OpenFormItem->SetEnabled(isClass && DescendsFromForm(static_cast<TClassDescription*>(object)));
    NodeItem->SetEnabled(isClass);
    ExportItem->SetEnabled(HTree->Focused() && HTree->Selected() != nullptr && static_cast<bool>(ExportDialog()));
}

void TClassHierarchyDLG::GotoDescriptionClick() {
    TObject* object = FocusedObject();
    TClassDescription* owner = GetOwnerClass(object);
    if (!owner) return;
    GotoItemDescription(OwningList(owner), object);
}

void TClassHierarchyDLG::NewMember(int Kind) {
    TClassDescription* owner = GetOwnerClass(FocusedObject());
    TClasslist* list = OwningList(owner);
    if (!list) return;
    TNewDialogFactory factory = Kind == 0   ? &NewDialogOf<TAddFieldDLG>
                                : Kind == 1 ? &NewDialogOf<TAddPropertyDLG>
                                            : &NewDialogOf<TAddMethodDLG>;
    ExecuteMemberDialog(factory, list, owner);
}

void TClassHierarchyDLG::ExportClick() {
    if (!ExportDialog() || !HTree->Selected()) return;
    TClassDescription* cls = SelectedClass();
    TClassExportChoice choice;
    // The class must outlive the dialog's message loop; the tree may be
    // rebuilt meanwhile, so its node is found again afterwards.
    TBothHolds holds;
    if (!ExportDialog()(cls, choice)) return;
    TTreeNode* node = cls ? NodeOf(cls) : HTree->Items()->GetFirstNode();
    if (!node) return;
    if (HTree->Selected() != node) HTree->SetSelected(node);
    ExportPascalSkeleton(choice.FileName, choice.Derived, choice.Options);
}

void TClassHierarchyDLG::ExportPascalSkeleton(const std::string& FileName, bool Derived, uint8_t Options) {
    TTreeNode* node = HTree->Selected();
    if (!node) return;
    std::string text;
    {
        TBothModels models;
        if (!models) return;
        TMVProgressDLG* dialog = nullptr;
        CreateFormIfNeeded(dialog);
        auto freeDialog = [](TMVProgressDLG* d) { d->Free(); };
        std::unique_ptr<TMVProgressDLG, decltype(freeDialog)> owner(dialog, freeDialog);
        TProgressDialogAdapter progress(dialog);
        TTreeNodeSkeletonAdapter nodes;
        TSkeletonExporter exporter(nodes, &progress);
        text = exporter.Export(node, FileName, Derived, Options);
    }
    NewSkeletonSink(FileName)->Deliver(text);
    if (FileName != mirvane::skeleton::kClipboardTarget && (Options & mirvane::skeleton::soOpenFile))
        EnsureFileOpen(FileName, true);
}
