// The modal picker of one model item: a tree of a class list's classes
// (with their fields and methods) and of its global routines, filled as the
// user expands it. A mode word decides the roots, the members shown and
// whether classes themselves may be chosen.
//
// The models behind the list stay held from Execute until the dialog is
// freed, so the caller may use the chosen object until it frees the dialog.
#pragma once

#include <vector>

#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TClassDescription;
class TClasslist;
class TImageList;
class TRoutineList;
class TTreeViewExt;

namespace mirvane::chooser {
enum : unsigned { SClasses = 65355, SRoutines = 65356 };
// Mode bits.
enum : int {
    cmClasses = 1,        // a "Classes" root
    cmMethods = 2,        // classes show their methods
    cmFields = 4,         // classes show their fields and properties
    cmRoutines = 8,       // a "Routines" root
    cmChooseClasses = 16  // classes themselves may be chosen
};
}  // namespace mirvane::chooser

// Holds models for the life of the object: each added once, released in
// reverse order.
class TModelHolds {
public:
    TModelHolds() = default;
    ~TModelHolds() { ReleaseAll(); }
    TModelHolds(const TModelHolds&) = delete;
    TModelHolds& operator=(const TModelHolds&) = delete;

    void Add(TClasslist* Model);
    // The list and, for a shared view, the models its classes and routines
    // come from.
    void AddModelsOf(TClasslist* List);
    void ReleaseAll();
    void Swap(TModelHolds& Other) { FHeld.swap(Other.FHeld); }

private:
    std::vector<TClasslist*> FHeld;
};

class TItemChooseDLG : public TForm {
public:
    explicit TItemChooseDLG(TComponent* AOwner);
    ~TItemChooseDLG() override;

    // Shows Message above the tree of ClassList per Mode; the object of the
    // selected node after OK, else nil.
    TObject* Execute(const std::string& Message, TClasslist* ClassList, int Mode);

    // The steps of Execute before and after the modal run.
    void FillRoots();
    void UpdateOk();

    TLabel* SelectMessageL;
    TPanel* Panel1;
    TTreeViewExt* TreeView;
    TButton* OkBTN;
    TButton* CancelBTN;
    TImageList* ImageList;

    TClasslist* ClassList = nullptr;  // not owned
    int Mode = 0;

private:
    void TreeViewExpanding(TObject* Sender, TTreeNode* Node, bool& AllowExpansion);
    void TreeViewChange(TObject* Sender, TTreeNode* Node);
    void TreeViewDblClick(TObject* Sender);
    void AddClasses(TTreeNode* Node, TClasslist* List);
    void AddMembers(TTreeNode* Node, TClassDescription* Class);
    void AddRoutines(TTreeNode* Node, TRoutineList* Routines);
    TTreeNode* AddNode(TTreeNode* Parent, const std::string& Caption, TObject* Object, int Image);
    bool Choosable(TObject* Object) const;

    bool FFilling = false;
    TModelHolds FHolds;
};
