// The method viewer: a small floating window with the methods of one class,
// optionally with the non-private methods it inherits, from which the
// developer jumps to a declaration or an implementation. The manager keeps
// one per class and reuses the viewer that shows a class.
//
// Its rows point at method objects, also of ancestors in other files: every
// sweep of its model empties them first (the broadcast comes while the
// objects still exist) and the refill lists only what survives it.
#pragma once

#include <string>
#include <vector>

#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "views/CustomClassDetailsForm.h"
#include "views/ManagerServices.h"

class TClassDescription;
class TMethodDescription;

namespace mirvane::methodviewer {
inline constexpr int kHelpContext = 880;
enum : unsigned { SMethodsOfClass = 65392, SClassNotExisting = 65393 };
}  // namespace mirvane::methodviewer

class TMethodViewerDLG : public TCustomDisplayForm, public TMethodViewerWindow {
public:
    explicit TMethodViewerDLG(TComponent* AOwner);
    ~TMethodViewerDLG() override;

    // A top-level class of the list.
    void ShowClass(const std::string& AClassName, TClasslist* AClassList);
    // True for the class name in any case.
    bool ShowsClass(const std::string& AClassName) const;
    // True when this viewer shows that very class: the same model, the same
    // owner chain, and names equal by the class's language.
    bool ShowsClass(TClassDescription* Class, TClasslist* AClassList) const override;
    void FillMethods();

    // TMethodViewerWindow: a nested class is shown by its chain of owners
    // in the root model, so the viewer hears that model's broadcasts.
    std::string ShownClassName() const override { return ClassName; }
    void ShowClassMethods(TClassDescription* Class, TClasslist* AClassList) override;

    void ClassListCleared(TClasslist* AClassList) override;
    void ClassListChanged(TClasslist* AClassList, std::string FileName) override;
    void ClassesRemoved(TClasslist* AClassList, std::string FileName) override;
    void ClassesModified(TClasslist* AClassList, std::string FileName) override;
    void ShowHelp() override;

    // The method of a row, or nil.
    TMethodDescription* MethodOf(TListItem* Item) const;
    void GotoSelected(bool Implementation);
    void SortByColumn(int Column);

    TPanel* Panel1;
    TCheckBox* InheritedCHB;
    TCheckBox* OnTopCHB;
    TListView* MethodsListView;
    TPopupMenu* JumpPM;
    TMenuItem* GotoDeclarationPM;
    TMenuItem* GotoImplementationPM;
    TImageList* ClassImageList;

    std::string ClassName;
    TClasslist* ClassList = nullptr;
    std::string ClassFile;
    bool ShowInherited = false;

protected:
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void DoClose(TCloseAction& Action) override;

private:
    // The class the viewer names, when it and its owners are still valid.
    TClassDescription* FindShownClass() const;
    void ClearRows();
    void AddRow(TMethodDescription* Method, const std::string& InheritedFrom);
    void SetOnTop(bool Value);

    // Whether a sweep that is about to free objects takes anything the rows
    // show (a row's method, or the class itself).
    bool SweepTakesRows();
    // The selected row as the next fill looks for it again.
    void RememberSelection();
    void RestoreSelection();

    // The owners' names of a nested class, outermost first.
    std::vector<std::string> FOwners;
    // The column the user sorted by (-1: the class's order); every fill
    // sorts by it again.
    int FSortColumn = -1;
    // The row selected before a fill: its method while the rows stand (it
    // is forgotten when they are cleared), else the row's texts (a re-parse
    // makes new objects of the same methods). Kept while the list is empty,
    // so the row comes back with its class.
    struct TSelectedRow {
        bool Set = false;
        TMethodDescription* Method = nullptr;
        std::vector<std::string> Texts;
    } FSelectedRow;
    // The selection of Item (none for nil).
    TSelectedRow SelectionOf(TListItem* Item) const;
    // A fill or jump that met a run holding the model waits for the next
    // broadcast of it.
    bool FFillPending = false;
    TMethodDescription* FPendingJump = nullptr;
    bool FPendingImplementation = false;
    bool FSettingUp = false;
};
