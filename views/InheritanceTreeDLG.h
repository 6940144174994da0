// The "Local Inheritance" window: for one class, the chain of its ancestors
// down to the class and below it its direct descendants, from the project
// model and the external model. It follows the class browser's selection,
// can select the class picked here in that browser ("&Link class view"),
// and keeps its options and bounds in the settings section "Inheritance".
//
// It keeps the class it shows by name and rebuilds from the models on every
// ClassListChanged and ClassesModified; removals empty it first, so no node
// outlives its class.
#pragma once

#include <string>

#include "controls/TreeViewExt.h"
#include "views/CustomClassDetailsForm.h"
#include "views/ManagerServices.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

class TClassDescription;
class TClasslist;
class TCommonClassList;

namespace mirvane::inheritance {
inline constexpr int kHelpContext = 870;
}  // namespace mirvane::inheritance

class TInheritanceTreeDLG : public TCustomDisplayForm, public TInheritanceTreeWindow {
public:
    explicit TInheritanceTreeDLG(TComponent* AOwner);
    ~TInheritanceTreeDLG() override;

    // Remembers the class and the window to link to, shows the window (and
    // activates a visible one when Activate), then builds the tree.
    void ShowClass(const std::string& AClassName, TCustomDisplayForm* AView, bool Activate);
    void ShowClassTree(const std::string& AClassName, TCustomDisplayForm* AView, bool Activate) override {
        ShowClass(AClassName, AView, Activate);
    }
    // The chain and the descendants of the class to show: the one asked
    // for, or with "&Autoupdate" off the one shown already. While a parse
    // run holds a model the tree stays as it is until the run's completion.
    void BuildTree();
    // Selects the selected node's class in View.
    void LinkToClassView();
    // "&Goto Declaration" and Enter: the selected class's declaration.
    void GotoDeclaration();

    void ClassListCleared(TClasslist* ClassList) override;
    void ClassListChanged(TClasslist* ClassList, std::string FileName) override;
    void ClassesRemoved(TClasslist* ClassList, std::string FileName) override;
    void ClassesModified(TClasslist* ClassList, std::string FileName) override;

    TCustomDisplayForm* View() const { return FView; }
    // The class whose node a build or a link selected last, or nil.
    TClassDescription* SelectedClass() const { return FSelectedClass; }
    // The name the tree is built around ("&Autoupdate" off keeps it).
    const std::string& ShownClassName() const { return FShownName; }

    TPanel* Panel1;
    TCheckBox* LinkCHB;
    TCheckBox* AutoUpdateCHB;
    TCheckBox* KeepOnTopCHB;
    TTreeViewExt* HTree;
    TPopupMenu* PopupMenu;
    TMenuItem* LinkPM;
    TMenuItem* GotoDeclarationPM;
    TImageList* ClassImageList;

    // The class last asked for.
    std::string AskedClassName;
    bool Updating = true;

protected:
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void DoClose(TCloseAction& Action) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void SetView(TCustomDisplayForm* AView);
    void ClearTree();
    // After a broadcast: the shown class again ("&Autoupdate" off) or the
    // one asked for.
    void RebuildTree();
    // Builds the tree around Name from the two models, Updating set.
    void Build(const std::string& Name);
    void BuildNodes(const std::string& Name);
    TTreeNode* AddClassNode(TTreeNode* Parent, TClassDescription* Class);
    // The chain from the oldest known ancestor down to Class; answers
    // Class's node.
    TTreeNode* AddAncestors(TClassDescription* Class);
    void AddDescendants(TTreeNode* ClassNode, TClassDescription* Class, TCommonClassList* List);
    TClassDescription* SelectedNodeClass() const;
    void ApplyKeepOnTop();
    void SaveOptions();

    TCustomDisplayForm* FView = nullptr;  // held through a free notification
    TClassDescription* FSelectedClass = nullptr;  // reset whenever the tree empties
    std::string FShownName;
    bool FBuilding = false;
    bool FLinking = false;
};
