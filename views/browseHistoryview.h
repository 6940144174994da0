// The browse history window: the symbols the developer jumped to, newest
// last, as the open project's history keeps them; from it the developer
// jumps again (not recorded once more), selects the symbol in the class
// view, deletes an entry or clears the list.
//
// The window rebuilds its rows on every change of the history (the history
// frees entries on its own: capacity changes, project loads), and a row
// still never trusts its entry: it is looked up in the history again, by
// identity and text, before each use.
#pragma once

#include <string>
#include <vector>

#include "vcl/ComCtrls.h"
#include "vcl/Menus.h"
#include "views/CustomClassDetailsForm.h"

class TBrowseHistoryItem;
class TBrowseHistoryItemList;

namespace mirvane::history {
inline constexpr int kHelpContext = 801;
}

class TBrowseHistoryViewDLG : public TCustomDisplayForm {
public:
    explicit TBrowseHistoryViewDLG(TComponent* AOwner);
    ~TBrowseHistoryViewDLG() override;
    // Lets go of the history's change hook.
    void BeforeDestruction() override;

    // Rebuilds the rows from the project's history, newest visible.
    void RefreshList();

    TWindowPlacementSettings* GetPlacementSettings() override;
    void ClassListCleared(TClasslist* ClassList) override;
    void ClassListChanged(TClasslist* ClassList, std::string FileName) override;
    void FilesListChanged(TFilesList* FilesList, std::string FileName) override;
    void ClassesModified(TClasslist* ClassList, std::string FileName) override;
    void ShowHelp() override;

    // The entry behind a row while the history still holds it, else nil.
    TBrowseHistoryItem* EntryOf(TListItem* Item) const;
    TBrowseHistoryItem* SelectedEntry() const;

    // The commands of the popup menu, on the selected row.
    void GotoSelected(bool Implementation);
    void FindInClassView();
    void DeleteSelected();
    void ClearList();
    // Sets the popup's enabled and default items for the selection.
    void UpdateMenu();

    TListView* SymbolListView;
    TImageList* IconImageList;
    TImageList* StateImageList;
    TPopupMenu* SymbolPM;
    TMenuItem* GotoDeclarationPM;
    TMenuItem* GotoImplementationPM;
    TMenuItem* FindInClassViewPM;
    TMenuItem* DeleteItemPM;
    TMenuItem* ClearListPM;

protected:
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void DoShow() override;
    void DoClose(TCloseAction& Action) override;

private:
    struct Row {
        TBrowseHistoryItem* Entry;  // not owned; checked before use
        std::string Text;
    };
    // A command that found its model busy with a run waits for the run's
    // completion broadcast.
    struct Pending {
        TBrowseHistoryItem* Entry = nullptr;
        std::string Text;
        int Command = 0;  // 0 none, 1 declaration, 2 implementation, 3 find
    };
    static TBrowseHistoryItemList* History();
    TBrowseHistoryItem* Checked(TBrowseHistoryItem* Entry, const std::string& Text) const;
    // Resolves the entry and runs the command under the model hold; false
    // when a run holds the model.
    bool Run(TBrowseHistoryItem* Entry, int Command);
    void RunPending();

    std::vector<Row> FRows;
    Pending FPending;
    // The history whose change hook this window installed.
    TBrowseHistoryItemList* FHooked = nullptr;
};
