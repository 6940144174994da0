// The class hierarchy window: every class of the project and the external
// model in one inheritance tree, the fields and methods of the selected
// class in two lists beside it, navigation as in the class browser, and the
// Pascal skeleton export of the selected class or subtree.
//
// The tree is rebuilt from a fresh merged view on every show and class-list
// change; a class no longer valid drops out with its subtree. The merged
// view only refers to the models' classes and is emptied whenever a model
// is cleared, so it never outlives what it names.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "controls/SplitterControl.h"
#include "controls/TreeViewExt.h"
#include "views/CustomClassDetailsForm.h"
#include "views/DisplayFormActions.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Menus.h"

class TBaseHierarchyNode;
class TClassDescription;
class TClasslist;
class TImageList;

namespace mirvane::hierarchy {
enum : unsigned {
    SStatusClass = 65345,
    SStatusAll = 65346,
    SRootCaption = 65359,
    SPanelCaption = 65439,
};
inline constexpr int kHelpContext = 820;
}  // namespace mirvane::hierarchy

// The export dialog's answers: the target file (or "*CLIPBOARD*"), the
// derived-classes flag and the option bits.
struct TClassExportChoice {
    std::string FileName;
    bool Derived = true;
    uint8_t Options = 0;
};
// Runs the export dialog for a class (none: all classes); true on OK. The
// dialog's unit installs it; without one "&Export..." stays disabled.
using TClassExportDialog = std::function<bool(TClassDescription* Class, TClassExportChoice& Choice)>;
// Answers the runner installed before.
TClassExportDialog SetClassExportDialog(TClassExportDialog Dialog);

class TClassHierarchyDLG : public TDockableDisplayForm {
public:
    explicit TClassHierarchyDLG(TComponent* AOwner);
    ~TClassHierarchyDLG() override;
    void BeforeDestruction() override;

    TWindowPlacementSettings* GetPlacementSettings() override;
    void ClassListCleared(TClasslist* ClassList) override;
    void ClassListChanged(TClasslist* ClassList, std::string FileName) override;
    void ClassesRemoved(TClasslist* ClassList, std::string FileName) override;
    void ClassesModified(TClasslist* ClassList, std::string FileName) override;
    void ShowHelp() override;
    void SelectObject(TRepObject* ModelObject) override;
    void DockButtonClick() override;
    bool CanDock() override;
    void PanelButtonClick(TEIPanel* Panel, TTitleBarButtonID Button, bool& Cancel) override;
    TWinControl* GetFocusControl() override;
    void PreparePanel(TEIPanel* Panel) override;
    void DockStateChanged(bool SettingsChanged) override;

    void Rebuild();
    void Clear();
    void BuildTree(TClasslist* List, TObject* Selected);
    void AddNodes(TTreeNode* TreeNode, TBaseHierarchyNode* HierarchyNode);
    void FillLists(TClassDescription* Class);
    TObject* FocusedObject();
    // Only with a tree node selected; "*CLIPBOARD*" for the clipboard.
    void ExportPascalSkeleton(const std::string& FileName, bool Derived, uint8_t Options);

    // The node a model object has in this window's tree, or none.
    TTreeNode* NodeOf(TObject* Object);

    TPanel* HTreePanel;
    TTreeViewExt* HTree;
    TPanel* Splitterbar;
    TPanel* DetailPanel;
    TPanel* FieldListPanel;
    TListView* FieldListView;
    TPanel* Splitterbar2;
    TListView* MethodListView;
    TStatusBar* StatusBar;
    TImageList* ClassesImageList;
    TPopupMenu* ClassesPM;
    TPopupMenu* DockFormPM;
    std::unique_ptr<mirvane::views::TDockFormMenu> DockMenu;

    TMenuItem* GotoDeclarationItem;
    TMenuItem* GotoImplementationItem;
    TMenuItem* GotoDescriptionItem;
    TMenuItem* OpenFormItem;
    TMenuItem* DetachMethodWindowItem;
    TMenuItem* ExportItem;
    TMenuItem* FindItem;
    TMenuItem* NewFieldItem;
    TMenuItem* NewPropertyItem;
    TMenuItem* NewMethodItem;
    TMenuItem* NewDescriptionItem;
    TMenuItem* NodeItem;
    TMenuItem* PropertiesItem;

    bool Updating = true;
    std::unique_ptr<TClasslist> MergedView;
    TClassDescription* CurrentClass = nullptr;
    // Compared only, never followed: it may be gone.
    TObject* SelectedAtBuild = nullptr;
    std::unique_ptr<TSplitControl> SplitControl;

    // Handlers, public for the tests' sake as in the forms' resources.
    void ClassesPMPopup();
    void ExportClick();
    void PropertiesClick();
    void GotoDescriptionClick();
    void HTreeChange();
    void SortList(TListView* List, int Column);

protected:
    void DoShow() override;
    void WndProc(TMessage& Message) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;

private:
    void ListKeyDown(WORD& Key, TShiftState Shift);
    void ShowStatus();
    void UpdateInfoWindow();
    TClasslist* OwningList(TClassDescription* Class);
    void NewMember(int Kind);
    void ResetListItems(TListView* List);
    void DropStaleClasses();
    TClassDescription* SelectedClass();
};
