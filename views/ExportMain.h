// The help export manager: the classes of the chosen model as an
// inheritance tree beside the global routines, each checked or unchecked
// for the export, the members of the selected class with their own states
// (grey: the generator configuration decides), the description preview of
// the selected item, the selection file (".esl"), the Configuration page
// over the settings' help export configuration (".hec" files), and the log
// of the export run.
//
// The check states live in each object's representation for this window's
// slot; the tree nodes and list items sit in the same records' Data, which
// the node and item deletion events reset (never the state: a re-parse
// keeps what the user checked). The view only refers to the models'
// objects: it is emptied, with the tree, the list, the hierarchy and the
// description cache, whenever a model is cleared or loses classes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/SplitterControl.h"
#include "controls/TreeViewExt.h"
#include "controls/ppplabel.h"
#include "views/CustomClassDetailsForm.h"
#include "views/ManagerServices.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

class TBaseHierarchy;
class TBaseHierarchyNode;
class TClassDescription;
class TClasslist;
class TCodeObject;
class TDescriptionList;
class TExportLog;
class TImageList;
class TLogHintWindow;
class TMessageViewListBox;
class TStringList;

namespace mirvane::helpexport {
inline constexpr int kHelpContext = 700;
// Check states.
inline constexpr int32_t csNotSet = 0;
inline constexpr int32_t csUnchecked = 1;
inline constexpr int32_t csChecked = 2;
// Show/hide button images: bit 0 the text panel shows, plus 2 pressed.
inline constexpr int32_t kTextShown = 1;
inline constexpr int32_t kPressed = 2;
// Recent configuration files on the "&Reopen" menu.
inline constexpr int kReopenItems = 6;
}  // namespace mirvane::helpexport

class THelpExportManagerDLG : public TCustomRepresentationDisplayForm, public THelpExportWindow {
public:
    explicit THelpExportManagerDLG(TComponent* AOwner);
    ~THelpExportManagerDLG() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // The manager's entry: layout, a fresh tree, then the window shows.
    void StartExport() override { ShowManager(); }
    void ShowManager();

    void ClassListCleared(TClasslist* ClassList) override;
    void ClassListChanged(TClasslist* ClassList, std::string FileName) override;
    void ClassesRemoved(TClasslist* ClassList, std::string FileName) override;
    void ClassesModified(TClasslist* ClassList, std::string FileName) override;
    void BeginUpdate(TClasslist* ClassList) override;
    void EndUpdate(TClasslist* ClassList) override;
    void ShowHelp() override;
    void SelectObject(TRepObject* ModelObject) override;

    // --- the selection page
    void Rebuild();
    // Cache, tree, list, view and hierarchy emptied, node pointers reset.
    void ClearAll();
    void BuildView();
    void BuildClassTree();
    void BuildRoutineTree();
    void FillMemberList(TClassDescription* Class);
    void HTreeChange();
    // Space or a click on the state image of a tree node.
    void ToggleNode(TTreeNode* Node);
    // A click on a member's state image: 0 -> 2 -> 1 -> 0.
    void CycleMember(TListItem* Item);
    void SetAllTree(int32_t State);
    void SetAllMembers(int32_t State);
    void SortMembers(int Column);
    // Every node and item shows its state again.
    void RefreshStates();
    void UpdatePreview(TObject* Object);
    void UpdatePreviewFromTree();
    void UpdatePreviewFromList();
    // Plain text runs, bold tags (with or without "<%" "%>").
    void ShowText(const std::string& Text, bool WithTags);
    void AddDescriptionClick(TObject* Object);
    void SaveSelection(const std::string& FileName);
    void LoadSelection(const std::string& FileName);
    int32_t StateOf(TCodeObject* Object) const;
    void SetStateOf(TCodeObject* Object, int32_t State);
    TTreeNode* NodeOf(TObject* Object);
    bool InClassBranch(TTreeNode* Node) const;

    // --- layout
    void RestoreLayout();
    void SaveLayout();
    void SetTextVisible(bool Visible);
    int32_t WarningLevel() const;

    // --- the configuration page and the File menu
    void OpenConfiguration(const std::string& FileName);
    void SaveConfiguration();
    void SaveConfigurationAs(const std::string& FileName);
    void RefreshReopenItems();
    void ConfigurationToControls();
    void ControlsToConfiguration();
    void ChooseCFGFile();
    void ChooseOutputFile();
    void ChooseExtraTextDir();
    void ChooseCompiler();
    void ChooseProjectFile();
    void GeneratorSettingsClick();
    // The configuration page, the control focused and its chooser run.
    void FixControl(TButton* Button);

    // --- the export and its log
    // The checks, then the run ("&Start": Compile true, "&Generate Only":
    // false). True when the run went through.
    bool StartExport(bool Compile);
    void WarningLevelChange();
    // A double click on a log line with a file and a line opens it there.
    void LogDoubleClick(int Index);
    void SaveExportLog(const std::string& FileName);

    // Components, by the form's names.
    TMainMenu* MainMenu = nullptr;
    TPageControl* PageControl = nullptr;
    TTabSheet* SelectionTabSheet = nullptr;
    TTabSheet* ConfigurationTabSheet = nullptr;
    TTabSheet* ExportLogTabSheet = nullptr;
    TTreeViewExt* HTree = nullptr;
    TPanel* SplitterBar2 = nullptr;
    TListView* MemberListView = nullptr;
    TPanel* PanelStatus = nullptr;
    TPPPLabel* StatusTextL = nullptr;
    TPaintBox* ShowHidePaintBox = nullptr;
    TPanel* SplitterBAR = nullptr;
    TPanel* TextPanel = nullptr;
    TPanel* ObjectPanel = nullptr;
    TLabel* CurrentL = nullptr;
    TLabel* CurrentObjectL = nullptr;
    TRichEdit* DescriptionTextRichEdit = nullptr;

    TEdit* HelpTitleEdit = nullptr;
    TGroupBox* FilesGB = nullptr;
    TEdit* CFGFileEdit = nullptr;
    TButton* ChooseCFGFileBTN = nullptr;
    TEdit* RTFOutFileEdit = nullptr;
    TButton* ChooseOutputFileBTN = nullptr;
    TCheckBox* UseExtraTextDirCHB = nullptr;
    TEdit* ExtraTextDirEdit = nullptr;
    TButton* ChooseExtraTextDirBTN = nullptr;
    TCheckBox* CompileCHB = nullptr;
    TGroupBox* CompileGB = nullptr;
    TEdit* HelpCompilerEdit = nullptr;
    TButton* ChooseCompilerBTN = nullptr;
    TCheckBox* DontCompressCHB = nullptr;
    TCheckBox* ProjectCHB = nullptr;
    TEdit* HelpProjectEdit = nullptr;
    TButton* ChooseProjectFileBTN = nullptr;
    TCheckBox* StartHelpCHB = nullptr;

    TComboBox* WarningLevelCOB = nullptr;
    TMessageViewListBox* LogLB = nullptr;

    TPopupMenu* HTreePM = nullptr;
    TPopupMenu* MemberListPM = nullptr;
    TImageList* ClassImages = nullptr;
    TImageList* CheckImages = nullptr;
    TImageList* ShowHideImages = nullptr;

    TMenuItem* LoadConfigurationItem = nullptr;
    TMenuItem* SaveConfigurationItem = nullptr;
    TMenuItem* SaveConfigurationAsItem = nullptr;
    TMenuItem* ReopenItem = nullptr;
    TMenuItem* ReopenItems[mirvane::helpexport::kReopenItems] = {};
    TMenuItem* LoadSelectionItem = nullptr;
    TMenuItem* SaveSelectionItem = nullptr;
    TMenuItem* SaveExportLogItem = nullptr;
    TMenuItem* ExitItem = nullptr;
    TMenuItem* GeneratorSettingsItem = nullptr;
    TMenuItem* StartItem = nullptr;
    TMenuItem* GenerateOnlyItem = nullptr;
    TMenuItem* HelpItem = nullptr;
    TMenuItem* AboutItem = nullptr;
    TMenuItem* TreeCheckAllItem = nullptr;
    TMenuItem* TreeUncheckAllItem = nullptr;
    TMenuItem* TreeAddDescriptionItem = nullptr;
    TMenuItem* ListCheckAllItem = nullptr;
    TMenuItem* ListUncheckAllItem = nullptr;
    TMenuItem* ListGrayAllItem = nullptr;
    TMenuItem* ListAddDescriptionItem = nullptr;

    // State, in order.
    std::unique_ptr<TClasslist> View;
    TLogHintWindow* LogHintWindow = nullptr;  // a component of the form
    std::string ConfigFileName;
    std::unique_ptr<TDescriptionList> Descriptions;
    std::unique_ptr<TStringList> LoadedFiles;
    std::unique_ptr<TBaseHierarchy> Hierarchy;
    std::unique_ptr<TSplitControl> SplitControl;
    std::unique_ptr<TExportLog> Log;
    bool Updating = false;
    bool ControlsUpdating = false;
    std::string SelectedName;
    TTreeNode* RoutinesNode = nullptr;
    TTreeNode* ClassRootNode = nullptr;
    int32_t ShowHideImageIndex = mirvane::helpexport::kTextShown;

protected:
    void WndProc(TMessage& Message) override;

private:
    class TRunSite;
    std::unique_ptr<TRunSite> FRunSite;

    void BuildSelectionPage();
    void BuildConfigurationPage();
    void BuildLogPage();
    void BuildMenus();
    void ShowStatus(TClassDescription* Class);
    void SetNodeState(TTreeNode* Node);
    void SetItemState(TListItem* Item);
    // Every class at and below the hierarchy node, each once.
    void ApplyBelow(TBaseHierarchyNode* Start, int32_t State);
    TBaseHierarchyNode* HierarchyNodeOf(TClassDescription* Class) const;
    TObject* ListObject() const;
    TObject* TreeObject() const;
    bool HasDescription(TObject* Object) const;
    void PaintShowHide();
    std::string ChooseFile(bool Save, const std::string& Title, const std::string& Filter,
                           const std::string& DefaultExt, const std::string& Initial, bool CreatePrompt);
};
