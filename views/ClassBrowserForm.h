// The class browser: the project's and the external model side by side in
// a class tree (classes, nested classes, members, domains, routines) and a
// file tree, each with a project root and an external root. It floats as a
// tool window or docks into an edit window, hears every model broadcast and
// keeps both trees in step in place (views/ClassViewSync.h); members are
// filled on a class's first expansion.
//
// What its menu items do (views/ClassBrowserCommands.h) and the filter
// toolbar are reached through TClassBrowserCommands and a toolbar factory,
// which tests may replace; the dock menu is the display forms' shared one.
//
// The browser never frees itself inside one of its own handlers: docking,
// floating and the filtered-members message are posted to its window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "views/CustomClassDetailsForm.h"

class TClassBrowser;
namespace mirvane::views {
class TDockFormMenu;
}
class TClassDescription;
class TComboBox;
class TFilterDescription;
class TCustomImageList;
class TImageList;
class TMenuItem;
class TOpenDialog;
class TPageControl;
class TPanel;
class TPopupMenu;
class TRepObject;
class TSpeedButton;
class TStatusBar;
class TTabSheet;
class TTreeNode;
class TTreeViewExt;

// The browser's commands (menu items, copy or insert a declaration, the
// properties box). The installed sink answers; the default does nothing.
class TClassBrowserCommands {
public:
    virtual ~TClassBrowserCommands() = default;
    // A tree's popup menu is about to open: its items' enabling.
    virtual void ClassesPopup(TClassBrowser*) {}
    virtual void FilesPopup(TClassBrowser*) {}
    // An item of ClassesPM, FilesPM or ClassFilterPM was chosen.
    virtual void ItemClick(TClassBrowser*, TMenuItem*) {}
    virtual void CopyOrInsertDeclaration(TClassBrowser*, bool /*Ctrl*/, bool /*Shift*/, bool /*Alt*/) {}
    virtual void ShowProperties(TClassBrowser*) {}
};
// The sink in use (never nil) and its installation (nil: the real one,
// views/ClassBrowserCommands.h);
// answers the one installed before.
TClassBrowserCommands* ClassBrowserCommands();
TClassBrowserCommands* SetClassBrowserCommands(TClassBrowserCommands* Commands);

// What the browser asks of its filter toolbar beyond being a form: the
// toolbar's own share of showing, docking and floating.
class TBrowserFilterToolbar {
public:
    virtual ~TBrowserFilterToolbar() = default;
    virtual void ShowFor(TClassBrowser* Browser) = 0;
    // The browser has made it a child of its DockPanel.
    virtual void DockedInto(TClassBrowser* Browser) = 0;
    // The browser has hidden it and taken it out of DockPanel.
    virtual void FloatedFrom(TClassBrowser* Browser, bool Closing) = 0;
};
// Makes the filter toolbar (owned by Owner); the default makes the real
// one (views/TFilterToolbar.h) on the settings' member filter.
using TFilterToolbarFactory = std::function<TCustomForm*(TComponent* Owner)>;
TFilterToolbarFactory SetFilterToolbarFactory(TFilterToolbarFactory Factory);

class TClassBrowser : public TDockableDisplayForm {
public:
    explicit TClassBrowser(TComponent* AOwner);
    ~TClassBrowser() override;
    void BeforeDestruction() override;

    // Display-form operations
    TWindowPlacementSettings* GetPlacementSettings() override;
    void ToolBarDocked(TCustomForm* ToolBar) override;
    void ToolBarFloated(TCustomForm* ToolBar, bool Closing) override;
    void ToolBarClosed(TCustomForm* ToolBar) override;
    void ParseProgress(TClasslist* ClassList, std::string ProjectName, int32_t Current, int32_t Total) override;
    void ClassListCleared(TClasslist* ClassList) override;
    void FilesListCleared(TFilesList* FilesList) override;
    void ClassListChanged(TClasslist* ClassList, std::string FileName) override;
    void FilesListChanged(TFilesList* FilesList, std::string FileName) override;
    void ClassesRemoved(TClasslist* ClassList, std::string FileName) override;
    void FilesRemoved(TFilesList* FilesList) override;
    void ClassesModified(TClasslist* ClassList, std::string FileName) override;
    void FilesModified(TFilesList* FilesList, std::string FileName) override;
    void BeginUpdate(TClasslist* ClassList) override;
    void EndUpdate(TClasslist* ClassList) override;
    void ProjectChanged() override;
    void ShowHelp() override;
    void SelectObject(TRepObject* ModelObject) override;
    void DockButtonClick() override;
    bool CanDock() override;
    void PanelButtonClick(TEIPanel* Panel, TTitleBarButtonID Button, bool& Cancel) override;
    TWinControl* GetFocusControl() override;
    void PreparePanel(TEIPanel* Panel) override;
    void DockStateChanged(bool Docking) override;
    void AfterDock() override;

    // Used by the commands
    void FillClassTree(TClasslist* ClassList, const std::string& FileName, bool IsProject, bool AllFiles);
    void FillFileTree(TFilesList* FilesList, bool IsProject);
    // 0 the project side, 1 the external side, 2 everything.
    void ClearTrees(int Which);
    void ShowInfoForNode(TObject* Object, TTreeViewExt* Tree, bool IsProject, bool Explicit);
    void ShowFilterToolbar();
    // Class filtering off: panel hidden, item unchecked, no current filter,
    // the project's flag cleared.
    void ClassFilteringOff() { UpdateClassFilterUI(false, false); }
    // The class-filter panel: On shows it with the combo box loaded and no
    // filter chosen; off drops the current filter and, with Refill, fills
    // the class trees again unfiltered.
    void UpdateClassFilterUI(bool On, bool Refill);
    // "[All Classes unfiltered]" and the project's filters; Select (when
    // listed) becomes current and is selected, else the first item.
    void LoadClassFilterCombo(TFilterDescription* Select);
    void RefillClassTrees();
    // The filter of the combo box's selected item; nil for the first.
    TFilterDescription* SelectedClassFilter() const;
    // A file node's file opened in the editor, as the double-click does.
    void OpenSelectedFile();
    TTreeNode* UpdateRootNodes(TTreeViewExt* Tree, bool IsProject, bool Create, bool ClassCaptions,
                               const std::string& ProjectName);
    // The side of a node: its top-level node has a next sibling (the
    // project root); no node counts as the project side.
    static bool IsProjectNode(TTreeNode* Node);
    // Expansion without the filtered-members message, for "Expand all"
    // and SelectObject; brackets nest.
    void BeginQuietExpansion() { ++FQuietExpansion; }
    void EndQuietExpansion() { --FQuietExpansion; }

    TPanel* DockPanel = nullptr;
    TPageControl* PageControl = nullptr;
    TTabSheet* ClassesTabSheet = nullptr;
    TTabSheet* FilesTabSheet = nullptr;
    TPanel* ClassFilterPanel = nullptr;
    TComboBox* ClassFilterCOB = nullptr;
    TPanel* ClassFilterButtonsPanel = nullptr;
    TSpeedButton* ClassFilterBTN = nullptr;
    TTreeViewExt* ClassTree = nullptr;
    TTreeViewExt* FilesTree = nullptr;
    TStatusBar* StatusBar = nullptr;
    TImageList* ClassImageList = nullptr;
    TImageList* FilesImageList = nullptr;
    TImageList* PageControlImages = nullptr;
    TOpenDialog* AddFilesDLG = nullptr;
    TPopupMenu* ClassesPM = nullptr;
    TPopupMenu* FilesPM = nullptr;
    TPopupMenu* ClassFilterPM = nullptr;
    TPopupMenu* DockFormPM = nullptr;
    TMenuItem* ClassFilteringItem = nullptr;
    TMenuItem* EditFilterItem = nullptr;
    TMenuItem* DeleteFilterItem = nullptr;
    // The dock menu's items, DockMenu's.
    TMenuItem* DockToEditorItem = nullptr;
    TMenuItem* CloseItem = nullptr;
    TMenuItem* HelpItem = nullptr;
    TMenuItem* AlignLeftItem = nullptr;
    TMenuItem* AlignRightItem = nullptr;
    TMenuItem* AlignTopItem = nullptr;

    std::unique_ptr<mirvane::views::TDockFormMenu> DockMenu;

    bool Clearing = false;
    bool Filling = false;
    bool ExpandAllowed = true;
    TCustomForm* FilterToolbar = nullptr;  // owned by the application

    // The private messages: WM_USER+4 opens the filter toolbar; the others
    // run what must not run inside the handler that asked for it.
    static constexpr UINT WM_SHOWFILTERTOOLBAR = WM_USER + 4;
    static constexpr UINT WM_MEMBERSFILTERED = WM_USER + 6;
    static constexpr uint32_t kGuard = 0x4D56C1B5u;

protected:
    void DoShow() override;
    void DoClose(TCloseAction& Action) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void WndProc(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void BuildMenus();
    void RemoveFileClasses(TClasslist* ClassList, const std::string& FileName);
    void RemoveFileNodes(TFilesList* FilesList);
    void ResetViewState(bool IsProject);
    // 0 the project list, 1 the external list, 2 any other.
    int SideOf(TClasslist* ClassList);
    int SideOf(TFilesList* FilesList);
    std::string CurrentProjectName() const;
    void MembersFilteredMessage();

    void ClassTreeExpanding(TTreeNode* Node, bool& Allow);
    void ClassTreeCollapsing(TTreeNode* Node, bool& Allow);
    void TreeChange(TTreeViewExt* Tree, TTreeNode* Node);
    void TreeMouseDown(TTreeViewExt* Tree, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ClassTreeMouseMove(int X, int Y);
    void ClassTreeDblClick();
    void ClassTreeKeyDown(WORD& Key, TShiftState Shift);
    void FilesTreeDblClick();
    void FilesTreeKeyDown(WORD& Key, TShiftState Shift);
    void ClassFilterChange();
    void ClassFilterPanelResize();
    void ClassFilterButtonClick();
    void PageControlChange();

    int FQuietExpansion = 0;
    bool FFilteredPosted = false;
    bool FSelecting = false;
};

namespace mirvane::classbrowser {
enum : unsigned {
    SDockToEditor = 65276,
    SFloat = 65278,
    SProjectClasses = 65296,
    SClasses = 65297,
    SProjectFiles = 65298,
    SFiles = 65299,
    SExternalClasses = 65300,
    SExternalFiles = 65301,
    SReady = 65371,
    SParsingProject = 65372,
    SParsingProjectNamed = 65373,
    SSourceFilter = 65432,
    SMirvane = 65438,
    SAlreadyInProject = 65511,
    SMembersFiltered = 65518,
};
// The combo box's first item: no class filter.
inline constexpr const char* kAllClassesUnfiltered = "[All Classes unfiltered]";
// The class view's help topic.
inline constexpr int kHelpContext = 100;
}  // namespace mirvane::classbrowser
